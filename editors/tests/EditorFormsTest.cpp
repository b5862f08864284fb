/*
 * Runs the editors against a real database, a fake main window that logs its calls as strings, and
 * scripted prompts, and checks what is shown, stored and reported to the host. Each test function
 * builds its own Bench, which opens one editor at a time on one record set. A table-driven test
 * takes every form through the same cycle of refusal, save and next row; the others check the
 * controls particular to single forms. Most steps go through real key and mouse events, so the
 * tests depend on the editor's window becoming active.
 */
#include "FakeHost.h"

#include <EditorControls.h>
#include <EditorForms.h>
#include <FocusedButtonKeys.h>
#include <RecordBinding.h>
#include <RecordEditor.h>
#include <ScriptedPrompts.h>
#include <TestDatabase.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// Gives the first column of the first row. A result without rows gives an invalid QVariant, which
// reads as null, as 0 through toInt() and as an empty text through toString().
QVariant scalar(Db::Connection c, const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, c);
    return rs.bof() && rs.eof() ? QVariant() : rs.value(0);
}

int count(Db::Connection c, const QString &table)
{
    return scalar(c, QStringLiteral("select count(*) from [") + table + QStringLiteral("]")).toInt();
}

int focusedIndex(const RecordEditor &e)
{
    // The dialog's own focusWidget() is asked, which remembers the focus even while the window is
    // not active. A control that is not one of the numbered boxes, such as a button or a check
    // box, gives -1.
    const QWidget *focus = e.focusWidget();
    const QVariant index = focus ? focus->property("txtFieldsIndex") : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

/** A database, a main-window stand-in, prompts and one editor on a record set. */
struct Bench
{
    explicit Bench(const QString &engine)
        : db(engine)
    {
    }
    TestDatabase db;
    FakeHost host;
    ScriptedPrompts prompts;
    Db::Recordset rs;
    // Members are destroyed in reverse order, so the editor goes first. It refers to the host and
    // cancels its pending row on rs when destroyed, so both must be declared before it.
    std::unique_ptr<RecordEditor> editor;

    Db::Connection connection() const { return db.connection(); }

    RecordEditor &open(const QString &form, const QString &where, bool edit)
    {
        const EditorDescription *d = EditorForms::find(form);
        // An editor from an earlier call is destroyed by this assignment, while rs still holds its
        // rows, and only then is rs opened again. References returned by earlier calls are
        // dangling from here on.
        editor = std::make_unique<RecordEditor>(*d, host);
        rs.open(QStringLiteral("Select * from [") + d->table + QStringLiteral("] where ") + where, db.connection());
        editor->EditMode = edit;
        editor->setRecordset(&rs);
        // The new row is added after the record set has been handed over, because the binding
        // needs it to add to.
        if (!edit)
            editor->datPrimaryRS().addNew();
        // The first showing places the focus, so the row has to be in the boxes by now.
        editor->show();
        editor->activateWindow();
        // An editor that never becomes active shows in the focus checks of the test itself.
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("The editor did not become active.");
        return *editor;
    }
    // The condition matches no row, so the record set opens empty but with the table's columns,
    // and addNew supplies the row.
    RecordEditor &openNew(const QString &form) { return open(form, QStringLiteral("id=-1"), false); }
    RecordEditor &openEdit(const QString &form, int id)
    {
        return open(form, QStringLiteral("id=") + QString::number(id), true);
    }
    /** The rows new records hang under: a row is saved only below a parent that exists. */
    void addParents(std::initializer_list<std::pair<const char *, int>> parents)
    {
        // Only the id is set; the other columns keep their defaults. The tables must exist under
        // exactly these names.
        for (const auto &[table, id] : parents)
            db.connection().execute(QStringLiteral("insert into [") + QString::fromUtf8(table)
                + QStringLiteral("] ([id]) values (") + QString::number(id) + QLatin1Char(')'));
    }
    int insert(const QString &table, const QString &columns, const QString &values)
    {
        Db::Connection c = db.connection();
        c.execute(QStringLiteral("insert into [") + table + QStringLiteral("] (") + columns
            + QStringLiteral(") values (") + values + QLatin1Char(')'));
        // The highest id is that of the row just inserted, as ids grow and nothing else writes to
        // the test database meanwhile.
        return scalar(c, QStringLiteral("select max(id) from [") + table + QLatin1Char(']')).toInt();
    }
};

} // namespace

/** Every editor's description at work, and the forms' own controls, on both engines. */
class EditorFormsTest : public QObject
{
    Q_OBJECT

private slots:
    // Every program of the suite presses the focused button on Enter from its start.
    void initTestCase() { FocusedButtonKeys::install(); }
    // QtTest calls this after each data row, failed ones included, so that no window left open
    // takes the focus from the next one.
    void cleanup() { QApplication::closeAllWindows(); }

    // One row for each engine and form. Labels are listed in the order they appear on the screen
    // and messages in the order of the required fields, both joined with "|". An empty message
    // list, as for frmBios, means that the first save succeeds.
    void everyEditor_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("labels");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("nodePrefix"); // empty: grid refresh
        // clang-format off
        const QList<std::tuple<const char *, const char *, int, const char *, const char *, const char *>> forms {
            { "frmKunden", "Kunden", 230, "Kundennummer:|Kunde:|ZH:|Adresse:|Wohnort:|Telefon1:|Telefon2:|Email1:|Email2:|Einwahl:|Benutzername:|Passwort:|Administrator:|AdminPasswort:", "Der Name ist zur Speicherung zwingend!", "Kunden:ID=" },
            { "frmServer", "Server", 240, "Domäne:|Name:|Funktion:|Betriebsystem:|Servicepack:|Seriennummer:|CPU:|Arbeitspeicher:|Installationsdatum:|Service:", "Der Servername ist zur Speicherung zwingend!", "Server:ID=" },
            { "frmArbeitsstation", "Arbeitstation", 250, "Domäne:|Name:|Funktion:|Betriebsystem:|Servicepack:|Seriennummer:|CPU:|Arbeitspeicher:|Installationsdatum:|Servicedatum:", "Der Arbeitstationsname ist zur Speicherung zwingend!", "Arbeitstation:ID=" },
            { "frmRouter", "Router", 310, "Name:|Installationsdatum:|Notiz:", "Der Routername ist zur Speicherung zwingend!", "Router:ID=" },
            { "frmBios", "BIOS", 300, "Modell:|Bezeichnung:|Typ:|Datum:", "", "" },
            { "frmNIC", "Netzwerkkarten", 320, "Name:|MAC-Adresse:|Installationsdatum:|Notiz:", "Der Name ist zur Speicherung zwingend!", "Netzwerk:NICID=" },
            { "frmNetwerk", "IP-Parameter", 290, "DHCP:|IP:|Subnet:|Gateway:|DNS:|WINS:", "Die IP-Adresse ist zur Speicherung zwingend!|Die Subnet-Mask ist zur Speicherung zwingend!", "" },
            { "frmDrucker", "Drucker", 1540, "Name:|Freigabe:|Seriennummer:|Toner:|Schnittstelle:|Installationsdatum:|Servicedatum:|Notiz:", "Der Druckername ist zur Speicherung zwingend!", "Drucker:ID=" },
            { "frmDHCPBereich", "DHCP-Bereich", 260, "Subnet:", "Das Subnet ist zur Speicherung zwingend!", "DHCP_Bereichsoptionen:BereichID=" },
            { "frmDHCPOption", "DHCP-Option", 1490, "Option:|Wert:", "Die Option ist zur Speicherung zwingend!|Der Wert ist zur Speicherung zwingend!", "" },
            { "frmZonen", "Zonen", 330, "Name:", "Der Name ist zur Speicherung zwingend!", "DNS_Zoneninfo:ZonenID=" },
            { "frmZoneninfo", "Zoneninfo", 340, "Name:|Typ:|Daten:", "Der Zonen-Typ ist zur Speicherung zwingend!|Die Zonendaten ist zur Speicherung zwingend!", "" },
            { "frmLaufwerke", "Laufwerke", 280, "Typ:|Bezeichnung:|Seriennummer:|Zuordnung:|Grösse:|Freier Speicher:|Installationsdatum:|Notiz:", "Die Laufwerksbezeichnung ist zur Speicherung zwingend!|Den Laufwerkstyp ist zur Speicherung zwingend!", "Laufwerke:ID=" },
            { "frmNetzLaufwerk", "Netzwerk-Laufwerk", 1820, "Zuordnung:|Pfad:", "Die Zuordnung ist zur Speicherung zwingend!|Der Pfad ist zur Speicherung zwingend!", "Netzwerk-Laufwerke:ID=" },
            { "frmEigenschaften", "Eigenschaften", 1520, "Name:|Wert:", "Der Name ist zur Speicherung zwingend!", "" },
            { "frmDienste", "Dienste", 270, "Aktiv:|Name:|Service:|Notiz:", "Der Name ist zur Speicherung zwingend!", "" },
            { "frmBenutzer", "Benutzer", 1420, "Kurzname:|Benutzername:|Passwort:|Privilegien:|Deaktiviert:|Gesperrt:|Ablaufdatum:|Basislaufwerk:|Basispfad:|Logonscript:|Profil:|Lokale Gruppen:|Globale Gruppen:", "Der Kurzname ist zur Speicherung zwingend!", "" },
            { "frmGlobaleGruppen", "Globale Gruppen", 1810, "Name:|Beschreibung:|Mitglieder:|Notiz:", "Der Name ist zur Speicherung zwingend!", "" },
            { "frmLokaleGruppen", "Lokale Gruppen", 1800, "Name:|Beschreibung:|Mitglieder:|Notiz:", "Der Name ist zur Speicherung zwingend!", "" },
            { "frmRas", "DFÜ-Verbindung", 1440, "Name:|Telefon Nr:|Benutzer:|Passwort:|Notiz:", "Der Name der Verbindung ist zur Speicherung zwingend!", "" },
            { "frmRouting", "Routing", 1530, "Ziel:|Maske:|Gateway:|Schnittstelle:|Metrik:", "Das Ziel ist zur Speicherung zwingend!|Die Subnetmaske ist zur Speicherung zwingend!|Das Gateway ist zur Speicherung zwingend!|Die Schnittstelle ist zur Speicherung zwingend!|Die Metrik ist zur Speicherung zwingend!", "" },
            { "frmEnviron", "Umgebungsvariablen", 1480, "Variable:|Wert:", "Die Variable ist zur Speicherung zwingend!", "" },
            { "frmGrafikkarte", "Grafikkarten", 1500, "Modell:|Treiber:|Version:|Auflösung:|Farbtiefe:|Bildschirmfrequenz:", "Das Modell ist zur Speicherung zwingend!", "" },
            { "frmDevice", "Systemkomponente", 1510, "Name:|Treiber:|Version:|Datum:", "Der Name ist zur Speicherung zwingend!", "" },
            { "frmSoftware", "Software", 1550, "Hersteller:|Produkt:|Version:|Beschreibung:|Pfad:|ProduktID:", "Der Produktname ist zur Speicherung zwingend!", "" },
            { "frmFreigaben", "Freigaben", 1830, "Name:|Beschreibung:|Pfad:|Notiz:", "Der Name ist zur Speicherung zwingend!|Der Pfad ist zur Speicherung zwingend!", "" },
        };
        // clang-format on
        QCOMPARE(forms.size(), EditorForms::names().size());
        for (const QString &engine : TestDatabase::engines()) {
            // The tag joins engine and form, as in "sqlite frmKunden", so a single form can be run
            // from the command line. The texts contain umlauts and are therefore read as UTF-8.
            for (const auto &[form, caption, topic, labels, messages, prefix] : forms)
                QTest::addRow("%s %s", qPrintable(engine), form)
                    << engine << form << QString::fromUtf8(caption) << topic << QString::fromUtf8(labels)
                    << QString::fromUtf8(messages) << QString::fromUtf8(prefix);
        }
    }
    // One cycle for each form: compare the captions, fill the parent keys, press save until
    // nothing is missing, check the row and the host's first call, and finally check the next row
    // or the closed dialog.
    void everyEditor()
    {
        QFETCH(QString, engine);
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(int, topic);
        QFETCH(QString, labels);
        QFETCH(QString, messages);
        QFETCH(QString, nodePrefix);
        Bench b(engine);
        QVERIFY2(b.db.isReady(), qPrintable(b.db.errorText()));
        b.host.addNode("root");
        b.host.addNode("Owner", "root");
        // The selected node serves both kinds of update: a grid refresh clicks it, and a new tree
        // node is hung under it.
        b.host.selected = "Owner";
        RecordEditor &e = b.openNew(form);
        const EditorDescription &d = e.description();
        QCOMPARE(e.windowTitle(), caption);
        QCOMPARE(e.helpTopic(), topic);

        // Captions from top to bottom, page by page.
        QStringList shown;
        const int pages = e.SSTab1() ? e.SSTab1()->count() : 1;
        for (int page = 0; page < pages; ++page) {
            if (e.SSTab1()) {
                // Labels get their geometry from the layout, which is applied only once the page
                // is shown and the events are processed. Without that the sort below would compare
                // unset positions.
                e.SSTab1()->setCurrentIndex(page);
                QCoreApplication::processEvents();
            }
            QList<QLabel *> onPage = e.page(page)->findChildren<QLabel *>();
            // Sorted by the top edge first and then by the left, so two labels in one row keep
            // their reading order.
            std::stable_sort(onPage.begin(), onPage.end(), [](QLabel *upper, QLabel *lower) {
                return upper->geometry().top() != lower->geometry().top()
                    ? upper->geometry().top() < lower->geometry().top()
                    : upper->geometry().left() < lower->geometry().left();
            });
            for (QLabel *label : onPage)
                shown << label->text();
        }
        e.setCurrentPage(0);
        QCOMPARE(shown.join(QLatin1Char('|')), labels);

        // Parent keys: every hidden key box gets a value of its own.
        QStringList keys;
        for (const EditorField &f : d.fields) {
            if (d.carried.contains(f.index)) {
                // The value depends on the index, box 0 gets 100 and box 1 gets 101, so keys that
                // were swapped or lost after the save show up in the comparison below.
                e.setFieldText(f.index, QString::number(100 + f.index));
                keys << QString::number(100 + f.index);
                // the row it names: a row is saved only below a parent that exists
                const QString parent = Db::SchemaRelations::parentOf(d.table, f.column);
                // A column that refers to no parent table gives an empty name and needs no row.
                if (!parent.isEmpty())
                    b.connection().execute(QStringLiteral("insert into [") + parent
                        + QStringLiteral("] ([id]) values (") + QString::number(100 + f.index) + QLatin1Char(')'));
            }
        }
        // With DHCP on, the addresses are not required and the expected messages would not come.
        if (auto *dhcp = e.findChild<QCheckBox *>("chkDHCP"))
            dhcp->setChecked(false);

        // Required fields are refused one after the other, in order, each with its message; nothing is written.
        // The user saves with Enter on the focused "Aktualisieren", by turns the main and the number pad's Enter.
        QStringList refused;
        // The limit only stops a form that never accepts its input. The longest case is
        // frmRouting: five refusals, and the sixth press saves.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const qsizetype before = b.prompts.prompts().size();
            // The refusal moved the focus to the missing field, so the button needs it again for
            // each attempt.
            e.cmdUpdate()->setFocus(Qt::TabFocusReason);
            QVERIFY(e.cmdUpdate()->hasFocus());
            QTest::keyClick(e.cmdUpdate(), attempt % 2 ? Qt::Key_Enter : Qt::Key_Return,
                attempt % 2 ? Qt::KeypadModifier : Qt::NoModifier);
            // No new prompt means that nothing was missing any more and the row has been saved.
            if (b.prompts.prompts().size() == before)
                break;
            const ScriptedPrompts::Prompt &p = b.prompts.prompts().last();
            QCOMPARE(p.icon, UiPrompts::Icon::Exclamation);
            refused << p.text;
            QCOMPARE(count(b.connection(), d.table), 0);
            // The n-th refusal must belong to the n-th rule. Only this one field is filled
            // afterwards, so the next press has to stop at the following rule.
            const RequiredField &r = d.required.at(refused.size() - 1);
            QCOMPARE(p.text, r.message);
            if (r.control.isEmpty())
                e.setFieldText(r.index, QStringLiteral(" x "));
            else
                e.findChild<QComboBox *>(r.control)->setCurrentIndex(1);
        }
        QCOMPARE(refused.join(QLatin1Char('|')), messages);
        // Exactly one row: the refused attempts left nothing behind and the last press saved once.
        QCOMPARE(count(b.connection(), d.table), 1);

        // The tree update of the kind, then the next row keeps the parent keys.
        const QString id = scalar(b.connection(), "select max(id) from [" + d.table + "]").toString();
        // value(0) gives an empty string when the host was not called, so a missing call fails the
        // comparison without reading past the list. For a customer with id 1 the expected start is
        // "add:root|Kunden:ID=1|".
        if (nodePrefix.isEmpty())
            QCOMPARE(b.host.calls.value(0), QStringLiteral("click:Owner"));
        else // customers go under the root, all others under the selected node
            QVERIFY2(b.host.calls.value(0).startsWith(QStringLiteral("add:") + (form == "frmKunden" ? "root" : "Owner")
                         + "|" + nodePrefix + id + "|"),
                qPrintable(b.host.calls.value(0)));
        // Such a form closes after a new row too, so there is no next row to check.
        if (d.alwaysClose) {
            QVERIFY(!e.isVisible());
            return;
        }
        QVERIFY(e.isVisible());
        QStringList kept;
        for (int index : d.carried)
            kept << e.fieldText(index);
        // kept follows the order of carried and keys the order of the fields, so the comparison
        // also needs both lists of a description to be in the same order.
        QCOMPARE(kept, keys);
        // Enter on the focused "Schliessen" closes the editor.
        const auto closeWithEnter = qScopeGuard([&e] {
            // The guard runs at every return from here on, failed checks included. The bench was
            // declared earlier and is destroyed later, so the editor still exists at that point.
            if (!e.isVisible())
                return;
            e.cmdClose()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(e.cmdClose(), Qt::Key_Return);
            QVERIFY(!e.isVisible());
        });

        // A grid refresh needs a selected node; the row is written all the same.
        if (nodePrefix.isEmpty()) {
            // Without a selection updateTree has no node to click, so the log must stay empty
            // although the row is written.
            b.host.selected.clear();
            b.host.calls.clear();
            // The parent keys were carried over and still name existing rows, so only the required
            // fields are filled again.
            for (const RequiredField &r : d.required) {
                if (r.control.isEmpty())
                    e.setFieldText(r.index, QStringLiteral("y"));
            }
            // Here the switch goes the other way, so for this form the second save covers a row
            // with DHCP on.
            if (auto *dhcp = e.findChild<QCheckBox *>("chkDHCP"))
                dhcp->setChecked(true);
            e.cmdUpdate()->click();
            QCOMPARE(count(b.connection(), d.table), 2);
            QVERIFY(b.host.calls.isEmpty());
        }
    }

    void dhcpSwitchAndMirror_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // Covers the check box and box 1, which mirrors it as "-1" or "0", the locking of the boxes,
    // and the stored values read back in later editors.
    void dhcpSwitchAndMirror()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        // Two parents, so that the row saved at the end can be found by its own NICID of 8.
        b.addParents({ { "NIC", 7 }, { "NIC", 8 } });
        RecordEditor &e = b.openNew("frmNetwerk");
        e.setFieldText(0, "7");
        auto *dhcp = e.findChild<QCheckBox *>("chkDHCP");
        dhcp->setChecked(true);
        QCOMPARE(e.fieldText(1), QStringLiteral("-1"));
        // Box 0 with the parent key is locked as well, yet its value must still be saved and
        // carried over, which the checks below show.
        for (int index = 0; index <= 6; ++index)
            QVERIFY(!e.txtFields(index)->isEnabled());
        // DHCP on: nothing is required.
        e.cmdUpdate()->click();
        QVERIFY(b.prompts.prompts().isEmpty());
        QCOMPARE(scalar(b.connection(), "select DHCP from Netzwerk").toString(), QStringLiteral("-1"));
        // The next row starts with DHCP off, every box open, and the addresses required.
        QVERIFY(!dhcp->isChecked());
        QCOMPARE(e.fieldText(1), QStringLiteral("0"));
        QVERIFY(e.txtFields(2)->isEnabled());
        QCOMPARE(e.fieldText(0), QStringLiteral("7"));
        // The parent key is still 7 but no address is given, so this save must be refused and the
        // count stays at 1.
        e.cmdUpdate()->click();
        QCOMPARE(b.prompts.prompts().last().text, QStringLiteral("Die IP-Adresse ist zur Speicherung zwingend!"));
        QCOMPARE(count(b.connection(), "Netzwerk"), 1);
        // Closing drops the refused new row before the next editor uses the same record set.
        e.close();

        // A stored 1 shows DHCP on and goes back as -1; an empty DHCP is stored as no value.
        const int stored = b.insert("Netzwerk", "NICID, DHCP, IP", "7, '1', '10.0.0.1'");
        RecordEditor &edit = b.openEdit("frmNetwerk", stored);
        QVERIFY(edit.findChild<QCheckBox *>("chkDHCP")->isChecked());
        // Nothing was changed by the user, and still the stored "1" is replaced by "-1": the save
        // writes DHCP in its own form.
        edit.cmdUpdate()->click();
        QCOMPARE(scalar(b.connection(), "select DHCP from Netzwerk where id = " + QString::number(stored)).toString(),
            QStringLiteral("-1"));
        // This replaces the editor in the bench, so edit and dhcp must not be used after this
        // line.
        RecordEditor &blank = b.openNew("frmNetwerk");
        blank.setFieldText(0, "8");
        blank.setFieldText(2, "1.2.3.4");
        blank.setFieldText(3, "255.0.0.0");
        blank.cmdUpdate()->click();
        QVERIFY(scalar(b.connection(), "select DHCP from Netzwerk where NICID = 8").isNull());
        // The addresses keep the caret where it is: entering a box selects nothing.
        blank.setFieldText(2, "abc");
        // There is text in the box, so a selection would be possible. Nothing selected therefore
        // shows that this form has selection on focus turned off.
        blank.focusField(2);
        QVERIFY(!qobject_cast<QLineEdit *>(blank.txtFields(2))->hasSelectedText());
    }

    void serviceFlag_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void serviceFlag()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParents({ { "Server", 3 } });
        // Status 1 is neither of the two values the check box writes, which are -1 and 0.
        const int one = b.insert("Dienste", "ServerID, Name, Status", "3, 'a', 1");
        RecordEditor &e = b.openEdit("frmDienste", one);
        auto *active = e.findChild<QCheckBox *>("chkAktiv");
        QVERIFY(active->isChecked());
        e.cmdUpdate()->click();
        // Unlike DHCP in frmNetwerk, an untouched 1 stays 1 here.
        QCOMPARE(scalar(b.connection(), "select Status from Dienste").toInt(), 1);

        RecordEditor &n = b.openNew("frmDienste");
        n.setFieldText(0, "3");
        active = n.findChild<QCheckBox *>("chkAktiv");
        // This form starts on its own control and not on a numbered box, so focusedIndex would
        // give -1 and the widget itself is compared.
        QCOMPARE(n.focusWidget(), active);
        QVERIFY(!active->isChecked());
        // A click, as the user makes it, puts "-1" into box 5 at once, before any save.
        active->click();
        QCOMPARE(n.fieldText(5), QStringLiteral("-1"));
        n.setFieldText(2, "aktiv");
        n.cmdUpdate()->click();
        QCOMPARE(scalar(b.connection(), "select Status from Dienste where Name = 'aktiv'").toInt(), -1);
        // The next service starts inactive and is stored with 0.
        QVERIFY(!active->isChecked());
        QCOMPARE(n.focusWidget(), active);
        n.setFieldText(2, "leer");
        n.cmdUpdate()->click();
        QCOMPARE(scalar(b.connection(), "select Status from Dienste where Name = 'leer'").toInt(), 0);
        // The arrows go by index: down in the name lands in the note.
        n.focusField(2);
        // keyClick sends a press and a release. The editor moves on the release, so a press alone
        // would leave the focus where it is.
        QTest::keyClick(n.txtFields(2), Qt::Key_Down);
        QCOMPARE(focusedIndex(n), 3);
    }

    void driveType_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // Follows the type list through a refused save, a new drive, a second drive that keeps the
    // type, and an edit that changes the picture in the tree.
    void driveType()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParents({ { "Server", 3 }, { "Arbeitstation", 4 } });
        b.host.addNode("Server:ID=3");
        // The new drive's key starts with "Laufwerke:ID=" and the selected node's does not, so the
        // server's node itself becomes the parent.
        b.host.selected = "Server:ID=3";
        RecordEditor &e = b.openNew("frmLaufwerke");
        e.setFieldText(0, "3");
        auto *list = e.findChild<QComboBox *>("cmbTyp");
        QCOMPARE(list->currentIndex(), -1);
        e.setFieldText(2, "C:");
        e.cmdUpdate()->click();
        QCOMPARE(b.prompts.prompts().last().text, QStringLiteral("Den Laufwerkstyp ist zur Speicherung zwingend!"));
        // The rule names a control and not a box, so the focus must go to the list itself.
        QCOMPARE(e.focusWidget(), list);
        list->setCurrentIndex(list->findText("Festplatte"));
        // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user,
        // so the test emits it to stand in for that choice.
        emit list->activated(list->currentIndex());
        e.cmdUpdate()->click();
        const QString first = scalar(b.connection(), "select max(id) from Laufwerke").toString();
        // The logged parts are parent, key, text, picture and property field. The picture is the
        // drive type, so it depends on the input and not on the form alone.
        QCOMPARE(b.host.calls.value(0), "add:Server:ID=3|Laufwerke:ID=" + first + "|C:|Festplatte|LaufwerksID");
        // The type stays chosen for the next drive of the same machine.
        QCOMPARE(list->currentText(), QStringLiteral("Festplatte"));
        e.setFieldText(2, "D:");
        // The list is not touched for the second drive, so its type can only come from the choice
        // carried over.
        e.cmdUpdate()->click();
        QCOMPARE(scalar(b.connection(), "select Typ from Laufwerke where Bezeichnung = 'D:'").toString(),
            QStringLiteral("Festplatte"));
        e.close();

        // Editing shows the stored type and changes the node's picture with it.
        const int floppy = b.insert("Laufwerke", "ArbeitstationID, Bezeichnung, Typ", "4, 'A:', 'Floppy'");
        const QString key = "Laufwerke:ID=" + QString::number(floppy);
        // The node must be in the tree beforehand, or the save would add one instead of changing
        // it.
        b.host.addNode(key, "Arbeitstation:ID=4");
        // The host is shared with the first part of the test, so its calls are removed before the
        // log is compared as a whole.
        b.host.calls.clear();
        RecordEditor &edit = b.openEdit("frmLaufwerke", floppy);
        list = edit.findChild<QComboBox *>("cmbTyp");
        QCOMPARE(list->currentText(), QStringLiteral("Floppy"));
        list->setCurrentIndex(list->findText("CD-Rom"));
        emit list->activated(list->currentIndex());
        edit.cmdUpdate()->click();
        // The order is checked too: first the click on the node, then its text, then its picture.
        QCOMPARE(b.host.calls, QStringList({ "click:" + key, "text:" + key + "=A:", "image:" + key + "=CD-Rom" }));
        QCOMPARE(scalar(b.connection(), "select Typ from Laufwerke where id = " + QString::number(floppy)).toString(),
            QStringLiteral("CD-Rom"));
        // A stored type that is none of the list's shows no choice.
        const int odd = b.insert("Laufwerke", "ServerID, Bezeichnung, Typ", "3, 'T:', 'Streamer'");
        // "Streamer" is stored but not in the list. The editor must open without a choice rather
        // than show a wrong type.
        QCOMPARE(b.openEdit("frmLaufwerke", odd).findChild<QComboBox *>("cmbTyp")->currentIndex(), -1);
    }

    void recordTypeMenu_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // Covers the menu as the only way to set the record type: the box is read-only, and the choice
    // fills it and moves the focus on to the data.
    void recordTypeMenu()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParents({ { "DNS_Zonen", 15 } });
        RecordEditor &e = b.openNew("frmZoneninfo");
        e.setFieldText(0, "15");
        auto *type = qobject_cast<QLineEdit *>(e.txtFields(2));
        QVERIFY(type->isReadOnly());
        // Without TAB focus the box is also passed over when Enter moves through the form.
        QVERIFY(!(type->focusPolicy() & Qt::TabFocus));
        const QList<QAction *> items = e.findChild<QMenu *>("mnuMain")->actions();
        QCOMPARE(items.size(), 19);
        QCOMPARE(items.at(0)->text(), QStringLiteral("ASF Datenbank"));
        QCOMPARE(items.at(18)->text(), QStringLiteral("Zeiger"));
        // trigger() runs the action without opening the menu. Position 11 must stay
        // "Mail-Exchanger", which the next line checks.
        items.at(11)->trigger();
        QCOMPARE(type->text(), QStringLiteral("Mail-Exchanger"));
        QCOMPARE(focusedIndex(e), 3);
        e.setFieldText(3, "10 mail.example.com.");
        e.cmdUpdate()->click();
        QCOMPARE(scalar(b.connection(), "select Typ from DNS_Zoneninfo").toString(), QStringLiteral("Mail-Exchanger"));
        // The name was left empty and must be stored as null and not as an empty text.
        QVERIFY(scalar(b.connection(), "select Name from DNS_Zoneninfo").isNull());
        QCOMPARE(type->text(), QString());
        // After the save the next row starts in the name box again, and the type chosen before is
        // gone.
        QCOMPARE(focusedIndex(e), 1);
    }

    void recordTypeButton_enterOpensTheMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Enter of the number pad") << int(Qt::Key_Enter);
    }
    // Checks both Enter keys on the button behind the record type, with the menu really opened.
    void recordTypeButton_enterOpensTheMenu()
    {
        QFETCH(int, key);
        Bench b("sqlite");
        QVERIFY(b.db.isReady());
        b.addParents({ { "DNS_Zonen", 15 } });
        RecordEditor &e = b.openNew("frmZoneninfo");
        auto *button = e.findChild<QPushButton *>("cmdTyp");
        auto *menu = e.findChild<QMenu *>("mnuMain");
        QVERIFY(button && menu);
        // Enter in the name field goes on to the button, Enter there opens the record types.
        e.focusField(1);
        QTest::keyClick(e.txtFields(1), Qt::Key_Return);
        // Box 2 is still empty, so the chooser's button is not passed over and the Enter must stop
        // at it.
        QCOMPARE(e.focusWidget(), button);
        // The Enter that brought the focus here must not open the menu as well.
        QVERIFY(!menu->isVisible());
        QTest::keyClick(button, Qt::Key(key));
        // The menu may appear only after the event loop has run, so the check waits for up to five
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        menu->actions().at(5)->trigger();
        // Triggering an action from code does not close an open menu, so it is closed explicitly.
        menu->close();
        QCOMPARE(e.fieldText(2), QStringLiteral("Host"));
        QCOMPARE(focusedIndex(e), 3);
    }

    // Each of the three forms appears twice, once complete and once with one required field left
    // empty. An empty message stands for the complete case.
    void chooserThenReturn_savesOrNamesTheMissingField_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("missing"); // the message for the field left empty; empty: the row is saved
        // Every editor with a chooser: the record types' menu, the drive types' list, the logo's file dialog.
        QTest::newRow("record type, saved") << "frmZoneninfo"
                                            << "";
        QTest::newRow("record type, no data") << "frmZoneninfo"
                                              << "Die Zonendaten ist zur Speicherung zwingend!";
        QTest::newRow("drive type, saved") << "frmLaufwerke"
                                           << "";
        QTest::newRow("drive type, no name") << "frmLaufwerke"
                                             << "Die Laufwerksbezeichnung ist zur Speicherung zwingend!";
        QTest::newRow("customer logo, saved") << "frmKunden"
                                              << "";
        QTest::newRow("customer logo, no name") << "frmKunden"
                                                << "Der Name ist zur Speicherung zwingend!";
    }
    // Checks that a single Return after a choice leads to the save, whichever control the choice
    // left the focus on.
    void chooserThenReturn_savesOrNamesTheMissingField()
    {
        // The user types, makes a choice with the mouse, types on where the focus went, and presses Return.
        QFETCH(QString, form);
        QFETCH(QString, missing);
        Bench b("sqlite");
        QVERIFY(b.db.isReady());
        b.addParents({ { "DNS_Zonen", 15 }, { "Server", 3 } });
        b.host.addNode("root");
        b.host.selected = "root";
        RecordEditor &e = b.openNew(form);
        // The box is focused first, which also brings its page to the front, and the text then
        // arrives as key events, as from a user.
        const auto type = [&e](int index, const QString &text) {
            e.focusField(index);
            QTest::keyClicks(e.txtFields(index), text);
        };
        QString table = e.description().table;
        if (form == QLatin1String("frmZoneninfo")) {
            e.setFieldText(0, "15");
            type(1, "srv-dc01");
            auto *button = e.findChild<QPushButton *>("cmdTyp");
            auto *menu = e.findChild<QMenu *>("mnuMain");
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
            QAction *host = menu->actions().at(5);
            // A menu draws its entries itself and has no widget for each, so the click goes to the
            // middle of the entry's rectangle.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(host).center());
            QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 5000);
            QCOMPARE(e.fieldText(2), QStringLiteral("Host"));
            if (missing.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), "192.168.10.10");
        } else if (form == QLatin1String("frmLaufwerke")) {
            e.setFieldText(0, "3");
            if (missing.isEmpty())
                type(2, "System");
            auto *list = e.findChild<QComboBox *>("cmbTyp");
            QTest::mouseClick(list, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(list->view()->isVisible(), 5000);
            // Row 1 is the second entry, "Festplatte". Return in the opened list then makes the
            // choice as a user would, so activated is emitted without help.
            list->view()->setCurrentIndex(list->model()->index(1, 0));
            QTest::keyClick(list->view(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!list->view()->isVisible(), 5000);
            QCOMPARE(list->currentText(), QStringLiteral("Festplatte"));
        } else {
            if (missing.isEmpty())
                type(1, "Neumann KG");
            e.setCurrentPage(1);
            // The answer must be ready before the click, because the click handler asks for the
            // file before it returns.
            b.prompts.answerOpenFile({ true, QStringLiteral("/daten/logo.bmp"), 1 });
            QTest::mouseClick(e.findChild<QPushButton *>("cmdBrowse"), Qt::LeftButton);
            QCOMPARE(e.findChild<QLineEdit *>("txtLogo")->text(), QStringLiteral("/daten/logo.bmp"));
        }
        QWidget *focus = QApplication::focusWidget();
        // The focus must be back inside the editor after the menu, list or file dialog has closed,
        // or the Return below would go astray.
        QVERIFY(focus && e.isAncestorOf(focus));
        // The file dialog and other prompts may already have been logged, so only the difference
        // from here on counts.
        const qsizetype asked = b.prompts.prompts().size();
        QTest::keyClick(focus, Qt::Key_Return);

        if (!missing.isEmpty()) {
            // Exactly one message: a Return handled twice would show two.
            QCOMPARE(b.prompts.prompts().size(), asked + 1);
            QCOMPARE(b.prompts.prompts().last().text, missing);
            QCOMPARE(count(b.connection(), table), 0);
            return;
        }
        QCOMPARE(b.prompts.prompts().size(), asked);
        // One row also shows that the single Return did not save twice.
        QCOMPARE(count(b.connection(), table), 1);
        if (form == QLatin1String("frmZoneninfo")) {
            QCOMPARE(scalar(b.connection(), "select Name from DNS_Zoneninfo").toString(), QStringLiteral("srv-dc01"));
            QCOMPARE(scalar(b.connection(), "select Typ from DNS_Zoneninfo").toString(), QStringLiteral("Host"));
            QCOMPARE(
                scalar(b.connection(), "select Daten from DNS_Zoneninfo").toString(), QStringLiteral("192.168.10.10"));
        } else if (form == QLatin1String("frmLaufwerke")) {
            QCOMPARE(scalar(b.connection(), "select Typ from Laufwerke").toString(), QStringLiteral("Festplatte"));
        } else {
            QCOMPARE(
                scalar(b.connection(), "select LogoDatei from Kunden").toString(), QStringLiteral("/daten/logo.bmp"));
        }
    }

    // The two rows differ only in the selected node: the root, where the customers are listed, or
    // another customer.
    void newCustomer_listedAndChosenWhereTheCustomersAreListed_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("listed");
        QTest::newRow("the customers' list") << "root" << true;
        QTest::newRow("another customer's node") << "Kunden:ID=900" << false;
    }
    // A new customer always goes under the root, but the list is read again only while the root is
    // selected.
    void newCustomer_listedAndChosenWhereTheCustomersAreListed()
    {
        QFETCH(QString, selected);
        QFETCH(bool, listed);
        Bench b("sqlite");
        QVERIFY(b.db.isReady());
        b.host.addNode("root");
        b.host.addNode("Kunden:ID=900", "root");
        b.host.selected = selected;
        RecordEditor &e = b.openNew("frmKunden");
        e.setFieldText(1, "Neumann KG");
        e.cmdUpdate()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(e.cmdUpdate(), Qt::Key_Return);
        const QString id = scalar(b.connection(), "select id from Kunden").toString();
        // For an id of 1 this expects "add:root|Kunden:ID=1|Neumann KG|user|KundenID" and then
        // "visible:Kunden:ID=1".
        QStringList expected { "add:root|Kunden:ID=" + id + "|Neumann KG|user|KundenID", "visible:Kunden:ID=" + id };
        // The list is read again with the new customer chosen, as after an edit.
        if (listed)
            expected << "click:root|Kunden=" + id;
        // The whole log is compared, so an extra click in the second case fails as surely as a
        // missing one in the first.
        QCOMPARE(b.host.calls, expected);
    }

    // In this form Enter in the name box saves at once instead of moving on: the first press is
    // refused for the empty name, the second writes the row.
    void zoneEnterSaves()
    {
        Bench b("sqlite");
        QVERIFY(b.db.isReady());
        b.addParents({ { "DNS", 6 } });
        b.host.addNode("DNS_Zonen:DNSID=6");
        b.host.selected = "DNS_Zonen:DNSID=6";
        RecordEditor &e = b.openNew("frmZonen");
        e.setFieldText(0, "6");
        // The key goes straight to the box, so the save must come from the box's own Enter
        // handling and not from a focused button.
        QTest::keyClick(e.txtFields(1), Qt::Key_Return);
        QCOMPARE(b.prompts.prompts().last().text, QStringLiteral("Der Name ist zur Speicherung zwingend!"));
        QTest::keyClicks(e.txtFields(1), "example.com");
        QTest::keyClick(e.txtFields(1), Qt::Key_Return);
        const QString id = scalar(b.connection(), "select id from DNS_Zonen").toString();
        // The node's key prefix is not built from the table's name: the row lies in DNS_Zonen,
        // while its key starts with "DNS_Zoneninfo:ZonenID=".
        QCOMPARE(
            b.host.calls.value(0), "add:DNS_Zonen:DNSID=6|DNS_Zoneninfo:ZonenID=" + id + "|example.com|folder|ZonenID");
    }

    void shareWritesOnlyTheSetOwner_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // A share belongs to a server or to a workstation. Only the key that was set may be written;
    // the other column must stay null, since an empty text or 0 would name a parent that does not
    // exist.
    void shareWritesOnlyTheSetOwner()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParents({ { "Server", 3 } });
        RecordEditor &e = b.openNew("frmFreigaben");
        e.setFieldText(0, "3");
        e.setFieldText(2, "daten");
        e.setFieldText(4, "D:\\daten");
        e.cmdUpdate()->click();
        // A second record set reads the row back from the database, so the check does not rest on
        // what the editor still holds.
        Db::Recordset row;
        row.open("select * from Freigaben", b.connection());
        QCOMPARE(row.value("ServerID").toInt(), 3);
        QVERIFY(row.value("ArbeitstationID").isNull());
        QCOMPARE(row.value("Pfad").toString(), QStringLiteral("D:\\daten"));
    }

    // Follows the focus across the pages of the account form: with Enter, with the arrow up, and
    // after a save from another page.
    void accountPages_focusShowsThePage()
    {
        Bench b("sqlite");
        QVERIFY(b.db.isReady());
        b.addParents({ { "Arbeitstation", 4 } });
        RecordEditor &e = b.openNew("frmBenutzer");
        QCOMPARE(focusedIndex(e), 2); // opened with the focus in the first field
        e.setFieldText(1, "4");
        e.focusField(8);
        // Box 8 is on page 0 and box 9 on page 1, so one Enter has to change both the page and the
        // focus. Arrow up in box 9 must undo both.
        QTest::keyClick(e.txtFields(8), Qt::Key_Return);
        QCOMPARE(focusedIndex(e), 9);
        QCOMPARE(e.SSTab1()->currentIndex(), 1);
        QTest::keyClick(e.txtFields(9), Qt::Key_Up);
        QCOMPARE(focusedIndex(e), 8);
        QCOMPARE(e.SSTab1()->currentIndex(), 0);
        // A page the user shows keeps no field from taking the focus after a save: its page comes to the front.
        e.setFieldText(2, "admin");
        // The last page is shown as a user would do it. Box 2, which takes the focus after the
        // save, is then not visible and could not take it until its page is in front.
        e.SSTab1()->setCurrentIndex(2);
        e.cmdUpdate()->click();
        QCOMPARE(count(b.connection(), "Benutzer"), 1);
        QCOMPARE(focusedIndex(e), 2);
        QCOMPARE(e.SSTab1()->currentIndex(), 0);
        // The workstation's key survives the save, so the next account belongs to the same
        // machine.
        QCOMPARE(e.fieldText(1), QStringLiteral("4"));
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it is required
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(EditorFormsTest)
#include "EditorFormsTest.moc"
