#include "MousePointer.h"

#include <QApplication>
#include <QCursor>

namespace modGeneral {

void SetMousePointer(int Pointer)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // One pointer for the whole screen, not a stack: setting it twice and back once gives the default.
    if (Pointer == vbHourglass) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else if (Pointer == vbDefault) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

} // namespace modGeneral
