#pragma once
// The archiver operations: TArchiverOpeCommon, driven by one library's
// operation traits (its row in archive/ArchiverRegistry.cpp), turns
// extract-one-entry, extract-a-folder, pack and extract-all into that
// library's command line and sends it through its binding's Command. An operation answers true only when
// the library returned 0; false when it failed, reported itself busy, or the
// class offers no such operation. OsError from binding an export and from
// deleting a file passes out. The library works on a thread of its own while
// the progress window shows how far it is (archive/ArchiverProgress.h); a
// stop there ends the command with kArcErrStopped. LastResult holds the
// library's result (platform/ArcResult.h): kArcErrPassword for an entry
// that needs a password it was not given (or a wrong one), kArcErrKept for
// existing files kept (LastKept), kArcErrStopped for a stop.
//
// Command lines: fields joined by single blanks. A path field is quoted, and
// inside it a quote or backslash is escaped ("\"", "\\"), so a name can never
// become a switch or a second field; the libraries undo the escapes. Paths
// use "/" (a "\" is an ordinary name character on this platform). The folder
// mask of a name is the name with "/" appended unless it ends with one,
// followed by "*".
#include "archive/Archiver.h"
#include "platform/ArcResult.h"

#include <QString>
#include <QStringList>

#include <memory>

class TArchiverOpe {
public:
    virtual ~TArchiverOpe();
    TArchiverOpe(const TArchiverOpe&) = delete;
    TArchiverOpe& operator=(const TArchiverOpe&) = delete;

    // destination ends with "/"; entry is the entry's path in the archive.
    virtual bool ExtractFile(const QString& archive, const QString& destination, const QString& entry,
                             bool overwrite) = 0;
    // folder: the folder entry's path without its trailing "/".
    virtual bool ExtractFolder(const QString& archive, const QString& destination, const QString& folder,
                               bool overwrite) = 0;
    // names relative to baseFolder (which ends with "/"); options and sfx are
    // inserted as they are.
    virtual bool Pack(const QString& archive, const QString& baseFolder, const QStringList& names,
                      const QString& options, const QString& sfx) = 0;
    virtual bool ExtractAll(const QString& archive, const QString& destination) = 0;

    void* OwnerWindow = nullptr;
    // Owned.
    std::unique_ptr<TArchiver> Binding;
    // For encrypted entries: sent as a switch of the extraction lines of the
    // classes that read encrypted archives (7-ZIP32, UNZIP32); never logged.
    QString Password;
    // The library's result of the last command sent (0 when none was sent).
    int LastResult = 0;
    // Existing files the last extraction kept instead of writing (the
    // library's kArcErrKept, unless a worse error outranked it): how many,
    // and the names its output had room for.
    int LastKeptCount = 0;
    QStringList LastKept;
    // The library's reason when the last extraction met damaged data, and
    // the entries involved (whose data failed a check, or came from a stream
    // that did): how many, and the names its output had room for.
    QString LastDamage;
    int LastDamagedCount = 0;
    QStringList LastDamaged;
    // Set also when the command succeeded: the closing check of a compressed
    // stream that the library gave up (too much followed the archive's end),
    // in its words.
    QString LastUnchecked;
    // Set also when the command succeeded: a damaged member of a compressed
    // stream after the archive's end, whose entries checked out, in the
    // library's words.
    QString LastTrailingDamage;
    // The archive's compressed stream asks for more memory than the
    // library's decoder may take (no damage), in its words.
    QString LastMemoryLimit;
    // Set also when the command succeeded: the entries the library left
    // out, how many, and a line for each its output had room for: a pack's
    // FIFO, socket or device, which has no content to pack, "left out
    // (<kind>): <name>"; an extraction's entry that is no file, folder or
    // link, "skipped (<kind>): <name>", <kind> "a FIFO", "a socket", "a
    // device" or "not a file".
    int LastLeftOutCount = 0;
    QStringList LastLeftOut;
    // The library's output of the last command that failed, its lines joined
    // by " / ": its reason where none of the fields above says it; after a
    // pack that sent no command, why it did not.
    QString LastMessage;
    // The lines of that output that none of the fields above holds: an
    // entry not written and why, a name not found, an archive not opened.
    QStringList LastOther;

protected:
    TArchiverOpe(void* ownerWindow, std::unique_ptr<TArchiver> binding);
};

// The switch texts and field layout of one library.
struct ArchiverOpeTraits {
    enum Layout { Plain, Lha, Arj };
    enum PackKind { NoPack, SevenZip, Cab, Tar, LhaPack, Yz1, Zip32J };
    Layout layout;
    // Switch texts; null where the library is sent no command.
    const char16_t* fileOverwrite;
    const char16_t* fileKeep;
    const char16_t* folderOverwrite;
    const char16_t* folderKeep;
    const char16_t* all;
    PackKind pack;
    bool allAsksBusy;
    bool takesPassword = false;
};

class TArchiverOpeCommon : public TArchiverOpe {
public:
    // Takes the binding over without a check.
    TArchiverOpeCommon(const ArchiverOpeTraits& traits, void* ownerWindow, std::unique_ptr<TArchiver> binding);

    bool ExtractFile(const QString& archive, const QString& destination, const QString& entry,
                     bool overwrite) override;
    bool ExtractFolder(const QString& archive, const QString& destination, const QString& folder,
                       bool overwrite) override;
    bool Pack(const QString& archive, const QString& baseFolder, const QStringList& names, const QString& options,
              const QString& sfx) override;
    bool ExtractAll(const QString& archive, const QString& destination) override;

private:
    bool Extract(const QString& archive, const QString& destination, const QString& entryField,
                 const QString& switches, bool askBusy);
    bool Send(const QString& line);

    const ArchiverOpeTraits& traits_;
};

// Fields of a command line.
QString ArchiverPathField(const QString& path, const QString& prefix = QString());
QString ArchiverFolderMask(const QString& name);
// The archive path with its extension (the text from the last "." after the
// last "/") replaced by ".exe", or ".exe" appended.
QString ArchiverSfxName(const QString& archive);
