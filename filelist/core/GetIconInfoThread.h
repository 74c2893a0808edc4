#pragma once
// Fills in the icon index of the entries of a listing, one entry at a time,
// and posts the view's info message (wParam 1) as icons arrive.
#include "filelist/core/JobThread.h"

#include <QString>
#include <atomic>

namespace kelnor {

class TGetIconInfoThread : public TJobThread {
public:
    // Starts the thread.
    TGetIconInfoThread(QObject* window, QEvent::Type message, int notifyCode);
    ~TGetIconInfoThread() override;

    // Hands a job over and returns once the thread has taken it. perFile
    // (local folders) takes each whole name's type and marks links; otherwise
    // icons come from the extension alone. No file is ever touched.
    void SetJob(const QString& folder, FileData* const* first, FileData* const* last, bool perFile);
    // An empty job: when it returns, no entry of the previous job is touched.
    void ClearJob() { SetJob(QString(), nullptr, nullptr, false); }

    // The overlay switch (List/IconOverlay): link overlays on per-file icons.
    void SetOverlay(bool on) { overlay_.store(on); }
    bool Overlay() const { return overlay_.load(); }

protected:
    void TakeJob(FileData* const*& first, FileData* const*& last) override;
    bool NeedsWork(const FileData& entry) override { return entry.iconIndex < 0; }
    bool Work(FileData& entry) override;

private:
    // Job fields, written under the hand-over.
    FileData* const* jobFirst_ = nullptr;
    FileData* const* jobLast_ = nullptr;
    bool jobPerFile_ = false;
    // The thread's own copies.
    bool perFile_ = false;
    std::atomic<bool> overlay_{false};
};

} // namespace kelnor
