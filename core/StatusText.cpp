/*
 * Keeps the texts of nested operations on a shared stack and hands each new caption to the
 * installed sink. Ending an inner operation thus brings back the outer text. A text that deepens
 * the stack needs a later empty call; the hourglass appears at depth 0 and goes when the last text
 * ends.
 */
#include "StatusText.h"

#include "MousePointer.h"

#include <QStringList>

namespace modGeneral {

namespace {

struct StatusStack
{
    int Depth = 0;
    QStringList Texts;
};

StatusStack s_stack;
StatusSink s_sink;
QString s_caption = QStringLiteral(" Bereit ...");

void show(const QString &caption)
{
    s_caption = caption;
    if (s_sink)
        s_sink(caption);
}

void setHourglass(bool on)
{
    SetMousePointer(on ? vbHourglass : vbDefault);
}

} // namespace

void SetStatus(const QString &Text)
{
    if (!Text.isEmpty()) {
        while (s_stack.Texts.size() <= s_stack.Depth)
            s_stack.Texts.append(QString());
        s_stack.Texts[s_stack.Depth] = Text;
        show(QStringLiteral(" ") + Text + QStringLiteral(" ..."));
        if (s_stack.Depth == 0)
            setHourglass(true);
        // A report's running page text replaces itself instead of stacking up.
        if (!Text.startsWith(QStringLiteral("Dokumentation ")))
            ++s_stack.Depth;
    } else if (s_stack.Depth > 1) {
        --s_stack.Depth;
        // With A and B running, Depth is 2; ending B makes it 1 and shows Texts[0], which is A.
        s_stack.Texts.resize(s_stack.Depth + 1);
        show(QStringLiteral(" ") + s_stack.Texts.at(s_stack.Depth - 1) + QStringLiteral(" ..."));
    } else {
        s_stack.Depth = 0;
        show(QStringLiteral(" Bereit ..."));
        setHourglass(false);
    }
}

void setStatusSink(StatusSink sink)
{
    s_sink = std::move(sink);
    if (s_sink)
        s_sink(s_caption);
}

QString currentStatusCaption()
{
    return s_caption;
}

int statusDepth()
{
    return s_stack.Depth;
}

} // namespace modGeneral
