/*
 * Gives SQLite and C++ callers one German text order, since both compare through collators built
 * by the same helper; PostgreSQL only gets a clause naming its own collation. A SQLite connection
 * must be registered before it runs a statement containing the clause.
 */
#include "GermanCollation.h"

#include "SqliteLibrary.h"

#include <QCollator>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace Db::GermanCollation {

namespace {

QCollator germanCollator()
{
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    // Digits compare as characters, so "10" sorts before "9".
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

int sqliteCompare(void *context, int lengthA, const void *a, int lengthB, const void *b)
{
    // Texts arrive in the machine's UTF-16, lengths in bytes.
    const auto *collator = static_cast<const QCollator *>(context);
    // Two bytes per UTF-16 unit: "Zeta" arrives as 8 bytes and gives a view of 4.
    const QStringView left(static_cast<const QChar *>(a), lengthA / 2);
    const QStringView right(static_cast<const QChar *>(b), lengthB / 2);
    return collator->compare(left, right);
}

void destroyCollator(void *context)
{
    delete static_cast<QCollator *>(context);
}

} // namespace

bool registerOn(const QSqlDatabase &db)
{
    sqlite3 *connection = SqliteLibrary::handle(db);
    if (!connection)
        return false;
    // One collator per connection: a connection is used by one thread at a time.
    auto *collator = new QCollator(germanCollator());
    const int rc = sqlite3_create_collation_v2(
        connection, sqliteName, SQLITE_UTF16_ALIGNED, collator, sqliteCompare, destroyCollator);
    if (rc != SQLITE_OK) {
        // SQLite does not call the destructor callback when registration fails; after success it
        // owns the collator.
        delete collator;
        return false;
    }
    return true;
}

int compare(QStringView a, QStringView b)
{
    static const QCollator collator = germanCollator();
    return collator.compare(a, b);
}

QString collateClause(Engine engine)
{
    // The hyphens in the PostgreSQL name require the quotes; Engine::None falls through to the
    // SQLite form.
    if (engine == Engine::Postgres)
        return QStringLiteral(" COLLATE \"") + QLatin1String(postgresName) + QLatin1Char('"');
    return QStringLiteral(" COLLATE ") + QLatin1String(sqliteName);
}

} // namespace Db::GermanCollation
