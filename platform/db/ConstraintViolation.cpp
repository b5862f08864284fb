/*
 * Turns an engine's error text into a German sentence by recognising the English wordings of
 * SQLite and PostgreSQL, so it depends on the engine reporting in English. message() first sorts
 * the words into a rule and picks out table and column, then answers writes to views and refused
 * column drops, which return at once, and last builds the sentence for the rule. Where the words
 * name no table, writtenTable() looks for it in the failed statement. Nothing is kept between
 * calls, and words that match no known pattern give an empty string.
 */
#include "ConstraintViolation.h"

#include "SqlTokens.h"

#include <QRegularExpression>

namespace Db {

namespace {

using namespace Dialect;

// The table an INSERT, UPDATE, DELETE, MERGE or ALTER TABLE writes, as written and without its owner.
QString writtenTable(const QString &statement)
{
    const QList<Token> sig = significant(tokenize(statement));
    // The place where the table's name is expected. UPDATE leaves it at 1; the other statements
    // move it on when their optional or fixed second word is there.
    int k = 1;
    if (sig.isEmpty())
        return QString();
    if (isWord(sig.at(0), "INSERT") || isWord(sig.at(0), "MERGE")) {
        if (k < sig.size() && isWord(sig.at(k), "INTO"))
            ++k;
    } else if (isWord(sig.at(0), "DELETE")) {
        if (k < sig.size() && isWord(sig.at(k), "FROM"))
            ++k;
    } else if (isWord(sig.at(0), "ALTER")) {
        if (k < sig.size() && isWord(sig.at(k), "TABLE"))
            ++k;
    } else if (!isWord(sig.at(0), "UPDATE")) {
        // Other statements, such as CREATE UNIQUE INDEX, give no name here; the message then
        // speaks of the table without naming it.
        return QString();
    }
    // Skips one owner: in INSERT INTO dbo.Kunden, k goes from 2 (dbo) to 4 (Kunden).
    if (k + 2 < sig.size() && isSymbol(sig.at(k + 1), '.'))
        k += 2;
    return k < sig.size() && isName(sig.at(k)) ? sig.at(k).value : QString();
}

// An empty result means that the pattern was not found, which message() uses as its test. The
// pattern is read as UTF-8 because one of them contains an umlaut.
QString captured(const QString &words, const char *pattern, int group = 1)
{
    const QRegularExpression expression(QString::fromUtf8(pattern));
    return expression.match(words).captured(group);
}

} // namespace

QString ConstraintViolation::message(const QString &engineWords, const QString &statement)
{
    const QString &w = engineWords;
    QString table;
    QString detail;
    // Reference: the row points to a row that does not exist. Referenced: other rows still point
    // to the row that was to be deleted or changed.
    enum class Rule { None, Unique, Reference, Referenced, Check, NotNull, Length } rule = Rule::None;
    // SQLite: "UNIQUE constraint failed: Kunden.Kunde", "NOT NULL constraint failed: Kunden.Kunde",
    // "CHECK constraint failed: CK_Name", "FOREIGN KEY constraint failed"
    if (const QString found = captured(w, "UNIQUE constraint failed: ([^.\\s,]+)\\.([^,\\s]+)"); !found.isEmpty()) {
        // Of a key over several columns only the first is named: "Kunden.Kunde, Kunden.Ort" gives
        // table Kunden and detail Kunde. A table name with a space does not match the pattern; the
        // next branch catches it and leaves the table to the statement.
        rule = Rule::Unique;
        table = found;
        detail = captured(w, "UNIQUE constraint failed: [^.\\s,]+\\.([^,\\s]+)");
    } else if (w.contains(QLatin1String("UNIQUE constraint failed"))
        || w.contains(QLatin1String("violates unique constraint"))
        || w.contains(QLatin1String("could not create unique index"))) {
        rule = Rule::Unique;
        // PostgreSQL lists all columns of the key here, so detail may be "Name, Ort". Its words
        // give the constraint's name but not the table's.
        detail = captured(w, "Key \\(([^)]*)\\)");
    } else if (const QString nullTable = captured(w, "NOT NULL constraint failed: ([^.\\s]+)\\.");
               !nullTable.isEmpty()) {
        rule = Rule::NotNull;
        table = nullTable;
        detail = captured(w, "NOT NULL constraint failed: [^.\\s]+\\.(\\S+)");
    } else if (w.contains(QLatin1String("violates not-null constraint"))) {
        rule = Rule::NotNull;
        table = captured(w, "of relation \"([^\"]+)\"");
        detail = captured(w, "column \"([^\"]+)\"");
    } else if (const QString column
               = captured(w, "(?:CHECK constraint failed: |check constraint \")Länge von ([^\"]+)");
               !column.isEmpty()) {
        // the rule that holds a text column to its declared length
        rule = Rule::Length;
        // This branch must stay ahead of the general check branches: they match the same words and
        // would report the name of the rule instead of the column.
        detail = column;
        table = captured(w, "relation \"([^\"]+)\"");
    } else if (w.contains(QLatin1String("CHECK constraint failed"))) {
        rule = Rule::Check;
        detail = captured(w, "CHECK constraint failed: (\\S+)");
    } else if (w.contains(QLatin1String("violates check constraint"))
        || w.contains(QRegularExpression(QStringLiteral("check constraint \"[^\"]+\" of relation")))) {
        // The second wording comes when a check is added to a table whose existing rows already
        // break it.
        rule = Rule::Check;
        table = captured(w, "relation \"([^\"]+)\"");
        detail = captured(w, "check constraint \"([^\"]+)\"");
    } else if (w.contains(QLatin1String("FOREIGN KEY constraint failed"))) {
        // SQLite names neither table nor column here, so the table comes from the statement and
        // the target stays a general phrase.
        rule = Rule::Reference;
    } else if (w.startsWith(QLatin1String("insert or update on table"))) {
        // startsWith() needs the engine's words without a severity such as "ERROR:" in front.
        rule = Rule::Reference;
        table = captured(w, "on table \"([^\"]+)\"");
        detail = captured(w, "is not present in table \"([^\"]+)\"");
    } else if (w.startsWith(QLatin1String("update or delete on table"))) {
        rule = Rule::Referenced;
        table = captured(w, "update or delete on table \"([^\"]+)\"");
        // The table after the constraint's name is the one whose rows still refer; the first table
        // in the words is the one being written.
        detail = captured(w, "constraint \"[^\"]+\" on table \"([^\"]+)\"");
    }
    // SQLite: "cannot modify Liste because it is a view"; PostgreSQL, for a view it cannot write through:
    // "cannot delete from view "Liste"", "cannot update view ...", "cannot insert into view ..."
    QString view = captured(w, "cannot modify (.+) because it is a view");
    // PostgreSQL puts the view's name in quotes and SQLite does not, hence two patterns. Group 2
    // is the name; group 1 only holds the verb.
    if (view.isEmpty())
        view = captured(w, "cannot (delete from|update|insert into) view \"([^\"]+)\"", 2);
    if (!view.isEmpty())
        return QStringLiteral("\"%1\" ist eine Sicht: Datensätze können nur in ihren Tabellen gelöscht, geändert oder "
                              "eingefügt werden.")
            .arg(view);
    // SQLite: "cannot drop PRIMARY KEY column: "id"", "cannot drop UNIQUE column: "Nummer""
    if (const QString kind = captured(w, "cannot drop (PRIMARY KEY|UNIQUE) column: "); !kind.isEmpty()) {
        const QString column = captured(w, "cannot drop [A-Z ]+ column: \"?([^\"]*)\"?$");
        // The words name the column alone, so the table can only come from the ALTER TABLE
        // statement.
        const QString written = writtenTable(statement);
        const QString named
            = written.isEmpty() ? QStringLiteral("der Tabelle") : QStringLiteral("der Tabelle \"%1\"").arg(written);
        return QStringLiteral("Die Spalte \"%1\" kann nicht gelöscht werden: %2")
            .arg(column,
                kind == QLatin1String("UNIQUE")
                    ? QStringLiteral("Ihre Werte müssen in %1 eindeutig sein (UNIQUE).").arg(named)
                    : QStringLiteral("Sie ist der Primärschlüssel %1.").arg(named));
    }
    if (rule == Rule::None)
        return QString();
    detail.remove(QLatin1Char('"')); // PostgreSQL quotes a key's columns: Key ("Name")=(a)
    // A table named by the engine takes precedence, since a trigger can fail on another table than
    // the one the statement writes.
    if (table.isEmpty())
        table = writtenTable(statement);
    // In German this phrase fits both after "in" and as a genitive, so every sentence below can
    // take it unchanged.
    const QString named
        = table.isEmpty() ? QStringLiteral("der Tabelle") : QStringLiteral("der Tabelle \"%1\"").arg(table);
    switch (rule) {
    case Rule::Unique:
        // Both values go in with one arg() call, so a "%2" inside a table's name is not taken for
        // a place marker.
        return QStringLiteral("Doppelter Schlüssel in %1: Den Wert%2 gibt es dort schon, und er darf nur einmal "
                              "vorkommen.")
            .arg(named, detail.isEmpty() ? QString() : QStringLiteral(" für \"%1\"").arg(detail));
    case Rule::NotNull:
        return QStringLiteral("Die Spalte \"%1\" %2 darf nicht leer (Null) sein.").arg(detail, named);
    case Rule::Check:
        return QStringLiteral("Ein Wert verletzt die Prüfbedingung%1 %2.")
            .arg(detail.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(detail), named);
    case Rule::Length:
        return QStringLiteral("Ein Text ist zu lang für die Spalte \"%1\" %2: Er hat mehr Zeichen, als ihr Typ "
                              "fasst, und wird nicht gekürzt.")
            .arg(detail, named);
    case Rule::Reference:
        return QStringLiteral("Ein Datensatz %1 verweist auf einen Datensatz, den es %2 nicht gibt "
                              "(Fremdschlüssel).")
            .arg(named,
                detail.isEmpty() ? QStringLiteral("in der verwiesenen Tabelle")
                                 : QStringLiteral("in der Tabelle \"%1\"").arg(detail));
    case Rule::Referenced:
        return QStringLiteral("Auf einen Datensatz %1 verweisen noch Datensätze%2 (Fremdschlüssel); er kann nicht "
                              "gelöscht oder geändert werden.")
            .arg(named, detail.isEmpty() ? QString() : QStringLiteral(" der Tabelle \"%1\"").arg(detail));
    // Already returned above; listed so that the switch covers every rule.
    case Rule::None:
        break;
    }
    return QString();
}

} // namespace Db
