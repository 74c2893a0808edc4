#pragma once
// libupdate.so as the update clients bind it: loaded by name from the
// program's folder, each export bound by name (a missing one throws OsError
// naming it), and the instance released on every way out of a run.
#include "foundation/AutoDll.h"
#include "updatelib/UpdateLib.h"

#include <QString>
#include <memory>

class UpdateLibraryBinding {
public:
    // Throws OsError naming the library when it does not load.
    explicit UpdateLibraryBinding(const QString& programFolder)
        : dll_(QStringLiteral("update.dll"), programFolder, true)
    {
    }
    // Binds name as an export of type F. Throws OsError naming the export.
    template <class F>
    F Bind(const char* name)
    {
        return reinterpret_cast<F>(dll_.GetProc(name));
    }

private:
    TAutoDllEx dll_;
};

// Releases an instance once, when the run leaves the check and download stage.
class UpdateInstanceHolder {
public:
    UpdateInstanceHolder(UpdateInstance* instance, updateReleaseInstance_t release)
        : instance_(instance), release_(release)
    {
    }
    ~UpdateInstanceHolder() { Release(); }
    UpdateInstanceHolder(const UpdateInstanceHolder&) = delete;
    UpdateInstanceHolder& operator=(const UpdateInstanceHolder&) = delete;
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
