#include "ListCommands.h"

#include "CommandSeams.h"
#include "frmMain.h"

#include <BarTool.h>
#include <ListDefinition.h>
#include <SettingsAccess.h>
#include <TreeNode.h>
#include <TreeView.h>
#include <frmListen.h>
#include <frmReport.h>

namespace {

void showModal(QDialog &dialog)
{
    if (CommandSeams::instance().showModal)
        CommandSeams::instance().showModal(dialog);
    else
        dialog.exec();
}

/** The number of the first customer of the tree: the part of its key after the first "=". */
qint32 firstCustomer(const frmMain &main)
{
    const TreeNode *root = main.tvMain ? main.tvMain->findNode(QStringLiteral("root")) : nullptr;
    if (!root || root->children() == 0)
        return 0;
    const QString key = root->childNode(0)->key();
    const int equals = key.indexOf(u'=');
    return equals < 0 ? 0 : CommandContext::numericValue(key.mid(equals + 1));
}

void listDesigner(frmMain &main, CommandContext &)
{
    frmListen::setFirstCustomerLookup([&main] { return firstCustomer(main); });
    frmListen::setShowModal(showModal);
    {
        frmListen designer(&main);
        showModal(designer);
    }
    frmListen::setFirstCustomerLookup({});
    frmListen::setShowModal({});
}

void userList(frmMain &main, CommandContext &c)
{
    frmReport report(&main);
    // The menu entry's caption is the list's file name; the field order is the designer's business.
    const QString name = c.Tool ? c.Tool->caption() : QString();
    const auto read = [&name](const char *key, const QString &fallback = QString()) {
        return ListDefinition::exists(name) ? modGeneral::ReadIniValue(name, QString::fromLatin1(key), fallback)
                                            : fallback;
    };
    const QString Title = read("Title");
    const QString Fields = read("Fields");
    const QString Table = read("Table");
    const QString Sort = read("Sort");
    const QString Layout = read("Layout");
    const QString Orientation = read("Orientation", QStringLiteral("0"));
    // A refused or incomplete list has been explained; an empty preview would say nothing more.
    if (!report.GenerateList(Title, Fields, Table, Sort, Layout, ListDefinition::orientationValue(Orientation), c.NodeId)) {
        report.ReportCancelled = true;
        return;
    }
    showModal(report);
}

} // namespace

void installListCommands()
{
    CommandSeams &seams = CommandSeams::instance();
    seams.listDesigner = listDesigner;
    seams.userList = userList;
}
