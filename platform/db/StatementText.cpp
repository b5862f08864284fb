/*
 * Scans a statement's raw text character by character, without the tokenizer, to tell whether more
 * than one statement is in it and whether it begins like a query. Both answers share one helper
 * that passes over blanks and comments, so a ";" or a word inside a comment does not count.
 */
#include "StatementText.h"

#include <QRegularExpression>

namespace Db::StatementText {

namespace {

/** Skips blanks and comments from i; returns the index of the next other character (or the end). */
qsizetype skipBlanksAndComments(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
        } else if (text.at(i) == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            while (i < n && text.at(i) != u'\n')
                ++i;
        } else if (text.at(i) == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

bool hasSecondStatement(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // A quoted run ends at its closing mark; a doubled mark stands for the mark itself.
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            while (i < n) {
                if (text.at(i) == close) {
                    // In 'a'';b' the doubled mark keeps the run open, so the ";" is still part of
                    // the string.
                    if (i + 1 < n && text.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Past the closing mark. For an unclosed run i ends up beyond n, which ends the outer
            // loop too.
            ++i;
        } else if ((c == u'-' && i + 1 < n && text.at(i + 1) == u'-')
                   || (c == u'/' && i + 1 < n && text.at(i + 1) == u'*')) {
            i = skipBlanksAndComments(text, i);
        } else if (c == u';') {
            // For "a; -- x" this gives n, and no second statement is reported; for "a; b" it gives
            // the position of b.
            const qsizetype next = skipBlanksAndComments(text, i + 1);
            // A trigger's one statement ends with ";" before the END of its body.
            static const QRegularExpression trigger(
                QStringLiteral("^\\s*CREATE\\s+TRIGGER\\s"), QRegularExpression::CaseInsensitiveOption);
            // The rest must be END alone, so a body with a further statement behind this ";" is
            // not excused.
            if (next < n && text.mid(next).trimmed().compare(QLatin1String("END"), Qt::CaseInsensitive) == 0
                && trigger.match(text).hasMatch())
                return false;
            if (next < n && text.at(next) != u';')
                return true;
            i = next + 1;
        } else {
            ++i;
        }
    }
    return false;
}

bool isQuery(const QString &text)
{
    // Goes by the first characters behind leading comments only; a "(" counts too, for a SELECT in
    // parentheses.
    const qsizetype start = skipBlanksAndComments(text, 0);
    const QStringView rest = QStringView(text).mid(start);
    return rest.startsWith(u"select", Qt::CaseInsensitive) || rest.startsWith(u"with", Qt::CaseInsensitive)
        || rest.startsWith(u"(", Qt::CaseInsensitive);
}

} // namespace Db::StatementText
