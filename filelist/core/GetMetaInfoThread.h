#pragma once
// Fills in the two executable-header texts (machine and kind) of the listed
// files whose extension is in the view's list, and posts the view's info
// message (wParam 2) as they arrive.
#include "filelist/core/JobThread.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelnor {

// Reads one file's header texts; returns the kivra result (0 read, 255
// broken off by abort, anything else: not an executable or not readable).
// The default reader calls the kivra library.
using PEFileInfoReader =
    std::function<int(const QString& path, QString& machineText, QString& kindText, platform::Event* abort)>;
int ReadPEFileInfo(const QString& path, QString& machineText, QString& kindText, platform::Event* abort);

class TGetMetaInfoThread : public TJobThread {
public:
    // Starts the thread; reader defaults to the kivra library.
    TGetMetaInfoThread(QObject* window, QEvent::Type message, int notifyCode, PEFileInfoReader reader = {});
    ~TGetMetaInfoThread() override;

    // Hands a job over and returns once the thread has taken it. Only files
    // whose extension (with its ".", any case) is in extensions are read; an
    // empty list admits every file.
    void SetJob(const QString& folder, FileData* const* first, FileData* const* last,
                const QStringList* extensions);
    // An empty job: when it returns, no entry of the previous job is touched.
    void ClearJob() { SetJob(QString(), nullptr, nullptr, nullptr); }

protected:
    void TakeJob(FileData* const*& first, FileData* const*& last) override;
    bool NeedsWork(const FileData& entry) override { return !entry.metaDone; }
    bool Work(FileData& entry) override;

private:
    PEFileInfoReader reader_;
    QString jobFolder_;
    FileData* const* jobFirst_ = nullptr;
    FileData* const* jobLast_ = nullptr;
    QStringList extensions_;
    QString folder_;
    QSet<QString> working_; // lower-cased
};

} // namespace kelnor
