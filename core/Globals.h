#pragma once

#include <QString>

/** The main program's shared state: folders and the exiting flag, set at start-up. */
namespace modGeneral {

/** The report folder, always ending in a separator; the list files live there. */
extern QString ReportPath;
/** The program's working folder, always ending in a separator. */
extern QString AppDir;
/** True once the main window has begun to close. */
extern bool IsExiting;

} // namespace modGeneral
