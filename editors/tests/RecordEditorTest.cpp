#include "FakeHost.h"

#include <EditorForms.h>
#include <RecordBinding.h>
#include <RecordEditor.h>
#include <ScriptedPrompts.h>
#include <TestDatabase.h>
#include <db/Recordset.h>

#include <QLineEdit>
#include <QSqlQuery>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// Returns the first column of the first row, or an invalid QVariant when the query finds nothing.
// Callers convert the result, so a missing row reads as 0 or as an empty text; a test that has to
// tell the two apart must also count the rows.
QVariant scalar(Db::Connection c, const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, c);
    // Beginning and end at once means the set has no row, so no value is asked of it.
    return rs.bof() && rs.eof() ? QVariant() : rs.value(0);
}

// The table name is put in brackets, but the condition is pasted in as it stands, so the caller
// supplies valid SQL. For example, "Server" with "Name = 'eins'" becomes select count(*) from
// [Server] where Name = 'eins'.
int count(Db::Connection c, const QString &table, const QString &where = QString())
{
    return scalar(c, QStringLiteral("select count(*) from [") + table + QStringLiteral("]")
                         + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
        .toInt();
}

/** One test's database, main-window stand-in, prompts and the editor on its record set. */
struct Bench
{
    // Building the database can fail without an exception here, so a test checks db.isReady()
    // before it uses anything else of the bench.
    explicit Bench(const QString &engine)
        : db(engine)
    {
    }
    // The order of these members matters: they are destroyed from last to first, so the editor
    // goes before the record set and the host it was given, and the database goes last.
    TestDatabase db;
    FakeHost host;
    // This struct doesn't hand the prompts to the editor, yet the messages of a save are read from
    // here, in the order in which they were shown.
    ScriptedPrompts prompts;
    Db::Recordset rs;
    // Holds one editor at a time. The next openNew or openEdit destroys the previous one, so a
    // reference returned earlier must not be used after that.
    std::unique_ptr<RecordEditor> editor;

    Db::Connection connection() const { return db.connection(); }

    /** The editor of a form on a fresh row, the parent key (if any) in box 0. */
    RecordEditor &openNew(const QString &form, const QString &parentId = QString())
    {
        const EditorDescription *d = EditorForms::find(form);
        // Replaces the previous editor before rs is reopened below, so no old editor is still
        // attached to the set when its query changes.
        editor = std::make_unique<RecordEditor>(*d, host);
        // The condition is meant to match no row: the set comes back empty but with the columns of
        // the form's table, which is what addNew needs.
        rs.open(QStringLiteral("Select * from [") + d->table + QStringLiteral("] where id=-1"), db.connection());
        editor->setRecordset(&rs);
        // The row is begun after the set is attached and before box 0 is filled, so that the
        // parent key belongs to the row about to be saved.
        editor->datPrimaryRS().addNew();
        if (!parentId.isEmpty())
            editor->setFieldText(0, parentId);
        editor->show();
        editor->activateWindow();
        // An editor that never becomes active shows in the focus checks of the test itself.
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("The editor did not become active.");
        return *editor;
    }

    /** The editor of a form on the stored row id, in edit mode. */
    RecordEditor &openEdit(const QString &form, int id)
    {
        const EditorDescription *d = EditorForms::find(form);
        editor = std::make_unique<RecordEditor>(*d, host);
        rs.open(QStringLiteral("Select * from [") + d->table + QStringLiteral("] where id=") + QString::number(id),
                db.connection());
        // Makes the coming save an edit: in the machine and router tests the editor then closes,
        // whereas after a new row it stays open with the next one. openNew leaves the flag at its
        // default.
        editor->EditMode = true;
        editor->setRecordset(&rs);
        editor->show();
        editor->activateWindow();
        // An editor that never becomes active shows in the focus checks of the test itself.
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("The editor did not become active.");
        return *editor;
    }

    /** The row a new record hangs under: a row is saved only below a parent that exists. */
    void addParent(const QString &table, int id)
    {
        // Gives the row a fixed id, so a test can name the parent beforehand: addParent("Kunden",
        // 3) fits the node key "Kunden:ID=3" and the "3" passed to openNew. Other columns are not
        // set.
        db.connection().execute(QStringLiteral("insert into [") + table + QStringLiteral("] (id) values (")
                                + QString::number(id) + QLatin1Char(')'));
    }

    // Runs an insert and returns the id of the new row, taken as the highest id in that table.
    // This holds as long as ids grow and nobody else inserts in between.
    int insert(const QString &sql)
    {
        Db::Connection c = db.connection();
        c.execute(sql);
        // The table name is the third word of the statement: "insert into Server (KundenID, Name)
        // ..." gives "Server". The statement must therefore start with "insert into", use single
        // spaces and name a table without spaces.
        return scalar(c, QStringLiteral("select max(id) from ") + sql.section(QLatin1Char(' '), 2, 2)).toInt();
    }
};

QString box(const RecordEditor &e, int index)
{
    return e.fieldText(index);
}

// Gives the index of the box that has the focus within the editor's window, or -1 when nothing has
// it or when the focused widget, such as a button, carries no txtFieldsIndex property. Real
// indexes start at 0, so -1 can't be mistaken for a box.
int focusedIndex(const RecordEditor &e)
{
    const QWidget *focus = e.focusWidget();
    const QVariant index = focus ? focus->property("txtFieldsIndex") : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

} // namespace

/** The editor frame over the customer, machine, router and BIOS editors, on both engines. */
class RecordEditorTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row. The bench is a local variable of the test and has destroyed its
    // editor by then, also when a check failed and returned early, so this closes only what was
    // left open elsewhere.
    void cleanup() { QApplication::closeAllWindows(); }

    // Four forms with two kinds of blank make eight rows per engine. The three spaces show that a
    // name of nothing but blanks counts as missing, although spaces around a real name are stored,
    // as save_storesTextVerbatim checks.
    void required_refusedWithMessageAndNothingWritten_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("blank");
        QTest::addColumn<QString>("message");
        const QList<std::tuple<const char *, int, const char *>> cases {
            { "frmKunden", 1, "Der Name ist zur Speicherung zwingend!" },
            { "frmServer", 2, "Der Servername ist zur Speicherung zwingend!" },
            { "frmArbeitsstation", 2, "Der Arbeitstationsname ist zur Speicherung zwingend!" },
            { "frmRouter", 1, "Der Routername ist zur Speicherung zwingend!" },
        };
        for (const QString &engine : TestDatabase::engines()) {
            for (const auto &[form, field, message] : cases) {
                for (const char *blank : { "", "   " })
                    QTest::addRow("%s %s '%s'", qPrintable(engine), form, blank)
                        << engine << form << field << blank << QString::fromUtf8(message);
            }
        }
    }
    void required_refusedWithMessageAndNothingWritten()
    {
        QFETCH(QString, engine);
        QFETCH(QString, form);
        QFETCH(int, field);
        QFETCH(QString, blank);
        QFETCH(QString, message);
        Bench b(engine);
        QVERIFY2(b.db.isReady(), qPrintable(b.db.errorText()));
        b.host.addNode("Kunden:ID=1", "root");
        b.host.selected = "Kunden:ID=1";
        // A customer has no parent, so box 0 stays free for that form. The others get customer 1,
        // which exists as a tree node but not as a row; since the one prompt expected is about the
        // name, the missing name is reported ahead of the missing parent.
        RecordEditor &e = b.openNew(form, form == "frmKunden" ? QString() : QStringLiteral("1"));
        const EditorDescription &d = e.description();
        // Every other box has input: only the required one is missing.
        for (const EditorField &f : d.fields) {
            // Hidden boxes are skipped because an "x" there would overwrite the parent key that
            // openNew placed in box 0.
            if (f.kind != EditorField::Kind::Hidden && f.index != field)
                e.setFieldText(f.index, QStringLiteral("x"));
        }
        e.setFieldText(field, blank);
        // Starts from the form's first field, so that, where the required box is a different one,
        // finding the focus there later proves that the refusal moved it.
        e.focusField(d.firstField);
        e.cmdUpdate()->click();

        // The count is checked first, since a failed QCOMPARE leaves the test and first() must not
        // be called on an empty list.
        QCOMPARE(b.prompts.prompts().size(), 1);
        QCOMPARE(b.prompts.prompts().first().text, message);
        QCOMPARE(b.prompts.prompts().first().icon, UiPrompts::Icon::Exclamation);
        QCOMPARE(count(b.connection(), d.table), 0);
        // A new machine brings a BIOS row with it, so a refused save must not leave one behind
        // either.
        QCOMPARE(count(b.connection(), "Bios"), 0);
        QCOMPARE(focusedIndex(e), field);
        QVERIFY(e.isVisible());
        QVERIFY(b.host.calls.isEmpty());
    }

    void save_storesTextVerbatim_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void save_storesTextVerbatim()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Kunden", 3);
        b.host.addNode("Kunden:ID=3", "root");
        b.host.selected = "Kunden:ID=3";
        RecordEditor &e = b.openNew("frmServer", "3");
        // Spaces at both ends, both kinds of quotes, brackets, a semicolon and umlauts: characters
        // that would be lost or would break the statement if the text were trimmed or pasted into
        // SQL.
        const QString odd = QStringLiteral("  O'Brien \"x\" [a]; ÄÖÜß ");
        // 49 letters and one umlaut are 50 characters but 51 bytes in UTF-8, so a limit counted in
        // bytes would cut the text.
        const QString atLimit = QString(49, QLatin1Char('y')) + QStringLiteral("ä");
        e.setFieldText(1, QStringLiteral(" corp"));
        e.setFieldText(2, odd);
        e.setFieldText(3, atLimit);
        // A text that looks like a number, put into the box of a column named like a date. It has
        // to come back as "1003", neither converted nor reformatted.
        e.setFieldText(9, QStringLiteral("1003"));
        // Typing beyond a box's limit is not possible.
        auto *cpu = qobject_cast<QLineEdit *>(e.txtFields(7));
        cpu->clear();
        // Sends sixty key events to the box itself; the ten beyond its limit are dropped, which
        // leaves the fifty that are compared here and again in the stored row.
        QTest::keyClicks(cpu, QString(60, QLatin1Char('c')));
        QCOMPARE(cpu->text().size(), 50);
        e.cmdUpdate()->click();
        // value(0) yields a default entry when the list is empty, so the failure text can be built
        // whether or not there was a prompt.
        QVERIFY2(b.prompts.prompts().isEmpty(), qPrintable(b.prompts.prompts().value(0).text));

        Db::Recordset row;
        row.open("select * from Server", b.connection());
        QCOMPARE(row.recordCount(), 1);
        QCOMPARE(row.value("Name").toString(), odd);
        QCOMPARE(row.value("Domäne").toString(), QStringLiteral(" corp"));
        QCOMPARE(row.value("Funktion").toString(), atLimit);
        QCOMPARE(row.value("CPU").toString(), QString(50, QLatin1Char('c')));
        QCOMPARE(row.value("Installationsdatum").toString(), QStringLiteral("1003"));
        // Nobody typed this value: it comes from the parent key in box 0, a text that ends up as a
        // number in the column.
        QCOMPARE(row.value("KundenID").toInt(), 3);
        // Untouched columns stay Null; the domain keeps its leading space after the point.
        QVERIFY(row.value("Servicepack").isNull());
        const QString key = QStringLiteral("Server:ID=") + row.value("id").toString();
        QCOMPARE(b.host.texts.value(key), odd + QStringLiteral(". corp"));
    }

    // The name sits in box 2 for servers and workstations but in box 1 for routers, which is why
    // its index is part of the data. The prefix and the BIOS column tell how the new id shows up
    // in the tree and in the BIOS table.
    void newMachine_nodeFoldersAndOneBiosRow_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("biosColumn");
        QTest::addColumn<int>("nameField");
        for (const QString &engine : TestDatabase::engines()) {
            QTest::addRow("%s server", qPrintable(engine))
                << engine << "frmServer" << "Server:ID=" << "server" << "ServerID" << 2;
            QTest::addRow("%s workstation", qPrintable(engine))
                << engine << "frmArbeitsstation" << "Arbeitstation:ID=" << "computer" << "ArbeitstationID" << 2;
            QTest::addRow("%s router", qPrintable(engine))
                << engine << "frmRouter" << "Router:ID=" << "router" << "RouterID" << 1;
        }
    }
    // Saves two machines in a row from one open editor, to show that the fresh row offered after a
    // save is independent of the first one and keeps nothing but the customer.
    void newMachine_nodeFoldersAndOneBiosRow()
    {
        QFETCH(QString, engine);
        QFETCH(QString, form);
        QFETCH(QString, prefix);
        QFETCH(QString, image);
        QFETCH(QString, biosColumn);
        QFETCH(int, nameField);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Kunden", 4);
        b.host.addNode("Kunden:ID=4", "root");
        b.host.selected = "Kunden:ID=4";
        RecordEditor &e = b.openNew(form, "4");
        const QString table = e.description().table;

        e.setFieldText(nameField, QStringLiteral("erste"));
        // The neighbouring box gets a text too, so that the check after the save can show that it
        // was emptied and not merely never filled.
        e.setFieldText(nameField + 1, QStringLiteral("weg"));
        e.cmdUpdate()->click();
        const int first = scalar(b.connection(), "select max(id) from [" + table + "]").toInt();
        const QString firstKey = prefix + QString::number(first);
        // An add entry reads parent, key, text, image and a last part that is empty for machines.
        // Comparing the whole list also fixes the order: the node has to exist before its folders
        // are made.
        QCOMPARE(b.host.calls,
            QStringList({ "add:Kunden:ID=4|" + firstKey + "|erste|" + image + "|", "folders:" + firstKey }));
        // Two counts, because one BIOS row that belongs to this machine could still have a stray
        // one beside it.
        QCOMPARE(count(b.connection(), "Bios", biosColumn + " = " + QString::number(first)), 1);
        QCOMPARE(count(b.connection(), "Bios"), 1);

        // The next row: same customer, everything else empty, page 0, focus in the first field.
        QVERIFY(e.isVisible());
        // The parent key is carried over into the fresh row; without it the second machine would
        // have no customer to be saved under.
        QCOMPARE(box(e, 0), QStringLiteral("4"));
        QCOMPARE(box(e, nameField), QString());
        QCOMPARE(box(e, nameField + 1), QString());
        // Forms without pages return null here, so the page is checked only where there are tabs.
        if (e.SSTab1())
            QCOMPARE(e.SSTab1()->currentIndex(), 0);
        QCOMPARE(focusedIndex(e), e.description().firstField);

        // Saved beside a selected machine, the next one goes under the same customer, and its own BIOS row.
        b.host.selected = firstKey;
        // Empties the log so that value(0) below is the first call of the second save.
        b.host.calls.clear();
        e.setFieldText(nameField, QStringLiteral("zweite"));
        e.cmdUpdate()->click();
        const int second = scalar(b.connection(), "select max(id) from [" + table + "]").toInt();
        QVERIFY(second != first);
        // The parent in the entry is still Kunden:ID=4 although the first machine is selected now:
        // the new node goes beside the selected machine, not beneath it.
        QCOMPARE(b.host.calls.value(0), "add:Kunden:ID=4|" + prefix + QString::number(second) + "|zweite|" + image + "|");
        QCOMPARE(count(b.connection(), table, "KundenID = 4"), 2);
        QCOMPARE(count(b.connection(), "Bios"), 2);
        QCOMPARE(count(b.connection(), "Bios", biosColumn + " = " + QString::number(second)), 1);

        // Closing now writes nothing more.
        e.cmdClose()->click();
        QCOMPARE(count(b.connection(), table), 2);
        QCOMPARE(count(b.connection(), "Bios"), 2);
    }

    void editMachine_renamesNodeClosesAndAddsNoBios_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // Changes the name and domain of a stored server whose node is already in the tree, so the
    // node must be renamed and no second node, row or BIOS entry may appear.
    void editMachine_renamesNodeClosesAndAddsNoBios()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Kunden", 2);
        const int id = b.insert("insert into Server (KundenID, Name) values (2, 'alt')");
        const QString key = "Server:ID=" + QString::number(id);
        b.host.addNode("Kunden:ID=2", "root");
        b.host.addNode(key, "Kunden:ID=2");
        b.host.selected = "Kunden:ID=2";
        RecordEditor &e = b.openEdit("frmServer", id);
        QCOMPARE(box(e, 2), QStringLiteral("alt"));
        e.setFieldText(2, QStringLiteral("neu"));
        e.setFieldText(1, QStringLiteral("corp"));
        e.cmdUpdate()->click();

        QVERIFY(!e.isVisible());
        // result() returns a plain int, and QCOMPARE wants the same type on both sides, hence the
        // conversion.
        QCOMPARE(e.result(), int(QDialog::Accepted));
        // The click goes to the server's own node, although its customer is the one selected, and
        // the rename follows it. The new text joins name and domain with a point: "neu" and "corp"
        // give "neu.corp".
        QCOMPARE(b.host.calls, QStringList({ "click:" + key, "text:" + key + "=neu.corp" }));
        QCOMPARE(scalar(b.connection(), "select Name from Server").toString(), QStringLiteral("neu"));
        QCOMPARE(count(b.connection(), "Bios"), 0);
        QCOMPARE(count(b.connection(), "Server"), 1);
    }

    void editRouterMissingFromTree_addedWithFoldersButNoBios_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // The router is in the database but has no node, so the edit has to add one below its
    // customer, with folders, as for a new machine. It is still an edit, hence no BIOS row and a
    // closed editor.
    void editRouterMissingFromTree_addedWithFoldersButNoBios()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Kunden", 2);
        const int id = b.insert("insert into Router (KundenID, Name) values (2, 'gw')");
        const QString key = "Router:ID=" + QString::number(id);
        b.host.addNode("Kunden:ID=2", "root");
        b.host.selected = "Kunden:ID=2";
        RecordEditor &e = b.openEdit("frmRouter", id);
        // Saved without any input: the unchanged save alone brings the missing node into the tree.
        e.cmdUpdate()->click();
        QCOMPARE(b.host.calls, QStringList({ "add:Kunden:ID=2|" + key + "|gw|router|", "folders:" + key }));
        QCOMPARE(count(b.connection(), "Bios"), 0);
        QVERIFY(!e.isVisible());
    }

    void customer_newUnderRootEditClicksSelected_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void customer_newUnderRootEditClicksSelected()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.host.addNode("root");
        b.host.addNode("Kunden:ID=77", "root");
        b.host.addNode("Server:ID=1", "Kunden:ID=77");
        // Selects a node two levels down, below another customer, so that the add entry can show
        // that a new customer goes under the root whatever is selected.
        b.host.selected = "Server:ID=1";
        RecordEditor &e = b.openNew("frmKunden");
        e.setFieldText(1, QStringLiteral("Müller & Söhne"));
        e.setFieldText(15, QStringLiteral("geheim"));
        // Leaves the first page before saving; otherwise the later check that page 0 is shown
        // again would prove nothing.
        e.setCurrentPage(1);
        e.cmdUpdate()->click();
        const QString id = scalar(b.connection(), "select id from Kunden").toString();
        const QString key = "Kunden:ID=" + id;
        // Unlike a machine, a customer has "KundenID" as the last part of its add entry, and the
        // new node is made visible instead of getting folders.
        QCOMPARE(b.host.calls, QStringList({ "add:root|" + key + "|Müller & Söhne|user|KundenID", "visible:" + key }));
        QCOMPARE(scalar(b.connection(), "select Passwort1 from Kunden").toString(), QStringLiteral("geheim"));
        QCOMPARE(e.SSTab1()->currentIndex(), 0);
        QCOMPARE(focusedIndex(e), 0);
        QCOMPARE(box(e, 1), QString());
        e.close();

        // Editing while the root is selected reloads the root's list and renames the customer's node.
        b.host.calls.clear();
        b.host.selected = "root";
        RecordEditor &edit = b.openEdit("frmKunden", id.toInt());
        edit.setFieldText(1, QStringLiteral("Meier"));
        edit.cmdUpdate()->click();
        // Here the click goes to the selected root, not to the edited customer, and comes before
        // the rename. Swapping the two calls would fail the test.
        QCOMPARE(b.host.calls, QStringList({ "click:root", "text:" + key + "=Meier" }));
    }

    void customerLogo_browseDeleteAndCancel_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // Walks through the ways the logo path can change: a cancelled choice, a choice that is
    // dropped on closing, and a deletion that is saved. The stored path may change only in the
    // last case.
    void customerLogo_browseDeleteAndCancel()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        const int id = b.insert("insert into Kunden (Kunde, LogoDatei) values ('K', '/alt/logo.bmp')");
        b.host.addNode("root");
        b.host.addNode("Kunden:ID=" + QString::number(id), "root");
        b.host.selected = "root";

        RecordEditor &e = b.openEdit("frmKunden", id);
        auto *logo = e.findChild<QLineEdit *>("txtLogo");
        // The path can't be typed, so the buttons beside it are the user's way to change it.
        QVERIFY(logo->isReadOnly());
        QCOMPARE(logo->text(), QStringLiteral("/alt/logo.bmp"));
        // The answer has to be queued before the click, because the click asks for the file at
        // once. False with no name stands for a cancelled dialog, after which the old path must
        // remain.
        b.prompts.answerOpenFile({ false, QString(), 1 });
        e.findChild<QPushButton *>("cmdBrowse")->click();
        QCOMPARE(logo->text(), QStringLiteral("/alt/logo.bmp"));
        // last() is the request just made; the filter is compared as one text, the description and
        // its patterns parted by a bar.
        QCOMPARE(b.prompts.prompts().last().fileRequest.filter, QStringLiteral("Unterstützte Formate|*.bmp;*.gif;*.jpg"));
        QCOMPARE(b.prompts.prompts().last().fileRequest.title, QStringLiteral("Logo für Dokummentation"));
        b.prompts.answerOpenFile({ true, QStringLiteral("/neu/logo.jpg"), 1 });
        e.findChild<QPushButton *>("cmdBrowse")->click();
        QCOMPARE(logo->text(), QStringLiteral("/neu/logo.jpg"));
        // Chosen but not saved: the stored path stays.
        e.cmdClose()->click();
        QCOMPARE(scalar(b.connection(), "select LogoDatei from Kunden").toString(), QStringLiteral("/alt/logo.bmp"));

        RecordEditor &again = b.openEdit("frmKunden", id);
        again.findChild<QPushButton *>("cmdDelete")->click();
        again.cmdUpdate()->click();
        // QCOMPARE treats a null and an empty QString as equal, so the check passes whether the
        // column holds Null or an empty text.
        QCOMPARE(scalar(b.connection(), "select LogoDatei from Kunden").toString(), QString());
    }

    void bios_verbatimAlwaysClosesRefreshOnlyWithSelection_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void bios_verbatimAlwaysClosesRefreshOnlyWithSelection()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Server", 5);
        const int id = b.insert("insert into Bios (ServerID) values (5)");
        // The node key carries the id of the server, 5, and not the id of the BIOS row, which is
        // the one openEdit needs.
        b.host.addNode("Bios:ServerID=5");
        b.host.selected = "Bios:ServerID=5";
        RecordEditor &e = b.openEdit("frmBios", id);
        e.EditMode = false; // the BIOS editor closes after a save either way
        e.setFieldText(3, QStringLiteral("1003"));
        // Digits and points could be taken for a version, an address or a number; the text must be
        // stored as typed, like the "1003" above.
        e.setFieldText(5, QStringLiteral("1.2.3.4"));
        e.cmdUpdate()->click();
        QVERIFY(!e.isVisible());
        QCOMPARE(scalar(b.connection(), "select Modell from Bios").toString(), QStringLiteral("1003"));
        QCOMPARE(scalar(b.connection(), "select Typ from Bios").toString(), QStringLiteral("1.2.3.4"));
        QCOMPARE(scalar(b.connection(), "select ServerID from Bios").toInt(), 5);
        // The selected node is clicked to refresh it and nothing else happens: no rename and no
        // added node.
        QCOMPARE(b.host.calls, QStringList({ "click:Bios:ServerID=5" }));

        b.host.calls.clear();
        // Without a selection there is nothing to refresh, so the same save must close the editor
        // and leave the log empty.
        b.host.selected.clear();
        RecordEditor &again = b.openEdit("frmBios", id);
        again.setFieldText(4, QStringLiteral("b"));
        again.cmdUpdate()->click();
        QVERIFY(!again.isVisible());
        QVERIFY(b.host.calls.isEmpty());
        // Both saves changed the row inserted at the start; neither made a second one.
        QCOMPARE(count(b.connection(), "Bios"), 1);
    }

    void close_discardsInput_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // Leaves the editor in two ways, with Escape on an edit and by closing the window on a new
    // row. Both must drop the input and also end the pending change in the record set.
    void close_discardsInput()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Kunden", 1);
        const int id = b.insert("insert into Router (KundenID, Name) values (1, 'gw')");
        RecordEditor &e = b.openEdit("frmRouter", id);
        e.setFieldText(1, QStringLiteral("anders"));
        // Escape is sent to the box with the changed text and has to reach the dialog from there.
        QTest::keyClick(e.txtFields(1), Qt::Key_Escape);
        QVERIFY(!e.isVisible());
        // Looks at the record set itself: a change that was only held back from the database would
        // still show "anders" here.
        QCOMPARE(b.rs.value("Name").toString(), QStringLiteral("gw"));
        QCOMPARE(scalar(b.connection(), "select Name from Router").toString(), QStringLiteral("gw"));

        RecordEditor &n = b.openNew("frmRouter", "1");
        n.setFieldText(1, QStringLiteral("neu"));
        n.close();
        QCOMPARE(count(b.connection(), "Router"), 1);
        // No pending row is left in the set. The count alone wouldn't show this, because a row
        // begun but never written isn't in the table.
        QCOMPARE(b.rs.editMode(), Db::EditMode::None);
    }

    void keyboard_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("focus");
        // The page expected after the key. It is compared only for forms with tabs, so the 0 in
        // the router and BIOS rows isn't checked.
        QTest::addColumn<int>("page");
        // Enter follows the tab order, the arrows the index; page-end and page-start fields turn pages.
        QTest::newRow("server enter") << "frmServer" << 1 << int(Qt::Key_Return) << 2 << 0;
        // Box 10 is the last one on the first page, so going on to box 11 also has to turn to page
        // 1.
        QTest::newRow("server enter page end") << "frmServer" << 10 << int(Qt::Key_Return) << 11 << 1;
        QTest::newRow("server down page end") << "frmServer" << 10 << int(Qt::Key_Down) << 11 << 1;
        QTest::newRow("server down") << "frmServer" << 3 << int(Qt::Key_Down) << 4 << 0;
        QTest::newRow("server up") << "frmServer" << 3 << int(Qt::Key_Up) << 2 << 0;
        // Box 0 holds the hidden parent key and can't take the focus, so Up in box 1 stays where
        // it is.
        QTest::newRow("server up into hidden") << "frmServer" << 1 << int(Qt::Key_Up) << 1 << 0;
        QTest::newRow("server note arrows stay") << "frmServer" << 11 << int(Qt::Key_Up) << 11 << 1;
        QTest::newRow("customer enter page end") << "frmKunden" << 8 << int(Qt::Key_Return) << 9 << 1;
        // Key_Enter is the key of the number pad and must act like Return. From box 9 it goes to
        // 12, the next in tab order, while Down in the following row goes to 10, the next by
        // index.
        QTest::newRow("customer enter by rows") << "frmKunden" << 9 << int(Qt::Key_Enter) << 12 << 1;
        QTest::newRow("customer down by column") << "frmKunden" << 9 << int(Qt::Key_Down) << 10 << 1;
        QTest::newRow("customer down column end") << "frmKunden" << 11 << int(Qt::Key_Down) << 12 << 1;
        // Up at the start of a page goes to the first box of the page before, 0, and not to its
        // last one, 8.
        QTest::newRow("customer up page start") << "frmKunden" << 9 << int(Qt::Key_Up) << 0 << 0;
        // Up in the very first box wraps round to box 20 on the last page. Down in the last BIOS
        // box, by contrast, stays put.
        QTest::newRow("customer up first page") << "frmKunden" << 0 << int(Qt::Key_Up) << 20 << 2;
        QTest::newRow("customer enter last field") << "frmKunden" << 19 << int(Qt::Key_Return) << 20 << 2;
        QTest::newRow("router down into note") << "frmRouter" << 2 << int(Qt::Key_Down) << 3 << 0;
        QTest::newRow("bios down last field") << "frmBios" << 6 << int(Qt::Key_Down) << 6 << 0;
        QTest::newRow("bios enter") << "frmBios" << 4 << int(Qt::Key_Return) << 5 << 0;
    }
    void keyboard()
    {
        QFETCH(QString, form);
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, focus);
        QFETCH(int, page);
        // One engine is enough, since the keys are expected to write nothing.
        Bench b("sqlite");
        QVERIFY(b.db.isReady());
        RecordEditor &e = b.openNew(form, form == "frmKunden" ? QString() : QStringLiteral("1"));
        e.focusField(from);
        // Makes sure the start is right; otherwise the rows in which the focus stays, such as 1 to
        // 1, would pass without showing anything.
        QCOMPARE(focusedIndex(e), from);
        QTest::keyClick(e.txtFields(from), Qt::Key(key));
        QCOMPARE(focusedIndex(e), focus);
        if (e.SSTab1())
            QCOMPARE(e.SSTab1()->currentIndex(), page);
        // No key saved anything.
        QVERIFY(b.prompts.prompts().isEmpty());
        // Return and Enter must only move the focus; a default button in the dialog would turn
        // them into a save.
        QCOMPARE(count(b.connection(), e.description().table), 0);
    }

    // Covers what the table of keys leaves out: in the multi-line note Return belongs to the text,
    // and a box reached with an arrow key has its text selected, so that typing replaces it.
    void keyboard_enterInNoteStartsLineAndFocusSelectsText()
    {
        Bench b("sqlite");
        QVERIFY(b.db.isReady());
        RecordEditor &e = b.openNew("frmRouter", "1");
        auto *noteBox = qobject_cast<QPlainTextEdit *>(e.txtFields(3));
        e.focusField(3);
        QTest::keyClicks(noteBox, "a");
        QTest::keyClick(noteBox, Qt::Key_Return);
        QTest::keyClicks(noteBox, "b");
        QCOMPARE(noteBox->toPlainText(), QStringLiteral("a\nb"));
        QCOMPARE(focusedIndex(e), 3);
        e.setFieldText(1, QStringLiteral("name"));
        e.focusField(2);
        // Up moves from box 2 to box 1, where the whole text "name" must be selected on arrival.
        QTest::keyClick(e.txtFields(2), Qt::Key_Up);
        QCOMPARE(qobject_cast<QLineEdit *>(e.txtFields(1))->selectedText(), QStringLiteral("name"));
        // Neither button takes Enter: nothing was saved.
        QVERIFY(!e.cmdUpdate()->autoDefault() && !e.cmdUpdate()->isDefault());
        QCOMPARE(count(b.connection(), "Router"), 0);
    }

    // The help topic belongs to the page, not to the form alone: F1 on the first customer page
    // asks for 230 and on the third for 1590.
    void help_followsThePage()
    {
        Bench b("sqlite");
        QVERIFY(b.db.isReady());
        RecordEditor &e = b.openNew("frmKunden");
        QTest::keyClick(e.txtFields(0), Qt::Key_F1);
        e.setCurrentPage(2);
        QTest::keyClick(e.txtFields(20), Qt::Key_F1);
        e.setCurrentPage(0);
        // Turning back to the first page is enough to restore its topic; no key is pressed, so the
        // log compared next still has just two entries.
        QCOMPARE(e.helpTopic(), 230);
        QCOMPARE(b.host.calls, QStringList({ "help:230", "help:1590" }));
        // Opening the router form destroys the customer editor, so e is not used from here on. The
        // host and its log live on, hence last().
        RecordEditor &r = b.openNew("frmRouter", "1");
        QTest::keyClick(r.txtFields(1), Qt::Key_F1);
        QCOMPARE(b.host.calls.last(), QStringLiteral("help:310"));
    }

    void failingTreeStep_reportedAndSaveFinishes_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void failingTreeStep_reportedAndSaveFinishes()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Kunden", 1);
        b.host.addNode("Kunden:ID=1", "root");
        b.host.selected = "Kunden:ID=1";
        // Set before the save, so the rows can be written but the step in the tree fails.
        b.host.failTree = true;
        RecordEditor &e = b.openNew("frmServer", "1");
        e.setFieldText(2, QStringLiteral("eins"));
        e.cmdUpdate()->click();
        QCOMPARE(b.prompts.prompts().size(), 1);
        QCOMPARE(b.prompts.prompts().first().text, QStringLiteral("Element nicht gefunden"));
        // This prompt has no icon, unlike the refusal of a missing name, which shows an
        // exclamation mark: the rows are already stored and only the tree is behind.
        QCOMPARE(b.prompts.prompts().first().icon, UiPrompts::Icon::None);
        // The machine and its BIOS row are written, and the dialog offers a fresh row.
        QCOMPARE(count(b.connection(), "Server"), 1);
        QCOMPARE(count(b.connection(), "Bios"), 1);
        QCOMPARE(box(e, 2), QString());
        QCOMPARE(box(e, 0), QStringLiteral("1"));
        e.setFieldText(2, QStringLiteral("zwei"));
        e.cmdUpdate()->click();
        // The tree still fails during this second save, yet the row is written. The next check
        // shows that "eins" wasn't saved again with it.
        QCOMPARE(count(b.connection(), "Server"), 2);
        QCOMPARE(count(b.connection(), "Server", "Name = 'eins'"), 1);
        QCOMPARE(count(b.connection(), "Bios"), 2);
    }

    void failingBiosInsert_machineNotWrittenInputKept_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // Takes the BIOS table away so that the second of the two inserts fails, then brings it back.
    // It shows that a machine and its BIOS row are written together or not at all, and that the
    // editor can be saved again afterwards.
    void failingBiosInsert_machineNotWrittenInputKept()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Kunden", 1);
        b.host.addNode("Kunden:ID=1", "root");
        b.host.selected = "Kunden:ID=1";
        Db::Connection c = b.connection();
        // Renames the table on the connection's own SQL database and then refreshes the catalog,
        // so that the connection knows the new names. A failed QVERIFY in here leaves only the
        // lambda: the test is marked as failed but runs on.
        const auto renameBios = [&c](const char *from, const char *to) {
            QSqlQuery query(c.sqlDatabase());
            QVERIFY(query.exec(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(from, to)));
            c.refreshCatalog();
        };
        renameBios("Bios", "BiosWeg");
        RecordEditor &e = b.openNew("frmArbeitsstation", "1");
        e.setFieldText(2, QStringLiteral("pc"));
        e.cmdUpdate()->click();
        QCOMPARE(b.prompts.prompts().size(), 1);
        QVERIFY(!b.prompts.prompts().first().text.isEmpty());
        // The machine's own insert had nothing wrong with it; the row is missing because the
        // failed BIOS insert takes it along.
        QCOMPARE(count(c, "Arbeitstation"), 0);
        QVERIFY(b.host.calls.isEmpty());
        QVERIFY(e.isVisible());
        // The input must survive, since the next save uses the same editor without typing anything
        // again.
        QCOMPARE(box(e, 2), QStringLiteral("pc"));

        // Once the BIOS table is back, the same input saves the machine and its BIOS row once.
        renameBios("BiosWeg", "Bios");
        e.cmdUpdate()->click();
        QCOMPARE(count(c, "Arbeitstation"), 1);
        QCOMPARE(count(c, "Arbeitstation", "KundenID = 1 and Name = 'pc'"), 1);
        QCOMPARE(count(c, "Bios"), 1);
    }

    void rowChangedMeanwhile_refusedInputKept_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // The editor has read the row as "gw" when a direct update turns it into "anderer". The save
    // must notice that its copy is out of date and refuse, rather than overwrite the other change.
    void rowChangedMeanwhile_refusedInputKept()
    {
        QFETCH(QString, engine);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        b.addParent("Kunden", 1);
        const int id = b.insert("insert into Router (KundenID, Name) values (1, 'gw')");
        // The router's node exists, so the empty log at the end means that the tree was left alone
        // and not that there was no node to rename.
        b.host.addNode("Router:ID=" + QString::number(id));
        RecordEditor &e = b.openEdit("frmRouter", id);
        b.connection().execute("update Router set Name = 'anderer' where id = " + QString::number(id));
        e.setFieldText(1, QStringLiteral("meiner"));
        e.cmdUpdate()->click();
        QCOMPARE(b.prompts.prompts().size(), 1);
        // Only one word of the message is compared, so the rest of its wording is free to change.
        QVERIFY(b.prompts.prompts().first().text.contains(QStringLiteral("geändert")));
        QVERIFY(e.isVisible());
        QCOMPARE(box(e, 1), QStringLiteral("meiner"));
        QCOMPARE(scalar(b.connection(), "select Name from Router").toString(), QStringLiteral("anderer"));
        QVERIFY(b.host.calls.isEmpty());
    }

    // An editor left open on a new row while another user deletes the row's parent: the save is refused
    // with the German message, nothing is written (a machine's BIOS row neither), and the input stays.
    void parentDeletedWhileOpen_refusedInputKept_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("parentTable");
        // Holds a whole insert statement. Bench::insert runs it and reads the table name from its
        // third word, so it must keep that form.
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("table");
        for (const QString &engine : TestDatabase::engines()) {
            QTest::addRow("%s: server below its customer", qPrintable(engine))
                << engine << "frmServer" << "Kunden" << "insert into Kunden (Kunde) values ('K')" << "Server";
            QTest::addRow("%s: service below its server", qPrintable(engine))
                << engine << "frmDienste" << "Server" << "insert into Server (Name) values ('S')" << "Dienste";
        }
    }
    void parentDeletedWhileOpen_refusedInputKept()
    {
        QFETCH(QString, engine);
        QFETCH(QString, form);
        QFETCH(QString, parentTable);
        QFETCH(QString, parent);
        QFETCH(QString, table);
        Bench b(engine);
        QVERIFY(b.db.isReady());
        const int id = b.insert(parent);
        b.host.addNode(parentTable + ":ID=" + QString::number(id), "root");
        b.host.selected = parentTable + ":ID=" + QString::number(id);
        // The editor has to be open before the parent is deleted; the key it carries in box 0 then
        // points to a row that no longer exists.
        RecordEditor &e = b.openNew(form, QString::number(id));
        e.setFieldText(2, QStringLiteral("neu"));

        // A connection of its own to the same database plays the other user. It is closed before
        // the save, so the delete is finished by then.
        Db::Connection colleague;
        colleague.open(b.db.server(), b.db.databaseName(), b.db.user(), b.db.password());
        colleague.execute("Delete from [" + parentTable + "] where [id] = " + QString::number(id));
        colleague.close();

        e.cmdUpdate()->click();
        QCOMPARE(b.prompts.prompts().size(), 1);
        const QString message = b.prompts.prompts().first().text;
        // The message must say that the record can't be saved and name the parent's table in
        // quotes, for example "Kunden" for a server.
        QVERIFY2(message.contains(QStringLiteral("kann nicht gespeichert werden"))
                     && message.contains(QStringLiteral("\"") + parentTable + QStringLiteral("\"")),
                 qPrintable(message));
        QCOMPARE(count(b.connection(), table), 0);
        QCOMPARE(count(b.connection(), "Bios"), 0);
        // The tree may be touched only after a successful write, so the log has to be empty.
        QVERIFY(b.host.calls.isEmpty());
        QVERIFY(e.isVisible());
        QCOMPARE(box(e, 2), QStringLiteral("neu"));
    }
};

// Supplies main() with a QApplication, which widgets need. The test class with Q_OBJECT is
// declared in a source file, so its moc output has to be included below; without it the program
// doesn't link.
QTEST_MAIN(RecordEditorTest)
#include "RecordEditorTest.moc"
