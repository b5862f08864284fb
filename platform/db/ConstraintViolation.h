#pragma once

#include <QString>

namespace Db {

/** A statement refused by a key, a check or a Null rule of a table, or because it writes rows through a
 *  view, told in German with the table's or view's name. */
class ConstraintViolation
{
public:
    /**
     * The German message for the engine's words (one line) of a failed statement, naming the table (from
     * the words, else the table the statement writes); empty when the words tell of no such refusal.
     */
    static QString message(const QString &engineWords, const QString &statement);
};

} // namespace Db
