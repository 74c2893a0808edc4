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
// LastLoadError().
void* OpenLibrary(const QString& path);
void CloseLibrary(void* handle);
// dlsym; null when missing.
void* LibrarySymbol(void* handle, const char* name);
// The text of the last dlopen/dlsym failure on this thread.
QString LastLoadError();

} // namespace platform
