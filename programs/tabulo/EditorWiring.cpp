/*
 * Stores a handler in the shared CommandSeams instance that copies a command's fields into a
 * RecordCommandContext and runs it.
 */
#include "EditorWiring.h"

#include <CommandContext.h>
#include <CommandSeams.h>
#include <RecordCommands.h>
#include <frmMain.h>
#include <frmMainEditorHost.h>

void wireRecordEditors()
{
    CommandSeams::instance().recordCommand = [](frmMain &window, CommandContext &c) {
        // Lives on the stack for this one command, so nothing may keep it after run() returns.
        frmMainEditorHost host(window);
        RecordCommandContext context;
        context.ToolName = c.ToolName;
        context.NodeKind = c.NodeKind;
        context.NodeId = c.NodeId;
        context.ParentKind = c.ParentKind;
        context.ParentId = c.ParentId;
        context.GridId = c.GridId;
        context.EditorRecordset = c.EditorRecordset;
        RecordCommands::run(host, context, &window);
    };
}
