#pragma once

#include <QWidget>

#include <cmath>

// Window layouts are kept in twips (1/1440 inch): 15 twips a pixel at 96 dpi,
// scaled with the screen's logical resolution.
inline double TwipsPerPixelX(const QWidget* w)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

inline double TwipsPerPixelY(const QWidget* w)
{
    const int dpi = w ? w->logicalDpiY() : 96;
    return 1440.0 / (dpi > 0 ? dpi : 96);
}

inline int TwipsToPixelsX(const QWidget* w, double twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixelX(w)));
}

inline int TwipsToPixelsY(const QWidget* w, double twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixelY(w)));
}

inline int PixelsToTwipsX(const QWidget* w, int pixels)
{
    return static_cast<int>(std::lround(pixels * TwipsPerPixelX(w)));
}

inline int PixelsToTwipsY(const QWidget* w, int pixels)
{
    return static_cast<int>(std::lround(pixels * TwipsPerPixelY(w)));
}
