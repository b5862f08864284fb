#pragma once

#include <db/Command.h>
#include <db/Connection.h>
#include <db/Recordset.h>

#include <QString>

/** The main program's shared state: folders and the exiting flag, set at start-up. */
namespace modGeneral {

/** The report folder, always ending in a separator; the list files live there. */
extern QString ReportPath;
/** The program's working folder, always ending in a separator. */
extern QString AppDir;
/** True once the main window has begun to close. */
extern bool IsExiting;

/**
 * The one connection of the main program; every query, update and delete runs on it.
 * A handle: closed until start-up opens it. To open or replace it, assign a fresh handle and open that
 * (`DbConnection = Db::Connection(); DbConnection.open(...)`) or call open() on it; isOpen() tells
 * whether it is usable. Copies (held by DbCommand, GridRecordset, editors' sets) share the connection.
 */
extern Db::Connection DbConnection;
/** The shared text command on DbConnection ("Select * from Kunden ORDER BY Kunde" once the main window
 *  loads); set its active connection after opening DbConnection. */
extern Db::Command DbCommand;
/** The record set behind the main window's grid (client, keyset, optimistic). It lives for the whole
 *  run and is reopened in place on every node click: `GridRecordset.open(DbCommand)`. */
extern Db::Recordset GridRecordset;

/**
 * Closes and lets go of the shared connection, command and record set. The program calls it while its
 * application object still exists: the engine drivers must not outlive it.
 */
void ReleaseDatabase();

} // namespace modGeneral
