#pragma once

#include "Engine.h"

#include <QString>
#include <QStringList>

namespace Db::Dialect {

/**
 * How a statement read as SQL Server reads it is written for one engine: the spelling of names, and the
 * engine's forms of what SQL Server means by a comparison of texts, a function and a value stored into a
 * column of a type. Only the reading of scripts and the dialect's own translation call it; it reads no
 * statement itself.
 */
class EngineWriting
{
public:
    /** The writing for engine (SQLite for Engine::None). */
    static const EngineWriting &of(Engine engine);
    virtual ~EngineWriting() = default;

    virtual Engine engine() const = 0;

    /** A text expression as SQL Server's default collation compares it with "=", "<>" and IN: without
     *  regard to case, trailing blanks ignored. */
    virtual QString comparedText(const QString &expression) const;
    /** A text expression as a LIKE of SQL Server's default collation compares it: without regard to case. */
    virtual QString likeText(const QString &expression) const;

    /** A text expression as SQL Server's default collation orders it (<, >, BETWEEN, ORDER BY): without
     *  regard to case, accents apart, umlauts beside their letter. */
    virtual QString orderedText(const QString &expression) const = 0;
    /** A text expression as SQL Server's default collation groups it (GROUP BY, a unique index). */
    virtual QString groupedText(const QString &expression) const = 0;
    /**
     * value [NOT] LIKE pattern as SQL Server compares it: without regard to case, with %, _ and classes
     * ([abc], [a-c], [^a]). patternLiteral is the pattern's text when it is written out, else empty.
     */
    virtual QString liked(
        const QString &value, const QString &pattern, const QString &patternLiteral, bool negated) const = 0;
    /** REPLACE(text, from, to), finding from without regard to case; fromLiteral and toLiteral as written
     *  out (isNull() when they are not). */
    virtual QString replaced(const QString &text, const QString &from, const QString &to, const QString &fromLiteral,
        const QString &toLiteral) const = 0;
    /** A day (yyyy-MM-dd) as the engine compares and stores it in a date column. */
    virtual QString day(const QString &isoDay) const = 0;
    /** An expression stored into a date column: its time of day dropped, a text read as a date. */
    virtual QString dayOf(const QString &expression) const = 0;
    /** a / b and a % b: SQL Server stops the statement at a division by zero. */
    virtual QString divided(const QString &a, const QString &op, const QString &b) const = 0;

    /** SQL Server's functions that the engine spells otherwise, with their arguments already written:
     *  RIGHT(text, n), CHAR(n) (NCHAR too) and LEN(text) (without trailing blanks). */
    virtual QString rightOf(const QString &text, const QString &count) const = 0;
    virtual QString character(const QString &code) const = 0;
    QString length(const QString &text) const;

    /**
     * A number stored into a column of a decimal type (columnType as the catalog gives it, "numeric(18,2)"):
     * the expression the engine must store to keep SQL Server's value, rounded to the column's scale; value
     * as it is where the engine rounds so itself.
     */
    virtual QString storedDecimal(const QString &value, const QString &columnType) const = 0;
    /**
     * Any other value stored into a column of the engine type columnType, after the reading converted it as
     * SQL Server converts it to the column's type: the expression the engine stores. As it is by default.
     */
    virtual QString storedValue(const QString &value, const QString &columnType) const;
};

/** An identifier quoted for either engine. */
QString quote(const QString &name);
/** A text as an SQL literal of either engine, its quotes doubled. */
QString textLiteral(const QString &text);

/**
 * The CREATE TABLE statement createSql (as SQLite keeps it) for the table newName, with the definition of
 * column replaced by definition, or with definition added when column is empty or not found. An empty
 * definition drops the table's rule (CONSTRAINT) named column.
 */
QString withColumnDefinition(
    const QString &createSql, const QString &newName, const QString &column, const QString &definition);

} // namespace Db::Dialect
