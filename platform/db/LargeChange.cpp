#include "LargeChange.h"

#include <QFile>
#include <QSqlQuery>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Db {

namespace {

/** Handing memory back walks the whole heap: worth it only once a change grew the program this much. */
constexpr qint64 trimBytes = 4 * 1024 * 1024;

/** The program's resident memory in bytes, 0 where the system does not tell. */
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

LargeChange::LargeChange(const Connection &connection)
{
    if (!connection.isOpen() || connection.engine() != Engine::Sqlite)
        return;
    m_db = connection.sqlDatabase();
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA cache_size")) || !q.next())
        return;
    m_previous = q.value(0).toLongLong();
    q.finish();
    m_resident = residentBytes();
    m_changed = q.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(cacheKibibytes));
}

LargeChange::~LargeChange()
{
    if (!m_changed || !m_db.isOpen())
        return;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_previous));
#if defined(__GLIBC__)
    if (residentBytes() - m_resident > trimBytes)
        malloc_trim(0);
#endif
}

} // namespace Db
