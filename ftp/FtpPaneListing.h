#pragma once
// The FTP side of a pane: the pane's listing source for "ftp://" addresses,
// which owns the pane's one connection. The connection is kept while the
// user moves on the same host as the same user (one the server closed logs
// in again at the next listing, without the dialog), and dropped when a
// listing needs a new one, when the server refuses the folder (not a link
// of the folder shown, which may lead to a file) or every data connection
// (the dialog is where passive mode is set), when the pane leaves
// FTP or takes another pane's listing (Leave), and with the source.
//
// The connection dialog is reached through AskConnect, so the logic runs
// without widgets (the frame passes the real dialog, tests a function).
// Everything that talks to the server (the log-in, the change of folder,
// the listing) runs off the window's thread as a work of the window's own
// (foundation/WindowWork.h): the window stays alive, and its progress
// window's stop, or the session's end, ends the wait at the next tick of
// the connection's (a connect, a data port that never answers: within
// 100 ms; a reply due: within its grace).
#include "filelist/core/FileData.h"
#include "filelist/core/ListingSource.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpEx.h"

#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

// What the connection dialog hands back.
struct FtpConnectSettings {
    QString Host;
    int Port = 21;
    QString User; // as typed: URL-encoded
    QString Password;
    QString Dir;
    bool Passive = false;
    int ReadTimeoutSeconds = 30;
    QString Encoding;
    bool UseMLST = false;
    QString ListOpt;
    QString AsciiExt;
    std::int64_t TimeZoneMinutes = 0;
    bool MdtmLocal = false;
    bool ShareSession = false;
    int Site = -1; // the saved site the settings were filled from; -1: none
};

// A new connection that the pane's holder closes by disconnecting (any error
// dropped) and deleting.
FtpConnectionPtr MakeFtpConnection();

// One listing item as the view's entry: mode with the item's type letter,
// owner and group of Unix items, the listed time moved from the server's
// zone to UTC (MLSD times are UTC already). The entry shares the item's name,
// and, given textsOf, an entry made from an item with the same texts, type
// and kind, shares that entry's texts instead of making its own.
void MakeFtpEntry(const FtpListItem& item, std::int64_t timeZoneMinutes, kelnor::FileData& out,
                  const kelnor::FileData* textsOf = nullptr);

class TFtpPaneListing : public kelnor::ListingSource {
public:
    // Shows the dialog filled with host, port (0: none in the address),
    // user and folder, and the saved site the pane's last connection to
    // that address was made with (-1: none); false when the user
    // cancelled. May throw (a port that is not a number).
    using AskConnect = std::function<bool(const QString& host, int port, const QString& user, const QString& path,
                                          int site, FtpConnectSettings& out)>;

    explicit TFtpPaneListing(AskConnect ask);

    // The pane's source: "ftp://[user@]host[:port]/path". A refused
    // connection or a folder the server refuses throws (the reason is in
    // the operation log and in the error after its first lines, which say
    // whether the way there or the listing of the folder it went to
    // failed); a cancelled dialog throws EListingCancelled, and a stop
    // (the progress window's, the session's end) EListingStopped, the
    // connection kept where its session is still in step; going up from
    // the folder listed last, a folder the server no longer has gives way
    // to the nearest one above it that the server takes; an address whose
    // port no connection can use (":70000") throws that refusal before any
    // dialog; the listing starts with "..", and names that are not plain
    // are not listed.
    const kelnor::ListingTraits& Traits() const override
    {
        return kelnor::StandardListingTraits(kelnor::ListingKind::Remote);
    }
    void Open(const QString& path, kelnor::ListingPlace& place) override;
    bool Next(kelnor::FileData& entry) override;
    void Close() noexcept override;
    // Paths on the server joined with "/" below the place's root address
    // (scheme "://" user "@" host); ".." at the server's root stays there.
    QString PathInRoot(const kelnor::ListingPlace& place, const QString& path) const override;
    QString RelativePath(const kelnor::ListingPlace& place, const QString& relative) const override;
    QString RootPath(const kelnor::ListingPlace& place) const override;
    // Folders and links: a file of the server is listed as nothing.
    bool MayList(const kelnor::FileData& entry) const override;
    QString FolderTitle(const kelnor::ListingPlace& place) const override;
    QString FileFolder(const QString& file, QString& name) const override;
    std::optional<QString> FolderLeft(const kelnor::ListingPlace& from, const kelnor::ListingPlace& to) const override;
    // An address is its place: its path as it stands (the one saved), the
    // folder on the server as the address names it.
    bool PlaceOf(const QString& path, kelnor::ListingPlace& place) const override;
    // "Remote: (<scheme>) <host> <user>".
    QString StatusText(const kelnor::ListingPlace& place) const override;
    // The connection exists and still talks to its server; a worker sharing
    // the session holds it meanwhile, so it is on line then. A session the
    // server closed is closed on our side here (LetGoIfEnded).
    std::optional<bool> Online() const override;
    // Drops the connection and forgets the site it was made with.
    void Leave() noexcept override;

    // Disconnects and deletes the connection; never throws. The site it was
    // made with is kept: the pane still stands at its address.
    void DropFtpConnection() noexcept { FtpConnection.reset(); }
    // The saved site the pane's connection was made with (also after the
    // connection dropped, until the pane leaves FTP); -1: none or a typed
    // address.
    int ConnectionSite() const { return madeWith_.Site; }

    // The pane's connection, which its FTP commands borrow: made by Open,
    // none before the first FTP listing and after a drop.
    FtpConnectionPtr FtpConnection;

private:
    // Connects or reuses the connection and lists the folder; user, host and
    // path become the ones used, path as PWD gives it ("\" is a character
    // of names there). False when it failed (logged); a cancel or a stop
    // throws as Open says.
    bool ListFolder(QString& user, QString& host, QString& path);
    // What the steps off the window's thread came to.
    struct PaneSteps {
        bool LoggedIn = false; // a new connection logged in
        bool Changed = false;  // the server took the change of folder
        bool Listed = false;
        QString Path;          // where the session went (PWD's path once listed)
        std::exception_ptr Error;
    };
    // The steps, on the work's thread, c's session lock held: logs in where
    // logIn, changes into path (goingUp: the nearest folder above that the
    // server takes), lists it and asks PWD; what fails ends them, in Error.
    static PaneSteps TakeSteps(TFtpEx& c, bool logIn, bool goingUp, const QString& path);
    // Runs steps as a work of the window's own, c's stop its window's;
    // true when the window or the session's end asked it to stop.
    static bool RunOffWindow(TFtpEx& c, const std::function<void()>& steps);
    // Entries made from items with the same text block share their texts:
    // the last few made, and the one to share for an item (null: none yet).
    struct SharedTexts {
        QExplicitlySharedDataPointer<const FtpListItemTexts> block;
        TIdDirItemType type = ditFile;
        bool unix = false;
        bool made = false;
        kelnor::FileData entry;
    };
    const kelnor::FileData* EntryWithTextsOf(const FtpListItem& item) const;
    // path is a link of the folder listed last: where the server refuses to
    // change into it (a link to a file), the connection stays.
    bool IsListedLink(const QString& path) const;
    // path is a folder above the one listed last.
    bool IsAboveListed(const QString& path) const;
    // Changes into path, or, where the server refuses it, into the nearest
    // folder above that it takes; that folder. What else fails passes on.
    static QString EnterNearest(TFtpEx& c, QString path);
    // A listing's failure: to the log, and kept for the box with what
    // failed.
    void Fail(const std::exception& e, kelnor::ListingFailure failed = kelnor::ListingFailure::ChangeFolder);
    // Lists the folder c stands in: a listing the server cut short is shown
    // as far as it came, the log saying so in the server's words (a part is
    // all there is to show); anything else passes on.
    static void ListWhatComes(TFtpEx& c);

    // What the pane's connection was made for: a new connection to the same
    // address (after the server dropped it, say) is made with the same site.
    struct MadeWith {
        QString Host;
        int Port = 0;
        QString User; // URL-decoded
        int Site = -1;
    };

    AskConnect ask_;
    MadeWith madeWith_;
    kelnor::UNIX_FIND_DATA record_{};
    bool pending_ = false;
    size_t index_ = 0; // of the next listing item to hand out
    // The folder on the server listed last (as PWD named it) and the names
    // of the links in it.
    QString listedFolder_;
    QSet<QString> listedLinks_;
    // Why the last listing failed, as the log says it; empty: it did not,
    // or the user cancelled. And what failed: the way there (the connection,
    // the change of folder) or the listing of the folder it went to.
    QStringList failure_;
    kelnor::ListingFailure failed_ = kelnor::ListingFailure::ChangeFolder;
    std::array<SharedTexts, 8> shared_;
    size_t nextShared_ = 0;
};
