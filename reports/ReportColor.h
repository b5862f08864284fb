#pragma once

#include <QString>

#include <optional>

/**
 * Colour settings of the report: a text beginning with "&" is read by fixed positions (characters
 * 5-6 red, 7-8 green, 9-10 blue, two hexadecimal digits each); any other text is the decimal colour
 * value itself (red + 256 * green + 65536 * blue). No value when the text fits neither form.
 */
std::optional<int> reportColorValue(const QString &text);
