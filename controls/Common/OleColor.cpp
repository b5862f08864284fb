/*
 * Turns a colour number into a QColor. With the top bit set, the low byte picks a palette role,
 * and a byte without a case gives the window colour; otherwise the three low bytes are red, green
 * and blue.
 */
#include "OleColor.h"

QColor OleColor::toColor(quint32 value, const QPalette &palette)
{
    if (value & 0x80000000u) {
        switch (value & 0xFFu) {
        case 0x05:
            return palette.color(QPalette::Active, QPalette::Base);
        case 0x08:
            return palette.color(QPalette::Active, QPalette::Text);
        case 0x0F:
            return palette.color(QPalette::Active, QPalette::Button);
        case 0x11:
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 0x12:
            return palette.color(QPalette::Active, QPalette::ButtonText);
        case 0x0D:
            return palette.color(QPalette::Active, QPalette::Highlight);
        case 0x0E:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        default:
            return palette.color(QPalette::Active, QPalette::Window);
        }
    }
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
