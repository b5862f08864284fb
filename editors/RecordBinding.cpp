/*
 * Ties text boxes to columns of one record set the class does not own. Each box's textChanged
 * signal sets a flag on its binding, showRow fills the boxes and clears the flags, and
 * writeChanged copies only flagged boxes into the current row. The record set must be set before
 * writeChanged or either addNew call.
 */
#include "RecordBinding.h"

#include <db/Recordset.h>

#include <QLineEdit>
#include <QPlainTextEdit>

RecordBinding::RecordBinding(QObject *parent)
    : QObject(parent)
{
}

void RecordBinding::bind(QWidget *box, const QString &column)
{
    m_bindings.append({ box, column, false });
    if (auto *line = qobject_cast<QLineEdit *>(box))
        connect(line, &QLineEdit::textChanged, this, [this, box] { markChanged(box); });
    else if (auto *note = qobject_cast<QPlainTextEdit *>(box))
        connect(note, &QPlainTextEdit::textChanged, this, [this, box] { markChanged(box); });
}

void RecordBinding::markChanged(QWidget *box)
{
    // Text that showRow puts in a box also fires textChanged, and must not count as an edit.
    if (m_showing)
        return;
    for (Binding &b : m_bindings) {
        if (b.box == box)
            b.changed = true;
    }
}

bool RecordBinding::isChanged(QWidget *box) const
{
    for (const Binding &b : m_bindings) {
        if (b.box == box)
            return b.changed;
    }
    return false;
}

void RecordBinding::setRecordset(Db::Recordset *recordset)
{
    m_recordset = recordset;
    showRow();
}

void RecordBinding::showRow()
{
    m_showing = true;
    // Without a current row, or with a null record set, every box is emptied.
    const bool onRow = m_recordset && m_recordset->isOpen() && !m_recordset->bof() && !m_recordset->eof();
    for (Binding &b : m_bindings) {
        QString value;
        if (onRow && m_recordset->fieldIndex(b.column) >= 0) {
            const QVariant v = m_recordset->value(b.column);
            if (v.isValid() && !v.isNull())
                value = v.toString();
        }
        setText(b.box, value);
        b.changed = false;
    }
    m_showing = false;
}

void RecordBinding::writeChanged()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.changed)
            m_recordset->setValue(b.column, text(b.box));
    }
}

// Showing the row clears all flags, so preset values such as a parent key must be entered
// afterwards to be written.
void RecordBinding::addNew()
{
    m_recordset->addNew();
    showRow();
}

void RecordBinding::addNewKeepingInput()
{
    m_recordset->addNew();
    // With boxes "A" and "", only the first is flagged, so writeChanged leaves the second column
    // untouched.
    for (Binding &b : m_bindings)
        b.changed = !text(b.box).isEmpty();
}

void RecordBinding::cancel()
{
    try {
        if (m_recordset && m_recordset->isOpen())
            m_recordset->cancelUpdate();
    } catch (...) {
    }
}

QString RecordBinding::text(const QWidget *box)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(box))
        return line->text();
    if (const auto *note = qobject_cast<const QPlainTextEdit *>(box))
        return note->toPlainText();
    return QString();
}

void RecordBinding::setText(QWidget *box, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->setText(text);
    else if (auto *note = qobject_cast<QPlainTextEdit *>(box))
        note->setPlainText(text);
}
