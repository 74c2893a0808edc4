/*
 * Manages the process-wide list of picture plug-ins and decodes files through them. LoadSpiPlugins
 * fills g_plugins with each library in a folder whose information 0 answers "00IN".
 * RegisterExtensions then fills g_formats from each plug-in's filter and description pairs;
 * IsSpiExtension reads g_formats, and UnloadSpiPlugins clears both. TSpiBitmap::LoadFromFile reads
 * the whole file and offers it, in list order, to the plug-ins that list its extension and accept
 * its head, until one yields picture blocks. It frees those blocks itself and builds the QImage
 * through DibToImage. After construction, every information call goes through CallGetPluginInfo,
 * which forces a terminator.
 */
#include "viewers/SpiBitmap.h"

#include "viewers/DibImage.h"
#include "foundation/FileNameRules.h"
#include "foundation/Macros.h"
#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Buffers hold kInfoBuffer bytes, but the plug-ins are offered one byte less, so the terminator
// always has room.
constexpr int kInfoBuffer = 32767;
// Short files are padded with zeros up to this size, so the probe at offset 128 still has 2048
// bytes after it.
constexpr qsizetype kProbeSize = 2048 + 128;

// Null before LoadSpiPlugins and after UnloadSpiPlugins. LoadFromFile and SpiPluginsLoaded test
// the pointer, not the size, so an empty list still counts as loaded.
std::unique_ptr<std::vector<std::unique_ptr<TSpi>>> g_plugins;
QList<SpiFileFormat> g_formats;

QString FromAnsi(const char* text)
{
    return platform::FromNativeName(std::string_view(text, std::strlen(text)));
}

// Filter text "*.jpg;*.jpeg" -> items; white space also separates.
QStringList SplitFilter(QString filter, const QString& drop)
{
    // drop is removed everywhere in the text, not only at item starts: "*.jpg;*.jpeg" with "*."
    // gives jpg and jpeg.
    filter.remove(drop);
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return filter.split(separators, Qt::SkipEmptyParts);
}

void RegisterExtensions()
{
    g_formats.clear();
    std::vector<char> buffer(kInfoBuffer, 0);
    QString description;
    for (const auto& plugin : *g_plugins) {
        // Information numbers come in pairs starting at 2: 2n+2 is a filter and 2n+3 its
        // description. The first filter that answers 0 ends this plug-in.
        for (int n = 0;; ++n) {
            if (CallGetPluginInfo(plugin.get(), 2 * n + 2, buffer.data(), kInfoBuffer - 1) == 0)
                break;
            const QStringList items = SplitFilter(FromAnsi(buffer.data()), QStringLiteral("*."));
            // When the description call answers 0, description keeps the text of the previous
            // format, possibly one from another plug-in.
            buffer[0] = '\0';
            if (CallGetPluginInfo(plugin.get(), 2 * n + 3, buffer.data(), kInfoBuffer - 1) != 0)
                description = FromAnsi(buffer.data());
            for (const QString& ext : items)
                g_formats.append({ext, description});
        }
    }
}

// Every extension of every format of a plug-in, with its dot, lower case.
QStringList PluginExtensions(TSpi* plugin)
{
    QStringList list;
    std::vector<char> buffer(kInfoBuffer, 0);
    // Same even numbers as RegisterExtensions, but only "*" is dropped, so the items keep their
    // dot: "*.JPG" becomes ".jpg". That matches the dotted extension LoadFromFile compares
    // against.
    for (int i = 2;; i += 2) {
        if (CallGetPluginInfo(plugin, i, buffer.data(), kInfoBuffer - 1) == 0)
            break;
        for (const QString& item : SplitFilter(FromAnsi(buffer.data()), QStringLiteral("*")))
            list << item.toLower();
    }
    return list;
}

// Releases a plug-in's blocks with std::free, the same allocator that malloc_usable_size measures
// them against.
struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<void, FreeBlock>;

} // namespace

TSpi::TSpi(const QString& fileName, const QString& folder)
    : TAutoDllEx(fileName, ExpandFolderMacros(folder), true), ApiVersion()
{
    // One byte more than offered, so the terminator fits even when the plug-in fills all
    // kInfoBuffer bytes.
    std::vector<char> buffer(kInfoBuffer + 1, 0);
    const auto proc = reinterpret_cast<SpiGetPluginInfoProc>(GetProc("GetPluginInfo"));
    proc(0, buffer.data(), kInfoBuffer);
    buffer[kInfoBuffer] = '\0';
    ApiVersion = QByteArray(buffer.data());
}

int TSpi::IsSupported(const QString& fileName, const void* head)
{
    // The version is checked on every call, before the export is looked up.
    if (ApiVersion != "00IN" && ApiVersion != "00AM")
        throw Exception(QStringLiteral("NoSurpoted Function"));
    const auto proc = reinterpret_cast<SpiIsSupportedProc>(GetProc("IsSupported"));
    const std::string name = platform::ToNativeName(fileName);
    return proc(name.c_str(), head);
}

int TSpi::GetPicture(const char* data, long length, unsigned flags, void** info, void** bits,
                     SpiProgressProc progress, std::intptr_t userData)
{
    if (ApiVersion != "00IN")
        throw Exception(QStringLiteral("00IN Function"));
    const auto proc = reinterpret_cast<SpiGetPictureProc>(GetProc("GetPicture"));
    return proc(data, length, flags, info, bits, progress, userData);
}

int CallGetPluginInfo(TSpi* plugin, int no, char* buffer, int size)
{
    if (!plugin || !buffer || size <= 0)
        return 0;
    const auto proc = reinterpret_cast<SpiGetPluginInfoProc>(plugin->GetProc("GetPluginInfo"));
    // The plug-in may fill the whole buffer without a terminator.
    const int written = proc(no, buffer, size);
    // A negative count, or one at or above size, puts the terminator in the last byte: with size
    // 10 and written 10 it goes at index 9.
    buffer[written >= 0 && written < size ? written : size - 1] = '\0';
    return written;
}

void LoadSpiPlugins(const QString& mask)
{
    // The previous list goes first, so plug-ins from an earlier mask never stay, even when this
    // mask finds none.
    UnloadSpiPlugins();
    g_plugins = std::make_unique<std::vector<std::unique_ptr<TSpi>>>();
    // Without a '/' no folder is searched, but the empty list still exists, so SpiPluginsLoaded
    // answers true.
    const qsizetype slash = mask.lastIndexOf(u'/');
    if (slash >= 0) {
        const QString folder = mask.left(slash + 1);
        const QString pattern = mask.mid(slash + 1);
        QDir dir(ExpandFolderMacros(folder));
        dir.setNameFilters({pattern});
        dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
        dir.setSorting(QDir::Name);
        for (const QString& file : dir.entryList()) {
            try {
                // A file that is not a library throws and is skipped. A library answering anything
                // but "00IN", such as an archive plug-in, is destroyed when the scope ends.
                auto plugin = std::make_unique<TSpi>(file, folder);
                if (plugin->ApiVersion == "00IN")
                    g_plugins->push_back(std::move(plugin));
            } catch (const std::exception&) {
                // Not a picture plug-in: skipped without a report.
            }
        }
    }
    RegisterExtensions();
}

void UnloadSpiPlugins()
{
    if (!g_plugins)
        return;
    // The formats are cleared together with the list, so IsSpiExtension stops matching as soon as
    // the plug-ins are gone.
    g_formats.clear();
    g_plugins.reset();
}

int GetSpiPluginCount()
{
    return g_plugins ? int(g_plugins->size()) : 0;
}

TSpi* GetSpiPlugin(int index)
{
    if (!g_plugins || index < 0 || std::size_t(index) >= g_plugins->size())
        return nullptr;
    return (*g_plugins)[std::size_t(index)].get();
}

bool SpiPluginsLoaded()
{
    return g_plugins != nullptr;
}

const QList<SpiFileFormat>& SpiFileFormats()
{
    return g_formats;
}

bool IsSpiExtension(const QString& ext)
{
    for (const SpiFileFormat& f : g_formats)
        if (f.Extension.compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int SpiProgressPercent(int done, int total)
{
    if (total <= 0)
        return 0;
    // Adding 0.5 rounds to the nearest percent: 1 of 3 gives 33.83, hence 33, and 2 of 3 gives
    // 67.17, hence 67. Three times the total gives 300.5 and is clamped to 255.
    const double percent = double(done) * 100.0 / double(total) + 0.5;
    if (percent < 0)
        return 0;
    return percent > 255 ? 255 : int(percent);
}

extern "C" int SpiProgressCallback(int done, int total, std::intptr_t data)
{
    // data is the this pointer that LoadFromFile handed to GetPicture. A zero value or an unset
    // OnProgress skips the report.
    auto* bitmap = reinterpret_cast<TSpiBitmap*>(data);
    if (bitmap && bitmap->OnProgress)
        bitmap->OnProgress(TSpiBitmap::psRunning, SpiProgressPercent(done, total), QString());
    return 0;
}

void TSpiBitmap::LoadFromFile(const QString& fileName)
{
    if (!g_plugins)
        return;
    QString stem, ext;
    SplitFileNameExt(QFileInfo(fileName).fileName(), stem, ext);
    // length keeps the true file size, taken before the zero padding that the probes need is
    // added.
    QByteArray memory = platform::ReadBinaryFile(fileName);
    const long length = long(memory.size());
    if (memory.size() < kProbeSize)
        memory.append(kProbeSize - memory.size(), '\0');

    int lastError = 0;
    for (const auto& plugin : *g_plugins) {
        // The extension comes with its dot, matching PluginExtensions' items; case is ignored on
        // both sides.
        if (!PluginExtensions(plugin.get()).contains(ext.toLower()))
            continue;
        // The plug-in is tried when either probe answers non-zero: the head at offset 0, or the
        // head 128 bytes in.
        if (plugin->IsSupported(fileName, memory.constData()) == 0 &&
            plugin->IsSupported(fileName, memory.constData() + 128) == 0)
            continue;
        if (OnProgress)
            OnProgress(psStarting, 0, QStringLiteral("展開中..."));
        int result = 0;
        bool built = false;
        try {
            void* info = nullptr;
            void* bits = nullptr;
            // this travels as userData so that SpiProgressCallback can reach OnProgress.
            result = plugin->GetPicture(memory.constData(), length, 1, &info, &bits, SpiProgressCallback,
                                        reinterpret_cast<std::intptr_t>(this));
            // The blocks are ours from here, whatever the answer.
            Block infoBlock(info), bitsBlock(bits);
            // The block sizes are what the allocator reports, which can exceed what the plug-in
            // filled. DibToImage checks every offset against these sizes.
            if (result == 0)
                built = SetDib(info, info ? malloc_usable_size(info) : 0, bits, bits ? malloc_usable_size(bits) : 0);
        } catch (...) {
            // psEnding is still reported before the exception goes on, so a display opened at
            // psStarting gets closed.
            if (OnProgress)
                OnProgress(psEnding, 100, QString());
            throw;
        }
        if (OnProgress)
            OnProgress(psEnding, 100, QString());
        // Only the last plug-in's code survives. A later success resets it to 0, and so does a
        // plug-in whose blocks do not form a picture; in that case the loop goes on, and nothing
        // is thrown if it was the last.
        lastError = result;
        if (result == 0 && built)
            break;
    }
    // Still 0 when no plug-in was tried, so an unaccepted file returns with Image unchanged.
    if (lastError != 0)
        throw Exception(QStringLiteral("対応ＳＰＩがありません。SPI:%1").arg(lastError));
}

bool TSpiBitmap::SetDib(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize)
{
    DibPicture picture;
    if (!DibToImage(info, infoSize, bits, bitsSize, picture))
        return false;
    // Per DibImage.h, 100x100 at 2000 and 4000 pixels per metre becomes 200x100, and equal
    // resolutions keep the size.
    const QSize size = AspectCorrectedSize(picture.Image.size(), picture.XPelsPerMeter, picture.YPelsPerMeter);
    // Moved when no scaling is needed; otherwise the smooth scaler builds the stretched copy.
    Image = size == picture.Image.size()
                ? std::move(picture.Image)
                : picture.Image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    BitCount = picture.BitCount;
    BitFields = picture.BitFields;
    return true;
}
