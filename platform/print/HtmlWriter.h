#pragma once

#include "FlowLog.h"

#include <QByteArray>

/** Writes a document's flow as a web page (UTF-8): paragraphs, tables, pictures inline as PNG, rules. */
class HtmlWriter
{
public:
    static QByteArray write(const FlowLog &flow);
};
