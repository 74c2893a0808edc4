#include "archive/ArchiverFactory.h"

#include "archive/ArchiverDlls.h"
#include "platform/Exception.h"

const QStringList& KnownArchiverDlls()
{
    static const QStringList names{
        QStringLiteral("UNLHA32.DLL"), QStringLiteral("7-ZIP32.DLL"), QStringLiteral("UNZIP32.DLL"),
        QStringLiteral("ZIP32J.DLL"),  QStringLiteral("TAR32.DLL"),   QStringLiteral("CAB32.DLL"),
        QStringLiteral("UNRAR32.DLL"), QStringLiteral("UNARJ32J.DLL"), QStringLiteral("UNGCA32.DLL"),
        QStringLiteral("YZ1.DLL")};
    return names;
}

std::unique_ptr<TArchiver> CreateArchiverDll(const QString& dllName, const QString& folder)
{
    switch (KnownArchiverDlls().indexOf(dllName)) {
    case 0: return std::make_unique<TUnLha32Dll>(folder);
    case 1: return std::make_unique<TSevenZip32Dll>(folder);
    case 2: return std::make_unique<TUnZip32Dll>(folder);
    case 3: return std::make_unique<TZip32JDll>(folder);
    case 4: return std::make_unique<TTar32Dll>(folder);
    case 5: return std::make_unique<TCab32Dll>(folder);
    case 6: return std::make_unique<TUnRar32Dll>(folder);
    case 7: return std::make_unique<TUnArj32Dll>(folder);
    case 8: return std::make_unique<TUnGCA32Dll>(folder);
    case 9: return std::make_unique<TYz1Dll>(folder);
    default: return nullptr;
    }
}

std::unique_ptr<TArchiver> FindArchiverForFile(const QString& archive, const QStringList& names,
                                               const QStringList& folders)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        try {
            std::unique_ptr<TArchiver> binding = CreateArchiverDll(names[i], folders.value(i));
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
        const std::unique_ptr<TArchiver> binding = CreateArchiverDll(names[i], folders.value(i));
        if (binding && binding->GetHandle() != nullptr)
            out.append(binding->GetDllName());
    }
}

std::unique_ptr<TArchiverOpe> CreateArchiverOpe(void* ownerWindow, const QString& dllName, const QString& folder)
{
    switch (KnownArchiverDlls().indexOf(dllName)) {
    case 0: return std::make_unique<TUnLha32Ope>(ownerWindow, folder);
    case 1: return std::make_unique<TSevenZip32Ope>(ownerWindow, folder);
    case 2: return std::make_unique<TUnZip32Ope>(ownerWindow, folder);
    case 3: return std::make_unique<TZip32JOpe>(ownerWindow, folder);
    case 4: return std::make_unique<TTar32Ope>(ownerWindow, folder);
    case 5: return std::make_unique<TCab32Ope>(ownerWindow, folder);
    case 6: return std::make_unique<TUnRar32Ope>(ownerWindow, folder);
    case 7: return std::make_unique<TUnArj32Ope>(ownerWindow, folder);
    case 8: return std::make_unique<TUnGCA32Ope>(ownerWindow, folder);
    case 9: return std::make_unique<TYz1Ope>(ownerWindow, folder);
    default: return nullptr;
    }
}

namespace {

template <class Dll, class Ope>
bool Take(void* owner, std::unique_ptr<TArchiver>& binding, std::unique_ptr<TArchiverOpe>& out)
{
    if (dynamic_cast<Dll*>(binding.get()) == nullptr)
        return false;
    out = std::make_unique<Ope>(owner, std::move(binding));
    return true;
}

} // namespace

std::unique_ptr<TArchiverOpe> CreateArchiverOpeFor(void* ownerWindow, std::unique_ptr<TArchiver>& binding)
{
    std::unique_ptr<TArchiverOpe> ope;
    if (!binding)
        return ope;
    Take<TUnLha32Dll, TUnLha32Ope>(ownerWindow, binding, ope)
        || Take<TSevenZip32Dll, TSevenZip32Ope>(ownerWindow, binding, ope)
        || Take<TUnZip32Dll, TUnZip32Ope>(ownerWindow, binding, ope)
        || Take<TZip32JDll, TZip32JOpe>(ownerWindow, binding, ope)
        || Take<TTar32Dll, TTar32Ope>(ownerWindow, binding, ope)
        || Take<TCab32Dll, TCab32Ope>(ownerWindow, binding, ope)
        || Take<TUnRar32Dll, TUnRar32Ope>(ownerWindow, binding, ope)
        || Take<TUnArj32Dll, TUnArj32Ope>(ownerWindow, binding, ope)
        || Take<TUnGCA32Dll, TUnGCA32Ope>(ownerWindow, binding, ope)
        || Take<TYz1Dll, TYz1Ope>(ownerWindow, binding, ope);
    return ope;
}

std::unique_ptr<TArchiverOpe> CreateArchiverOpeForFile(void* ownerWindow, const QString& archive,
                                                       const QStringList& names, const QStringList& folders)
{
    std::unique_ptr<TArchiver> binding = FindArchiverForFile(archive, names, folders);
    return CreateArchiverOpeFor(ownerWindow, binding);
}
