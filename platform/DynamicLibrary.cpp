#include "platform/DynamicLibrary.h"

#include "platform/ElfNote.h"
#include "platform/NativeName.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

namespace {
thread_local QString t_lastError;

void TakeDlError()
{
    const char* err = ::dlerror();
    t_lastError = err ? QString::fromLocal8Bit(err) : QString();
}
} // namespace

QString MapLibraryName(const QString& dllName)
{
    if (!dllName.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        return dllName;
    const qsizetype slash = dllName.lastIndexOf(u'/');
    const QString folder = dllName.left(slash + 1);
    const QString stem = dllName.mid(slash + 1).chopped(4).toLower();
    return folder + QStringLiteral("lib") + stem + QStringLiteral(".so");
}

QString ResolveLibraryPath(const QString& dllName)
{
    const QString mapped = MapLibraryName(dllName);
    if (mapped.contains(u'/'))
        return mapped;
    const QString local = ProgramFolder() + u'/' + mapped;
    if (QFileInfo::exists(local))
        return local;
    return mapped;
}

void* OpenLibrary(const QString& path, bool keepLoaded)
{
    // A library cut short would be mapped past its end, and the first touch
    // of a missing page kills the process. A bare name is the system's to
    // find, among the libraries its packages installed.
    if (path.contains(u'/') && ElfCutShort(path)) {
        t_lastError = path + QStringLiteral(": ライブラリのファイルが途中で切れています(読み込みません)");
        return nullptr;
    }
    ::dlerror();
    const int flags = RTLD_NOW | RTLD_LOCAL | (keepLoaded ? RTLD_NODELETE : 0);
    void* handle = ::dlopen(ToNativeName(path).c_str(), flags);
    if (!handle)
        TakeDlError();
    return handle;
}

void CloseLibrary(void* handle)
{
    if (handle)
        ::dlclose(handle);
}

void* LibrarySymbol(void* handle, const char* name)
{
    if (!handle || !name)
        return nullptr;
    ::dlerror();
    void* sym = ::dlsym(handle, name);
    if (!sym)
        TakeDlError();
    return sym;
}

QString LastLoadError()
{
    return t_lastError;
}

} // namespace platform
