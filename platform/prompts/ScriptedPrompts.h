#pragma once

#include "PromptBackend.h"

#include <QList>
#include <QQueue>

/**
 * Answers the questions of UiPrompts from a prepared queue, for tests. It installs itself while it
 * lives and puts the previous backend back when destroyed. Every question is recorded with its text,
 * title, icon and buttons. A question with no prepared answer of its kind never blocks: it gets the
 * safe default (Cancel, No for Yes/No, OK for a lone OK; no input; no file; no colour; no printing),
 * a warning is logged and the question is listed in unanswered().
 */
class ScriptedPrompts : public PromptBackend
{
public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Color, Print };

    /** One question asked. For file dialogs text is the dialog title; for input boxes the prompt. */
    struct Prompt
    {
        Kind kind = Kind::Message;
        QString text;
        QString title;
        UiPrompts::Icon icon = UiPrompts::Icon::None;
        UiPrompts::Buttons buttons = UiPrompts::Buttons::Ok;
        UiPrompts::DefaultButton defaultButton = UiPrompts::DefaultButton::First;
        QString defaultText;
        UiPrompts::FileRequest fileRequest;
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    void answerMessage(UiPrompts::Result result);
    void answerInput(const std::optional<QString> &text);
    void answerOpenFile(const UiPrompts::FileAnswer &answer);
    void answerSaveFile(const UiPrompts::FileAnswer &answer);
    void answerColor(const std::optional<QColor> &color);
    void answerPrint(bool accepted);

    /** Every question asked so far, in order. */
    const QList<Prompt> &prompts() const { return m_prompts; }
    /** The questions that found no prepared answer of their kind. */
    const QList<Prompt> &unanswered() const { return m_unanswered; }
    /** Answers prepared but not yet used. */
    qsizetype pendingAnswers() const { return m_answers.size(); }
    /** Forgets questions and prepared answers. */
    void clear();
    /** Off: a question without a prepared answer gets its safe default without the warning (a run without a
     *  user, where every question is answered so and listed at the end). On by default. */
    void setWarnUnanswered(bool warn) { m_warnUnanswered = warn; }

    UiPrompts::Result message(const QString &text, UiPrompts::Buttons buttons, UiPrompts::Icon icon,
                              const QString &title,
                              UiPrompts::DefaultButton defaultButton) override;
    std::optional<QString> input(const QString &prompt, const QString &title, const QString &defaultText) override;
    UiPrompts::FileAnswer openFile(const UiPrompts::FileRequest &request) override;
    UiPrompts::FileAnswer saveFile(const UiPrompts::FileRequest &request) override;
    std::optional<QColor> color(const QColor &initial, const QString &title) override;
    bool print(QPrinter *printer, const QString &title) override;

private:
    struct Answer
    {
        Kind kind = Kind::Message;
        UiPrompts::Result result = UiPrompts::Result::Ok;
        std::optional<QString> text;
        UiPrompts::FileAnswer file;
        std::optional<QColor> color;
        bool accepted = false;
    };

    /** Takes the next prepared answer when it is of the asked kind; else records the question as unanswered. */
    std::optional<Answer> take(const Prompt &prompt);

    PromptBackend *m_previous = nullptr;
    QQueue<Answer> m_answers;
    QList<Prompt> m_prompts;
    QList<Prompt> m_unanswered;
    bool m_warnUnanswered = true;
};
