/*
 * Gathers what the version window lists: the configured archiver libraries in a fixed order with
 * their versions, the info texts of the loaded picture plug-ins, and the encoder's version text.
 * AddVersionComponents stores these as functions in the context, so the libraries are loaded and
 * asked only when the window calls them, not when they are wired.
 */
#include "mainwindow/VersionComponents.h"

#include "archive/ArchiverFactory.h"
#include "archive/Gogo.h"
#include "foundation/Config1.h"
#include "platform/TextFile.h"
#include "viewers/SpiBitmap.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

// The libraries in the order the window lists them, with the export of each
// one's sub-version.
struct VersionedArchiver {
    const char* dllName;
    const char* subVersionExport;
    SubVersionForm form;
};

// The order of these rows is the order of the entries. A row without a sub-version export reads no
// sub-version and uses the None form.
const VersionedArchiver kVersionedArchivers[] = {
    {.dllName = "UNLHA32.DLL", .subVersionExport = "UnlhaGetSubVersion", .form = SubVersionForm::Letter},
    {.dllName = "7-ZIP32.DLL", .subVersionExport = "SevenZipGetSubVersion", .form = SubVersionForm::Dotted},
    {.dllName = "UNZIP32.DLL", .subVersionExport = nullptr, .form = SubVersionForm::None},
    {.dllName = "ZIP32J.DLL", .subVersionExport = nullptr, .form = SubVersionForm::None},
    {.dllName = "CAB32.DLL", .subVersionExport = nullptr, .form = SubVersionForm::None},
    {.dllName = "TAR32.DLL", .subVersionExport = nullptr, .form = SubVersionForm::None},
    {.dllName = "UNARJ32J.DLL", .subVersionExport = "UnarjGetSubVersion", .form = SubVersionForm::Letter},
    {.dllName = "UNRAR32.DLL", .subVersionExport = nullptr, .form = SubVersionForm::None},
    {.dllName = "UNGCA32.DLL", .subVersionExport = "UnGCAGetSubVersion", .form = SubVersionForm::Letter},
    {.dllName = "YZ1.DLL", .subVersionExport = nullptr, .form = SubVersionForm::None},
};

// Size of the buffer a plug-in writes its information text into.
constexpr int kPluginInfoSize = 32767;

} // namespace

QStringList ArchiverVersionEntries(const TConfig1& config)
{
    QStringList names, folders;
    // folders runs parallel to names; folders.value gives an empty folder where the list is
    // shorter.
    config.GetArchiverPriority(names, &folders);
    QStringList entries;
    for (const VersionedArchiver& row : kVersionedArchivers) {
        const QString dllName = QString::fromLatin1(row.dllName);
        // The names match case-insensitively, and only the first match is used when a name is
        // listed twice.
        const auto named = std::find_if(names.cbegin(), names.cend(), [&](const QString& name) {
            return name.compare(dllName, Qt::CaseInsensitive) == 0;
        });
        if (named == names.cend())
            continue;
        const qsizetype at = named - names.cbegin();
        // Any std::exception while loading or reading a library drops only that library's entry.
        try {
            const std::unique_ptr<TArchiver> dll = CreateArchiverDll(dllName, folders.value(at));
            // A library that did not load is left out without a message.
            if (!dll || !dll->GetHandle())
                continue;
            const int version = dll->GetVersion();
            int subVersion = 0;
            // Without an export the sub-version stays 0. With one, the export is called as a
            // function that returns a 16-bit number.
            if (row.subVersionExport)
                subVersion = reinterpret_cast<std::uint16_t (*)()>(dll->GetProc(row.subVersionExport))();
            entries << TFormVersion::ArchiverEntry(dll->GetDllName(), dll->Path(), version, row.form, subVersion);
        } catch (const std::exception&) {
            // This library's entry is left out; the next one follows.
        }
    }
    return entries;
}

std::optional<QStringList> PicturePluginInfos()
{
    // No plug-ins gives no value at all, so it differs from plug-ins that gave no text, which give
    // an empty list.
    if (GetSpiPluginCount() < 1)
        return std::nullopt;
    QStringList infos;
    // One buffer serves every plug-in.
    std::vector<char> buffer(kPluginInfoSize);
    try {
        for (int i = 0; i < GetSpiPluginCount(); ++i) {
            TSpi* plugin = GetSpiPlugin(i);
            if (!plugin || CallGetPluginInfo(plugin, 1, buffer.data(), kPluginInfoSize) == 0)
                continue;
            // Forcing the last byte to 0 bounds the text even when a plug-in fills the whole
            // buffer. Bytes left from an earlier plug-in past the terminator are never read.
            buffer.back() = '\0';
            infos << platform::DecodeAnsiText(QByteArray(buffer.data()));
        }
    } catch (const std::exception&) {
        // The list ends with the plug-in that failed.
    }
    return infos;
}

std::optional<QString> EncoderVersion(const TConfig1& config)
{
    TGogo gogo(config.GetGogoPath());
    if (!gogo.GetHandle())
        return std::nullopt;
    // Starting at -1 means the text is used only when the call reports 0.
    int result = -1;
    const QString text = GogoVersionText(gogo, nullptr, &result);
    if (result != 0)
        return std::nullopt;
    return text;
}

void AddVersionComponents(VersionWindowContext& context, const TConfig1& config)
{
    // The functions keep only a pointer to config, so config must outlive the context's functions.
    const TConfig1* c = &config;
    context.ArchiverEntries = [c] { return ArchiverVersionEntries(*c); };
    context.PicturePluginInfos = [] { return PicturePluginInfos(); };
    context.EncoderVersion = [c] { return EncoderVersion(*c); };
}
