// Folder loading: SetPath lists a local folder, a folder inside an archive
// (through the virtual find events) or an FTP folder (through the remote
// find events), sorts it, restores the cursor and hands out the thread jobs.
#include "filelist/FileListView.h"

#include "filelist/core/GetIconInfoThread.h"
#include "filelist/core/GetMetaInfoThread.h"
#include "filelist/core/IconList.h"
#include "filelist/core/ListPaths.h"
#include "filelist/core/WatchDirThread.h"
#include "foundation/AppEvents.h"
#include "foundation/ExceptionText.h"
#include "foundation/PathUtil.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstring>

namespace kelnor {

namespace {

const QString kCannotChange = QStringLiteral("\nディレクトリが変更できません。\n..._|￣|○\n\n");

// The system's message for an error code, then " (0x%08X)\n".
QString SysText(int err)
{
    char buf[256];
    const char* text = strerror_r(err, buf, sizeof buf);
    return QString::fromLocal8Bit(text) + QString::asprintf(" (0x%08X)\n", static_cast<unsigned>(err));
}

struct LocalFindState {
    platform::DirectoryReader reader;
    QRegularExpression mask; // invalid: every name
    bool root = false;
};

bool Accepts(const LocalFindState& s, const platform::FindData& fd)
{
    if (s.root && fd.Name == QLatin1String("..")) return false; // the root lists no ".."
    return !s.mask.isValid() || s.mask.pattern().isEmpty() || s.mask.match(fd.Name).hasMatch();
}

bool ReadNext(LocalFindState& s, platform::FindData& record, int& err)
{
    for (;;) {
        if (!s.reader.Next(record)) {
            err = errno;
            return false;
        }
        if (Accepts(s, record)) {
            err = 0;
            return true;
        }
    }
}

// Names from an FTP listing become paths of the pane and, through the
// backends, of local copies: only plain names are listed, and ".." (the
// server's own up entry) as a folder.
bool ListableRemoteName(const FileData& e)
{
    const QString name = e.GetName();
    if (name == QLatin1String("..")) return e.IsDirectory();
    return IsPlainName(name);
}

bool IsFolder(const QString& path)
{
    const std::uint32_t a = platform::GetFileAttributes(path);
    return a != platform::INVALID_FILE_ATTRIBUTES && (a & platform::FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

LocalFindApi PlatformLocalFind()
{
    LocalFindApi api;
    api.FindFirst = [](const QString& pattern, WIN32_FIND_DATAW& record, int& err) -> LPARAM {
        if (pattern.isEmpty()) {
            err = ENOENT;
            return 0;
        }
        QString folder = ExtractFileDir(pattern);
        if (folder.isEmpty()) folder = QStringLiteral(".");
        const QString mask = ExtractFileName(pattern);
        auto state = std::make_unique<LocalFindState>();
        state->root = folder == QLatin1String("/");
        if (!mask.isEmpty() && mask != QLatin1String("*") && mask != QLatin1String("*.*")) {
            state->mask = QRegularExpression(
                QRegularExpression::wildcardToRegularExpression(mask),
                QRegularExpression::CaseInsensitiveOption);
        }
        state->reader.SetParallelLookups(true);
        if (!state->reader.Open(folder, true)) {
            err = errno;
            return 0;
        }
        if (!ReadNext(*state, record, err)) {
            if (err == 0) err = ENOENT; // nothing matched
            return 0;
        }
        return reinterpret_cast<LPARAM>(state.release());
    };
    api.FindNext = [](LPARAM handle, WIN32_FIND_DATAW& record, int& err) {
        return ReadNext(*reinterpret_cast<LocalFindState*>(handle), record, err);
    };
    api.FindClose = [](LPARAM handle) { delete reinterpret_cast<LocalFindState*>(handle); };
    return api;
}

void TFileListView::HandOutJobs(bool local)
{
    // A job thread that ended on an error takes no more jobs; a new one
    // takes its place, so that icons and metadata keep arriving.
    if (iconThread_ && iconThread_->HasEnded()) {
        const bool overlay = iconThread_->Overlay();
        iconThread_ = std::make_unique<TGetIconInfoThread>(this, appevent::ListItemsDone, 1);
        iconThread_->SetOverlay(overlay);
    }
    if (metaThread_ && metaThread_->HasEnded())
        metaThread_ = std::make_unique<TGetMetaInfoThread>(this, appevent::ListItemsDone, 2, peReader_);
    FileData* const* first = order_.data();
    FileData* const* last = order_.data() + order_.size();
    if (drawImage_ && iconThread_) {
        if (iconDraft_) {
            if (local) iconThread_->SetJob(folder_, first, last, true);
        } else {
            iconThread_->SetJob(folder_, first, last, local);
        }
    }
    if (local && HasMetaColumns() && metaThread_) metaThread_->SetJob(folder_, first, last, &MetaPEFmtExt);
}

void TFileListView::SetPath(const QString& path)
{
    HandleNeeded();
    const QString errorText = path + kCannotChange;

    // The cursor-restore triple, taken before the old entries go.
    QString name;
    unsigned fallback = 0;
    unsigned rowsAbove = 0;
    auto rememberRefresh = [&] {
        name = order_.empty() ? QString() : order_[static_cast<size_t>(std::clamp(cursor_, 0, GetCount() - 1))]->GetName();
        fallback = static_cast<unsigned>(std::max(cursor_, 0));
        rowsAbove = static_cast<unsigned>(std::max(GetCursorRow(), 0));
    };
    // For a path on this machine (a folder or inside an archive): a refresh
    // keeps the cursor, going up puts it on the folder just left.
    auto rememberLocalCursor = [&] {
        if (path_ == path) {
            rememberRefresh();
        } else if (ExpandPath(IncludeTrailingPathDelimiter(ExtractFileDir(path_)) + QStringLiteral(".."))
                   == ExtractFileDir(path)) {
            name = ExtractFileName(ExtractFileDir(path_));
            rowsAbove = 3;
        }
    };
    // The totals are cleared with the entries they count, so that a listing
    // that fails before it starts leaves both as they were.
    auto clearEntries = [&] {
        ClearJobs();
        order_.clear();
        entries_.clear();
        selFileCount_ = selDirCount_ = 0;
        selFileBytes_ = selDirBytes_ = 0;
    };
    auto fillOrder = [&] {
        // The listing grew by doubling; a large folder keeps no spare room.
        if (entries_.capacity() - entries_.size() > entries_.size() / 8) entries_.shrink_to_fit();
        order_.reserve(entries_.size());
        for (FileData& e : entries_) order_.push_back(&e);
    };
    auto watch = [&](const QString& what) {
        try {
            watch_->Watch(what, false, kWatchFilter);
        } catch (const std::exception&) {
            fallback = 0; // a folder that cannot be watched is still listed
        }
    };
    // The pane stands on a local path now, watched from here on.
    auto placeLocal = [&] {
        path_ = path;
        folder_ = ExtractFileDir(path);
        innerPath_ = path_;
        innerFolder_ = folder_;
        watch(path_);
    };
    // Set when reading broke off after the listing had begun.
    QString listingError;
    bool local = false;

    QString scheme, user, host, serverPath;
    if (ParseFtpUrl(path, scheme, user, host, serverPath)) {
        LPARAM handle = 0;
        bool found = false;
        auto record = std::make_unique<UNIX_FIND_DATA>();
        if (OnRemoteFindFirst) OnRemoteFindFirst(this, scheme, user, host, serverPath, &handle, record.get(), found);
        if (!found) throw Exception(errorText);
        bool closed = false;
        try {
            SetPaneKind(pkRemote);
            scheme_ = scheme;
            host_ = host;
            user_ = user;
            serverPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (path_ == path) {
                rememberRefresh();
            } else if (CombinePath(innerFolder_, QStringLiteral(".."), u'/') == serverPath) {
                name = ExtractUnixFileName(innerFolder_);
                rowsAbove = 3;
            }
            path_ = folder_ = scheme + QStringLiteral("://") + user + QLatin1Char('@') + host + serverPath;
            innerPath_ = innerFolder_ = serverPath;
            watch(QString());
            clearEntries();
            do {
                FileData e;
                e.AssignRemote(*record);
                if (ListableRemoteName(e)) entries_.push_back(std::move(e));
                found = false;
                if (OnRemoteFindNext) OnRemoteFindNext(this, handle, record.get(), found);
            } while (found);
            closed = true;
            if (OnRemoteFindClose) OnRemoteFindClose(this, handle);
            fillOrder();
        } catch (const std::exception& ex) {
            if (!closed && OnRemoteFindClose) OnRemoteFindClose(this, handle);
            listingError = errorText + ExceptionText(ex);
        }
    } else {
        WIN32_FIND_DATAW record;
        int err = 0;
        const LPARAM handle = localFind_.FindFirst(path, record, err);
        if (!handle) {
            const QString fullError = errorText + SysText(err);
            if (err == ENOENT && IsFolder(ExtractFileDir(path))) {
                // The folder exists but nothing in it matches the pattern.
                SetPaneKind(pkLocal);
                if (path != path_) placeLocal();
                clearEntries();
                local = true;
            } else {
                // A path through an archive file: the nearest existing file up the path.
                QString candidate = path;
                FileData archive;
                bool foundFile = false;
                for (;;) {
                    const QString next = ExtractFileDir(candidate);
                    if (next.endsWith(QLatin1Char('/')) || next == candidate || next.isEmpty()) break;
                    candidate = next;
                    if (FileData::LoadFromPath(candidate, archive)) {
                        foundFile = true;
                        break;
                    }
                }
                if (!foundFile || archive.IsDirectory()) throw Exception(fullError);
                const QString archiveFile = candidate;
                const QString inner = path.mid(IncludeTrailingPathDelimiter(archiveFile).size());
                LPARAM vh = 0;
                QString archiverName;
                bool found = false;
                WIN32_FIND_DATAW vrec;
                if (OnVirtualFindFirst) OnVirtualFindFirst(this, archiveFile, inner, &vh, &vrec, archiverName, found);
                if (!found) throw OsError(err ? err : ENOENT, path);
                bool closed = false;
                try {
                    SetPaneKind(pkArchive);
                    archiverName_ = archiverName;
                    archiveFile_ = archiveFile;
                    rememberLocalCursor();
                    path_ = path;
                    folder_ = ExtractFileDir(path);
                    innerPath_ = inner;
                    innerFolder_ = ExtractFileDir(inner);
                    watch(QString());
                    clearEntries();
                    FileData up = archive;
                    up.SetName(QStringLiteral(".."));
                    up.attributes = FILE_ATTRIBUTE_DIRECTORY;
                    up.iconIndex = IconList::Instance().FolderIconIndex();
                    entries_.push_back(std::move(up));
                    do {
                        FileData e(vrec);
                        if (IsPlainName(e.GetName())) entries_.push_back(std::move(e));
                        found = false;
                        if (OnVirtualFindNext) OnVirtualFindNext(this, vh, &vrec, found);
                    } while (found);
                    closed = true;
                    if (OnVirtualFindClose) OnVirtualFindClose(this, vh);
                    fillOrder();
                } catch (const std::exception& ex) {
                    if (!closed && OnVirtualFindClose) OnVirtualFindClose(this, vh);
                    listingError = errorText + ExceptionText(ex);
                }
            }
        } else {
            local = true;
            try {
                SetPaneKind(pkLocal);
                rememberLocalCursor();
                placeLocal();
                clearEntries();
                const int folderIcon = IconList::Instance().FolderIconIndex();
                for (;;) {
                    FileData e(record);
                    if (e.IsDirectory() && e.GetName() == QLatin1String(".")) {
                        // dropped
                    } else {
                        if (e.IsUpEntry()) e.iconIndex = folderIcon;
                        entries_.push_back(std::move(e));
                    }
                    if (!localFind_.FindNext(handle, record, err)) break;
                }
                // A read error is no end of the folder: what was read is not all of it.
                if (err != 0) listingError = errorText + SysText(err);
            } catch (const std::exception& ex) {
                listingError = errorText + ExceptionText(ex);
            }
            localFind_.FindClose(handle);
            fillOrder();
        }
    }

    // Display.
    const int n = GetCount();
    SCROLLINFO si;
    si.nMin = 0;
    if (n > 0) {
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
        si.nMax = n - 1;
        si.nPage = PageRows();
        SetVScrollInfo(si, true);
        SortDisplayOrder(order_, sorted_);
        SetCursor(cursor_);
    } else {
        cursor_ = 0;
        si.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
        si.nMax = 0;
        SetVScrollInfo(si, true);
    }
    viewport()->update();
    HandOutJobs(local);
    SetCursorByName(name, fallback, rowsAbove);
    listingComplete_ = listingError.isEmpty();
    if (OnCurPath) OnCurPath(this);
    if (!listingComplete_) throw EListingIncomplete(listingError);
}

} // namespace kelnor
