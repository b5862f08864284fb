#pragma once

#include <QString>

class Bar;

/** The designed layout of the main window's bar: every band, tool, caption, separator and picture. */
class BarLayout
{
public:
    /** Fills an empty bar with the designed tools and bands. */
    static void apply(Bar *bar);
    /** The icon theme name of a tool's picture; empty for tools without one. */
    static QString iconName(const QString &toolName);
};
