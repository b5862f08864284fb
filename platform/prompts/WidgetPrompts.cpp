/*
 * Builds a Qt dialog on the stack for each question, runs it with exec() and turns the outcome
 * into the types of UiPrompts. Each call therefore blocks until the user answers, while exec()
 * keeps events running, and no dialog outlives its call. A message box finds its result through a
 * property stored on the clicked button; both file dialogs share one helper that differs only by
 * mode. A cancelled dialog yields no value, false or an answer that is not accepted.
 */
#include "WidgetPrompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QPrintDialog>
#include <QPushButton>

namespace {

// An open modal dialog comes first, so a question asked from within it belongs to it and not to
// the window behind. With no active window the result is null and the dialog has no parent.
QWidget *parentWindow()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

// UiPrompts fills in an empty title for message boxes only; input, colour and print titles arrive
// as given and get the application's name here.
QString titleOrName(const QString &title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

QMessageBox::Icon boxIcon(UiPrompts::Icon icon)
{
    switch (icon) {
    case UiPrompts::Icon::Exclamation: return QMessageBox::Warning;
    case UiPrompts::Icon::Critical: return QMessageBox::Critical;
    case UiPrompts::Icon::Question: return QMessageBox::Question;
    case UiPrompts::Icon::Information: return QMessageBox::Information;
    case UiPrompts::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The box owns the button. The result travels as a number in the property, so message() need not
// compare captions; the property name must be the same in both places.
QPushButton *addButton(QMessageBox &box, UiPrompts::Result result, QMessageBox::ButtonRole role)
{
    QPushButton *button = box.addButton(UiPrompts::buttonText(result), role);
    button->setProperty("tabuloResult", static_cast<int>(result));
    return button;
}

UiPrompts::FileAnswer fileDialog(const UiPrompts::FileRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parentWindow(), request.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = WidgetPrompts::qtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1, the list from 0, and the value is held in range: with two
        // filters 0 selects the first and 5 the second. The list must not be empty here, or the
        // bounds would be reversed.
        dialog.selectNameFilter(filters.value(qBound(1, request.filterIndex, int(filters.size())) - 1));
    }
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    // Comes after the directory, so that a plain name is taken within that folder and a name with
    // its own path has the last word.
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    QString suffix = request.defaultExtension;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    UiPrompts::FileAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.accepted = true;
    answer.fileName = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    // Back to counting from 1. A filter that is not found gives -1 + 1 = 0, which the next step
    // raises to 1.
    answer.filterIndex = filters.isEmpty() ? 1 : int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (answer.filterIndex < 1)
        answer.filterIndex = 1;
    return answer;
}

} // namespace

// Swaps one character for one, so the length stays the same. The lookahead leaves the mark itself
// untouched.
QString WidgetPrompts::shownText(const QString &text)
{
    static const QRegularExpression spaceBeforeMark(QStringLiteral(" (?=[!?])"));
    QString shown = text;
    return shown.replace(spaceBeforeMark, QString(QChar(QChar::Nbsp)));
}

UiPrompts::Result WidgetPrompts::message(const QString &text, UiPrompts::Buttons buttons, UiPrompts::Icon icon,
                                         const QString &title, UiPrompts::DefaultButton defaultButton)
{
    QMessageBox box(parentWindow());
    box.setWindowTitle(titleOrName(title));
    box.setText(shownText(text));
    box.setIcon(boxIcon(icon));
    // escape must be set in each case: it answers for a closed box and is dereferenced below when
    // no button was clicked.
    QPushButton *escape = nullptr;
    QList<QPushButton *> order;
    switch (buttons) {
    case UiPrompts::Buttons::Ok:
        escape = addButton(box, UiPrompts::Result::Ok, QMessageBox::AcceptRole);
        order = { escape };
        break;
    case UiPrompts::Buttons::OkCancel:
        order.append(addButton(box, UiPrompts::Result::Ok, QMessageBox::AcceptRole));
        escape = addButton(box, UiPrompts::Result::Cancel, QMessageBox::RejectRole);
        order.append(escape);
        break;
    case UiPrompts::Buttons::YesNo:
        order.append(addButton(box, UiPrompts::Result::Yes, QMessageBox::YesRole));
        escape = addButton(box, UiPrompts::Result::No, QMessageBox::NoRole);
        order.append(escape);
        break;
    case UiPrompts::Buttons::YesNoCancel:
        order.append(addButton(box, UiPrompts::Result::Yes, QMessageBox::YesRole));
        order.append(addButton(box, UiPrompts::Result::No, QMessageBox::NoRole));
        escape = addButton(box, UiPrompts::Result::Cancel, QMessageBox::RejectRole);
        order.append(escape);
        break;
    }
    box.setEscapeButton(escape);
    // order keeps the sequence in which the buttons were added, as the style may arrange them
    // differently. The index is capped: Third on a Yes/No box gives min(2, 1) = 1, which is
    // "Nein".
    box.setDefaultButton(order.value(qMin(int(defaultButton), int(order.size()) - 1)));
    box.exec();
    const QAbstractButton *clicked = box.clickedButton() ? box.clickedButton() : escape;
    return static_cast<UiPrompts::Result>(clicked->property("tabuloResult").toInt());
}

std::optional<QString> WidgetPrompts::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    QInputDialog dialog(parentWindow());
    dialog.setWindowTitle(titleOrName(title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(UiPrompts::buttonText(UiPrompts::Result::Ok));
    dialog.setCancelButtonText(UiPrompts::buttonText(UiPrompts::Result::Cancel));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

UiPrompts::FileAnswer WidgetPrompts::openFile(const UiPrompts::FileRequest &request)
{
    return fileDialog(request, QFileDialog::AcceptOpen);
}

UiPrompts::FileAnswer WidgetPrompts::saveFile(const UiPrompts::FileRequest &request)
{
    return fileDialog(request, QFileDialog::AcceptSave);
}

std::optional<QColor> WidgetPrompts::color(const QColor &initial, const QString &title)
{
    QColorDialog dialog(initial, parentWindow());
    dialog.setWindowTitle(titleOrName(title));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

bool WidgetPrompts::print(QPrinter *printer, const QString &title)
{
    // Without a printer nothing could hold the user's choice, so no dialog is shown.
    if (!printer)
        return false;
    QPrintDialog dialog(printer, parentWindow());
    dialog.setWindowTitle(titleOrName(title));
    return dialog.exec() == QDialog::Accepted;
}

// Reads the parts in pairs of name and patterns, and keeps their order because fileDialog()
// derives filterIndex from the position. A last name without patterns is dropped, so "Alle" or an
// empty text gives an empty list.
QStringList WidgetPrompts::qtNameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        QString name = parts.at(i).trimmed();
        // A name that already shows its patterns ("Word Dokumente (*.rtf)") keeps them once.
        const qsizetype open = name.lastIndexOf(u'(');
        // "Internet Seiten (*.htm)" with "*.htm;*.html" is cut to "Internet Seiten" and becomes
        // "Internet Seiten (*.htm *.html)". A name that starts with its only bracket is kept, as
        // cutting would leave nothing.
        if (open > 0 && name.endsWith(u')'))
            name = name.left(open).trimmed();
        result.append(name + QLatin1String(" (") + patterns.join(u' ') + u')');
    }
    return result;
}
