/*
 * Declares the questions a backend must answer for UiPrompts, one pure virtual call each, so that
 * callers reach the Qt dialogs or a script through the same static functions.
 */
#pragma once

#include "UiPrompts.h"

/** Answers the questions of UiPrompts: the Qt dialogs, or a prepared script in tests. */
class PromptBackend
{
public:
    virtual ~PromptBackend() = default;

    virtual UiPrompts::Result message(const QString &text, UiPrompts::Buttons buttons, UiPrompts::Icon icon,
                                      const QString &title, UiPrompts::DefaultButton defaultButton) = 0;
    virtual std::optional<QString> input(const QString &prompt, const QString &title, const QString &defaultText) = 0;
    virtual UiPrompts::FileAnswer openFile(const UiPrompts::FileRequest &request) = 0;
    virtual UiPrompts::FileAnswer saveFile(const UiPrompts::FileRequest &request) = 0;
    virtual std::optional<QColor> color(const QColor &initial, const QString &title) = 0;
    /* printer may be null: the Qt dialogs then answer false, the script ignores it. */
    virtual bool print(QPrinter *printer, const QString &title) = 0;
};
