#pragma once

#include <QString>
#include <QtGlobal>

class BarTool;
namespace Db {
class Recordset;
}

/**
 * What one click on a tool of the bar works on, read once from the tree's selection and the grid
 * before the command runs. Kinds are lower-case table names of node keys; the root and "no
 * selection" give an empty kind and id 0.
 */
struct CommandContext
{
    BarTool *Tool = nullptr;
    QString ToolName;
    QString NodeKind;
    qint32 NodeId = 0;
    QString ParentKind;
    qint32 ParentId = 0;
    /** The id of the grid's current row; NodeId when the grid has no rows. */
    qint32 GridId = 0;
    /** Fresh for the click (client, keyset, optimistic on DbConnection); closed at its end. */
    Db::Recordset *EditorRecordset = nullptr;

    /** The leading decimal number of a text, rounded into 32 bits; 0 when it begins with none. */
    static qint32 numericValue(const QString &text);
};
