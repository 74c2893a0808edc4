#pragma once
// Scaled drawing of bitmaps with a chosen interpolation mode. The eight
// modes keep their numbers and names; QPainter knows fewer filters, so
// they map to the nearest one: NearestNeighbor draws without smoothing;
// Default, LowQuality and Bilinear draw with bilinear filtering; the four
// high-quality modes shrink with Qt's area-averaging scaler and enlarge
// bilinearly. GUI thread only.
#include <QRect>
#include <QString>

class QPainter;
class TPicture;

inline constexpr int kInterpolationModeCount = 8;
// "Default", "LowQuality", ... "HighQualityBicubic"; index = mode.
extern const char* const InterpolationModeNames[kInterpolationModeCount];

// Draws picture scaled into rect when it is a bitmap and answers true;
// answers false, drawing nothing, for any other graphic. Throws Exception
// "error: Gdiplus::InterpolationMode value=%d" for a mode outside 0-7.
bool DrawWithGdiplus(QPainter& painter, const QRect& rect, int modeIndex, const TPicture& picture);

// The count of viewers drawing this way; never below 0.
void AddGdiplusUser();
void RemoveGdiplusUser();
int GdiplusUserCount();
