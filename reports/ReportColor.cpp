/*
 * Packs a colour setting into one number with red in the lowest byte: "&H00FF8000" gives 255 + 256
 * * 128 + 65536 * 0 = 33023.
 */
#include "ReportColor.h"

std::optional<int> reportColorValue(const QString &text)
{
    if (text.startsWith(QLatin1Char('&'))) {
        if (text.size() < 10)
            return std::nullopt;
        bool okRed = false, okGreen = false, okBlue = false;
        const int red = text.mid(4, 2).toInt(&okRed, 16);
        const int green = text.mid(6, 2).toInt(&okGreen, 16);
        const int blue = text.mid(8, 2).toInt(&okBlue, 16);
        if (!okRed || !okGreen || !okBlue)
            return std::nullopt;
        return red + 256 * green + 65536 * blue;
    }
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // The upper limit is the largest value three colour bytes can form.
    if (!ok || value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    return int(value);
}
