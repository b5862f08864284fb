#pragma once

#include <QString>

namespace Db::ScriptContract {

/**
 * What the reading of an update script carries: the forms of SQL Server that run on either engine with
 * SQL Server's meaning. A statement runs only when every part of it is one of these; any other part is
 * refused, named in German, before anything is changed. The lists are in ScriptContract.cpp.
 */

/** The kind of a statement, by its first words as written upper case ("INSERT", "CREATE TABLE", ...):
 *  true when it is carried. */
bool carriesStatement(const QString &kind);
/** A word of SQL Server's language inside a data statement (SELECT, INSERT, UPDATE, DELETE and the
 *  query of a view): true when it is carried. */
bool carriesWord(const QString &word);
/** A word of SQL Server's language: a reserved word, or a word of a clause, hint or option. */
bool isServerWord(const QString &word);
/** A word SQL Server reserves: never the name of a table or column unless bracketed. */
bool isReservedWord(const QString &word);
/** True for a function listed as carried (with some number of arguments). */
bool listsFunction(const QString &name);
/**
 * A function of SQL Server called with arguments arguments: empty when it is carried, else the German
 * name of the part refused (die Funktion "DATEADD", die Funktion "ROUND" mit 3 Argumenten).
 */
QString refusedFunction(const QString &name, int arguments);
/** An operator, as written ("+", "<>", "+="): true when it is carried. */
bool carriesOperator(const QString &op);
/** A collation named by COLLATE in a table's definition: true for the ones that compare text as the
 *  engines' reading of scripts does (without regard to case and accents kept: *_CI_AS). */
bool carriesCollation(const QString &name);

} // namespace Db::ScriptContract
