#pragma once

#include "EditorDescription.h"

#include <QDialog>
#include <QMap>

class EditorHost;
class QPushButton;
class QTabWidget;
class RecordBinding;
namespace Db {
class Recordset;
}

/**
 * The one dialog every record editor is: the boxes of its description bound to one row, the
 * keyboard rules, the check of the required fields, the save with its update of the main window's
 * tree and grid, and then either closing (editing) or the next new row with the same parent.
 */
class RecordEditor : public QDialog
{
    Q_OBJECT
public:
    RecordEditor(const EditorDescription &description, EditorHost &host, QWidget *parent = nullptr);
    ~RecordEditor() override;

    /** True: the dialog edits one existing row and closes after saving it. */
    bool EditMode = false;

    const EditorDescription &description() const { return m_description; }
    EditorHost &host() const { return m_host; }

    /** Hands over the record set whose current row the boxes show (the datPrimaryRS's record set). */
    void setRecordset(Db::Recordset *recordset);
    Db::Recordset *recordset() const;
    RecordBinding &datPrimaryRS() const { return *m_binding; }

    /** txtFields(index), or nullptr. */
    QWidget *txtFields(int index) const { return m_fields.value(index); }
    QString fieldText(int index) const;
    void setFieldText(int index, const QString &text);
    /** Index of the box bound to a column, matched without regard to case; -1 when none. */
    int fieldIndexOf(const QString &column) const;

    QTabWidget *SSTab1() const { return m_tabs; }
    QPushButton *cmdUpdate() const { return m_update; }
    QPushButton *cmdClose() const { return m_close; }
    /** The page of a tabbed form that holds own controls of the form. */
    QWidget *page(int index) const;
    /** The help topic F1 opens now. */
    int helpTopic() const { return m_helpTopic; }

    /** Puts the focus into a box, showing its page first; a box that cannot take it is left alone. */
    void focusField(int index);
    void setCurrentPage(int page);

    /** Puts the focus into the form's first box or control. */
    void focusFirst();
    /** Sets the tab order of a form with own controls: the widgets in order, then the two buttons. */
    void chainTabOrder(const QList<QWidget *> &widgets);
    /** A chooser of the form (a file or list dialog behind a button) has closed, with a choice or without:
     *  Return saves next. */
    void choiceMade(QWidget *chooser);

    /** The save routine (the save button). */
    void cmdUpdate_Click();
    /** Cancels the pending change of the row; every close passes here. */
    void Form_QueryUnload();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    /** Return that no control of the form took (a list, a check box) presses the button that has the focus,
     *  else the save button. */
    void keyPressEvent(QKeyEvent *event) override;
    /** The first showing puts the focus into the form's first box or control. */
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void layoutPage(int page, QWidget *widget);
    void onPageChanged(int page);
    void keyPress(int index, QKeyEvent *event, bool &handled);
    void keyUp(int index, int key);
    /** Enter: one step in the tab order; across a page border the box's page is shown first. */
    void moveOn(int index);
    /** The control a TAB from widget moves to; nullptr when none. */
    QWidget *nextTabStop(QWidget *widget) const;
    bool requiredMissing();
    void updateTree(const QString &id);
    void prepareNextRow();
    QString nodeText() const;
    QString controlText(const QString &name) const;
    void showError(const QString &description);

    const EditorDescription m_description;
    EditorHost &m_host;
    RecordBinding *m_binding = nullptr;
    QMap<int, QWidget *> m_fields;
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_close = nullptr;
    int m_helpTopic = 0;
    bool m_unloaded = false;
    bool m_shown = false;
    /** A page shown by the program, not by the user: the focus is placed by the caller. */
    bool m_quietPageSwitch = false;
};
