/*
 * Plays a script of user answers through one queue shared by all kinds of question. The answer
 * functions append to its end; each question builds a Prompt and hands it to take(), which records
 * it and gives out the front answer if the kinds match. So answers must be prepared in the order
 * the questions will come. When take() returns nothing, the asking method falls back to its own
 * refusal or cancel value.
 */
#include "ScriptedPrompts.h"

#include <QDebug>

namespace {

const char *kindName(ScriptedPrompts::Kind kind)
{
    switch (kind) {
    case ScriptedPrompts::Kind::Message: return "message box";
    case ScriptedPrompts::Kind::Input: return "input box";
    case ScriptedPrompts::Kind::OpenFile: return "open-file dialog";
    case ScriptedPrompts::Kind::SaveFile: return "save-file dialog";
    case ScriptedPrompts::Kind::Color: return "colour dialog";
    case ScriptedPrompts::Kind::Print: return "print dialog";
    }
    return "prompt";
}

} // namespace

// The previous backend is read before this object takes its place; the other way round it would
// remember itself.
ScriptedPrompts::ScriptedPrompts()
    : m_previous(UiPrompts::backend())
{
    UiPrompts::setBackend(this);
}

// Puts the old backend back only while this object is still the current one, so a backend
// installed later, or a reset to nullptr, is left alone. Nested scripts must end in reverse order
// of their creation.
ScriptedPrompts::~ScriptedPrompts()
{
    if (UiPrompts::backend() == this)
        UiPrompts::setBackend(m_previous);
}

void ScriptedPrompts::answerMessage(UiPrompts::Result result)
{
    Answer a;
    a.kind = Kind::Message;
    a.result = result;
    m_answers.enqueue(a);
}

// std::nullopt prepares a cancelled box, which differs from an empty text that was confirmed.
void ScriptedPrompts::answerInput(const std::optional<QString> &text)
{
    Answer a;
    a.kind = Kind::Input;
    a.text = text;
    m_answers.enqueue(a);
}

void ScriptedPrompts::answerOpenFile(const UiPrompts::FileAnswer &answer)
{
    Answer a;
    a.kind = Kind::OpenFile;
    a.file = answer;
    m_answers.enqueue(a);
}

void ScriptedPrompts::answerSaveFile(const UiPrompts::FileAnswer &answer)
{
    Answer a;
    a.kind = Kind::SaveFile;
    a.file = answer;
    m_answers.enqueue(a);
}

void ScriptedPrompts::answerColor(const std::optional<QColor> &color)
{
    Answer a;
    a.kind = Kind::Color;
    a.color = color;
    m_answers.enqueue(a);
}

void ScriptedPrompts::answerPrint(bool accepted)
{
    Answer a;
    a.kind = Kind::Print;
    a.accepted = accepted;
    m_answers.enqueue(a);
}

void ScriptedPrompts::clear()
{
    m_answers.clear();
    m_prompts.clear();
    m_unanswered.clear();
}

// Looks at the front answer only. With a message answer in front and an input answer behind it, an
// input question gets nothing and both answers stay queued, until a message question takes the
// first.
std::optional<ScriptedPrompts::Answer> ScriptedPrompts::take(const Prompt &prompt)
{
    m_prompts.append(prompt);
    if (!m_answers.isEmpty() && m_answers.head().kind == prompt.kind)
        return m_answers.dequeue();
    m_unanswered.append(prompt);
    if (m_warnUnanswered)
        qWarning().noquote() << "ScriptedPrompts: unanswered" << kindName(prompt.kind) << prompt.text;
    return std::nullopt;
}

UiPrompts::Result ScriptedPrompts::message(const QString &text, UiPrompts::Buttons buttons, UiPrompts::Icon icon,
                                           const QString &title, UiPrompts::DefaultButton defaultButton)
{
    Prompt p;
    p.kind = Kind::Message;
    p.text = text;
    p.title = title;
    p.icon = icon;
    p.buttons = buttons;
    p.defaultButton = defaultButton;
    if (const auto answer = take(p))
        return answer->result;
    // Reached only without a prepared answer: the choice is the button that agrees to nothing, or
    // OK where it is the sole button.
    switch (buttons) {
    case UiPrompts::Buttons::Ok: return UiPrompts::Result::Ok;
    case UiPrompts::Buttons::YesNo: return UiPrompts::Result::No;
    case UiPrompts::Buttons::OkCancel:
    case UiPrompts::Buttons::YesNoCancel: break;
    }
    return UiPrompts::Result::Cancel;
}

std::optional<QString> ScriptedPrompts::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    Prompt p;
    p.kind = Kind::Input;
    p.text = prompt;
    p.title = title;
    p.defaultText = defaultText;
    if (const auto answer = take(p))
        return answer->text;
    // Gives the same value as a prepared cancel; only unanswered() tells the two apart.
    return std::nullopt;
}

UiPrompts::FileAnswer ScriptedPrompts::openFile(const UiPrompts::FileRequest &request)
{
    Prompt p;
    p.kind = Kind::OpenFile;
    p.text = request.title;
    p.title = request.title;
    p.fileRequest = request;
    if (const auto answer = take(p))
        return answer->file;
    return UiPrompts::FileAnswer();
}

UiPrompts::FileAnswer ScriptedPrompts::saveFile(const UiPrompts::FileRequest &request)
{
    Prompt p;
    p.kind = Kind::SaveFile;
    p.text = request.title;
    p.title = request.title;
    p.fileRequest = request;
    if (const auto answer = take(p))
        return answer->file;
    return UiPrompts::FileAnswer();
}

std::optional<QColor> ScriptedPrompts::color(const QColor &initial, const QString &title)
{
    Prompt p;
    p.kind = Kind::Color;
    p.title = title;
    // The start colour is recorded as text, so white is found in defaultText as "#ffffff".
    p.defaultText = initial.name();
    if (const auto answer = take(p))
        return answer->color;
    return std::nullopt;
}

bool ScriptedPrompts::print(QPrinter *printer, const QString &title)
{
    Q_UNUSED(printer);
    Prompt p;
    p.kind = Kind::Print;
    p.title = title;
    if (const auto answer = take(p))
        return answer->accepted;
    return false;
}
