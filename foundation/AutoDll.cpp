/*
 * Loads a shared library for the object's lifetime and looks up its symbols; the Ex variant and
 * TAutoDllProc throw OsError, joining the reason and the library or symbol name with CRLF.
 */
#include "foundation/AutoDll.h"

#include "platform/DynamicLibrary.h"
#include "platform/Exception.h"

TAutoDll::TAutoDll(const QString& fileName, const QString& folder, bool keepLoaded) : fileName_(fileName)
{
    // An empty folder leaves the search to the platform; otherwise the platform's file name for
    // the library is joined to the folder with exactly one slash.
    if (folder.isEmpty())
        path_ = platform::ResolveLibraryPath(fileName);
    else if (folder.endsWith(u'/'))
        path_ = folder + platform::MapLibraryName(fileName);
    else
        path_ = folder + u'/' + platform::MapLibraryName(fileName);
    module_ = platform::OpenLibrary(path_, keepLoaded);
    if (!module_)
        loadError_ = platform::LastLoadError();
}

TAutoDll::~TAutoDll()
{
    platform::CloseLibrary(module_);
}

void* TAutoDll::GetProc(const char* name)
{
    return platform::LibrarySymbol(module_, name);
}

TAutoDllEx::TAutoDllEx(const QString& fileName, const QString& folder, bool raiseOnFailure, bool keepLoaded)
    : TAutoDll(fileName, folder, keepLoaded)
{
    if (raiseOnFailure && !GetHandle())
        throw OsError(OsError::WholeMessage{}, 0, QStringList{LoadError(), fileName}, QStringLiteral("\r\n"));
}

void* TAutoDllEx::GetProc(const char* name)
{
    void* proc = TAutoDll::GetProc(name);
    if (proc)
        return proc;
    // With the library open, the failure is the lookup's own; otherwise the error saved at load
    // time explains it.
    const QString why = GetHandle() ? platform::LastLoadError() : LoadError();
    throw OsError(OsError::WholeMessage{}, 0, QStringList{why, QString::fromUtf8(name ? name : "")},
                  QStringLiteral("\r\n"));
}

void TAutoDllProc::CheckBound() const
{
    if (!proc)
        throw OsError(OsError::WholeMessage{}, 0,
                      QStringList{QStringLiteral("関数が見つかりません"), QString::fromUtf8(name_)}, QStringLiteral("\r\n"));
}
