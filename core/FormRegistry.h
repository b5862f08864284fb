#pragma once

class QWidget;

namespace modGeneral {

/** True when that very window is among the program's loaded (existing top-level) windows. */
bool IsFormLoaded(const QWidget *Frm);

} // namespace modGeneral
