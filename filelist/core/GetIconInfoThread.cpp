/*
 * Runs the icon job. SetJob hands an entry range to the thread under HandOver, and TakeJob copies
 * it, with the per-file flag, into the thread's own fields. Work gives each entry still without an
 * icon index its icon and draw style from the name and listed attributes alone.
 */
#include "filelist/core/GetIconInfoThread.h"

#include "filelist/core/IconList.h"
#include "filelist/core/ViewsLock.h"
#include "platform/FindFile.h"

namespace kelnor {

TGetIconInfoThread::TGetIconInfoThread(QObject* window, QEvent::Type message, int notifyCode)
    : TJobThread(window, message, notifyCode)
{
    Start();
}

TGetIconInfoThread::~TGetIconInfoThread()
{
    // Stopped here, in the derived destructor, so the thread has ended before this class's fields
    // go away.
    Stop();
}

void TGetIconInfoThread::SetJob(const QString&, FileData* const* first, FileData* const* last, bool perFile)
{
    HandOver([&] {
        jobFirst_ = first;
        jobLast_ = last;
        jobPerFile_ = perFile;
    });
}

void TGetIconInfoThread::TakeJob(FileData* const*& first, FileData* const*& last)
{
    first = jobFirst_;
    last = jobLast_;
    perFile_ = jobPerFile_;
}

bool TGetIconInfoThread::Work(FileData& entry)
{
    IconList& icons = IconList::Instance();
    // Icons come from the name and the listing's own attributes: reading each
    // file (or even looking it up again) would cost a disk access per row.
    int icon = -1;
    int overlay = -1;
    if (entry.IsDirectory()) {
        icon = icons.FolderIconIndex();
    } else if (perFile_) {
        icon = icons.NameIconIndex(entry.Stem(), entry.Extension());
    } else {
        icon = icons.ExtensionIconIndex(entry.Extension());
    }
    // The link overlay needs all three: the per-file mode, the overlay switch and the
    // reparse-point attribute.
    if (perFile_ && overlay_.load() && (entry.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT))
        overlay = IconList::kOverlayLink;
    // The entry's fields are written only under the shared ViewsLock.
    std::lock_guard lock(ViewsLock());
    entry.iconIndex = icon;
    if (entry.IsHidden()) entry.iconStyle |= kIconBlend50;
    if (overlay >= 0) entry.iconStyle |= IndexToOverlayMask(overlay);
    return true;
}

} // namespace kelnor
