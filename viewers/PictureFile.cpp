/*
 * Loads a picture file into TPicture, choosing the reader by extension. Plug-in extensions are
 * decoded by TSpiBitmap and metafile extensions are refused. Everything else is opened through
 * platform::OpenForReading and decoded by QImageReader, which picks the format from the content.
 * For .bmp and .dib the stored bit depth is read back from the file's own header, and
 * PixelFormatName later turns that depth into the text of the properties. Assign is the only place
 * the four fields change, and every throw comes before it, so a failed load leaves the previous
 * picture.
 */
#include "viewers/PictureFile.h"

#include "viewers/SpiBitmap.h"
#include "foundation/FileNameRules.h"
#include "platform/Exception.h"
#include "platform/OpenForReading.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The extension part comes with its leading dot, which mid(1) drops: "Photo.JPG" gives "jpg".
QString LowerExtension(const QString& path)
{
    QString stem, ext;
    SplitFileNameExt(QFileInfo(path).fileName(), stem, ext);
    return ext.mid(1).toLower();
}

// Bits per pixel and 5-6-5 masks from a BMP file's own header (Qt widens
// what it reads, so the stored depth comes from the file).
void ReadBmpDepth(QFile& file, int& bitCount, bool& bitFields16)
{
    bitCount = 0;
    bitFields16 = false;
    // The reader has already consumed the device, so the header is read again from offset 0. A
    // failed seek or a short or foreign header leaves depth 0, which PixelFormatName shows as
    // "Device".
    if (!file.seek(0))
        return;
    // This reads the 14-byte file header, the 40-byte info header and three 4-byte masks. Only 30
    // bytes are required, enough for the depth word at offset 28.
    const QByteArray head = file.read(14 + 40 + 12);
    if (head.size() < 14 + 16 || !head.startsWith("BM"))
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
    bitCount = p[28] | (p[29] << 8);
    // The masks follow the 40-byte info header, and green is the second, at file offset 58.
    // Compression 3 with green 0x07E0 marks 5-6-5; any other 16-bit file counts as 5-5-5.
    if (bitCount == 16 && head.size() >= 14 + 40 + 8) {
        std::uint32_t compression, green;
        std::memcpy(&compression, p + 30, 4);
        std::memcpy(&green, p + 14 + 40 + 4, 4);
        bitFields16 = compression == 3 && green == 0x07E0;
    }
}

// The reader's own texts are English; the log speaks Japanese.
QString ReadErrorText(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("対応していない画像形式です");
    case QImageReader::InvalidDataError:
        return QStringLiteral("画像データが壊れています");
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError:
        return QStringLiteral("ファイルを読み込めません");
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("画像を読み込めません");
}

} // namespace

void TPicture::Assign(QImage image, GraphicKind kind, int bitCount, bool bitFields16)
{
    image_ = std::move(image);
    kind_ = kind;
    bitCount_ = bitCount;
    bitFields16_ = bitFields16;
}

void TPicture::LoadFromFile(const QString& path)
{
    const QString ext = LowerExtension(path);
    // Plug-in extensions take precedence over Qt's readers, even for formats Qt reads itself. When
    // no plug-in accepts the file, TSpiBitmap returns normally with a null image, and that null
    // image is still assigned as a Bitmap.
    if (IsSpiExtension(ext)) {
        TSpiBitmap bitmap;
        bitmap.LoadFromFile(path);
        Assign(std::move(bitmap.Image), GraphicKind::Bitmap, bitmap.BitCount,
               bitmap.BitCount == 16 && bitmap.BitFields);
        return;
    }
    if (ext == u"wmf" || ext == u"emf")
        throw Exception(QStringList{QStringLiteral("未サポートです"), path}, QStringLiteral("\r\n"));
    // Opened here without waiting, so that a FIFO is refused rather than
    // read; the name stays for the readers that go by the extension.
    const int fd = platform::OpenForReading(path);
    QFile file(path);
    // When QFile refuses the descriptor, it is closed here and the failure is reported as EIO.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw OsError(EIO, path);
    }
    QImageReader reader(&file);
    // Because the content decides the format, a misnamed file still decodes; the extension only
    // chooses the kind afterwards.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        throw Exception(QStringList{ReadErrorText(reader.error()), path}, QStringLiteral("\r\n"));
    if (ext == u"bmp" || ext == u"dib") {
        int bits = 0;
        bool fields = false;
        // Reuses the already open file, so the depth comes from the same bytes that were decoded.
        ReadBmpDepth(file, bits, fields);
        Assign(std::move(image), GraphicKind::Bitmap, bits, fields);
    } else if (ext == u"ico" || ext == u"cur") {
        Assign(std::move(image), GraphicKind::Icon);
    } else {
        Assign(std::move(image), GraphicKind::Other);
    }
}

QString PixelFormatName(const TPicture& picture)
{
    // Icons, other formats and unreadable BMP headers all record 0. Any depth not listed, such as
    // 2 or 64, falls to "Custom".
    switch (picture.BitCount()) {
    case 1:
        return QStringLiteral("1bit");
    case 4:
        return QStringLiteral("4bit");
    case 8:
        return QStringLiteral("8bit");
    case 16:
        return picture.BitFields16() ? QStringLiteral("16bit") : QStringLiteral("15bit");
    case 24:
        return QStringLiteral("24bit");
    case 32:
        return QStringLiteral("32bit");
    case 0:
        return QStringLiteral("Device");
    default:
        return QStringLiteral("Custom");
    }
}
