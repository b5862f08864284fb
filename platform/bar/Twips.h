#pragma once

#include <QPaintDevice>

#include <cmath>

/** Twips (1/1440 inch), the unit of the window layout, and the pixels of a paint device. */
namespace Twips {

inline constexpr double perInch = 1440.0;

inline int toPixels(double twips, int dpi)
{
    return int(std::lround(twips * dpi / perInch));
}

inline double fromPixels(int pixels, int dpi)
{
    return pixels * perInch / dpi;
}

inline int toPixelsX(double twips, const QPaintDevice *device)
{
    return toPixels(twips, device ? device->logicalDpiX() : 96);
}

inline int toPixelsY(double twips, const QPaintDevice *device)
{
    return toPixels(twips, device ? device->logicalDpiY() : 96);
}

inline double fromPixelsX(int pixels, const QPaintDevice *device)
{
    return fromPixels(pixels, device ? device->logicalDpiX() : 96);
}

inline double fromPixelsY(int pixels, const QPaintDevice *device)
{
    return fromPixels(pixels, device ? device->logicalDpiY() : 96);
}

} // namespace Twips
