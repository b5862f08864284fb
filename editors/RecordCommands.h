#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class EditorHost;
class QWidget;
class RecordEditor;
namespace Db {
class Recordset;
}

/** What a new or edit command works on, read from the tree's selection and the grid before it runs. */
struct RecordCommandContext
{
    QString ToolName;
    /** Lower-case table name of the selected node's key; empty for the root or no selection. */
    QString NodeKind;
    qint32 NodeId = 0;
    QString ParentKind;
    qint32 ParentId = 0;
    /** The id of the grid's current row. */
    qint32 GridId = 0;
    /** A fresh record set for the command (client, keyset, optimistic); the caller closes it. */
    Db::Recordset *EditorRecordset = nullptr;
};

/**
 * The new and edit commands of every kind of record: which editor a tool opens, which parent key a
 * new row gets from the tree's selection, and which row an edit works on.
 */
class RecordCommands
{
public:
    /** The editor form a tool opens; empty when the tool is no new or edit command. */
    static QString formOf(const QString &tool);
    /** Every new and edit tool. */
    static QStringList tools();
    /**
     * Runs a new or edit command: prepares the editor and its record set and shows it modally.
     * Returns false when no editor was shown (an unknown tool, a form the program lacks, an owner
     * that does not fit).
     */
    static bool run(EditorHost &host, RecordCommandContext &context, QWidget *parent = nullptr);

    /** Shows an editor; tests put a function in its place that works the dialog. Empty: exec(). */
    using ShowModal = std::function<void(RecordEditor &)>;
    static void setShowModal(ShowModal show);
};
