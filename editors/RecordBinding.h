#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QWidget;
namespace Db {
class Recordset;
}

/**
 * The editors' data control: shows the current row of a record set in its boxes and writes back
 * only the columns whose box the user or the program changed. An empty text given to an integer
 * column is stored as Null; a new row reads its id back when it is written.
 */
class RecordBinding : public QObject
{
    Q_OBJECT
public:
    explicit RecordBinding(QObject *parent = nullptr);

    /** Binds a QLineEdit or QPlainTextEdit to a column. */
    void bind(QWidget *box, const QString &column);
    /** Hands over the record set (not owned) and shows its current row. */
    void setRecordset(Db::Recordset *recordset);
    Db::Recordset *recordset() const { return m_recordset; }

    /** Shows the current row; nothing is marked as changed. */
    void showRow();
    /** Puts every changed box into the current row. */
    void writeChanged();
    /** A fresh row: AddNew on the record set, every box empty. */
    void addNew();
    /** Starts a fresh row that will take every box's text as it stands. */
    void addNewKeepingInput();
    /** Drops the pending change of the current row; errors are ignored. */
    void cancel();
    bool isChanged(QWidget *box) const;

    static QString text(const QWidget *box);
    static void setText(QWidget *box, const QString &text);

private:
    struct Binding
    {
        QWidget *box;
        QString column;
        bool changed = false;
    };
    void markChanged(QWidget *box);

    Db::Recordset *m_recordset = nullptr;
    QList<Binding> m_bindings;
    bool m_showing = false;
};
