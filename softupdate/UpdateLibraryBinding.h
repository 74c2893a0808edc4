#pragma once
// libupdate.so as the update clients bind it: loaded by name from the
// program's folder, each export bound by name (a missing one throws OsError
// naming it), and the instance released on every way out of a run.
#include "foundation/AutoDll.h"
#include "updatelib/UpdateLib.h"

#include <QString>
#include <memory>
#include <utility>

// A string as the exports take it (valid while s lives unchanged).
inline const char16_t* Utf16(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// Releases an instance once, when the run leaves the check and download stage.
class UpdateInstanceHolder {
public:
    UpdateInstanceHolder(UpdateInstance* instance, updateReleaseInstance_t release)
        : instance_(instance), release_(release)
    {
    }
    UpdateInstanceHolder(UpdateInstanceHolder&& other) noexcept
        : instance_(std::exchange(other.instance_, nullptr)), release_(other.release_)
    {
    }
    ~UpdateInstanceHolder() { Release(); }
    UpdateInstanceHolder(const UpdateInstanceHolder&) = delete;
    UpdateInstanceHolder& operator=(const UpdateInstanceHolder&) = delete;
    UpdateInstanceHolder& operator=(UpdateInstanceHolder&&) = delete;
    UpdateInstance* get() const { return instance_; }
    void Release()
    {
        if (instance_) release_(instance_);
        instance_ = nullptr;
    }

private:
    UpdateInstance* instance_;
    updateReleaseInstance_t release_;
};

class UpdateLibraryBinding {
public:
    // Loads the library and binds the three exports every run needs
    // (updateCreateInstance, updateReleaseInstance, updateSetProgressRoutine,
    // in that order). Throws OsError naming the library or the export.
    explicit UpdateLibraryBinding(const QString& programFolder)
        : dll_(QStringLiteral("update.dll"), programFolder, true),
          create_(Bind<updateCreateInstance_t>("updateCreateInstance")),
          release_(Bind<updateReleaseInstance_t>("updateReleaseInstance")),
          setProgress_(Bind<updateSetProgressRoutine_t>("updateSetProgressRoutine"))
    {
    }
    // Binds name as an export of type F. Throws OsError naming the export.
    template <class F>
    F Bind(const char* name)
    {
        return reinterpret_cast<F>(dll_.GetProc(name));
    }
    // A new instance (null proxy: none) with the progress routine
    // registered for data. Throws OsError when none can be made.
    UpdateInstanceHolder CreateInstance(const QString& userAgent, const QString* proxy, int bypass,
                                        platform::CopyProgressRoutine progress, void* data);

private:
    TAutoDllEx dll_;
    updateCreateInstance_t create_;
    updateReleaseInstance_t release_;
    updateSetProgressRoutine_t setProgress_;
};
