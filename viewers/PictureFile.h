#pragma once
// The picture container of the picture viewer: loads a file into one
// QImage and remembers what kind of graphic it was, which decides how it is
// drawn and what its properties say. Extensions registered by the picture
// plug-ins go to TSpiBitmap first; metafiles are not served; everything
// else goes to Qt's image readers.
#include <QImage>
#include <QString>

enum class GraphicKind {
    None,     // nothing loaded
    Bitmap,   // .bmp/.dib files and plug-in pictures
    Icon,     // .ico/.cur
    Other,    // every other format Qt reads (JPEG, PNG, TIFF ...)
};

class TPicture {
public:
    // Throws Exception (unknown or damaged file, metafile, failing plug-in)
    // or OsError (unreadable file). The old picture stays on failure.
    void LoadFromFile(const QString& path);

    const QImage& Image() const { return image_; }
    GraphicKind Kind() const { return kind_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    // Bits per pixel of a bitmap as stored (0 when unknown), and whether a
    // 16-bit one uses 5-6-5 bit fields.
    int BitCount() const { return bitCount_; }
    bool BitFields16() const { return bitFields16_; }

    void Assign(QImage image, GraphicKind kind, int bitCount = 0, bool bitFields16 = false);

private:
    QImage image_;
    GraphicKind kind_ = GraphicKind::None;
    int bitCount_ = 0;
    bool bitFields16_ = false;
};

// "Device", "1bit" ... "32bit", "Custom" or "<unknown>" for a bitmap.
QString PixelFormatName(const TPicture& picture);
