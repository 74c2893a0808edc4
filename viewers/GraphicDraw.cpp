/*
 * Draws a bitmap picture scaled into a rectangle with QPainter, picking one of three filters from
 * the interpolation mode index. It also keeps a process-wide count of viewers that draw this way.
 * DrawWithGdiplus checks the kind and the index first. It then either draws the image straight
 * into the rectangle or, for a high-quality mode that shrinks, scales it with Qt's smooth scaler
 * first.
 */
#include "viewers/GraphicDraw.h"

#include "viewers/PictureFile.h"
#include "platform/Exception.h"

#include <QPainter>

namespace {

// Shared by every viewer and not locked. RemoveGdiplusUser puts it back to 0 after an unmatched
// removal, so it never goes negative.
int g_users = 0;

enum class Filter { Nearest, Bilinear, AreaAverage };

Filter FilterOf(int mode)
{
    switch (mode) {
    case 5:
        return Filter::Nearest;
    case 0:
    case 1:
    case 3:
        return Filter::Bilinear;
    default:
        return Filter::AreaAverage;
    }
}

} // namespace

const char* const InterpolationModeNames[kInterpolationModeCount] = {
    "Default", "LowQuality", "HighQuality", "Bilinear", "Bicubic", "NearestNeighbor", "HighQualityBilinear",
    "HighQualityBicubic"};

bool DrawWithGdiplus(QPainter& painter, const QRect& rect, int modeIndex, const TPicture& picture)
{
    if (picture.Kind() != GraphicKind::Bitmap)
        return false;
    // The unsigned cast turns a negative index into a huge value, so one comparison rejects both
    // sides. This test comes after the kind test, so a non-bitmap with a bad index still answers
    // false without throwing.
    if (unsigned(modeIndex) >= unsigned(kInterpolationModeCount))
        throw Exception(QStringLiteral("error: Gdiplus::InterpolationMode value=%1").arg(modeIndex));
    const QImage& image = picture.Image();
    if (image.isNull() || rect.isEmpty())
        return true;
    const Filter filter = FilterOf(modeIndex);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, filter != Filter::Nearest);
    // Shrinking on either axis is enough. A 200x50 image drawn into 100x100 takes the area-average
    // path for a high-quality mode, even though its height grows.
    const bool shrinking = rect.width() < image.width() || rect.height() < image.height();
    if (filter == Filter::AreaAverage && shrinking)
        painter.drawImage(rect.topLeft(), image.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        painter.drawImage(rect, image);
    painter.restore();
    return true;
}

void AddGdiplusUser()
{
    ++g_users;
}

void RemoveGdiplusUser()
{
    if (--g_users < 0)
        g_users = 0;
}

int GdiplusUserCount()
{
    return g_users;
}
