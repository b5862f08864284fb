#include "Globals.h"

namespace modGeneral {

QString ReportPath;
QString AppDir;
bool IsExiting = false;

Db::Connection DbConnection;
Db::Command DbCommand;
Db::Recordset GridRecordset;

} // namespace modGeneral
