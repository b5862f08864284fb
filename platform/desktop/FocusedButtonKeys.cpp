/*
 * An event filter on the application sees key events before their receivers do and turns a plain
 * Enter on a focused, enabled push button into click().
 */
#include "FocusedButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

QPointer<FocusedButtonKeys> &installed()
{
    // The filter is a child of the application and dies with it; the QPointer then turns null, so
    // install() works again for a later application.
    static QPointer<FocusedButtonKeys> filter;
    return filter;
}

bool isEnter(const QKeyEvent *key)
{
    // The number pad's Enter carries KeypadModifier, so that flag is masked out below before
    // testing for no modifiers.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter with Ctrl, Alt or Shift is left to the window.
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void FocusedButtonKeys::install()
{
    if (!qApp || installed())
        return;
    auto *filter = new FocusedButtonKeys(qApp);
    qApp->installEventFilter(filter);
    installed() = filter;
}

bool FocusedButtonKeys::isInstalled()
{
    return !installed().isNull();
}

bool FocusedButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *button = qobject_cast<QPushButton *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    if (!button || !button->hasFocus() || !button->isEnabled() || !isEnter(key))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // The button takes the key before any shortcut of the window does.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyPress && !key->isAutoRepeat())
        button->click();
    // Repeats and releases are swallowed too, so neither the button nor its dialog acts on them.
    return true;
}
