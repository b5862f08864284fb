#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/**
 * Which commands of the bar apply to what the tree and the grid show. The rules are pure: they
 * take the kind of the node in question (the lower-case table part of its key, "root" for the
 * root) and facts about the grid's rows, and return the enabled state of each tool they govern.
 *
 * Node rules run when a node is selected and set every tool they name; row rules run on a click
 * in the grid and on a change of its current row and set only the row tools.
 */
class CommandAvailability
{
public:
    struct ToolState
    {
        QString tool;
        bool enabled = false;
        bool operator==(const ToolState &) const = default;
    };

    struct NodeFacts
    {
        QString kind;
        /** The grid's rows for the node hold at least one row. */
        bool rows = false;
        /** The tree lists at least one customer. */
        bool customers = false;
    };

    struct RowFacts
    {
        /** Kind of the tree's selected node; "root" when nothing is selected. */
        QString kind;
        bool rows = false;
        /** The statement the grid's rows were read with. */
        QString source;
    };

    enum class RowTrigger { Click, CurrentRowChange };

    /** The node rules, in the order they are applied. */
    static QList<ToolState> nodeRules(const NodeFacts &facts);
    /** Whether the user lists of the reports menu (every entry after its first) are enabled. */
    static bool reportEntriesEnabled(const NodeFacts &facts);
    /** The row rules, in the order they are applied. */
    static QList<ToolState> rowRules(const RowFacts &facts, RowTrigger trigger);

    /** Every tool the node rules govern (the row tools among them). */
    static QStringList nodeTools();
    /** The tools the row rules govern. */
    static QStringList rowTools();

    /** The edit tool a double-click on the grid runs for the selected node's kind; empty when none. */
    static QString doubleClickTool(const QString &kind);

    /** Whether the tool works on the grid's chosen row (rather than on the selected node or a new
     *  record) while a node of nodeKind is selected: without a chosen row it has nothing to act on. */
    static bool actsOnGridRow(const QString &tool, const QString &nodeKind);

    /** The kind of a node key: the text before the first ":" in lower case, "root" without one. */
    static QString nodeKind(const QString &key);
};
