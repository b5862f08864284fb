/*
 * Holds the main program's shared state and releases its database handles.
 */
#include "Globals.h"

namespace modGeneral {

QString ReportPath;
QString AppDir;
bool IsExiting = false;

Db::Connection DbConnection;
Db::Command DbCommand;
Db::Recordset GridRecordset;

void ReleaseDatabase()
{
    try {
        if (GridRecordset.isOpen())
            GridRecordset.close();
    } catch (const std::exception &) {
    }
    // Both handles share the connection, so they are dropped before it closes.
    GridRecordset = Db::Recordset();
    DbCommand = Db::Command();
    DbConnection.close();
    DbConnection = Db::Connection();
}

} // namespace modGeneral
