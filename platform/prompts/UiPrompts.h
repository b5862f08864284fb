#pragma once

#include <QColor>
#include <QString>

#include <optional>

class PromptBackend;
class QPrinter;

/**
 * The one way the programs ask the user something: message boxes with German buttons, the input
 * box, file, colour and print dialogs. By default the questions show as Qt dialogs; tests install a
 * ScriptedPrompts object that answers them in advance and records every question.
 */
class UiPrompts
{
public:
    /** Button sets of a message box; the texts are "OK", "Abbrechen", "Ja", "Nein". */
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    /** Icon styles of a message box. */
    enum class Icon { None, Exclamation, Critical, Question, Information };
    /** The button that Enter presses: the first, second or third of the box's buttons. */
    enum class DefaultButton { First, Second, Third };
    /** The button the user pressed (closing the box counts as its cancel or last button). */
    enum class Result { Ok, Cancel, Yes, No };

    /** A file dialog's settings. The filter is written "Name|*.a;*.b|Name 2|*.c"; filterIndex counts from 1.
     *  A request that names no folder (no directory, or the program's own, and no file with a folder)
     *  starts in documentsFolder(). */
    struct FileRequest
    {
        QString title;
        QString filter;
        int filterIndex = 1;
        QString directory;
        QString fileName;
        QString defaultExtension;
    };
    /** What the user chose in a file dialog; accepted is false after a cancel. */
    struct FileAnswer
    {
        bool accepted = false;
        QString fileName;
        int filterIndex = 1;
    };

    /** Shows a message box and returns the button pressed. An empty title shows the program's title
     *  (the application's display name). */
    static Result message(const QString &text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                          const QString &title = QString(), DefaultButton defaultButton = DefaultButton::First);
    /** The title a box shows for the given title: the program's title when it is empty. */
    static QString effectiveTitle(const QString &title);
    /** The user's documents folder (XDG_DOCUMENTS_DIR) when it exists, else the home folder. */
    static QString documentsFolder();
    /** Input box; no value after a cancel. */
    static std::optional<QString> input(const QString &prompt, const QString &title = QString(),
                                        const QString &defaultText = QString());
    /** Open-file dialog. */
    static FileAnswer openFile(const FileRequest &request);
    /** Save-file dialog (an existing file is overwritten without asking, as the programs expect). */
    static FileAnswer saveFile(const FileRequest &request);
    /** Colour dialog; no value after a cancel. */
    static std::optional<QColor> color(const QColor &initial, const QString &title = QString());
    /** Print dialog over printer; true when the user chose to print (the printer then holds the choice). */
    static bool print(QPrinter *printer, const QString &title = QString());

    /** Installs the backend that answers from now on; nullptr returns to the Qt dialogs.
     *  The caller keeps ownership. */
    static void setBackend(PromptBackend *backend);
    /** The backend in use (never null). */
    static PromptBackend *backend();

    /** The German caption of a button: "OK", "Abbrechen", "Ja", "Nein". */
    static QString buttonText(Result button);
};
