#include "IndexSeeks.h"

#include <QSqlQuery>
#include <QVariant>

namespace Db {

namespace {

// The ways of the planner that read every row of a table.
const char *const wholeTableSettings[] = { "enable_seqscan", "enable_hashjoin", "enable_mergejoin" };

} // namespace

IndexSeeks::IndexSeeks(const Connection &connection)
{
    if (!connection.isOpen() || connection.engine() != Engine::Postgres || !connection.inTransaction())
        return;
    // One round trip: the settings as they are, then switched off for this transaction alone.
    QStringList read;
    QStringList set;
    for (const char *setting : wholeTableSettings) {
        read.append(QStringLiteral("current_setting('%1')").arg(QLatin1String(setting)));
        set.append(QStringLiteral("set_config('%1', 'off', true)").arg(QLatin1String(setting)));
    }
    QSqlQuery q(connection.sqlDatabase());
    if (!q.exec(QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) + QStringLiteral(", ")
            + set.join(QStringLiteral(", ")))
        || !q.next())
        return;
    for (int i = 0; i < read.size(); ++i)
        m_previous.append(q.value(i).toString());
    m_connection = connection;
}

IndexSeeks::~IndexSeeks()
{
    // A transaction that ended took its settings with it.
    if (m_previous.isEmpty() || !m_connection.isOpen() || !m_connection.inTransaction())
        return;
    QStringList set;
    for (const char *setting : wholeTableSettings)
        set.append(QStringLiteral("set_config('%1', ?, true)").arg(QLatin1String(setting)));
    QSqlQuery q(m_connection.sqlDatabase());
    if (!q.prepare(QStringLiteral("SELECT ") + set.join(QStringLiteral(", "))))
        return;
    for (const QString &value : std::as_const(m_previous))
        q.addBindValue(value);
    q.exec();
}

} // namespace Db
