#pragma once
// Run-time binding of outside and sibling libraries.
//
// TAutoDll owns one loaded library and looks exports up without raising;
// TAutoDllEx raises OsError naming the library or the export instead. A DLL
// name "NAME.DLL" is looked up as "libname.so" (platform/DynamicLibrary.h):
// with a folder, in that folder; without one, in the program's folder first,
// then on the library path. Typed wrappers (TDllStdProcR, TDllStdProc1R ...
// TDllStdProc9R; the digit is the argument count) bind one export by name
// and are called like functions. The library object must outlive its
// wrappers. One thread at a time per object.
#include <QByteArray>
#include <QString>

class TAutoDll {
public:
    // folder empty: the program's folder, then the library path. Never
    // throws; a failed load leaves GetHandle() null. keepLoaded: the
    // library stays mapped after the object is gone (for libraries that
    // make Qt objects, see platform::OpenLibrary).
    explicit TAutoDll(const QString& fileName, const QString& folder = QString(), bool keepLoaded = false);
    virtual ~TAutoDll();
    TAutoDll(const TAutoDll&) = delete;
    TAutoDll& operator=(const TAutoDll&) = delete;

    void* GetHandle() const { return module_; }
    // null when the export is missing or nothing is loaded.
    virtual void* GetProc(const char* name);

    // The path that was passed to the loader (the version dialog shows it).
    const QString& Path() const { return path_; }
    const QString& FileName() const { return fileName_; }
    // Why the load failed (the loader's text); empty after a good load.
    const QString& LoadError() const { return loadError_; }

private:
    QString fileName_;
    QString path_;
    QString loadError_;
    void* module_ = nullptr;
};

class TAutoDllEx : public TAutoDll {
public:
    // With raiseOnFailure a failed load throws OsError whose message is the
    // loader's text + "\r\n" + fileName.
    TAutoDllEx(const QString& fileName, const QString& folder, bool raiseOnFailure, bool keepLoaded = false);
    // Never null: a missing export throws OsError whose message is the
    // loader's text + "\r\n" + the export name.
    void* GetProc(const char* name) override;
};

// One export bound from a library object through its GetProc.
class TAutoDllProc {
public:
    TAutoDllProc(TAutoDll& dll, const char* name) : name_(name), proc(dll.GetProc(name)) {}
    virtual ~TAutoDllProc() = default;
    bool IsBound() const { return proc != nullptr; }

protected:
    // A wrapper bound from a TAutoDll may hold null; calling it throws rather
    // than jump to address 0.
    void CheckBound() const;
    QByteArray name_;

public:
    void* proc;
};

template <class R, class... Args>
class TDllStdProc : public TAutoDllProc {
public:
    using TAutoDllProc::TAutoDllProc;
    R operator()(Args... args) const
    {
        CheckBound();
        return reinterpret_cast<R (*)(Args...)>(proc)(args...);
    }
};

template <class R>
using TDllStdProcR = TDllStdProc<R>;
template <class R, class A1>
using TDllStdProc1R = TDllStdProc<R, A1>;
template <class R, class A1, class A2>
using TDllStdProc2R = TDllStdProc<R, A1, A2>;
template <class R, class A1, class A2, class A3>
using TDllStdProc3R = TDllStdProc<R, A1, A2, A3>;
template <class R, class A1, class A2, class A3, class A4>
using TDllStdProc4R = TDllStdProc<R, A1, A2, A3, A4>;
template <class R, class A1, class A2, class A3, class A4, class A5, class A6>
using TDllStdProc6R = TDllStdProc<R, A1, A2, A3, A4, A5, A6>;
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7>
using TDllStdProc7R = TDllStdProc<R, A1, A2, A3, A4, A5, A6, A7>;
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class A9>
using TDllStdProc9R = TDllStdProc<R, A1, A2, A3, A4, A5, A6, A7, A8, A9>;
