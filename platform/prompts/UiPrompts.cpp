#include "UiPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include "PromptBackend.h"
#include "WidgetPrompts.h"

namespace {

PromptBackend *s_backend = nullptr;

PromptBackend &widgets()
{
    static WidgetPrompts backend;
    return backend;
}

bool sameFolder(const QString &a, const QString &b)
{
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

/**
 * A file dialog that names no folder of its own starts in the user's documents folder, never in the
 * program's: the program runs in its own folder, which would otherwise be the dialog's, and documents
 * saved there would lie beside the program.
 */
UiPrompts::FileRequest withStartFolder(UiPrompts::FileRequest request)
{
    const QFileInfo named(request.fileName);
    if (!request.fileName.isEmpty() && named.isAbsolute())
        return request;
    const QString folder = request.directory;
    if (folder.isEmpty() || sameFolder(folder, QCoreApplication::applicationDirPath())
        || sameFolder(folder, QDir::currentPath()))
        request.directory = UiPrompts::documentsFolder();
    return request;
}

} // namespace

QString UiPrompts::documentsFolder()
{
    // The documents folder the desktop names (XDG_DOCUMENTS_DIR), when it is there; else the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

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
    return backend()->openFile(withStartFolder(request));
}

UiPrompts::FileAnswer UiPrompts::saveFile(const FileRequest &request)
{
    return backend()->saveFile(withStartFolder(request));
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
