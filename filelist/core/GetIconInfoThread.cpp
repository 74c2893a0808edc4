#include "filelist/core/GetIconInfoThread.h"

#include "filelist/core/IconList.h"
#include "filelist/core/ViewsLock.h"
#include "platform/FindFile.h"

namespace kelnor {

namespace {
QString WithTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}
} // namespace

TGetIconInfoThread::TGetIconInfoThread(QObject* window, QEvent::Type message, int notifyCode)
    : TJobThread(window, message, notifyCode)
{
    Start();
}

TGetIconInfoThread::~TGetIconInfoThread()
{
    Stop();
}

void TGetIconInfoThread::SetJob(const QString& folder, FileData* const* first, FileData* const* last, bool perFile)
{
    HandOver([&] {
        jobFolder_ = WithTrailingSlash(folder);
        jobFirst_ = first;
        jobLast_ = last;
        jobPerFile_ = perFile;
    });
}

void TGetIconInfoThread::TakeJob(FileData* const*& first, FileData* const*& last)
{
    first = jobFirst_;
    last = jobLast_;
    folder_ = jobFolder_;
    perFile_ = jobPerFile_;
}

void TGetIconInfoThread::OnEmptyJob()
{
    folderBound_ = false;
}

void TGetIconInfoThread::OnJobStart()
{
    // A folder that cannot be looked at gives the whole job the generic icons.
    folderBound_ = perFile_ && (platform::GetFileAttributes(folder_) & platform::FILE_ATTRIBUTE_DIRECTORY)
        && platform::GetFileAttributes(folder_) != platform::INVALID_FILE_ATTRIBUTES;
}

bool TGetIconInfoThread::Work(FileData& entry)
{
    IconList& icons = IconList::Instance();
    // QMimeDatabase may be asked from any thread, so the look-up runs outside
    // the shared lock and a slow disk never holds up another view's painting;
    // only the stores into the entry are guarded.
    int icon = -1;
    int overlay = -1;
    if (perFile_ && folderBound_) {
        icon = icons.FileIconIndex(folder_ + entry.GetName(), overlay_.load() ? &overlay : nullptr);
    } else if (entry.IsDirectory()) {
        icon = icons.FolderIconIndex();
    } else {
        icon = icons.ExtensionIconIndex(entry.extension);
    }
    std::lock_guard lock(ViewsLock());
    entry.iconIndex = icon;
    if (entry.IsHidden()) entry.iconStyle |= kIconBlend50;
    if (overlay >= 0) entry.iconStyle |= IndexToOverlayMask(overlay);
    return true;
}

} // namespace kelnor
