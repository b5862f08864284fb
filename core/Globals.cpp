#include "Globals.h"

namespace modGeneral {

QString ReportPath;
QString AppDir;
bool IsExiting = false;

} // namespace modGeneral
