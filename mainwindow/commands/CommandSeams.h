#pragma once

#include "CommandContext.h"

#include <QString>

#include <functional>

class QDialog;
class frmMain;

/**
 * Where the commands of the main window meet the record editors, the report output and the list
 * designer, which live in other libraries, and the two outside services a test must not reach
 * (modal dialogs, the desktop's browser). An empty hook does nothing.
 */
struct CommandSeams
{
    using ContextHook = std::function<void(frmMain &, CommandContext &)>;

    /** New and edit commands of every kind of record (the tool name tells which). */
    ContextHook recordCommand;
    /** The list designer ("btRptAssistant"); the reports menu is rebuilt after it. */
    ContextHook listDesigner;
    /** A user list of the reports menu: the list file named by the clicked entry's caption. */
    ContextHook userList;
    /** Print, preview or export of the selected object's report. */
    ContextHook customerReport;
    /** Marks the report form as cancelled and discards it, after the section chooser was cancelled. */
    std::function<void()> reportCancelled;
    /** Shows a dialog modally; empty: exec(). */
    std::function<void(QDialog &)> showModal;

    static CommandSeams &instance();
};
