#pragma once

#include <QString>

/** A font of the page model: family, size in points, bold, and colour as a colour number. */
struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    int color = 0;

    bool operator==(const FontSpec &other) const = default;
};
