#include "UiPrompts.h"

#include <QGuiApplication>

#include "PromptBackend.h"
#include "WidgetPrompts.h"

namespace {

PromptBackend *s_backend = nullptr;

PromptBackend &widgets()
{
    static WidgetPrompts backend;
    return backend;
}

} // namespace

QString UiPrompts::effectiveTitle(const QString &title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

UiPrompts::Result UiPrompts::message(const QString &text, Buttons buttons, Icon icon, const QString &title,
                                     DefaultButton defaultButton)
{
    return backend()->message(text, buttons, icon, effectiveTitle(title), defaultButton);
}

std::optional<QString> UiPrompts::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    return backend()->input(prompt, title, defaultText);
}

UiPrompts::FileAnswer UiPrompts::openFile(const FileRequest &request)
{
    return backend()->openFile(request);
}

UiPrompts::FileAnswer UiPrompts::saveFile(const FileRequest &request)
{
    return backend()->saveFile(request);
}

std::optional<QColor> UiPrompts::color(const QColor &initial, const QString &title)
{
    return backend()->color(initial, title);
}

bool UiPrompts::print(QPrinter *printer, const QString &title)
{
    return backend()->print(printer, title);
}

void UiPrompts::setBackend(PromptBackend *backend)
{
    s_backend = backend;
}

PromptBackend *UiPrompts::backend()
{
    return s_backend ? s_backend : &widgets();
}

QString UiPrompts::buttonText(Result button)
{
    switch (button) {
    case Result::Ok: return QStringLiteral("OK");
    case Result::Cancel: return QStringLiteral("Abbrechen");
    case Result::Yes: return QStringLiteral("Ja");
    case Result::No: return QStringLiteral("Nein");
    }
    return QString();
}
