#pragma once

#include "Engine.h"

#include <QString>
#include <QStringView>

class QSqlDatabase;

namespace Db {

/**
 * German text order without regard to case, as the program's data was always sorted: "alpha",
 * "Äpfel", "Apfel", "Zeta" stand where a German reader looks for them, not by byte value. It orders
 * only; equality tests are left to the engine.
 *
 * SQLite gets the collation registered on every connection under sqliteName; PostgreSQL uses its ICU
 * collation postgresName. Both follow the same (ICU) rules, so both engines give one order.
 */
namespace GermanCollation {

inline constexpr char sqliteName[] = "TABULO_DE";
inline constexpr char postgresName[] = "de-x-icu";

/** Registers the collation on an open SQLite connection; false when the driver gives no handle. */
bool registerOn(const QSqlDatabase &db);

/** The collation's comparison: negative, 0 or positive. */
int compare(QStringView a, QStringView b);

/** The COLLATE clause for an ORDER BY term on a text column of that engine (with a leading blank). */
QString collateClause(Engine engine);

} // namespace GermanCollation

} // namespace Db
