#include "ftp/FtpPaneListing.h"

#include "foundation/AppLogs.h"
#include "foundation/Config1.h"
#include "foundation/ExceptionText.h"
#include "foundation/Log.h"
#include "foundation/VersionInfo.h"
#include "foundation/WindowWork.h"
#include "ftp/FtpAddress.h"
#include "ftp/FtpSiteRules.h"
#include "filelist/core/ListPaths.h"
#include "foundation/PathUtil.h"
#include "platform/FileTime.h"
#include "platform/PathParts.h"

#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

void WriteError(const std::exception& e)
{
    if (TLog* log = OperationLog()) log->Error(e);
}

void WriteInfo(const QString& text)
{
    if (TLog* log = OperationLog()) log->Info(text);
}

// The address of a server's root, before the path on it.
QString RootAddress(const QString& scheme, const QString& user, const QString& host)
{
    return scheme + QStringLiteral("://") + user + QLatin1Char('@') + host;
}

} // namespace

void MakeFtpEntry(const FtpListItem& item, std::int64_t timeZoneMinutes, kelnor::FileData& out,
                  const kelnor::FileData* textsOf)
{
    out = kelnor::FileData();
    out.SetName(item.FileName);
    // A size the listing did not give stays unknown (shown blank), not 0.
    out.size = item.Size < 0 ? UnknownFileSize : static_cast<std::uint64_t>(item.Size);
    FILETIME64 time = 0;
    if (item.ModifiedDate.isValid()) {
        time = platform::FileTimeFromDateTime(item.ModifiedDate);
        if (!item.ModifiedIsUtc) time = FileTimeMinusMinutes(time, timeZoneMinutes);
    }
    out.lastWrite = time;
    if (textsOf) {
        // The mode, and with it the folder bit, follow from the same texts.
        out.attributes = textsOf->attributes;
        out.ShareTexts(*textsOf);
        return;
    }
    // Unix items: the type letter of the listing is replaced below, "-" for
    // files; other items keep the text they give, cut to fifteen characters.
    const QString& perm = item.PermissionDisplay();
    QString mode = item.IsUnixItem ? QLatin1Char('-') + perm.mid(1, 9) : perm.left(15);
    const QChar letter = item.ItemType == ditDirectory ? u'd' : item.ItemType == ditSymbolicLink ? u'l' : QChar();
    if (!letter.isNull()) {
        if (mode.isEmpty()) mode = letter;
        else mode[0] = letter;
    }
    // Mostly the listed text itself: then shared, not held twice.
    if (mode == perm) mode = perm;
    out.attributes = mode.startsWith(u'd') ? kelnor::FILE_ATTRIBUTE_DIRECTORY : kelnor::FILE_ATTRIBUTE_NORMAL;
    out.SetRemoteTexts(mode, item.IsUnixItem ? item.OwnerName() : QString(),
                       item.IsUnixItem ? item.GroupName() : QString());
}

FtpConnectionPtr MakeFtpConnection()
{
    FtpConnectionPtr made(new TFtpEx, FtpConnectionCloser{[](TFtpEx* c) noexcept {
                              c->Disconnect();
                              delete c;
                          }});
    return made;
}

TFtpPaneListing::TFtpPaneListing(AskConnect ask) : ask_(std::move(ask)) {}

void TFtpPaneListing::Leave() noexcept
{
    DropFtpConnection();
    madeWith_ = MadeWith{};
    listedFolder_.clear();
    listedLinks_.clear();
}

bool TFtpPaneListing::ListFolder(QString& user, QString& host, QString& path)
{
    failure_.clear();
    failed_ = kelnor::ListingFailure::ChangeFolder;
    QString hostName;
    int port = 0;
    QString badPort;
    // Refused as the dialog refuses it, not taken for part of the name.
    if (!SplitFtpHostPort(host, hostName, port, &badPort)) throw Exception(FtpPortRefusal(badPort));
    // Up from the folder listed last on this server (Backspace): a folder
    // another client removed meanwhile gives way to the nearest one above.
    const bool goingUp = madeWith_.Host == hostName && madeWith_.Port == (port ? port : 21) &&
                         madeWith_.User == UrlDecode(user) && IsAboveListed(path);
    // A session the server ended logs in again at its next command.
    const bool reuse = FtpConnection && (FtpConnection->Connected() || FtpConnection->EndedByServer()) &&
                       FtpConnection->Host == hostName &&
                       FtpConnection->Port == (port ? port : 21) && FtpConnection->Username == UrlDecode(user) &&
                       !path.isEmpty();
    if (!reuse) {
        DropFtpConnection();
        const bool again = madeWith_.Host == hostName && madeWith_.Port == (port ? port : 21) &&
                           madeWith_.User == UrlDecode(user);
        FtpConnectSettings s;
        if (!ask_(hostName, port, user, path, again ? madeWith_.Site : -1, s)) throw kelnor::EListingCancelled();
        madeWith_ = MadeWith{};
        // The dialog refuses such a port; nor is one from elsewhere ever cut
        // to another port.
        if (!IsFtpPort(s.Port)) {
            Fail(Exception(FtpPortRefusal(QString::number(s.Port))));
            return false;
        }
        // The pane's address keeps a port other than 21, so going on from
        // it finds this connection again.
        host = JoinFtpHostPort(s.Host, s.Port);
        user = s.User;
        path = s.Dir;
        FtpConnection = MakeFtpConnection();
        TFtpEx& c = *FtpConnection;
        c.Host = s.Host;
        c.Port = s.Port;
        c.Username = UrlDecode(user);
        madeWith_ = MadeWith{c.Host, c.Port, c.Username, s.Site};
        c.Password = s.Password;
        c.Passive = s.Passive;
        // Nor does a time-out end every wait at once, or none, or
        // overflow as milliseconds.
        c.ReadTimeout = std::clamp(s.ReadTimeoutSeconds, 1, kMaxFtpReadTimeOut) * 1000;
        c.SetServerEncoding(s.Encoding);
        c.UseMLIS = s.UseMLST;
        c.ListOpt = s.ListOpt;
        c.SetAsciiExtensions(s.AsciiExt);
        c.TimeZoneMinutes = s.TimeZoneMinutes;
        c.MdtmLocal = s.MdtmLocal;
        c.ShareSession = s.ShareSession;
    }
    TFtpEx& c = *FtpConnection;
    PaneSteps steps;
    const bool stopped = RunOffWindow(c, [&] { steps = TakeSteps(c, !reuse, goingUp, path); });
    if (steps.Error) {
        try {
            std::rethrow_exception(steps.Error);
        } catch (const std::exception& e) {
            const FtpFailure failure = ClassifyFtpFailure(e, c);
            if (stopped || failure == FtpFailure::Stopped) {
                // The user's stop, or the session's end: nothing failed. A
                // session still in step stays for the next listing.
                if (!c.Connected() && !c.EndedByServer()) FtpConnection.reset();
                throw kelnor::EListingStopped();
            }
            if (!steps.LoggedIn && !reuse) {
                Fail(e);
                FtpConnection.reset();
                return false;
            }
            // The server took the change of folder: the box says the listing
            // failed (passive mode refused, the server's own failure), not it.
            Fail(e, steps.Changed && !steps.Listed ? kelnor::ListingFailure::ReadEntries
                                                   : kelnor::ListingFailure::ChangeFolder);
            // Lost: the connection stays; one that lost its step has closed
            // itself. A link may lead to a file: the server's "no folder" for
            // it says nothing against the connection, which still stands
            // where it was.
            const bool linkRefused = failure == FtpFailure::Refused && reuse && !steps.Changed && IsListedLink(path);
            if (failure != FtpFailure::Lost && !linkRefused) FtpConnection.reset();
            return false;
        }
    }
    path = steps.Path;
    listedFolder_ = path;
    listedLinks_.clear();
    return true;
}

TFtpPaneListing::PaneSteps TFtpPaneListing::TakeSteps(TFtpEx& c, bool logIn, bool goingUp, const QString& path)
{
    PaneSteps steps;
    try {
        // A job sharing the session holds it while it runs, and the
        // window's look at whether the pane is online a moment; so does
        // this.
        std::unique_lock<std::mutex> session(c.SessionMutex(), std::defer_lock);
        while (!session.try_lock()) {
            if (c.StopRequested && c.StopRequested()) throw FtpStopped();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (logIn) {
            c.Connect();
            steps.LoggedIn = true;
            // The server's words, masked as every reply shown is.
            if (TLog* log = OperationLog()) {
                log->InfoLines(TFtpEx::ShownLines(TIdReplyRFC{0, {c.SystemDesc}, {c.Password}}));
                // The login reply, a log line for each of its lines.
                log->InfoLines(TFtpEx::ShownLines(c.LoginMsg));
            }
        }
        steps.Path = path;
        if (goingUp) steps.Path = EnterNearest(c, path);
        else if (!path.isEmpty()) c.ChangeDirEx(path);
        steps.Changed = true;
        ListWhatComes(c);
        steps.Listed = true;
        steps.Path = c.GetCurrentDir();
    } catch (...) {
        steps.Error = std::current_exception();
    }
    return steps;
}

bool TFtpPaneListing::RunOffWindow(TFtpEx& c, const std::function<void()>& steps)
{
    std::atomic<bool> stop{false};
    // Set and given back on this thread, while nothing else uses it.
    const std::function<bool()> before = c.StopRequested;
    c.StopRequested = [&stop] { return stop.load(); };
    const auto restore = qScopeGuard([&] { c.StopRequested = before; });
    const QString where = c.Host;
    WindowWork work;
    work.Run = steps;
    work.Stop = [&stop] { stop = true; };
    work.Progress = [where] { return where + QStringLiteral("\nFTPサーバーと通信しています"); };
    return RunWindowWork(work);
}

void TFtpPaneListing::ListWhatComes(TFtpEx& c)
{
    try {
        c.ListDir(true);
    } catch (const std::exception& e) {
        if (ClassifyFtpFailure(e, c) != FtpFailure::Cut) throw;
        // What came is shown; the log says it is not the whole folder.
        WriteError(e);
    }
}

void TFtpPaneListing::Fail(const std::exception& e, kelnor::ListingFailure failed)
{
    WriteError(e);
    failure_ = ExceptionLines(e);
    failed_ = failed;
}

bool TFtpPaneListing::IsAboveListed(const QString& path) const
{
    if (path.isEmpty() || listedFolder_.isEmpty()) return false;
    const QString above = kelnor::IncludeTrailingSlash(path);
    return listedFolder_.size() > above.size() && listedFolder_.startsWith(above);
}

QString TFtpPaneListing::EnterNearest(TFtpEx& c, QString path)
{
    // Each step up shortens the path: at most as many as it has parts.
    for (;;) {
        try {
            c.ChangeDirEx(path);
            return path;
        } catch (const std::exception& e) {
            const QString up = platform::ParentPath(path);
            if (ClassifyFtpFailure(e, c) != FtpFailure::Refused || up.isEmpty() || up == path) throw;
            WriteError(e);
            WriteInfo(QStringLiteral("フォルダに移動できないため上のフォルダへ移動します: ") + up);
            path = up;
        }
    }
}

bool TFtpPaneListing::IsListedLink(const QString& path) const
{
    const QString name = kelnor::ExtractUnixFileName(path);
    return listedLinks_.contains(name) &&
           path == CombinePath(kelnor::IncludeTrailingSlash(listedFolder_), name, u'/');
}

void TFtpPaneListing::Open(const QString& path, kelnor::ListingPlace& place)
{
    pending_ = false;
    index_ = 0;
    QString scheme, user, host, serverPath;
    if (!kelnor::ParseFtpUrl(path, scheme, user, host, serverPath)) throw Exception(kelnor::CannotListLines(path));
    // The box says why, as the log does.
    if (!ListFolder(user, host, serverPath))
        throw Exception(kelnor::CannotListLines(kelnor::FtpUrlWithoutPassword(path), failure_, failed_));
    // Listings never carry ".." (the parsers drop it): the pane's own parent
    // entry comes first.
    kelnor::SetUnixFindText(record_.name, QStringLiteral(".."));
    kelnor::SetUnixFindText(record_.mode, QStringLiteral("d?????????"));
    kelnor::SetUnixFindText(record_.owner, QString());
    kelnor::SetUnixFindText(record_.group, QString());
    record_.size = 0;
    record_.time = platform::FileTimeFromDateTime(QDateTime::currentDateTimeUtc());
    pending_ = true;
    place = kelnor::ListingPlace();
    place.path = place.folder = RootAddress(scheme, user, host) + serverPath;
    place.innerPath = place.innerFolder = serverPath;
    place.scheme = scheme;
    place.host = host;
    place.user = user;
}

bool TFtpPaneListing::Next(kelnor::FileData& entry)
{
    if (pending_) {
        // The pane's own up entry.
        pending_ = false;
        entry = kelnor::FileData();
        entry.AssignRemote(record_);
        return true;
    }
    if (!FtpConnection) return false;
    const FtpListItems& listing = FtpConnection->DirectoryListing;
    while (index_ < listing.size()) {
        const FtpListItem& item = listing[index_++];
        // Names from a listing become paths of the pane and, through the
        // backends, of local copies: only plain names.
        if (!IsPlainName(item.FileName)) continue;
        if (item.ItemType == ditSymbolicLink) listedLinks_.insert(item.FileName);
        const kelnor::FileData* like = EntryWithTextsOf(item);
        MakeFtpEntry(item, FtpConnection->TimeZoneMinutes, entry, like);
        if (!like) {
            shared_[nextShared_] = SharedTexts{item.Texts, item.ItemType, item.IsUnixItem, true, entry};
            nextShared_ = (nextShared_ + 1) % shared_.size();
        }
        return true;
    }
    return false;
}

const kelnor::FileData* TFtpPaneListing::EntryWithTextsOf(const FtpListItem& item) const
{
    // The block, the type and the kind of item make the texts.
    for (const SharedTexts& s : shared_)
        if (s.made && s.block == item.Texts && s.type == item.ItemType && s.unix == item.IsUnixItem) return &s.entry;
    return nullptr;
}

void TFtpPaneListing::Close() noexcept
{
    pending_ = false;
    shared_ = {};
}

bool TFtpPaneListing::PlaceOf(const QString& path, kelnor::ListingPlace& place) const
{
    QString scheme, user, host, serverPath;
    if (!kelnor::ParseFtpUrl(path, scheme, user, host, serverPath)) return false;
    place = kelnor::ListingPlace();
    place.path = place.folder = kelnor::FtpUrlWithoutPassword(path);
    place.innerPath = place.innerFolder = serverPath;
    place.scheme = scheme;
    place.host = host;
    place.user = user;
    return true;
}

QString TFtpPaneListing::PathInRoot(const kelnor::ListingPlace& place, const QString& path) const
{
    return RootAddress(place.scheme, place.user, place.host) + path;
}

QString TFtpPaneListing::RelativePath(const kelnor::ListingPlace& place, const QString& relative) const
{
    const QString p = CombinePath(kelnor::IncludeTrailingSlash(place.innerFolder), relative, u'/');
    return PathInRoot(place, p.isEmpty() ? QStringLiteral("/") : p);
}

bool TFtpPaneListing::MayList(const kelnor::FileData& entry) const
{
    return entry.IsDirectory() || entry.Mode().startsWith(u'l');
}

QString TFtpPaneListing::RootPath(const kelnor::ListingPlace& place) const
{
    return PathInRoot(place, QStringLiteral("/"));
}

QString TFtpPaneListing::FolderTitle(const kelnor::ListingPlace& place) const
{
    const QString name = kelnor::ExtractUnixFileName(platform::WithoutTrailingSlashes(place.innerFolder));
    return name.isEmpty() ? place.innerFolder : name;
}

QString TFtpPaneListing::FileFolder(const QString& file, QString& name) const
{
    QString scheme, user, host, serverPath;
    kelnor::ParseFtpUrl(file, scheme, user, host, serverPath);
    name = kelnor::ExtractUnixFileName(serverPath);
    return RootAddress(scheme, user, host) + platform::ParentPath(serverPath);
}

std::optional<QString> TFtpPaneListing::FolderLeft(const kelnor::ListingPlace& from,
                                                   const kelnor::ListingPlace& to) const
{
    if (platform::ParentPath(from.innerFolder) != to.innerFolder) return std::nullopt;
    return kelnor::ExtractUnixFileName(from.innerFolder);
}

QString TFtpPaneListing::StatusText(const kelnor::ListingPlace& place) const
{
    return QStringLiteral("Remote: (") + place.scheme + QStringLiteral(") ") + place.host + QLatin1Char(' ') + place.user;
}

std::optional<bool> TFtpPaneListing::Online() const
{
    if (!FtpConnection) return false;
    std::unique_lock<std::mutex> session(FtpConnection->SessionMutex(), std::try_to_lock);
    if (!session.owns_lock()) return true;
    // The server closed it: our side goes too (a server that serves one
    // session at a time waits for that), and the next listing logs in again.
    FtpConnection->LetGoIfEnded();
    return FtpConnection->Connected();
}
