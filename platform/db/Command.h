#pragma once

#include "Connection.h"

#include <QString>
#include <QVariantList>

namespace Db {

/** How a command's text is read; Tabulo uses only text commands. */
enum class CommandType { Text = 1, Unknown = 8 };

/**
 * A text command on a connection (a plain value: copies are independent). Its text is a statement in
 * Tabulo's dialect; values belong in parameters bound to "?" placeholders.
 */
class Command
{
public:
    Command() = default;
    explicit Command(const Connection &connection, const QString &text = QString());

    Connection activeConnection() const { return m_connection; }
    void setActiveConnection(const Connection &connection) { m_connection = connection; }
    QString commandText() const { return m_text; }
    void setCommandText(const QString &text) { m_text = text; }
    CommandType commandType() const { return m_type; }
    void setCommandType(CommandType type) { m_type = type; }
    /** Seconds; kept for callers that set it, the engines run without a statement limit. */
    int commandTimeout() const { return m_timeout; }
    void setCommandTimeout(int seconds) { m_timeout = seconds; }
    QVariantList parameters() const { return m_parameters; }
    void setParameters(const QVariantList &parameters) { m_parameters = parameters; }
    Reading reading() const { return m_reading; }
    void setReading(Reading reading) { m_reading = reading; }

    /** Runs the text without a result; returns the number of rows changed. Throws DbError. */
    int execute() const;

private:
    Connection m_connection;
    QString m_text;
    CommandType m_type = CommandType::Text;
    int m_timeout = 30;
    QVariantList m_parameters;
    Reading m_reading = Reading::Program;
};

} // namespace Db
