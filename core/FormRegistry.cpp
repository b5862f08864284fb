#include "FormRegistry.h"

#include <QApplication>
#include <QWidget>

namespace modGeneral {

bool IsFormLoaded(const QWidget *Frm)
{
    if (!Frm || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    // Compares addresses only, so a window deleted since is simply not found.
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window == Frm)
            return true;
    }
    return false;
}

} // namespace modGeneral
