#pragma once

#include <QList>
#include <QString>

namespace Db::Dialect {

/** One piece of a statement in Tabulo's dialect, as the translation reads it. */
struct Token
{
    enum class Type { Space, Word, Quoted, Number, String, Comment, Symbol };
    Type type;
    int begin;
    int length;
    QString value; // identifier text without quotes for Word/Quoted
    bool unclosed = false; // Comment: a block comment that the text never closes
};

/** The end of the number that begins at i: digits with a point and an exponent, or 0x and hex digits. */
int numberEnd(QStringView sql, int i);
/** The statement cut into tokens; nothing is lost, so the tokens give back the whole text. */
QList<Token> tokenize(const QString &sql);
/** True for a word of the dialect that is never an identifier. */
bool isKeyword(const QString &word);
/** The next (previous) token after (before) i that is no space and no comment; -1 when there is none. */
int nextSignificant(const QList<Token> &tokens, int i);
int previousSignificant(const QList<Token> &tokens, int i);
bool isWord(const Token &t, const char *word);
bool isSymbol(const Token &t, char symbol);
bool isName(const Token &t);
/** The tokens without spaces and comments. */
QList<Token> significant(const QList<Token> &tokens);
/** The tokens of list from the significant token `from` on (spaces kept). */
QList<Token> tokensFrom(const QList<Token> &list, const Token &from);
/** Splits tokens (from `from` on) at the commas outside parentheses, up to a closing ")" of the outer level. */
QList<QList<Token>> splitAtCommas(const QList<Token> &tokens, int from, int *end = nullptr);
/** The position in tokens of a significant token. */
int positionOf(const QList<Token> &tokens, const Token &t);
/** The position of the ")" that closes the "(" at open (tokens with spaces); tokens.size() when none. */
int closingParenthesis(const QList<Token> &tokens, int open);
/** Stands between two tokens that were apart: a blank. */
inline const Token blank { Token::Type::Space, 0, 0, {} };

/** A form of SQL Server that neither engine can carry out: refused with the form's name (DbError). */
[[noreturn]] void refuse(const QString &form, const QString &sql);

} // namespace Db::Dialect
