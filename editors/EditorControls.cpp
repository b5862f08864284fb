#include "EditorControls.h"

#include "RecordBinding.h"
#include "RecordEditor.h"

#include <db/Recordset.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace EditorControls {

double leadingNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == QLatin1Char('-') || trimmed.at(end) == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && (trimmed.at(end).isDigit() || trimmed.at(end) == QLatin1Char('.')))
        ++end;
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    return ok ? value : 0;
}

namespace {

QLineEdit *box(const RecordEditor &editor, int index)
{
    return qobject_cast<QLineEdit *>(editor.txtFields(index));
}

} // namespace

void buildDhcpSwitch(RecordEditor &editor)
{
    auto *dhcp = new QCheckBox(editor.page(0));
    dhcp->setObjectName(QStringLiteral("chkDHCP"));
    dhcp->setProperty("layoutBefore", 2);
    dhcp->setProperty("layoutLabel", QStringLiteral("DHCP:"));
    QLineEdit *flag = box(editor, 1);
    // The DHCP rule: every box follows the switch, and the hidden box takes its value.
    QObject::connect(dhcp, &QCheckBox::toggled, &editor, [&editor, flag](bool on) {
        for (int index = 0; index <= 6; ++index) {
            if (QWidget *w = editor.txtFields(index))
                w->setEnabled(!on);
        }
        flag->setText(on ? QStringLiteral("-1") : QStringLiteral("0"));
    });
    // The mirror rule: a stored value other than 0 switches DHCP on.
    QObject::connect(flag, &QLineEdit::textChanged, dhcp,
                     [dhcp](const QString &text) { dhcp->setChecked(leadingNumber(text) != 0); });
    editor.chainTabOrder({ dhcp, editor.txtFields(2), editor.txtFields(3), editor.txtFields(4), editor.txtFields(5),
                           editor.txtFields(6) });
}

bool dhcpOff(const RecordEditor &editor)
{
    const auto *dhcp = editor.findChild<QCheckBox *>(QStringLiteral("chkDHCP"));
    return !dhcp || !dhcp->isChecked();
}

void writeDhcp(RecordEditor &editor)
{
    const QString text = editor.fieldText(1);
    editor.recordset()->setValue(QStringLiteral("DHCP"), text.isEmpty() ? QVariant() : QVariant(text));
}

void buildServiceFlag(RecordEditor &editor)
{
    auto *active = new QCheckBox(editor.page(0));
    active->setObjectName(QStringLiteral("chkAktiv"));
    active->setProperty("layoutBefore", 2);
    active->setProperty("layoutLabel", QStringLiteral("Aktiv:"));
    QLineEdit *status = box(editor, 5);
    // Only the user's click writes the flag: a stored 1 stays 1.
    QObject::connect(active, &QCheckBox::clicked, status,
                     [status](bool on) { status->setText(on ? QStringLiteral("-1") : QStringLiteral("0")); });
    QObject::connect(status, &QLineEdit::textChanged, active,
                     [active](const QString &text) { active->setChecked(leadingNumber(text) != 0); });
    editor.chainTabOrder({ active, editor.txtFields(2), editor.txtFields(4), editor.txtFields(3) });
}

void writeStatus(RecordEditor &editor)
{
    editor.recordset()->setValue(QStringLiteral("Status"), qint64(leadingNumber(editor.fieldText(5))));
}

QStringList driveTypes()
{
    return { QStringLiteral("Floppy"), QStringLiteral("Festplatte"), QStringLiteral("CD-Rom"),
             QStringLiteral("Netzlaufwerk") };
}

void buildDriveType(RecordEditor &editor)
{
    auto *list = new QComboBox(editor.page(0));
    list->setObjectName(QStringLiteral("cmbTyp"));
    list->setEditable(false);
    list->addItems(driveTypes());
    list->setCurrentIndex(-1);
    list->setMinimumWidth(160);
    list->setProperty("layoutBefore", 2);
    list->setProperty("layoutLabel", QStringLiteral("Typ:"));
    auto *type = new QLineEdit(&editor);
    type->setObjectName(QStringLiteral("txtTyp"));
    type->setVisible(false);
    type->setFocusPolicy(Qt::NoFocus);
    editor.datPrimaryRS().bind(type, QStringLiteral("Typ"));
    QObject::connect(list, &QComboBox::activated, type, [list, type] { type->setText(list->currentText()); });
    // A shown type selects its entry; a type that is none of them leaves the choice as it was.
    QObject::connect(type, &QLineEdit::textChanged, list, [list](const QString &text) {
        const int at = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            list->setCurrentIndex(at);
    });
    QList<QWidget *> order { list };
    for (int index = 2; index <= 8; ++index)
        order << editor.txtFields(index);
    editor.chainTabOrder(order);
}

QString driveType(const RecordEditor &editor)
{
    const auto *list = editor.findChild<QComboBox *>(QStringLiteral("cmbTyp"));
    return list ? list->currentText() : QString();
}

void writeDriveType(RecordEditor &editor)
{
    editor.recordset()->setValue(QStringLiteral("Typ"), driveType(editor));
}

QStringList recordTypes()
{
    return { QStringLiteral("ASF Datenbank"), QStringLiteral("Alias"), QStringLiteral("ATM Adresse"),
             QStringLiteral("Bekannte Dienste"), QStringLiteral("Dienstidentifizierung"), QStringLiteral("Host"),
             QStringLiteral("Hostinformationnen"), QStringLiteral("IPv6 Host"), QStringLiteral("ISDN"),
             QStringLiteral("Mailbox"), QStringLiteral("Mailboxinformationen"), QStringLiteral("Mail-Exchanger"),
             QStringLiteral("Mailgruppe"), QStringLiteral("Text"), QStringLiteral("Umbenannte Mailbox"),
             QStringLiteral("Verantwortliche Person"), QStringLiteral("Routen über"), QStringLiteral("X.25"),
             QStringLiteral("Zeiger") };
}

void buildRecordTypeMenu(RecordEditor &editor)
{
    QWidget *type = editor.txtFields(2);
    type->setFocusPolicy(Qt::ClickFocus);
    auto *button = new QPushButton(QStringLiteral(".."), editor.page(0));
    button->setObjectName(QStringLiteral("cmdTyp"));
    button->setAutoDefault(false);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    button->setProperty("layoutBeside", 2);
    // Enter passes the button by once a type is chosen.
    button->setProperty("choiceFills", 2);
    auto *menu = new QMenu(QStringLiteral("Menu"), &editor);
    menu->setObjectName(QStringLiteral("mnuMain"));
    const QStringList types = recordTypes();
    for (int index = 0; index < types.size(); ++index) {
        QAction *item = menu->addAction(types.at(index));
        item->setObjectName(QStringLiteral("mnu") + QString::number(index));
        QObject::connect(item, &QAction::triggered, &editor, [&editor, index] { mnu_Click(editor, index); });
    }
    // The menu opens to the left of the button, level with it.
    QObject::connect(button, &QPushButton::clicked, menu, [button, menu] {
        const QSize size = menu->sizeHint();
        menu->popup(button->mapToGlobal(QPoint(-size.width(), 0)));
    });
    // A menu closed without a choice (Escape, a click beside it) moves on as a choice does, so that the next
    // Return saves or names what is missing instead of opening the menu again. A choice has moved the focus
    // already by then: the menu closes before its item is carried out.
    QObject::connect(menu, &QMenu::aboutToHide, &editor, [&editor, button] {
        QMetaObject::invokeMethod(
            &editor,
            [&editor, button] {
                if (editor.focusWidget() == button)
                    editor.focusField(3);
            },
            Qt::QueuedConnection);
    });
    // Enter in the name field moves on to the button (unless a type is chosen); Enter there presses it, as on every
    // button, and opens the menu.
    editor.chainTabOrder({ editor.txtFields(1), button, editor.txtFields(3) });
    QWidget::setTabOrder(editor.cmdClose(), type);
}

void mnu_Click(RecordEditor &editor, int index)
{
    editor.setFieldText(2, recordTypes().value(index));
    editor.focusField(3);
}

void writeShareOwner(RecordEditor &editor)
{
    for (int index : { 0, 1 }) {
        const QString text = editor.fieldText(index);
        if (!text.isEmpty())
            editor.recordset()->setValue(index == 0 ? QStringLiteral("ServerID") : QStringLiteral("ArbeitstationID"), text);
    }
}

} // namespace EditorControls
