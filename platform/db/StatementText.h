#pragma once

#include <QString>

namespace Db {

/** Reading a statement's text the way the engines split it into statements. */
namespace StatementText {

/**
 * True when the text holds a second statement after a ";" that is not inside a string, a quoted or
 * bracketed name or a comment. A ";" followed only by blanks and comments ends the one statement.
 */
bool hasSecondStatement(const QString &text);

/** True when the statement reads rows only (it begins with SELECT or WITH ... SELECT). */
bool isQuery(const QString &text);

} // namespace StatementText

} // namespace Db
