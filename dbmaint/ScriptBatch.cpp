#include "ScriptBatch.h"

#include <db/SqlTokens.h>

namespace {

using namespace Db::Dialect;

bool isTransactionWord(const Token &t)
{
    return isWord(t, "TRAN") || isWord(t, "TRANSACTION") || isWord(t, "WORK");
}

// The words a statement begins with: after BEGIN TRAN or COMMIT they begin the next one, they name no
// transaction.
bool beginsStatement(const Token &t)
{
    for (const char *word : { "INSERT", "UPDATE", "DELETE", "SELECT", "CREATE", "ALTER", "DROP", "TRUNCATE", "SET",
             "MERGE", "EXEC", "EXECUTE", "PRINT", "USE", "BEGIN", "COMMIT", "ROLLBACK", "SAVE", "DECLARE", "IF",
             "WHILE", "WITH", "GO" }) {
        if (isWord(t, word))
            return true;
    }
    return false;
}

// BEGIN TRAN[SACTION] [name], COMMIT [TRAN[SACTION] | WORK] [name], ROLLBACK …: the position after it in
// sig when one begins at `at`, else -1.
int transactionEnd(const QList<Token> &sig, int at)
{
    int i = at;
    if (isWord(sig.at(i), "BEGIN")) {
        if (i + 1 >= sig.size() || !(isWord(sig.at(i + 1), "TRAN") || isWord(sig.at(i + 1), "TRANSACTION")))
            return -1;
        i += 2;
    } else if (isWord(sig.at(i), "COMMIT") || isWord(sig.at(i), "ROLLBACK")) {
        ++i;
        if (i < sig.size() && isTransactionWord(sig.at(i)))
            ++i;
    } else {
        return -1;
    }
    if (i < sig.size() && isName(sig.at(i)) && !beginsStatement(sig.at(i)))
        ++i; // the transaction's name
    return i;
}

// CREATE [OR ALTER] PROCEDURE, FUNCTION or TRIGGER: its body holds statements of its own and reaches to
// the next GO, as on the original server.
bool beginsBody(const QList<Token> &sig, int at)
{
    if (!isWord(sig.at(at), "CREATE") && !isWord(sig.at(at), "ALTER"))
        return false;
    for (int i = at + 1; i < sig.size() && i <= at + 3; ++i) {
        if (isWord(sig.at(i), "PROCEDURE") || isWord(sig.at(i), "PROC") || isWord(sig.at(i), "FUNCTION")
            || isWord(sig.at(i), "TRIGGER"))
            return true;
    }
    return false;
}

// What one statement (sig[from, to)) does for the run; false when it does nothing.
bool classify(const QString &text, const QList<Token> &sig, int from, int to, ScriptBatch::Statement *statement)
{
    const Token &first = sig.at(from);
    const Token *second = from + 1 < to ? &sig.at(from + 1) : nullptr;
    statement->text = text.mid(first.begin, sig.at(to - 1).begin + sig.at(to - 1).length - first.begin);
    using Kind = ScriptBatch::Statement::Kind;
    if (isWord(first, "PRINT"))
        return false; // a message for the reader of the server's output
    if (isWord(first, "BEGIN")) {
        if (second && (isWord(*second, "TRAN") || isWord(*second, "TRANSACTION")))
            statement->kind = Kind::BeginTransaction;
        else if (second && isWord(*second, "DISTRIBUTED"))
            refuse(QStringLiteral("BEGIN DISTRIBUTED TRANSACTION"), statement->text);
        else if (second && isWord(*second, "TRY"))
            refuse(QStringLiteral("BEGIN TRY"), statement->text);
        else
            refuse(QStringLiteral("BEGIN … END"), statement->text);
    } else if (isWord(first, "COMMIT")) {
        statement->kind = Kind::CommitTransaction;
    } else if (isWord(first, "ROLLBACK")) {
        statement->kind = Kind::RollbackTransaction;
    } else if (isWord(first, "SAVE") && second && isTransactionWord(*second)) {
        refuse(QStringLiteral("SAVE TRANSACTION"), statement->text);
    } else if (isWord(first, "USE") && second && isName(*second)) {
        statement->kind = Kind::UseDatabase;
        statement->database = second->value;
    } else if (isWord(first, "END") || isWord(first, "ABORT") || isWord(first, "SAVEPOINT") || isWord(first, "RELEASE")
        || (isWord(first, "START") && second && isWord(*second, "TRANSACTION"))) {
        // The engines' own words that would end or split the transaction the run keeps its journal in.
        refuse(first.value.toUpper(), statement->text);
    }
    return true;
}

} // namespace

QList<ScriptBatch::Statement> ScriptBatch::split(const QString &text)
{
    const QList<Token> sig = significant(tokenize(text));
    QList<Statement> statements;
    int start = 0;
    const auto cut = [&](int end) {
        Statement statement;
        if (end > start && classify(text, sig, start, end, &statement))
            statements.append(statement);
        start = end;
    };
    int depth = 0;
    bool body = false;
    for (int i = 0; i < sig.size(); ++i) {
        const Token &t = sig.at(i);
        if (i == start && depth == 0) {
            body = beginsBody(sig, i);
            const int end = transactionEnd(sig, i);
            if (end > i && end < sig.size() && !isSymbol(sig.at(end), ';')) {
                cut(end); // BEGIN TRANSACTION INSERT …: the next statement begins here
                i = end - 1;
                continue;
            }
        }
        if (isSymbol(t, '(')) {
            ++depth;
        } else if (isSymbol(t, ')')) {
            depth = qMax(0, depth - 1);
        } else if (depth == 0 && isWord(t, "GO")) {
            if (i + 1 < sig.size() && sig.at(i + 1).type == Token::Type::Number)
                refuse(QStringLiteral("GO ") + sig.at(i + 1).value, text);
            cut(i);
            start = i + 1;
            body = false;
        } else if (depth == 0 && !body && isSymbol(t, ';')) {
            cut(i);
            start = i + 1;
        } else if (depth == 0 && !body && i > start
            && (isWord(t, "COMMIT") || isWord(t, "ROLLBACK") || transactionEnd(sig, i) > i)) {
            cut(i); // … VALUES (1) COMMIT
            --i;
        }
    }
    cut(int(sig.size()));
    return statements;
}
