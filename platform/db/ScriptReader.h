#pragma once

#include "Engine.h"
#include "Translation.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace Db {

class Catalog;

/**
 * The reading of an update script's statements, written for SQL Server: the text of one statement in,
 * the statement the engine runs out, or a German refusal (DbError) that names the part not carried,
 * before anything is changed. The program's own statements never pass through it.
 */
namespace ScriptReader {

/**
 * One statement of a script: read part by part against what the reading carries (ScriptContract), its
 * tables and columns checked against the catalog, and written for the engine. Throws DbError with a
 * German description that names the part refused.
 */
Translation read(const QString &sql, Engine engine, const Catalog &catalog);

/** Throws DbError (German) when a comment of text is never closed: SQL Server refuses such a batch, where
 *  the engines would run what stands before the comment. */
void checkComments(const QString &text);

/**
 * The statements of a script read before any of them runs, in their order: what can never be carried,
 * whatever the database holds when its turn comes (a statement's kind, a function, an operator, a word
 * of SQL Server's language), and a table dropped while tables whose rows belong to its rows are there.
 * Names are checked when each statement runs, after the statements before it.
 */
class Ahead
{
public:
    /** tables: the tables of the database as the script begins. */
    explicit Ahead(const QStringList &tables);
    /** Throws DbError (German) for a statement that is refused. */
    void check(const QString &sql);

private:
    QSet<QString> m_tables; // folded
};

} // namespace ScriptReader

} // namespace Db
