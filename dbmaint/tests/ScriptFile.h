#pragma once

#include "cDaskrel.h"

#include <TestDatabase.h>

#include <QFile>
#include <QSignalSpy>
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

/** What a run of an update script gave back. */
struct ScriptOutcome
{
    qint32 result = 0;
    QString refusal; // the description of the refusal; empty when the script ran
    QString statement; // the statement refused
};

/** Runs statements as one update script in path; a refusal is told through cDaskrel's signal. */
inline ScriptOutcome runScript(const TestDatabase &db, const QString &path, const QStringList &statements)
{
    writeScript(path, statements);
    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    ScriptOutcome outcome;
    outcome.result = daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), path);
    if (!spy.isEmpty()) {
        outcome.refusal = spy.first().at(1).toString();
        outcome.statement = spy.first().at(3).toString();
    }
    return outcome;
}
