#pragma once
// Turning a DLL name, an archive file or a binding into the right object, by
// the rows of the archiver registry (ArchiverRegistry.h). Names are compared
// exactly (case counts) in the registry's order; a name not among them gives
// null. The configured lists are the archiver priority
// (Archiver/Priority) and, at the same positions, each DLL's folder setting.
#include "archive/Archiver.h"
#include "archive/ArchiverOpe.h"

#include <QStringList>

#include <memory>

// The registry's DLL file names in the order the factories compare them.
const QStringList& KnownArchiverDlls();

// The binding of that DLL, or null for an unknown name. Only the 7-ZIP32
// binding throws (its library is missing).
std::unique_ptr<TArchiver> CreateArchiverDll(const QString& dllName, const QString& folder);
// The binding of the first configured DLL whose CheckArchive answers 1; null
// when none does. Never throws for a missing or refusing DLL. A FIFO,
// socket or device at archive is no file to check: SpecialFileError
// (platform/OpenForReading.h), before any library opens it.
std::unique_ptr<TArchiver> FindArchiverForFile(const QString& archive, const QStringList& names,
                                               const QStringList& folders);
// Appends the GetDllName of every configured DLL whose library loads. The
// 7-ZIP32 binding's error passes out.
void ListLoadableArchivers(QStringList& out, const QStringList& names, const QStringList& folders);
// The operation object of that DLL with its own binding; null for an unknown
// name. Throws "DLL not found" (the 7-ZIP32 binding's OsError for that one).
std::unique_ptr<TArchiverOpe> CreateArchiverOpe(void* ownerWindow, const QString& dllName, const QString& folder);
// The operation object for binding's library (by its GetDllName), which then
// owns it; null (the binding stays with the caller) for null or a library
// the registry does not know.
std::unique_ptr<TArchiverOpe> CreateArchiverOpeFor(void* ownerWindow, std::unique_ptr<TArchiver>& binding);
// The same for the first library that reads archive (FindArchiverForFile,
// whose refusal of a special file passes out).
std::unique_ptr<TArchiverOpe> CreateArchiverOpeForFile(void* ownerWindow, const QString& archive,
                                                       const QStringList& names, const QStringList& folders);
