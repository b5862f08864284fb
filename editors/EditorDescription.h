#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class RecordEditor;
class QWidget;

/** One bound box of an editor: txtFields(index) on a column. */
struct EditorField
{
    enum class Kind {
        Line, ///< single line
        Note, ///< multi-line with a vertical scroll bar; Enter starts a new line, the arrows stay in it
        Hidden, ///< a parent key, filled by the opener
        ReadOnly, ///< shown, not typed into, not a tab stop
    };
    int index = 0;
    QString column;
    /** The caption beside the box; empty: none. */
    QString label;
    int page = 0;
    /** Most characters the box takes; 0: no limit. */
    int maxLength = 0;
    Kind kind = Kind::Line;
};

/** A field that must not be empty or blank to save, with the message naming it. */
struct RequiredField
{
    /** The box; ignored when control names another control of the form. */
    int index = -1;
    QString message;
    /** Object name of a control of the form's own (a list box); empty: the box. */
    QString control;
};

/** What a form does beyond the frame. Every hook is optional. */
struct EditorHooks
{
    /** Adds the form's own controls once the boxes exist. */
    std::function<void(RecordEditor &)> build;
    /** Lays out a page itself; the frame lays out the others. */
    std::function<bool(RecordEditor &, int page, QWidget *pageWidget)> layoutPage;
    /** After a row is shown (opened, or the next new row offered). */
    std::function<void(RecordEditor &)> rowShown;
    /** Whether a required field is checked now (true when the hook is missing). */
    std::function<bool(const RecordEditor &, const RequiredField &)> requiredActive;
    /** Writes the form's further columns, after the display column and before the row is written. */
    std::function<void(RecordEditor &)> beforeWrite;
    /** The picture of the saved row's node; empty hook: the description's image. */
    std::function<QString(const RecordEditor &)> image;
};

/**
 * Everything that tells one record editor from another: its table, texts, boxes, checks, how it
 * brings the tree up to date and how the keyboard moves through it.
 */
struct EditorDescription
{
    enum class TreeUpdate { ObjectNode, GridRefresh };
    enum class NewNodeParent { SelectedOrItsParent, Root };

    QString form;
    QString table;
    QString caption;
    int helpTopic = 0;
    /** Help topic per page, where the page changes it. */
    QList<int> pageTopics;
    QString saveCaption = QStringLiteral("&Aktualisieren");
    QString closeCaption = QStringLiteral("S&chliessen");
    /** Enter anywhere presses the save button. */
    bool saveIsDefault = false;

    /** Page titles of the tab control; empty: no pages. */
    QStringList pages;
    QList<EditorField> fields;
    /** The boxes in tab order where it is not their index order. */
    QList<int> tabOrder;

    QList<RequiredField> required;
    /** Boxes written into their columns exactly as typed, whether changed or not (the display column). */
    QList<int> explicitWrites;

    TreeUpdate treeUpdate = TreeUpdate::GridRefresh;
    /** Grid refresh: only when a node is selected. */
    bool refreshNeedsSelection = true;
    /** Object node: the key before the id ("Server:ID="). */
    QString keyPrefix;
    QString image;
    QString propertyField;
    NewNodeParent newNodeParent = NewNodeParent::SelectedOrItsParent;
    /** Editing: reload the grid of the selected node instead of the saved row's node. */
    bool editClicksSelected = false;
    /** Editing: the node also takes the row's picture. */
    bool imageOnEdit = false;
    /** Node text: this box, followed by "." and domainField's text when that is not blank. */
    int nameField = -1;
    int domainField = -1;
    /** A machine: folder nodes below a new node and one BIOS row under this key column. */
    QString biosColumn;

    /** Parent-key boxes kept for the next new row. */
    QList<int> carried;
    int firstField = -1;
    /** Object name of a control of the form's own that takes the focus first instead of a box. */
    QString firstControl;
    /** Boxes left out of the Enter and arrow-key rules, as a note is. */
    QList<int> keyExempt;
    /** Box index → page shown by Enter or the down arrow there. */
    QMap<int, int> pageEnd;
    /** Box index → page shown by the up arrow there. */
    QMap<int, int> pageStart;
    bool selectOnFocus = true;
    bool arrowKeys = true;
    /** A page switch moves the focus on to the page's first box. */
    bool pageSwitchMovesFocus = true;
    bool firstPageAfterSave = true;
    /** Closes after every save, also for a new row. */
    bool alwaysClose = false;
    /** Resets the program's mouse pointer when it closes. */
    bool resetsMousePointer = false;

    EditorHooks hooks;

    const EditorField *field(int index) const
    {
        for (const EditorField &f : fields) {
            if (f.index == index)
                return &f;
        }
        return nullptr;
    }
};
