#pragma once

#include "PromptBackend.h"

#include <QStringList>

/** The questions as modal Qt dialogs with German button texts. */
class WidgetPrompts : public PromptBackend
{
public:
    UiPrompts::Result message(const QString &text, UiPrompts::Buttons buttons, UiPrompts::Icon icon,
                              const QString &title,
                              UiPrompts::DefaultButton defaultButton) override;
    std::optional<QString> input(const QString &prompt, const QString &title, const QString &defaultText) override;
    UiPrompts::FileAnswer openFile(const UiPrompts::FileRequest &request) override;
    UiPrompts::FileAnswer saveFile(const UiPrompts::FileRequest &request) override;
    std::optional<QColor> color(const QColor &initial, const QString &title) override;
    bool print(QPrinter *printer, const QString &title) override;

    /** A message's text as the box shows it: the space before a closing "!" or "?" does not break, so
     *  the mark never stands on a line of its own. */
    static QString shownText(const QString &text);

    /** A filter "Name|*.a;*.b|Name 2|*.c" as Qt name filters ("Name (*.a *.b)", "Name 2 (*.c)"). */
    static QStringList qtNameFilters(const QString &filter);
};
