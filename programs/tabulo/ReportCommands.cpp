/*
 * Links the report form to the main window through callbacks. The icon lookup is set once, at
 * installation; the tree path lookup is set again by each report command, which takes its mode
 * from the tool name and its key from the tree's selection.
 */
#include "ReportCommands.h"

#include <CommandSeams.h>
#include <CustomerReport.h>
#include <TreeImages.h>
#include <frmMain.h>
#include <frmReport.h>

#include <TreeNode.h>
#include <TreeView.h>

#include <QDialog>
#include <QPointer>

void installReportCommands()
{
    // The drive icons of the report are the tree's own pictures.
    frmReport::setImageLookup([](const QString &key) {
        // Built on the first lookup and kept for the rest of the run.
        static const QHash<QString, QIcon> images = TreeImages::imageList();
        const QIcon icon = images.value(key);
        return icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage();
    });

    CommandSeams &seams = CommandSeams::instance();
    seams.customerReport = [](frmMain &window, CommandContext &c) {
        // Any tool name other than these two ends up as an export.
        const int mode = c.ToolName == QLatin1String("btPrintCustomerReport") ? CustomerReport::Print
            : c.ToolName == QLatin1String("btPreviewCustomerReport")        ? CustomerReport::Preview
                                                                             : CustomerReport::Export;
        TreeNode *selected = window.tvMain->selectedNode();
        const QString key = selected ? selected->key() : QStringLiteral("root");
        // The lookup outlives this command, so it holds a QPointer, which turns null when the
        // window is destroyed; the path is then empty.
        QPointer<frmMain> owner(&window);
        frmReport::setTreePathLookup([owner](bool parent) {
            if (!owner)
                return QString();
            TreeNode *node = owner->tvMain->selectedNode();
            if (node && parent)
                node = node->parentNode();
            return node ? node->fullPath() : QString();
        });
        CustomerReport::Hooks hooks;
        hooks.parent = &window;
        hooks.showReportOptions = [&window](const QString &kind) { return window.ShowReportOptions(kind); };
        if (CommandSeams::instance().showModal)
            hooks.showModal = CommandSeams::instance().showModal;
        CustomerReport::PrintCustomerReport(key, c.NodeId, c.ParentKind, mode, hooks);
    };
}
