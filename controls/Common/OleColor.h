#pragma once

#include "PelliconExport.h"

#include <QColor>
#include <QPalette>

/** The controls' colour values: 0x00BBGGRR, or 0x800000nn for the system colour nn. */
namespace OleColor {

inline constexpr quint32 ButtonFace = 0x8000000F;
inline constexpr quint32 ButtonText = 0x80000012;
inline constexpr quint32 WindowBackground = 0x80000005;
inline constexpr quint32 WindowText = 0x80000008;
inline constexpr quint32 GrayText = 0x80000011;

/** The colour a value stands for; system colours come from the palette. */
PELLICON_EXPORT QColor toColor(quint32 value, const QPalette &palette = QPalette());

} // namespace OleColor
