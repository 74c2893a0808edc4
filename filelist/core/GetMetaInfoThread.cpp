/*
 * Runs the header job. SetJob stores a folder, an entry range and an extension list under
 * HandOver, and TakeJob copies them and builds the lower-cased extension set. Work reads each
 * listed file's header texts through reader_ and stores them with metaDone set.
 */
#include "filelist/core/GetMetaInfoThread.h"

#include "filelist/core/ViewsLock.h"

#if defined(VESK2_HAVE_KIVRA)
#include "kivra/Kivra.h"
#endif

namespace kelnor {

// Without the library every call answers -1, which Work treats as not an executable and stores
// empty texts.
int ReadPEFileInfo(const QString& path, QString& machineText, QString& kindText, platform::Event* abort)
{
#if defined(VESK2_HAVE_KIVRA)
    char16_t machine[512] = {};
    char16_t kind[512] = {};
    const int r = KivraGetPEFileInfo(reinterpret_cast<const char16_t*>(path.utf16()), nullptr, machine, 512,
                                     nullptr, kind, 512, abort);
    // The texts are set only when the read succeeded.
    if (r == 0) {
        machineText = QString::fromUtf16(machine);
        kindText = QString::fromUtf16(kind);
    }
    return r;
#else
    (void)path;
    (void)machineText;
    (void)kindText;
    (void)abort;
    return -1;
#endif
}

TGetMetaInfoThread::TGetMetaInfoThread(QObject* window, QEvent::Type message, int notifyCode,
                                       PEFileInfoReader reader)
    : TJobThread(window, message, notifyCode), reader_(reader ? std::move(reader) : PEFileInfoReader(ReadPEFileInfo))
{
    Start();
}

TGetMetaInfoThread::~TGetMetaInfoThread()
{
    Stop();
}

void TGetMetaInfoThread::SetJob(const QString& folder, FileData* const* first, FileData* const* last,
                                const QStringList* extensions)
{
    HandOver([&] {
        // A '/' is added so folder_ + name forms a path; an empty folder stays empty.
        jobFolder_ = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        jobFirst_ = first;
        jobLast_ = last;
        extensions_ = extensions ? *extensions : QStringList();
    });
}

void TGetMetaInfoThread::TakeJob(FileData* const*& first, FileData* const*& last)
{
    first = jobFirst_;
    last = jobLast_;
    folder_ = jobFolder_;
    working_.clear();
    for (const QString& e : std::as_const(extensions_)) working_.insert(e.toLower());
}

bool TGetMetaInfoThread::Work(FileData& entry)
{
    QString machine;
    QString kind;
    // Extension() keeps its leading ".", so list entries match with their dot; an empty set admits
    // every file, and folders get empty texts.
    const bool listed = working_.isEmpty() || working_.contains(entry.Extension().toString().toLower());
    if (!entry.IsDirectory() && listed) {
        // The event is signalled while a new job waits; the read breaks off then.
        const int r = reader_(folder_ + entry.GetName(), machine, kind, const_cast<platform::Event*>(&JobEvent()));
        // A read broken off by a new job leaves metaDone false, so NeedsWork still reports the
        // entry.
        if (r == 255) return false;
        if (r == 0) {
            // Each text keeps its first three characters: "IA64" shows "IA6",
            // "DLL " shows "DLL".
            machine = machine.left(3);
            kind = kind.left(3);
        } else {
            // Any other failure stores empty texts; SetPeTexts then makes no block for an entry
            // that has none.
            machine.clear();
            kind.clear();
        }
    }
    std::lock_guard lock(ViewsLock());
    entry.SetPeTexts(machine, kind);
    entry.metaDone = true;
    return true;
}

} // namespace kelnor
