/*
 * Walks the user through seven pages to define a printed list: choice of list, title, table,
 * fields, sort and orientation, column widths, summary. The widgets themselves hold the working
 * state. Choosing an entry on page 0 makes LoadReport() fill the later pages; ticks in lstFields
 * rebuild the sort choices and the columns of grdLayout; summary, preview and SaveReport() read
 * everything back from the widgets. Edits are stored only by the finish button on the last page,
 * whereas creating and deleting a list is carried out at once. m_page, the stack index and the
 * order of Pages must agree.
 */
#include "frmListen.h"

#include "ColumnWidthGrid.h"
#include "ListDefinition.h"
#include "frmReport.h"

#include <Globals.h>
#include <ProgramPicture.h>
#include <SettingsAccess.h>
#include <UiPrompts.h>
#include <qvWinSock.h>

#include <db/DbError.h>
#include <db/Recordset.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString wizardTitle = QStringLiteral("Listen Assistent");
const QString nextCaption = QStringLiteral("&Weiter >");
// Doubles as state: cmdNext_Click() compares the button's text with this to tell finishing from
// moving on, so the button must get exactly this string, ampersand included.
const QString finishCaption = QStringLiteral("&Fertigstellen");
/** The help topic of the designer's first page; every step forward shows the next one. */
constexpr int firstHelpContext = 600;

// One lookup for all dialogs, created on first use. It stays an empty function until
// setFirstCustomerLookup() is called, and cmdPreview_Click() tests for that before calling it.
frmListen::CustomerLookup &customerLookup()
{
    static frmListen::CustomerLookup s_lookup;
    return s_lookup;
}

// Empty unless setShowModal() was called; the preview then runs the report dialog with exec().
frmListen::ModalHook &modalHook()
{
    static frmListen::ModalHook s_hook;
    return s_hook;
}

QLabel *wrappedText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A page with a list, two buttons beside it, its caption above and a hint below.
void listPageLayout(QWidget *page, const QString &caption, QListWidget *list, QPushButton *first,
    QPushButton *second, const QString &hint)
{
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(caption, page), 0, 0);
    // The list spans rows 1 to 3 while the buttons take rows 1 and 2 beside it; the hint therefore
    // starts in row 4 and runs across both columns.
    grid->addWidget(list, 1, 0, 3, 1);
    grid->addWidget(first, 1, 1);
    grid->addWidget(second, 2, 1);
    grid->addWidget(wrappedText(hint, page), 4, 0, 1, 2);
}

QWidget *newPage(QWidget *parent, const QString &name)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    return page;
}

} // namespace

// Replaces the lookup for every dialog, open ones included. The function returns a customer
// number, with 0 meaning that there is none to preview.
void frmListen::setFirstCustomerLookup(CustomerLookup lookup)
{
    customerLookup() = std::move(lookup);
}

void frmListen::setShowModal(ModalHook hook)
{
    modalHook() = std::move(hook);
}

frmListen::frmListen(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmListen"));
    setWindowTitle(wizardTitle);
    setModal(true);

    auto *picture = new QLabel(this);
    picture->setPixmap(programPicture());
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setMinimumWidth(140);

    auto *stack = new QStackedLayout;

    // 0 Lists
    QWidget *p0 = newPage(this, QStringLiteral("Page0"));
    lstRpt = new QListWidget(p0);
    lstRpt->setObjectName(QStringLiteral("lstRpt"));
    cmdNewRpt = new QPushButton(QStringLiteral("&Neu"), p0);
    cmdNewRpt->setObjectName(QStringLiteral("cmdNewRpt"));
    cmdDelRpt = new QPushButton(QStringLiteral("&Löschen"), p0);
    cmdDelRpt->setObjectName(QStringLiteral("cmdDelRpt"));
    listPageLayout(p0, QStringLiteral("Vorhandene Reports:"), lstRpt, cmdNewRpt, cmdDelRpt,
        QStringLiteral("Wählen Sie aus der Liste ein Report aus, oder klicken Sie auf "
                       "neu, um einen neuen Report zu erstellen."));

    // 1 Title
    QWidget *p1 = newPage(this, QStringLiteral("Page1"));
    txtTitle = new QLineEdit(p1);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    {
        auto *box = new QVBoxLayout(p1);
        box->addWidget(new QLabel(QStringLiteral("Listentitel:"), p1));
        box->addWidget(txtTitle);
        box->addWidget(wrappedText(QStringLiteral("Der Listentitel ist die Überschrift auf der ersten Seite des "
                                                  "Reports, wenn Sie dieses Feld leer lassen wird keine Überschrift "
                                                  "erscheinen."),
            p1));
        box->addStretch();
    }

    // 2 Table
    QWidget *p2 = newPage(this, QStringLiteral("Page2"));
    cmbTables = new QComboBox(p2);
    cmbTables->setObjectName(QStringLiteral("cmbTables"));
    {
        auto *box = new QVBoxLayout(p2);
        box->addWidget(new QLabel(QStringLiteral("Tabelle:"), p2));
        box->addWidget(cmbTables);
        box->addStretch();
    }

    // 3 Fields
    QWidget *p3 = newPage(this, QStringLiteral("Page3"));
    lstFields = new QListWidget(p3);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    cmdUp = new QPushButton(p3);
    cmdUp->setObjectName(QStringLiteral("cmdUp"));
    cmdUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    cmdDown = new QPushButton(p3);
    cmdDown->setObjectName(QStringLiteral("cmdDown"));
    cmdDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    listPageLayout(p3, QStringLiteral("Felder:"), lstFields, cmdUp, cmdDown,
        QStringLiteral("Wählen Sie die Felder in der Reihenfolge aus, in welche diese im "
                       "Report erscheinen sollen"));

    // 4 Sort and orientation
    QWidget *p4 = newPage(this, QStringLiteral("Page4"));
    cmbSort = new QComboBox(p4);
    cmbSort->setObjectName(QStringLiteral("cmbSort"));
    optPortrait = new QRadioButton(QStringLiteral("Hochformat"), p4);
    optPortrait->setObjectName(QStringLiteral("optPortrait"));
    optLandscape = new QRadioButton(QStringLiteral("Querformat"), p4);
    optLandscape->setObjectName(QStringLiteral("optLandscape"));
    // Portrait is the start value. Both buttons share the parent p4, so Qt keeps them exclusive
    // and checking one clears the other.
    optPortrait->setChecked(true);
    {
        auto *box = new QVBoxLayout(p4);
        box->addWidget(new QLabel(QStringLiteral("Sortierung:"), p4));
        box->addWidget(cmbSort);
        box->addWidget(wrappedText(QStringLiteral("Wählen Sie hier die Sortierung der Datensätze im Report."), p4));
        box->addSpacing(12);
        box->addWidget(new QLabel(QStringLiteral("Ausrichtung:"), p4));
        box->addWidget(optPortrait);
        box->addWidget(optLandscape);
        box->addWidget(wrappedText(QStringLiteral("Wählen Sie hier die Ausrichtung des Reports."), p4));
        box->addStretch();
    }

    // 5 Column widths
    QWidget *p5 = newPage(this, QStringLiteral("Page5"));
    grdLayout = new ColumnWidthGrid(p5);
    grdLayout->setObjectName(QStringLiteral("grdLayout"));
    grdLayout->setFixedSize(440, 60);
    // Converts the inner width from pixels to units of 1440 per inch and adds 50. With a frame of
    // 1 pixel at 96 dpi: (440 - 2) * 1440 / 96 = 6570, plus 50 gives 6620. The 440 here has to
    // follow the fixed width set above.
    grdLayout->layout().setGridWidth(
        int(std::lround((440 - 2 * grdLayout->frameWidth()) * 1440.0 / grdLayout->logicalDpiX())) + 50);
    lblError = new QLabel(p5);
    lblError->setObjectName(QStringLiteral("lblError"));
    {
        auto *box = new QVBoxLayout(p5);
        box->addWidget(new QLabel(QStringLiteral("Feldbreite in %:"), p5));
        box->addWidget(grdLayout);
        box->addWidget(lblError);
        box->addWidget(wrappedText(
            QStringLiteral("Ändern Sie die Grösse der Spalten in dem Sie mit der Maus die Breite der Felder "
                           "einstellen, oder korrigieren Sie die entsprechenden Werten in den vorgesehenen Felder. "
                           "(Damit ein Feld Rechts ausgerichtet wird setzen Sie das \">\" - Zeichen vorab)"),
            p5));
        box->addStretch();
    }

    // 6 Summary
    QWidget *p6 = newPage(this, QStringLiteral("Page6"));
    txtOverview = new QPlainTextEdit(p6);
    txtOverview->setObjectName(QStringLiteral("txtOverview"));
    txtOverview->setReadOnly(true);
    cmdPreview = new QPushButton(QStringLiteral("&Vorschau"), p6);
    cmdPreview->setObjectName(QStringLiteral("cmdPreview"));
    {
        auto *box = new QVBoxLayout(p6);
        box->addWidget(new QLabel(QStringLiteral("Zusammenfassung:"), p6));
        box->addWidget(txtOverview);
        box->addWidget(cmdPreview, 0, Qt::AlignRight);
    }

    // The position in this list is the page number used by showPage(), cmdNext_Click() and
    // cmdBack_Click(). A page added or moved here also needs its place in those switches and in
    // the focus table.
    Pages = { p0, p1, p2, p3, p4, p5, p6 };
    for (QWidget *page : std::as_const(Pages))
        stack->addWidget(page);

    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdBack = new QPushButton(QStringLiteral("< &Zurück"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdNext = new QPushButton(nextCaption, this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(stack, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdNext);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addLayout(buttons);
    resize(660, 400);

    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdNext, &QPushButton::clicked, this, &frmListen::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmListen::cmdBack_Click);
    connect(cmdNewRpt, &QPushButton::clicked, this, &frmListen::cmdNewRpt_Click);
    connect(cmdDelRpt, &QPushButton::clicked, this, &frmListen::cmdDelRpt_Click);
    connect(cmdUp, &QPushButton::clicked, this, &frmListen::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmListen::cmdDown_Click);
    connect(cmdPreview, &QPushButton::clicked, this, &frmListen::cmdPreview_Click);
    // A mouse press changes the row while a button is down, which the handler below ignores; the
    // click that follows then loads the entry once instead of twice.
    connect(lstRpt, &QListWidget::itemClicked, this, &frmListen::lstRpt_Click);
    // Moving through the lists with the keyboard loads the entry as a click does; a mouse press that
    // changes the entry loads it on its click.
    connect(lstRpt, &QListWidget::currentRowChanged, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            lstRpt_Click();
    });
    // activated comes only from a choice by the user, not from setCurrentIndex(). LoadReport()
    // therefore has to call cmbTables_Click() itself.
    connect(cmbTables, &QComboBox::activated, this, &frmListen::cmbTables_Click);
    // itemChanged reports a changed tick. The sort box and the columns are rebuilt first, then the
    // buttons are brought in line. Code that rebuilds the list blocks the signals of lstFields so
    // that this does not run on a half-filled list.
    connect(lstFields, &QListWidget::itemChanged, this, [this] {
        lstFields_ItemCheck();
        lstFields_Click();
    });
    connect(lstFields, &QListWidget::currentRowChanged, this, &frmListen::lstFields_Click);
    // Page 4 is entered with Next disabled when no sort field is set; choosing one here releases
    // it.
    connect(cmbSort, &QComboBox::activated, this, [this] { setNextEnabled(true); });
    connect(grdLayout, &ColumnWidthGrid::labelChanged, this, [this](const QString &text, const QColor &color) {
        lblError->setText(text);
        QPalette palette = lblError->palette();
        palette.setColor(QPalette::WindowText, color);
        lblError->setPalette(palette);
    });

    // Opening
    fillReportList();
    cmbTables->addItems(ListDefinition::tableNames());
    // Filling an empty combo box selects its first entry. Going back to -1 makes sure that a table
    // counts as chosen only when the user or a loaded list chose it.
    cmbTables->setCurrentIndex(-1);
    HelpContextID = firstHelpContext;
    showPage(0);
    // Nothing is selected yet, so there is no list to go on with or delete. lstRpt_Click() enables
    // both buttons, and cmdNext_Click() enables Back.
    cmdNext->setEnabled(false);
    cmdBack->setEnabled(false);
    cmdDelRpt->setEnabled(false);
    cmdUp->setEnabled(false);
    cmdDown->setEnabled(false);
}

frmListen::~frmListen() = default;

// Shows a page and records it in m_page, leaving the buttons to the callers. The number must be 0
// to 6, as it indexes the focus table unchecked.
void frmListen::showPage(int page)
{
    m_page = page;
    // Finds the stack by its position in the layout tree: item 0 of the outer layout is the upper
    // row, and item 1 of that row, after the picture, is the stack. The casts are unchecked, so a
    // changed order in the constructor must be followed here.
    auto *stack
        = static_cast<QStackedLayout *>(static_cast<QHBoxLayout *>(layout()->itemAt(0)->layout())->itemAt(1)->layout());
    stack->setCurrentIndex(page);
    // The page's own field takes the keys, so typing on it never presses a button.
    QWidget *const focus[] = { lstRpt, txtTitle, cmbTables, lstFields, cmbSort, grdLayout, txtOverview };
    focus[page]->setFocus();
}

// Clearing the list also drops the selection, so callers have to set the buttons that depend on it
// afterwards.
void frmListen::fillReportList()
{
    lstRpt->clear();
    lstRpt->addItems(ListDefinition::names());
}

QString frmListen::selectedList() const
{
    // An entry can be current, for instance by keyboard focus, without being selected. Only a
    // selected one counts; otherwise the result is empty, which callers take as no list.
    const QListWidgetItem *item = lstRpt->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Enabling also makes Next the default button, so that Enter moves on. Disabling leaves the
// default as it is.
void frmListen::setNextEnabled(bool enabled)
{
    cmdNext->setEnabled(enabled);
    if (enabled)
        cmdNext->setDefault(true);
}

// Moves one page forward, or stores the list and closes on the last page. Whether Next stays
// enabled is decided by the page being entered: it needs a chosen table on page 2, at least one
// ticked field on page 3 and a sort field on page 4.
void frmListen::cmdNext_Click()
{
    if (cmdNext->text() == finishCaption) {
        // A list that could not be stored keeps the designer open with everything the user chose.
        if (!SaveReport())
            return;
        accept();
        return;
    }
    switch (m_page) {
    // The pages entered from here, title and column widths, need no input, so Next stays enabled.
    case 0:
    case 4:
        showPage(m_page + 1);
        break;
    case 1:
        showPage(2);
        cmdNext->setEnabled(cmbTables->currentIndex() >= 0);
        break;
    case 2:
        showPage(3);
        cmdNext->setEnabled(!tickedFields().isEmpty());
        break;
    case 3:
        showPage(4);
        cmdNext->setEnabled(cmbSort->currentIndex() >= 0);
        break;
    case 5:
        showPage(6);
        // From now on a click on the same button saves. cmdBack_Click() puts the old caption back
        // when the summary is left.
        cmdNext->setText(finishCaption);
        // Built on each arrival, so changes made after going back show up in the summary.
        GenerateOverview();
        break;
    default:
        break;
    }
    if (cmdNext->isEnabled())
        cmdNext->setDefault(true);
    cmdBack->setEnabled(true);
    ++HelpContextID;
}

void frmListen::cmdBack_Click()
{
    // The page being returned to was already complete when the user left it, so Next can be
    // enabled without a check.
    cmdNext->setEnabled(true);
    if (m_page == 0)
        return;
    // Without this the button would still read as finish on page 5, and the next click would save
    // instead of showing the summary.
    if (m_page == 6)
        cmdNext->setText(nextCaption);
    showPage(m_page - 1);
    if (m_page == 0)
        cmdBack->setEnabled(false);
}

// Loads the selected list into all later pages. Clicking the entry again reads the stored
// definition anew and replaces edits not yet saved.
void frmListen::lstRpt_Click()
{
    // The row signal also arrives when the list is cleared, and then there is nothing to load.
    if (selectedList().isEmpty())
        return;
    cmdNext->setEnabled(true);
    cmdDelRpt->setEnabled(true);
    LoadReport();
}

// Asks until the name is free. No answer or an empty one gives up without creating anything; a
// name already taken is offered again for editing.
void frmListen::cmdNewRpt_Click()
{
    std::optional<QString> name = UiPrompts::input(
        QStringLiteral("Geben Sie einen Namen für den neuen Report ein:"), wizardTitle, QStringLiteral("Neuer Report"));
    if (!name || name->isEmpty())
        return;
    while (ListDefinition::exists(*name)) {
        name = UiPrompts::input(
            QStringLiteral("Der Name ist bereits vorhanden, wählen Sie einen anderen Namen für den Report:"),
            wizardTitle, *name);
        if (!name || name->isEmpty())
            return;
    }
    showListChange(ListDefinition::create(*name));
}

// Common end of creating and deleting. An empty error text means success. After a failure the
// message is shown and the list with its selection stays untouched; after success the list is read
// again and the buttons follow the selection.
void frmListen::showListChange(const QString &error)
{
    if (!error.isEmpty()) {
        UiPrompts::message(error, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation, QStringLiteral("Fehler"));
        return;
    }
    fillReportList();
    const bool selected = !selectedList().isEmpty();
    cmdDelRpt->setEnabled(selected);
    cmdNext->setEnabled(selected);
}

void frmListen::cmdDelRpt_Click()
{
    const QString name = selectedList();
    if (name.isEmpty())
        return;
    // The second button is the default, so pressing Enter by reflex does not delete the list. Any
    // result other than Yes keeps it.
    if (UiPrompts::message(QStringLiteral("Report '") + name + QStringLiteral("' löschen?"), UiPrompts::Buttons::YesNo,
            UiPrompts::Icon::Question, wizardTitle, UiPrompts::DefaultButton::Second)
        != UiPrompts::Result::Yes)
        return;
    showListChange(ListDefinition::remove(name));
}

// Fills lstFields with the chosen table's columns, all unticked, and empties the column layout.
// LoadReport() calls it too, and so must restore order, ticks and widths afterwards.
void frmListen::cmbTables_Click()
{
    const QString table = cmbTables->currentText();
    if (cmbTables->currentIndex() < 0)
        return;
    {
        const QSignalBlocker blocker(lstFields);
        lstFields->clear();
    }
    // The old columns belong to the fields of the previous table.
    grdLayout->layout().clear();
    try {
        Db::Recordset rs;
        rs.setCursorLocation(Db::CursorLocation::Client);
        rs.setCursorType(Db::CursorType::ForwardOnly);
        rs.setLockType(Db::LockType::Optimistic);
        // The query serves only to learn the column names; no row is read, so an empty table works
        // as well. The brackets allow table names with spaces.
        rs.open(QStringLiteral("SELECT TOP 1 * FROM [") + table + QStringLiteral("]"), modGeneral::DbConnection);
        const QSignalBlocker blocker(lstFields);
        for (const QString &name : rs.fieldNames()) {
            // Key columns are not offered. "id" is matched in any case, but the ending only in
            // capitals: "OrderID" is skipped while "Paid" stays.
            if (name.toLower() == QLatin1String("id") || name.endsWith(QLatin1String("ID")))
                continue;
            auto *item = new QListWidgetItem(name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            lstFields->addItem(item);
        }
    } catch (const Db::DbError &) {
        // A table the database cannot open leaves the field list empty.
    }
    // Next is enabled even when the table could not be read. The field page then has nothing
    // ticked, and cmdNext_Click() disables the button on arrival there.
    setNextEnabled(true);
}

// Returns the ticked names from top to bottom, not in the order they were ticked. This order
// becomes the column order, which is why moving a row matters.
QStringList frmListen::tickedFields() const
{
    QStringList fields;
    for (int i = 0; i < lstFields->count(); ++i) {
        if (lstFields->item(i)->checkState() == Qt::Checked)
            fields << lstFields->item(i)->text();
    }
    return fields;
}

// Turns the position among the ticked fields, counted from 0, into a row of lstFields. With rows 1
// and 3 ticked, 0 gives 1 and 1 gives 3. A position beyond the last tick gives 0, which is also a
// valid row, so callers have to pass one that exists.
int frmListen::GetSelIndex(int N) const
{
    int found = 0;
    for (int i = 0; i < lstFields->count(); ++i) {
        if (lstFields->item(i)->checkState() == Qt::Checked) {
            if (found == N)
                return i;
            ++found;
        }
    }
    return 0;
}

// Brings the sort box and the width grid in line with the ticks. Only ticked fields can be sorted
// by.
void frmListen::lstFields_ItemCheck()
{
    // Taken before clear(), which would lose it. A sort field that is still ticked is selected
    // again; if it was just unticked, findText() gives -1 and page 4 asks for a new choice.
    const QString sort = cmbSort->currentText();
    const bool hadSort = cmbSort->currentIndex() >= 0;
    cmbSort->clear();
    const QStringList ticked = tickedFields();
    cmbSort->addItems(ticked);
    cmbSort->setCurrentIndex(hadSort ? cmbSort->findText(sort, Qt::MatchExactly) : -1);
    grdLayout->layout().setFields(ticked);
    grdLayout->refresh();
}

void frmListen::lstFields_Click()
{
    // LoadReport() ticks fields while page 0 is showing, and Next must not depend on the fields
    // there.
    if (m_page == 3)
        cmdNext->setEnabled(!tickedFields().isEmpty());
    const int row = lstFields->currentRow();
    // With five rows, row 0 can only go down and row 4 only up. No current row is -1, which
    // disables both.
    cmdUp->setEnabled(row > 0);
    cmdDown->setEnabled(row >= 0 && row < lstFields->count() - 1);
}

// Moves the current field by delta rows, keeping its tick and the selection. A move past either
// end, or without a current row, does nothing.
void frmListen::moveField(int delta)
{
    const int row = lstFields->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= lstFields->count())
        return;
    QListWidgetItem *item = nullptr;
    Qt::CheckState tick = Qt::Unchecked;
    {
        const QSignalBlocker blocker(lstFields);
        // takeItem() hands the item over to this method until insertItem() gives it back to the
        // list. The target needs no correction after removal: moving row 1 of four down leaves
        // three rows, and inserting at 2 puts it behind its former neighbour.
        item = lstFields->takeItem(row);
        tick = item->checkState();
        // Unticked so that restoring the tick below is a real change; Qt sends no itemChanged when
        // the value stays the same.
        item->setCheckState(Qt::Unchecked);
        lstFields->insertItem(target, item);
        lstFields->setCurrentRow(target);
    }
    // Giving the tick back counts as ticking it, which lays the columns out anew.
    item->setCheckState(tick);
    // An unticked field sends no signal when its state is set back, so the arrow buttons are
    // updated explicitly for the new row.
    lstFields_Click();
}

void frmListen::cmdUp_Click()
{
    moveField(-1);
}

void frmListen::cmdDown_Click()
{
    moveField(1);
}

// The setting is stored scrambled, and whatever GetSettingValue() returns is unscrambled. The
// default "0" is therefore scrambled first with the same key, or it would come out garbled.
QString frmListen::orientationSetting() const
{
    const QString key = QString::fromLatin1(qvWinSock::SettingsKey);
    return qvWinSock::UnscrambleSetting(modGeneral::GetSettingValue(QStringLiteral("Orientation"),
                                            qvWinSock::ScrambleSetting(QStringLiteral("0"), key)),
        key);
}

// Fills the pages from the stored definition. The order matters: choosing the table clears fields
// and columns, the ticks need the final field order, the sort box holds its entries only after the
// ticks, and the widths come last because each tick sets the columns anew.
void frmListen::LoadReport()
{
    const ListDefinition list = ListDefinition::read(selectedList());
    txtTitle->setText(list.Title);
    const int table = ListDefinition::tableNames().indexOf(list.Table);
    if (table >= 0) {
        cmbTables->setCurrentIndex(table);
        // setCurrentIndex() does not send activated, so the fields are read by a direct call.
        cmbTables_Click();
    }
    // The stored order, when there is one, replaces the names just read from the table. It is
    // split at a bare comma, as SaveReport() writes it.
    if (!list.FieldsOrder.isEmpty()) {
        const QSignalBlocker blocker(lstFields);
        lstFields->clear();
        for (const QString &name : list.FieldsOrder.split(u',')) {
            auto *item = new QListWidgetItem(name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            lstFields->addItem(item);
        }
    }
    // Ticked names are separated by a comma and a space, unlike the order text. The ticks are set
    // with signals on, so every one of them rebuilds the sort box and the columns.
    const QStringList fields = list.Fields.split(QStringLiteral(", "));
    for (int i = 0; i < lstFields->count(); ++i) {
        if (fields.contains(lstFields->item(i)->text()))
            lstFields->item(i)->setCheckState(Qt::Checked);
    }
    const int sort = cmbSort->findText(list.Sort, Qt::MatchExactly);
    if (!list.Sort.isEmpty() && sort >= 0)
        cmbSort->setCurrentIndex(sort);
    // A list without an orientation of its own takes the program's setting. "0" means portrait,
    // and every other value landscape.
    const QString orientation = list.Orientation.isEmpty() ? orientationSetting() : list.Orientation;
    if (orientation == QLatin1String("0"))
        optPortrait->setChecked(true);
    else
        optLandscape->setChecked(true);
    // Must stay behind the ticks, whose setFields() calls would otherwise work on the widths after
    // they were restored.
    grdLayout->layout().applyLayout(list.Layout);
    grdLayout->refresh();
}

// Collects the pages into a definition and writes it under the name selected on page 0. With A and
// C ticked out of A, B, C, Fields becomes "A, C" and FieldsOrder "A,B,C"; LoadReport() relies on
// these two separators. On failure it shows the error and returns false, and the wizard stays
// open.
bool frmListen::SaveReport()
{
    QString fieldText;
    QString orderText;
    for (int i = 0; i < lstFields->count(); ++i) {
        const QListWidgetItem *item = lstFields->item(i);
        orderText += item->text() + QLatin1Char(',');
        if (item->checkState() == Qt::Checked)
            fieldText += item->text() + QStringLiteral(", ");
    }
    // Removes the last separator, two characters here and one below. On an empty text chop() does
    // nothing.
    fieldText.chop(2);
    orderText.chop(1);
    ListDefinition list;
    list.Title = txtTitle->text();
    list.Table = cmbTables->currentText();
    list.Fields = fieldText;
    list.FieldsOrder = orderText;
    list.Orientation = optPortrait->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    list.Sort = cmbSort->currentText();
    list.Layout = grdLayout->layout().layoutText();
    const QString error = list.write(selectedList());
    if (error.isEmpty())
        return true;
    UiPrompts::message(error, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation, wizardTitle);
    return false;
}

// Writes the summary from the widgets as they stand, before anything is saved. An empty title is
// shown as not printed.
void frmListen::GenerateOverview()
{
    const QString nl = QStringLiteral("\r\n");
    const QString tab = QStringLiteral("\t");
    QString text = QStringLiteral("Report:") + nl + tab + selectedList() + nl + nl;
    text += QStringLiteral("Reporttitel:") + nl + tab
        + (txtTitle->text().isEmpty() ? QStringLiteral("(wird nicht gedruckt)") : txtTitle->text()) + nl + nl;
    text += QStringLiteral("Tabelle:") + nl + tab + cmbTables->currentText() + nl + nl;
    text += QStringLiteral("Felder:") + nl;
    for (const QString &field : tickedFields())
        text += tab + field + nl;
    text += nl + QStringLiteral("Sortierung:") + nl + tab + cmbSort->currentText() + nl + nl;
    text += QStringLiteral("Feldbreite:") + nl;
    const ColumnLayout &layout = grdLayout->layout();
    // Starts at 1, so column 0 does not appear in the summary. A column without a matching cell
    // gets an empty width line instead of a read past the end.
    for (int c = 1; c < layout.columns().size(); ++c) {
        text += tab + layout.columns()[c].Key + nl;
        text += tab + (c < layout.cells().size() ? layout.cells()[c] : QString()) + nl;
    }
    text += nl;
    // Keeps the text with its CR LF line ends; the editor splits it into blocks and would give it
    // back with plain line feeds.
    m_overview = text;
    txtOverview->setPlainText(text);
}

// Shows the list with the current, unsaved choices for the customer the lookup names. Without a
// lookup, or when it returns 0, the click does nothing.
void frmListen::cmdPreview_Click()
{
    const qint32 customer = customerLookup() ? customerLookup()() : 0;
    if (customer == 0)
        return; // no customer in the tree: nothing to show
    // Lives only until this method returns, so a modal hook must be finished with the report when
    // it comes back.
    frmReport report(this);
    if (!report.GenerateList(txtTitle->text(), tickedFields().join(QStringLiteral(", ")), cmbTables->currentText(),
        cmbSort->currentText(), grdLayout->layout().layoutText(), optPortrait->isChecked() ? 0 : 1, customer)) {
        // A report that could not be generated is marked as cancelled and never shown.
        report.ReportCancelled = true;
        return;
    }
    if (modalHook())
        modalHook()(report);
    else
        report.exec();
}
