#pragma once

class QSqlDatabase;
struct sqlite3;

namespace Db {

/** Settings of the SQLite library itself, shared by every SQLite connection of the process. */
namespace SqliteLibrary {

/**
 * Sets them before the library's first connection; later calls do nothing. The library is asked for
 * small allocations only: each sorted read would otherwise take a page-sized buffer first, and on a
 * heap full of a large tree's small blocks finding that buffer cost more than the read itself.
 */
void configure();

/** The library's own handle of an open SQLite connection of Qt; null for any other connection. */
sqlite3 *handle(const QSqlDatabase &db);

/**
 * Makes a text in double quotes on an open connection a name and nothing else: a name no table has is
 * then refused by the engine instead of being read as the text between the quotes. False when the
 * driver gives no handle or the library refuses the setting.
 */
bool quotesNameOnly(const QSqlDatabase &db);

} // namespace SqliteLibrary

} // namespace Db
