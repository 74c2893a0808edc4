#pragma once
// Loading shared libraries by the names the program knows them by. A DLL
// name "NAME.DLL" (any case) stands for "libname.so" in lower case; other
// names (a ".spi" plug-in, "libx.so") are used as they are.
#include <QString>

namespace platform {

// "UNLHA32.DLL" -> "libunlha32.so"; anything else unchanged.
QString MapLibraryName(const QString& dllName);

// Where a library named without a folder is looked for: the program's folder
// first, then the library path. Returns the path to pass to dlopen (the
// mapped name alone for the library path).
QString ResolveLibraryPath(const QString& dllName);

// dlopen (RTLD_NOW | RTLD_LOCAL); null on failure with the reason in
// LastLoadError(). A file named with a folder whose segments reach past its
// end (a copy cut short) is not loaded, since the process would fault.
// keepLoaded adds RTLD_NODELETE: a library whose code creates Qt objects
// (widgets, meta-objects, event filters) must never be unmapped while Qt may
// still reach that code, so closing it only drops the handle.
void* OpenLibrary(const QString& path, bool keepLoaded = false);
void CloseLibrary(void* handle);
// dlsym; null when missing.
void* LibrarySymbol(void* handle, const char* name);
// The text of the last dlopen/dlsym failure on this thread.
QString LastLoadError();

} // namespace platform
