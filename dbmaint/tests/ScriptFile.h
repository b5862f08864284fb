#pragma once

#include <QFile>
#include <QStringList>
#include <QTest>

/** Writes an update script as administrators write it: section "SQL", "Count" and one key a statement, CRLF. */
inline void writeScript(const QString &path, const QStringList &statements)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QStringList lines { QStringLiteral("[SQL]"), QStringLiteral("Count=%1").arg(statements.size()) };
    for (qsizetype n = 0; n < statements.size(); ++n)
        lines.append(QStringLiteral("SQL%1=%2").arg(n + 1).arg(statements.at(n)));
    file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}
