/*
 * Maps a library name, an archive file or an existing binding to a TArchiver binding or a
 * TArchiverOpeCommon operation object, by the rows of the archiver registry. FindArchiverForFile
 * tries the configured names in order and keeps the first binding whose CheckArchive answers 1.
 * The operation factories pair a binding with its row's operations, and the binding moves into the
 * new object.
 */
#include "archive/ArchiverFactory.h"

#include "archive/ArchiverRegistry.h"
#include "platform/Exception.h"
#include "platform/OpenForReading.h"

const QStringList& KnownArchiverDlls()
{
    // Filled on the first call from the registry, in its order, and reused after that.
    static const QStringList names = [] {
        QStringList out;
        for (const ArchiverEntry& e : ArchiverRegistry())
            out.append(e.Name());
        return out;
    }();
    return names;
}

std::unique_ptr<TArchiver> CreateArchiverDll(const QString& dllName, const QString& folder)
{
    const ArchiverEntry* e = FindArchiverEntry(dllName);
    // An unknown name gives null; only makeBinding can throw.
    return e != nullptr ? e->makeBinding(*e, folder) : nullptr;
}

std::unique_ptr<TArchiver> FindArchiverForFile(const QString& archive, const QStringList& names,
                                               const QStringList& folders)
{
    // Each library's check opens the file, on the caller's thread: a FIFO
    // would hold it until a writer came.
    platform::RefuseSpecialFile(archive);
    for (qsizetype i = 0; i < names.size(); ++i) {
        try {
            // folders.value(i) gives an empty folder when the folder list is shorter than the
            // names.
            std::unique_ptr<TArchiver> binding = CreateArchiverDll(names[i], folders.value(i));
            // Any other answer moves on to the next name, and this binding is destroyed at the end
            // of the iteration.
            if (binding && binding->CheckArchive(archive) == 1)
                return binding;
        } catch (const Exception&) {
            // A DLL that is not installed: try the next one.
        }
    }
    return nullptr;
}

void ListLoadableArchivers(QStringList& out, const QStringList& names, const QStringList& folders)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        // There is no catch here, so a throwing binding ends the loop, and the names already
        // appended stay in out.
        const std::unique_ptr<TArchiver> binding = CreateArchiverDll(names[i], folders.value(i));
        if (binding && binding->GetHandle() != nullptr)
            out.append(binding->GetDllName());
    }
}

std::unique_ptr<TArchiverOpe> CreateArchiverOpe(void* ownerWindow, const QString& dllName, const QString& folder)
{
    const ArchiverEntry* e = FindArchiverEntry(dllName);
    if (e == nullptr)
        return nullptr;
    std::unique_ptr<TArchiver> binding = e->makeBinding(*e, folder);
    // A binding whose library did not load becomes an exception, not a null result.
    if (binding->GetHandle() == nullptr)
        throw Exception(QStringLiteral("DLL not found"));
    return std::make_unique<TArchiverOpeCommon>(*e->operations, ownerWindow, std::move(binding));
}

std::unique_ptr<TArchiverOpe> CreateArchiverOpeFor(void* ownerWindow, std::unique_ptr<TArchiver>& binding)
{
    if (!binding)
        return nullptr;
    const ArchiverEntry* e = FindArchiverEntry(binding->GetDllName());
    if (e == nullptr)
        return nullptr;
    // The binding is moved only on this path, so each null return leaves it with the caller.
    return std::make_unique<TArchiverOpeCommon>(*e->operations, ownerWindow, std::move(binding));
}

std::unique_ptr<TArchiverOpe> CreateArchiverOpeForFile(void* ownerWindow, const QString& archive,
                                                       const QStringList& names, const QStringList& folders)
{
    std::unique_ptr<TArchiver> binding = FindArchiverForFile(archive, names, folders);
    return CreateArchiverOpeFor(ownerWindow, binding);
}
