#pragma once

#include <QString>

/**
 * The installed font family that stands for a stored font name: the family itself when it is
 * installed (spelt as the font database spells it), otherwise its metric-compatible substitute
 * (Arial -> Liberation Sans and the like), otherwise the family the font configuration picks for it.
 * Empty when none of these is installed.
 */
QString installedFontFamily(const QString &family);
