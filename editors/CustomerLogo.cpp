/*
 * Adds a logo path box with browse and delete buttons to page 1 of the customer editor and
 * arranges that page. The widgets are shared by object name: build creates them, and layoutPage
 * and cmdBrowse_Click look them up again, so build has to run first. The path reaches the record
 * through the binding of the box, which both buttons change by setting its text.
 */
#include "CustomerLogo.h"

#include "RecordBinding.h"
#include "RecordEditor.h"

#include <UiPrompts.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace CustomerLogo {

void build(RecordEditor &editor)
{
    QWidget *page = editor.page(1);
    auto *logo = new QLineEdit(page);
    logo->setObjectName(QStringLiteral("txtLogo"));
    logo->setReadOnly(true);
    editor.datPrimaryRS().bind(logo, QStringLiteral("LogoDatei"));
    auto *browse = new QPushButton(QStringLiteral(".."), page);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    // Qt could otherwise let Return in another box of a dialog press this button.
    browse->setAutoDefault(false);
    auto *remove = new QPushButton(page);
    remove->setObjectName(QStringLiteral("cmdDelete"));
    remove->setAutoDefault(false);
    remove->setIcon(
        QIcon::fromTheme(QStringLiteral("edit-delete"), editor.style()->standardIcon(QStyle::SP_TrashIcon)));
    remove->setToolTip(QStringLiteral("Logo entfernen"));
    QObject::connect(browse, &QPushButton::clicked, &editor, [&editor] { cmdBrowse_Click(editor); });
    // Empties the box and leaves the image file on disk alone.
    QObject::connect(remove, &QPushButton::clicked, logo, [logo] { logo->setText(QString()); });
}

bool layoutPage(RecordEditor &editor, int page, QWidget *widget)
{
    // False hands the page back to the frame, which then lays it out itself.
    if (page != 1)
        return false;
    auto *grid = new QGridLayout(widget);
    const char *heads[] = { "Einwahl:", "Benutzername:", "Passwort:" };
    for (int column = 0; column < 3; ++column)
        grid->addWidget(new QLabel(QString::fromUtf8(heads[column]), widget), 0, column);
    // Boxes are numbered column by column from 9, while the grid shows one connection per row. Row
    // 2, column 1 is 9 + 3 + 2 = 14, the third user name; it goes into grid row 3 because row 0
    // holds the headings.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            grid->addWidget(editor.txtFields(9 + column * 3 + row), row + 1, column);
    }
    auto *adminLabel = new QLabel(QStringLiteral("Administrator:"), widget);
    adminLabel->setBuddy(editor.txtFields(18));
    grid->addWidget(adminLabel, 4, 0, 1, 2);
    auto *passwordLabel = new QLabel(QStringLiteral("AdminPasswort:"), widget);
    passwordLabel->setBuddy(editor.txtFields(19));
    grid->addWidget(passwordLabel, 4, 2);
    grid->addWidget(editor.txtFields(18), 5, 0, 1, 2);
    grid->addWidget(editor.txtFields(19), 5, 2);

    auto *frame = new QGroupBox(QStringLiteral("Kunden-Logo für Dokummentation:"), widget);
    auto *row = new QHBoxLayout(frame);
    auto *logo = widget->findChild<QLineEdit *>(QStringLiteral("txtLogo"));
    auto *browse = widget->findChild<QPushButton *>(QStringLiteral("cmdBrowse"));
    auto *remove = widget->findChild<QPushButton *>(QStringLiteral("cmdDelete"));
    // Adding the widgets to this layout makes the group box their parent. Later lookups still
    // succeed because findChild searches nested children too.
    row->addWidget(logo, 1);
    row->addWidget(browse);
    row->addWidget(remove);
    grid->addWidget(frame, 6, 0, 1, 3);
    // The empty row 7 takes the spare height and keeps the rows above together at the top.
    grid->setRowStretch(7, 1);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);

    // Tab order: logo path and browse after the administrator's password; delete last of all.
    QWidget::setTabOrder(editor.txtFields(19), logo);
    QWidget::setTabOrder(logo, browse);
    QWidget::setTabOrder(browse, editor.txtFields(20));
    QWidget::setTabOrder(editor.cmdClose(), remove);
    return true;
}

void cmdBrowse_Click(RecordEditor &editor)
{
    auto *logo = editor.findChild<QLineEdit *>(QStringLiteral("txtLogo"));
    if (!logo)
        return;
    UiPrompts::FileRequest request;
    request.title = QStringLiteral("Logo für Dokummentation");
    request.filter = QStringLiteral("Unterstützte Formate|*.bmp;*.gif;*.jpg");
    // Exceptions end here so that choiceMade below still runs after a failed dialog.
    try {
        const UiPrompts::FileAnswer answer = UiPrompts::openFile(request);
        if (answer.accepted)
            logo->setText(answer.fileName);
    } catch (...) {
    }
    // Chosen or not, the next Return saves: it never opens the dialog again.
    editor.choiceMade(editor.findChild<QWidget *>(QStringLiteral("cmdBrowse")));
}

} // namespace CustomerLogo
