/*
 * Builds a modal dialog from a description: bound boxes, optional tab pages, a save and a close
 * button, and the keyboard rules that move between them. A save runs from the required check
 * through the binding and the record set to the database, then to the host's tree or grid, and
 * ends by closing or by opening the next new row. Optional hooks in the description step in at
 * fixed points of that path. Focus moves and page switches share one quiet flag, so that a switch
 * made by code does not also choose a box. Closing or destroying the dialog cancels what is still
 * pending, once per instance.
 */
#include "RecordEditor.h"

#include "RecordBinding.h"

#include <EditorHost.h>
#include <MousePointer.h>
#include <UiPrompts.h>
#include <db/Recordset.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

/** The text without leading and trailing spaces; other white space counts as input. */
QString trimSpaces(const QString &text)
{
    // begin and end close in on the text from both sides. For "  a b " they stop at 2 and 5, so
    // mid(2, 3) gives "a b" with the inner space kept. A text of spaces only ends with begin equal
    // to end and gives an empty string, which is how the callers recognise a box without input.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString describe(const std::exception &error)
{
    // A database error carries its own description, which is preferred for the message box. Every
    // other exception falls back to what(), read as UTF-8.
    if (const auto *db = dynamic_cast<const Db::DbError *>(&error))
        return db->description();
    return QString::fromUtf8(error.what());
}

} // namespace

RecordEditor::RecordEditor(const EditorDescription &description, EditorHost &host, QWidget *parent)
    : QDialog(parent)
    , m_description(description)
    , m_host(host)
    , m_binding(new RecordBinding(this))
    , m_helpTopic(description.helpTopic)
{
    setObjectName(m_description.form);
    setWindowTitle(m_description.caption);
    setModal(true);
    // The boxes must exist before the build hook runs, and the hook must have added its own
    // controls before the pages are laid out below, because layoutPage collects the controls it
    // finds on the page at that moment.
    buildControls();
    if (m_description.hooks.build)
        m_description.hooks.build(*this);
    // setTabOrder links two widgets at a time, so the list is walked in overlapping pairs: 2, 3, 5
    // links 2 to 3 and then 3 to 5. A pair with an index that has no box is left out.
    for (qsizetype i = 1; i < m_description.tabOrder.size(); ++i) {
        QWidget *before = m_fields.value(m_description.tabOrder.at(i - 1));
        QWidget *after = m_fields.value(m_description.tabOrder.at(i));
        if (before && after)
            setTabOrder(before, after);
    }
    if (m_tabs) {
        for (int i = 0; i < m_tabs->count(); ++i)
            layoutPage(i, m_tabs->widget(i));
        // Connected only now: adding the first page already makes it current and emits
        // currentChanged, which would run onPageChanged on a half-built form and replace the help
        // topic set in the initialiser list.
        connect(m_tabs, &QTabWidget::currentChanged, this, &RecordEditor::onPageChanged);
    } else {
        layoutPage(0, findChild<QWidget *>(QStringLiteral("page0")));
    }
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The shortcut works while the focus is anywhere inside this dialog, and not for other
    // windows.
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        try {
            // The topic is read when the key is pressed, so it follows page changes. Exceptions
            // end here because Qt does not support them passing out of a slot into the event loop.
            m_host.ShowHelpTopic(m_helpTopic);
        } catch (const std::exception &) {
        }
    });
}

RecordEditor::~RecordEditor()
{
    // An editor released without being closed still drops its unsaved row.
    if (!m_unloaded) {
        // The binding is a child object and is deleted only later, in the QObject destructor, so
        // it can still be used here. The record set behind it has to be alive too: its owner must
        // release the editor first.
        m_unloaded = true;
        Form_QueryUnload();
    }
}

void RecordEditor::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    QList<QWidget *> pages;
    if (m_description.pages.isEmpty()) {
        auto *single = new QWidget(this);
        single->setObjectName(QStringLiteral("page0"));
        outer->addWidget(single, 1);
        pages.append(single);
    } else {
        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName(QStringLiteral("SSTab1"));
        for (const QString &title : m_description.pages) {
            auto *widget = new QWidget(m_tabs);
            // The number is taken before the page is appended, so the names run page0, page1 and
            // so on. A form without tabs uses the same name for its single page, and page() and
            // the constructor look it up by that name.
            widget->setObjectName(QStringLiteral("page") + QString::number(pages.size()));
            m_tabs->addTab(widget, title);
            pages.append(widget);
        }
        outer->addWidget(m_tabs, 1);
    }

    QList<EditorField> byIndex = m_description.fields;
    // Creation order gives the default focus chain, so boxes are created by ascending index
    // whatever order the description lists them in. layoutPage uses the description's order for
    // the places on the page.
    std::sort(
        byIndex.begin(), byIndex.end(), [](const EditorField &a, const EditorField &b) { return a.index < b.index; });
    for (const EditorField &f : std::as_const(byIndex)) {
        // The clamp keeps the lookup inside the list, so a box never ends up without a parent:
        // with three pages, 5 becomes 2 and -1 becomes 0.
        QWidget *owner = pages.value(qBound(0, f.page, int(pages.size()) - 1));
        QWidget *box = nullptr;
        if (f.kind == EditorField::Kind::Note) {
            auto *note = new QPlainTextEdit(owner);
            note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            note->setTabChangesFocus(true);
            if (f.maxLength > 0) {
                const int limit = f.maxLength;
                // A plain text edit has no length limit of its own, so the text is cut after each
                // change. setPlainText emits textChanged again; that nested call finds the text
                // within the limit and returns, which ends the recursion.
                connect(note, &QPlainTextEdit::textChanged, note, [note, limit] {
                    const QString text = note->toPlainText();
                    if (text.size() <= limit)
                        return;
                    QTextCursor cursor = note->textCursor();
                    const int position = cursor.position();
                    note->setPlainText(text.left(limit));
                    // Replacing the text sends the caret to the start, so it is put back, at most
                    // at the new end. With a limit of 50 and a paste that leaves the caret at 60,
                    // it lands at 50.
                    cursor.setPosition(qMin(position, limit));
                    note->setTextCursor(cursor);
                });
            }
            box = note;
        } else {
            auto *line = new QLineEdit(owner);
            if (f.maxLength > 0)
                line->setMaxLength(f.maxLength);
            // Boxes for 1 to 20 characters get the narrow width. A length of 0 means no limit and
            // takes the wide one.
            line->setMinimumWidth(f.maxLength > 0 && f.maxLength <= 20 ? 160 : 300);
            if (f.kind == EditorField::Kind::ReadOnly)
                line->setReadOnly(true);
            // A hidden box is still bound and registered like the others, so it can carry values
            // such as parent keys into the row without being seen.
            if (f.kind == EditorField::Kind::Hidden)
                line->setVisible(false);
            box = line;
        }
        box->setObjectName(QStringLiteral("txtFields") + QString::number(f.index));
        // eventFilter recognises the boxes by this property and takes the index from it. A widget
        // without it gets none of the keyboard rules.
        box->setProperty("txtFieldsIndex", f.index);
        box->installEventFilter(this);
        m_binding->bind(box, f.column);
        m_fields.insert(f.index, box);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_update = new QPushButton(m_description.saveCaption, this);
    m_update->setObjectName(QStringLiteral("cmdUpdate"));
    m_close = new QPushButton(m_description.closeCaption, this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    // Enter in a box moves on; only a form that says so lets it press the save button.
    m_update->setAutoDefault(false);
    m_close->setAutoDefault(false);
    m_update->setDefault(m_description.saveIsDefault);
    buttons->addWidget(m_update);
    buttons->addWidget(m_close);
    outer->addLayout(buttons);
    connect(m_update, &QPushButton::clicked, this, &RecordEditor::cmdUpdate_Click);
    // Closing goes through reject to done, so the button cancels the pending row the same way as
    // every other ending of the dialog.
    connect(m_close, &QPushButton::clicked, this, &RecordEditor::reject);
}

void RecordEditor::layoutPage(int page, QWidget *widget)
{
    // A page that already has a layout, for example one set by the build hook, is left as it is.
    // Qt accepts only one layout for each widget.
    if (!widget || widget->layout())
        return;
    // A hook that returns true has laid out the page itself. With false the standard grid below is
    // built.
    if (m_description.hooks.layoutPage && m_description.hooks.layoutPage(*this, page, widget))
        return;
    auto *grid = new QGridLayout(widget);
    int row = 0;
    bool stretched = false;
    // Own controls of a form stand in a row before a box ("layoutBefore") or beside it ("layoutBeside").
    const QList<QWidget *> own = widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    const auto ownControls = [&own](const char *property, int index) {
        QList<QWidget *> found;
        for (QWidget *w : own) {
            const QVariant at = w->property(property);
            // The validity check matters for index 0: a control without the property gives an
            // invalid variant, whose toInt() is 0, and would otherwise be placed at box 0.
            if (at.isValid() && at.toInt() == index)
                found.append(w);
        }
        return found;
    };
    for (const EditorField &f : std::as_const(m_description.fields)) {
        if (f.page != page || f.kind == EditorField::Kind::Hidden)
            continue;
        for (QWidget *control : ownControls("layoutBefore", f.index)) {
            const QString caption = control->property("layoutLabel").toString();
            if (!caption.isEmpty()) {
                auto *label = new QLabel(caption, widget);
                label->setBuddy(control);
                grid->addWidget(label, row, 0);
            }
            grid->addWidget(control, row, 1, Qt::AlignLeft);
            ++row;
        }
        // Controls beside a box share its row in column 2, so the row number does not advance
        // here, unlike for the controls before it.
        for (QWidget *control : ownControls("layoutBeside", f.index))
            grid->addWidget(control, row, 2);
        QWidget *box = m_fields.value(f.index);
        const bool note = f.kind == EditorField::Kind::Note;
        if (!f.label.isEmpty()) {
            auto *label = new QLabel(f.label, widget);
            label->setObjectName(QStringLiteral("lblLabels") + QString::number(f.index));
            label->setBuddy(box);
            grid->addWidget(label, row, 0, note ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignVCenter | Qt::AlignLeft);
            grid->addWidget(box, row, 1);
        } else {
            // A box without a caption takes the caption's column as well, so it starts at the left
            // edge.
            grid->addWidget(box, row, 0, 1, 2);
        }
        if (note) {
            grid->setRowStretch(row, 1);
            stretched = true;
        }
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // Without a note to absorb spare height, the empty row after the last box takes it, so the
    // boxes stay together at the top.
    if (!stretched)
        grid->setRowStretch(row, 1);
}

void RecordEditor::setRecordset(Db::Recordset *recordset)
{
    m_binding->setRecordset(recordset);
    // The hook runs after the binding has the record set, so it can bring the form's own controls
    // in line with the row. prepareNextRow calls it again for each following row.
    if (m_description.hooks.rowShown)
        m_description.hooks.rowShown(*this);
}

Db::Recordset *RecordEditor::recordset() const
{
    return m_binding->recordset();
}

QString RecordEditor::fieldText(int index) const
{
    return RecordBinding::text(m_fields.value(index));
}

void RecordEditor::setFieldText(int index, const QString &text)
{
    if (QWidget *box = m_fields.value(index))
        RecordBinding::setText(box, text);
}

int RecordEditor::fieldIndexOf(const QString &column) const
{
    for (const EditorField &f : m_description.fields) {
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return f.index;
    }
    return -1;
}

QWidget *RecordEditor::page(int index) const
{
    if (m_tabs)
        return m_tabs->widget(index);
    return index == 0 ? findChild<QWidget *>(QStringLiteral("page0")) : nullptr;
}

void RecordEditor::setCurrentPage(int page)
{
    if (!m_tabs || page < 0 || page >= m_tabs->count())
        return;
    // setCurrentIndex emits nothing when the page is already in front, so the handler is called
    // directly. The help topic and the focus are then handled the same in both cases.
    if (m_tabs->currentIndex() == page)
        onPageChanged(page);
    else
        m_tabs->setCurrentIndex(page);
}

void RecordEditor::onPageChanged(int page)
{
    // The topic follows every page change, quiet ones too. A page without an entry in pageTopics
    // keeps the topic shown before.
    if (page >= 0 && page < m_description.pageTopics.size())
        m_helpTopic = m_description.pageTopics.at(page);
    if (!m_description.pageSwitchMovesFocus || m_quietPageSwitch)
        return;
    // As a TAB after the switch would: the first box of the page that takes the focus.
    QList<int> order = m_description.tabOrder;
    if (order.isEmpty())
        order = m_fields.keys();
    for (int index : std::as_const(order)) {
        const EditorField *f = m_description.field(index);
        if (f && f->page == page && f->kind != EditorField::Kind::Hidden) {
            focusField(index);
            return;
        }
    }
}

void RecordEditor::focusField(int index)
{
    QWidget *box = m_fields.value(index);
    const EditorField *f = m_description.field(index);
    if (!box || !f || f->kind == EditorField::Kind::Hidden || !box->isEnabled())
        return;
    if (m_tabs && m_tabs->currentIndex() != f->page) {
        // Without the flag the page switch would run onPageChanged, which may focus the first box
        // of that page before the wanted one gets the focus.
        m_quietPageSwitch = true;
        m_tabs->setCurrentIndex(f->page);
        m_quietPageSwitch = false;
    }
    box->setFocus(Qt::OtherFocusReason);
    // The same selection is made on FocusIn in eventFilter, but a box that already has the focus
    // gets no such event, for instance when a required check returns to it.
    if (m_description.selectOnFocus) {
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->selectAll();
        else if (auto *note = qobject_cast<QPlainTextEdit *>(box))
            note->selectAll();
    }
}

bool RecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QWidget *>(watched);
    const QVariant indexValue = box ? box->property("txtFieldsIndex") : QVariant();
    if (!indexValue.isValid())
        return QDialog::eventFilter(watched, event);
    const int index = indexValue.toInt();
    switch (event->type()) {
    case QEvent::KeyPress: {
        bool handled = false;
        keyPress(index, static_cast<QKeyEvent *>(event), handled);
        // A handled key stops here. Otherwise it would reach the box and could travel on to
        // keyPressEvent, which would press a button for the same Enter.
        if (handled)
            return true;
        break;
    }
    case QEvent::KeyRelease:
        keyUp(index, static_cast<QKeyEvent *>(event)->key());
        break;
    case QEvent::FocusIn:
        if (m_description.selectOnFocus) {
            if (auto *line = qobject_cast<QLineEdit *>(box))
                line->selectAll();
            else if (auto *note = qobject_cast<QPlainTextEdit *>(box))
                note->selectAll();
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void RecordEditor::keyPress(int index, QKeyEvent *event, bool &handled)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    // On such a form Enter saves from every box, notes and exempt boxes included, because this
    // test comes before the one that spares them.
    if (m_description.saveIsDefault) {
        handled = true;
        cmdUpdate_Click();
        return;
    }
    const EditorField *f = m_description.field(index);
    // In a note Enter has to stay a line break, and an exempt box handles the key itself, so the
    // event is passed on untouched.
    if ((f && f->kind == EditorField::Kind::Note) || m_description.keyExempt.contains(index))
        return;
    handled = true;
    // pageEnd maps the index of a box that ends a page to the page shown next. On forms without
    // tabs the entry is ignored.
    if (m_tabs && m_description.pageEnd.contains(index))
        setCurrentPage(m_description.pageEnd.value(index));
    else
        moveOn(index);
}

void RecordEditor::moveOn(int index)
{
    // Boxes on a page in the background are not visible, so nextTabStop would pass over them. The
    // tab order of the description is therefore asked first whether the next box lies on another
    // page.
    if (m_tabs) {
        QList<int> order = m_description.tabOrder;
        if (order.isEmpty())
            order = m_fields.keys();
        const qsizetype at = order.indexOf(index);
        // An index that is not in the order gives at = -1 and the loop does not run. Otherwise the
        // first box that accepts TAB decides: on another page it is focused at once, on the
        // current one the search ends and the focus chain takes over, which also knows the form's
        // own controls.
        for (qsizetype i = at + 1; at >= 0 && i < order.size(); ++i) {
            const EditorField *next = m_description.field(order.at(i));
            QWidget *box = m_fields.value(order.at(i));
            if (!next || next->kind == EditorField::Kind::Hidden || !(box->focusPolicy() & Qt::TabFocus))
                continue;
            if (next->page != m_tabs->currentIndex()) {
                focusField(next->index);
                return;
            }
            break;
        }
    }
    // A chooser whose box holds its choice already is passed over: Enter goes on towards the save.
    QWidget *next = nextTabStop(m_fields.value(index));
    while (next && next != m_update) {
        // choiceFills holds the index of the box a chooser fills. A chooser is skipped only while
        // that box has more than spaces in it, so an open choice still stops the Enter.
        const QVariant fills = next->property("choiceFills");
        if (!fills.isValid() || trimSpaces(fieldText(fills.toInt())).isEmpty())
            break;
        next = nextTabStop(next);
    }
    // Enter in the last box goes on to the save button, and saves there at once: what the next Enter on
    // the button would do, so that no input waits unsaved behind a key that seemed to do nothing.
    if (next == m_update) {
        if (m_update->isEnabled())
            m_update->click();
        return;
    }
    if (next)
        next->setFocus(Qt::TabFocusReason);
}

QWidget *RecordEditor::nextTabStop(QWidget *widget) const
{
    if (!widget)
        return nullptr;
    // The focus chain is a ring, so the walk ends when it returns to the start. isAncestorOf rules
    // out the dialog itself, and the visibility test rules out boxes on pages in the background.
    for (QWidget *next = widget->nextInFocusChain(); next && next != widget; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() && isAncestorOf(next))
            return next;
    }
    return nullptr;
}

void RecordEditor::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The number pad's Enter carries KeypadModifier, which is masked out so that both keys count.
    // With Ctrl, Shift or Alt the key goes to QDialog, as Escape does.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Enter presses the button that has the focus, on every desktop (some desktops leave it to Space).
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        if (!button || !isAncestorOf(button) || !button->isVisible())
            button = m_update;
        if (button->isVisible() && button->isEnabled())
            button->click();
        // Accepted even when the button was disabled, so that no other handler acts on the same
        // key.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RecordEditor::choiceMade(QWidget *chooser)
{
    // The focus this window holds, active or not: while a chooser's dialog closes, which window is active
    // is the window manager's business, and the window takes its focus back whenever it is activated
    // again. A chooser that moved the focus on itself (to the box its choice fills) leaves it there.
    QWidget *focus = focusWidget();
    // With the focus on the save button, the next Return is handled as a press of that button.
    if (chooser && (focus == chooser || !focus))
        m_update->setFocus(Qt::TabFocusReason);
}

void RecordEditor::keyUp(int index, int key)
{
    if (!m_description.arrowKeys || (key != Qt::Key_Down && key != Qt::Key_Up))
        return;
    const EditorField *f = m_description.field(index);
    if ((f && f->kind == EditorField::Kind::Note) || m_description.keyExempt.contains(index))
        return;
    if (key == Qt::Key_Down) {
        if (m_tabs && m_description.pageEnd.contains(index))
            setCurrentPage(m_description.pageEnd.value(index));
        else
            focusField(index + 1);
    } else {
        if (m_tabs && m_description.pageStart.contains(index))
            setCurrentPage(m_description.pageStart.value(index));
        else
            focusField(index - 1);
    }
}

QString RecordEditor::controlText(const QString &name) const
{
    if (const auto *combo = findChild<QComboBox *>(name))
        return combo->currentText();
    if (const auto *line = findChild<QLineEdit *>(name))
        return line->text();
    // A name without a matching control reads as empty, which requiredMissing treats as missing
    // input.
    return QString();
}

bool RecordEditor::requiredMissing()
{
    for (const RequiredField &r : std::as_const(m_description.required)) {
        // The hook can switch a rule off for the current input, so a required field may depend on
        // the state of another control.
        if (m_description.hooks.requiredActive && !m_description.hooks.requiredActive(*this, r))
            continue;
        const QString text = r.control.isEmpty() ? fieldText(r.index) : controlText(r.control);
        // Three spaces count as missing, while a single tab character counts as input, because
        // trimSpaces removes spaces only.
        if (!trimSpaces(text).isEmpty())
            continue;
        UiPrompts::message(r.message, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
        if (r.control.isEmpty()) {
            focusField(r.index);
        } else if (QWidget *control = findChild<QWidget *>(r.control)) {
            control->setFocus(Qt::OtherFocusReason);
        }
        // The check stops at the first gap, so the user gets one message per save attempt, in the
        // order of the description.
        return true;
    }
    return false;
}

QString RecordEditor::nodeText() const
{
    const QString name = fieldText(m_description.nameField);
    if (m_description.domainField < 0)
        return name;
    const QString domain = fieldText(m_description.domainField);
    // The name "srv" with the domain "example.com" gives "srv.example.com". A domain of spaces
    // only adds no dot.
    return trimSpaces(domain).isEmpty() ? name : name + QLatin1Char('.') + domain;
}

void RecordEditor::showError(const QString &description)
{
    UiPrompts::message(description, UiPrompts::Buttons::Ok, UiPrompts::Icon::None);
}

void RecordEditor::cmdUpdate_Click()
{
    Db::Recordset *rs = recordset();
    if (!rs)
        return;
    QString id;
    try {
        if (requiredMissing())
            return;
        // The order counts: the binding writes the changed boxes, the explicit writes then set
        // their columns even if the box was not touched, and the hook comes last, so its values
        // are the ones that stay.
        m_binding->writeChanged();
        for (int index : std::as_const(m_description.explicitWrites)) {
            if (const EditorField *f = m_description.field(index))
                rs->setValue(f->column, fieldText(index));
        }
        if (m_description.hooks.beforeWrite)
            m_description.hooks.beforeWrite(*this);
        // The mode is read before the write, because after updateBatch the row is no longer in Add
        // mode.
        const bool newRow = rs->editMode() == Db::EditMode::Add;
        if (newRow && !m_description.biosColumn.isEmpty()) {
            // The machine and its one BIOS row are written together or not at all.
            Db::Connection connection = rs->activeConnection();
            connection.beginTransaction();
            try {
                rs->updateBatch();
                // The id comes from the row just written, so the insert can only follow
                // updateBatch.
                connection.execute(QStringLiteral("insert into BIOS (") + m_description.biosColumn
                    + QStringLiteral(") values (") + rs->value(QStringLiteral("id")).toString() + QLatin1Char(')'));
                connection.commitTransaction();
            } catch (...) {
                try {
                    // A rollback that fails as well is swallowed, so that the rethrow below passes
                    // on the first error, which names the cause.
                    connection.rollbackTransaction();
                } catch (...) {
                }
                // The machine row went with the rollback: the next save inserts it again.
                if (rs->editMode() == Db::EditMode::None)
                    m_binding->addNewKeepingInput();
                throw;
            }
        } else {
            rs->updateBatch();
        }
        id = rs->value(QStringLiteral("id")).toString();
    } catch (const std::exception &error) {
        showError(describe(error));
        // The dialog stays open with the input, so the user can correct it and save again. The
        // tree has not been touched.
        return;
    }

    // The row is written: a failing tree step is reported, and the save still finishes, so the next
    // new row can never overwrite this one.
    try {
        updateTree(id);
    } catch (const std::exception &error) {
        showError(describe(error));
    }
    if (EditMode || m_description.alwaysClose) {
        accept();
        return;
    }
    try {
        prepareNextRow();
    } catch (const std::exception &error) {
        showError(describe(error));
    }
}

void RecordEditor::updateTree(const QString &id)
{
    const EditorDescription &d = m_description;
    if (d.treeUpdate == EditorDescription::TreeUpdate::GridRefresh) {
        // Clicking the selected node again makes the host show its grid anew. With nothing
        // selected there is nothing to refresh.
        const QString selected = m_host.SelectedKey();
        if (!selected.isEmpty())
            m_host.NodeClick(selected);
        return;
    }
    // The key joins prefix and id: "Laufwerke:ID=" and "12" give "Laufwerke:ID=12". A node found
    // under it means an existing row was edited; otherwise a node is added.
    const QString key = d.keyPrefix + id;
    const QString text = nodeText();
    const QString image = d.hooks.image ? d.hooks.image(*this) : d.image;
    if (m_host.FindNode(key)) {
        const QString clicked = d.editClicksSelected ? m_host.SelectedKey() : key;
        if (!clicked.isEmpty())
            m_host.NodeClick(clicked);
        m_host.SetNodeText(key, text);
        if (d.imageOnEdit)
            m_host.SetNodeImage(key, image);
        return;
    }
    QString parent;
    if (d.newNodeParent == EditorDescription::NewNodeParent::Root) {
        parent = QStringLiteral("root");
    } else {
        const QString selected = m_host.SelectedKey();
        // If the selected node is of the same kind as the new one, the new node becomes its
        // sibling: with "Laufwerke:ID=5" selected, a new drive goes under the parent of that node.
        // A selected "Server:ID=3" becomes the parent itself.
        parent = selected.startsWith(d.keyPrefix) ? m_host.ParentKey(selected) : selected;
    }
    m_host.TreeViewAddItem(parent, key, text, image, d.propertyField);
    if (!d.biosColumn.isEmpty())
        m_host.AddMachineFolders(key);
    if (d.newNodeParent == EditorDescription::NewNodeParent::Root) {
        m_host.EnsureVisible(key);
        // The customers' list shows the new customer, chosen, as after an edit.
        if (m_host.SelectedKey() == QLatin1String("root"))
            m_host.NodeClickChoosing(QStringLiteral("root"), d.table, id);
    }
}

void RecordEditor::prepareNextRow()
{
    QMap<int, QString> kept;
    // The carried values are read before addNew, because from then on the boxes show the new row.
    for (int index : std::as_const(m_description.carried))
        kept.insert(index, fieldText(index));
    m_binding->addNew();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        setFieldText(it.key(), it.value());
    // The hook comes after the carried values are back, so it sees the row as the user will.
    if (m_description.hooks.rowShown)
        m_description.hooks.rowShown(*this);
    if (m_tabs && m_description.firstPageAfterSave) {
        // The page change still updates the help topic, but focusFirst alone decides where the
        // focus goes.
        m_quietPageSwitch = true;
        setCurrentPage(0);
        m_quietPageSwitch = false;
    }
    focusFirst();
}

void RecordEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing places the focus. When the dialog is hidden and shown again, the
    // user's position stays.
    if (!m_shown) {
        m_shown = true;
        focusFirst();
    }
}

void RecordEditor::focusFirst()
{
    if (!m_description.firstControl.isEmpty()) {
        if (QWidget *control = findChild<QWidget *>(m_description.firstControl))
            control->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusField(m_description.firstField);
}

void RecordEditor::chainTabOrder(const QList<QWidget *> &widgets)
{
    // The widgets a and b give the links a to b, b to save and save to close, so TAB always ends
    // at the two buttons.
    QList<QWidget *> chain = widgets;
    chain << m_update << m_close;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

void RecordEditor::Form_QueryUnload()
{
    // After a finished save no change is pending. In all other cases this drops the new row or the
    // edits.
    m_binding->cancel();
    if (m_description.resetsMousePointer)
        modGeneral::SetMousePointer(modGeneral::vbDefault);
}

void RecordEditor::done(int result)
{
    if (!m_unloaded) {
        // The flag is set before the call, so the destructor, or a second done, does not cancel
        // again.
        m_unloaded = true;
        Form_QueryUnload();
    }
    QDialog::done(result);
}
