/*
 * Qt Test suite that works the main form's report menu and list designer as a user would, once for
 * each database engine row. init() builds a new database, an empty report folder and a form, and
 * points the global connection and report path at them, so the tests share state through globals
 * that cleanup() must reset. Dialogs do not block: the showModal hook records the class name and
 * passes the dialog to the running test's m_onModal, which clicks or reads it. Tests that write a
 * list file directly call LoadUserReports() before looking up its menu entry.
 */
#include "frmMain.h"

#include "CommandSeams.h"
#include "ListCommands.h"

#include <Bar.h>
#include <BarBand.h>
#include <BarTool.h>
#include <ColumnWidthGrid.h>
#include <Globals.h>
#include <ListDefinition.h>
#include <ReportControl.h>
#include <ScriptedPrompts.h>
#include <TestDatabase.h>
#include <TreeView.h>
#include <frmListen.h>
#include <frmReport.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace modGeneral;

namespace {

// Order matters: the customer row comes first because both servers refer to it by KundenID 4. The
// servers share one CPU value, so a list grouped on CPU yields a single row with count 2.
const char *const fixture[] = {
    "INSERT INTO [Kunden] ([id], [Kunde]) VALUES (4, 'Muster AG')",
    "INSERT INTO [Server] ([id], [KundenID], [Name], [CPU]) VALUES (10, 4, 'SRV1', 'Xeon')",
    "INSERT INTO [Server] ([id], [KundenID], [Name], [CPU]) VALUES (11, 4, 'SRV2', 'Xeon')",
};

// Returns only the captions after the band's first two tools, since the tests compare user lists
// alone. A band with two tools or fewer gives an empty list.
QStringList captions(const BarBand *band)
{
    QStringList list;
    for (int i = 2; i < band->count(); ++i)
        list << band->tool(i)->caption();
    return list;
}

} // namespace

class ListCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    // Global data: Qt Test repeats each test function for every row added here, and init() reads
    // the row with QFETCH_GLOBAL.
    void initTestCase_data();
    void init();
    void cleanup();
    void designer_newListAppearsInReportsMenu();
    void designer_closedWithoutSavingStillRebuildsMenu();
    void listItem_printsListForSelectedCustomer();
    void listItem_hostileOrMissingFilePrintsNothing_data();
    void listItem_hostileOrMissingFilePrintsNothing();

private:
    BarTool *listEntry(const QString &caption) const;

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_reports;
    frmMain *m_form = nullptr;
    // Runs while the form's click handler is still on the stack, so test lambdas may capture
    // locals by reference. When empty, a dialog is merely recorded in m_shown.
    std::function<void(QDialog &)> m_onModal;
    // Class names of the dialogs in the order they opened.
    QStringList m_shown;
};

void ListCommandsTest::initTestCase_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

void ListCommandsTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_db = std::make_unique<TestDatabase>(engine);
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    DbConnection = m_db->connection();
    for (const char *sql : fixture)
        DbConnection.execute(QString::fromUtf8(sql));
    DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    m_reports = std::make_unique<QTemporaryDir>();
    // The trailing slash is needed because tests append the bare list name to ReportPath.
    ReportPath = m_reports->path() + QStringLiteral("/Rpt/");
    // QTemporaryDir creates only the outer directory, so the Rpt subfolder has to be made here.
    QVERIFY(QDir().mkpath(ReportPath));

    installListCommands();
    CommandSeams::instance().showModal = [this](QDialog &dialog) {
        m_shown << QString::fromLatin1(dialog.metaObject()->className());
        if (m_onModal)
            m_onModal(dialog);
    };
    m_form = new frmMain;
    // The root node must exist before the customer is added as its child. The child's key carries
    // ID 4, matching the fixture row, and tests look the node up by that key.
    m_form->tvMain->addNode(
        QString(), TreeRelation::Last, QStringLiteral("root"), QStringLiteral("Netzwerke"), QStringLiteral("db"));
    m_form->tvMain->addNode(QStringLiteral("root"), TreeRelation::Child, QStringLiteral("Kunden:ID=4"),
        QStringLiteral("Muster AG"), QStringLiteral("folder"));
    m_form->LoadUserReports();
}

void ListCommandsTest::cleanup()
{
    // The bar is deleted ahead of the form and its pointer cleared, so code run during the form's
    // destruction finds null instead of a dangling pointer.
    delete m_form->abMain;
    m_form->abMain = nullptr;
    delete m_form;
    m_form = nullptr;
    // Default seams replace the hook, whose lambda captures this test object.
    CommandSeams::instance() = CommandSeams();
    m_onModal = {};
    m_shown.clear();
    // The global recordset, command and connection are let go before m_db is reset, so none of
    // them outlives the test database.
    GridRecordset.close();
    DbCommand = Db::Command();
    DbConnection = Db::Connection();
    m_reports.reset();
    m_db.reset();
}

// Searches the whole band, including the two tools that captions() skips, and returns the first
// match or null.
BarTool *ListCommandsTest::listEntry(const QString &caption) const
{
    BarBand *band = m_form->abMain->band(QStringLiteral("ppReports"));
    for (int i = 0; i < band->count(); ++i)
        if (band->tool(i)->caption() == caption)
            return band->tool(i);
    return nullptr;
}

void ListCommandsTest::designer_newListAppearsInReportsMenu()
{
    ScriptedPrompts prompts;
    prompts.answerInput(QStringLiteral("Server Liste"));
    QStringList previewed;
    // Called twice: first for the designer, then for the report that the preview click opens while
    // the designer's steps are still running. The cast at the top tells the two apart.
    m_onModal = [&previewed](QDialog &dialog) {
        if (auto *report = qobject_cast<frmReport *>(&dialog)) {
            previewed = report->vp->pageTexts(1);
            return;
        }
        auto *designer = qobject_cast<frmListen *>(&dialog);
        // A failed QVERIFY leaves only this lambda; the test function carries on, though the
        // failure is recorded.
        QVERIFY(designer);
        designer->cmdNewRpt->click();
        designer->lstRpt->setCurrentRow(0);
        designer->lstRpt_Click();
        designer->cmdNext->click();
        designer->txtTitle->setText(QStringLiteral("Server"));
        designer->cmdNext->click();
        designer->cmbTables->setCurrentIndex(designer->cmbTables->findText(QStringLiteral("Server")));
        // The handler is called directly because the selection was made by code, not by a user's
        // click.
        designer->cmbTables_Click();
        designer->cmdNext->click();
        designer->lstFields->findItems(QStringLiteral("Name"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        designer->lstFields->findItems(QStringLiteral("CPU"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        designer->cmdNext->click();
        designer->cmbSort->setCurrentIndex(0);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit designer->cmbSort->activated(0);
        designer->cmdNext->click();
        designer->cmdNext->click();
        designer->cmdPreview->click();
        designer->cmdNext->click();
    };
    m_form->abMain_ToolClick(m_form->abMain->tool(QStringLiteral("btRptAssistant")));
    QCOMPARE(m_shown, (QStringList { "frmListen", "frmReport" }));
    // The preview lists the first customer's servers.
    QVERIFY2(previewed.contains(QStringLiteral("SRV1")) && previewed.contains(QStringLiteral("SRV2")),
        qPrintable(previewed.join(u',')));
    QCOMPARE(captions(m_form->abMain->band(QStringLiteral("ppReports"))), QStringList { "Server Liste" });
    QCOMPARE(ListDefinition::read(QStringLiteral("Server Liste")).Fields, QStringLiteral("Name, CPU"));
}

// The file appears after init() filled the menu and the dialog is rejected, so the entry can only
// show up if the menu is rebuilt whatever the dialog's result. The empty file suffices, as the
// caption is the file name.
void ListCommandsTest::designer_closedWithoutSavingStillRebuildsMenu()
{
    m_onModal = [](QDialog &dialog) {
        // Another program (or a colleague on a shared folder) added a list meanwhile.
        QFile file(ReportPath + QStringLiteral("Fremd"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        dialog.reject();
    };
    m_form->abMain_ToolClick(m_form->abMain->tool(QStringLiteral("btRptAssistant")));
    QCOMPARE(captions(m_form->abMain->band(QStringLiteral("ppReports"))), QStringList { "Fremd" });
}

void ListCommandsTest::listItem_printsListForSelectedCustomer()
{
    QCOMPARE(ListDefinition::create(QStringLiteral("CPUs")), QString());
    ListDefinition d;
    d.Title = QStringLiteral("Prozessoren");
    d.Table = QStringLiteral("Server");
    d.Fields = QStringLiteral("CPU");
    // Gibtsnicht is not among the list's fields; the expected output below shows that it is
    // ignored and CPU still prints.
    d.FieldsOrder = QStringLiteral("Gibtsnicht,CPU");
    d.Orientation = QStringLiteral("1");
    d.Sort = QStringLiteral("CPU");
    // Two widths for one field, because the Total column comes first.
    d.Layout = QStringLiteral("20%|80%");
    d.write(QStringLiteral("CPUs"));
    m_form->LoadUserReports();
    TreeNode *customer = m_form->tvMain->findNode(QStringLiteral("Kunden:ID=4"));
    m_form->tvMain->setSelectedNode(customer);
    m_form->tvMain_NodeClick(customer);

    QStringList texts;
    // Stays -1 if no report opens, so the final comparison with 1 would fail.
    int orientation = -1;
    m_onModal = [&](QDialog &dialog) {
        auto *report = qobject_cast<frmReport *>(&dialog);
        QVERIFY(report);
        QCOMPARE(report->vp->pageCount(), 1);
        texts = report->vp->pageTexts(1);
        orientation = report->vp->orientation();
    };
    BarTool *entry = listEntry(QStringLiteral("CPUs"));
    QVERIFY(entry);
    m_form->abMain_ToolClick(entry);
    QCOMPARE(m_shown, QStringList { "frmReport" });
    QVERIFY2(!texts.isEmpty() && texts.first().trimmed() == QLatin1String("Prozessoren"), qPrintable(texts.join(u',')));
    const int total = texts.indexOf(QStringLiteral("Total"));
    QVERIFY(total >= 0);
    // Header and data are read in sequence: Total and CPU, then the one grouped row, 2 servers
    // with Xeon.
    QCOMPARE(texts.mid(total, 4), (QStringList { "Total", "CPU", "2", "Xeon" }));
    QCOMPARE(orientation, 1);
}

void ListCommandsTest::listItem_hostileOrMissingFilePrintsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Split at the comma, the first field is "Name]", which the message quotes. Two fields plus
    // Total would also clash with the two widths, so this row fixes that the field check reports
    // first.
    QTest::newRow("bracket in a field")
        << QByteArray("[Main]\r\nTable=Server\r\nFields=Name], [id\r\nSort=Name\r\nLayout=50%|50%\r\n")
        << "Das Feld 'Name]' gibt es in der Tabelle 'Server' nicht. Die Liste wird nicht gedruckt.";
    QTest::newRow("semicolon in the sort")
        << QByteArray("[Main]\r\nTable=Server\r\nFields=Name\r\nSort=Name; DROP TABLE Kunden\r\nLayout=50%|50%\r\n")
        << "Das Sortierfeld 'Name; DROP TABLE Kunden' gibt es in der Tabelle 'Server' nicht. Die Liste wird nicht "
           "gedruckt.";
    QTest::newRow("unknown table") << QByteArray(
        "[Main]\r\nTable=Kassen\r\nFields=Name\r\nSort=Name\r\nLayout=50%|50%\r\n")
                                   << "Die Tabelle 'Kassen' gibt es in der Datenbank nicht. Die Liste wird nicht "
                                      "gedruckt.";
    // Kunde is a real column, but of the table Kunden, so the sort field must be checked against
    // the list's own table.
    QTest::newRow("sort on a field not in the table")
        << QByteArray("[Main]\r\nTable=Server\r\nFields=Name\r\nSort=Kunde\r\nLayout=50%|50%\r\n")
        << "Das Sortierfeld 'Kunde' gibt es in der Tabelle 'Server' nicht. Die Liste wird nicht gedruckt.";
    // Every key is absent, yet the single message names Table.
    QTest::newRow("keys missing") << QByteArray("[Main]\r\n")
                                  << "Die Liste ist unvollständig: der Eintrag \"Table\" fehlt oder ist leer. Die Liste "
                                     "wird nicht gedruckt.";
    QTest::newRow("widths that do not fit the fields")
        << QByteArray("[Main]\r\nTable=Server\r\nFields=Name, CPU\r\nSort=Name\r\nLayout=50%|50%\r\n")
        << "Der Eintrag \"Layout\" der Liste passt nicht zu ihren Feldern: er nennt 2 Spaltenbreiten, die Liste hat 3 "
           "Spalten (\"Total\" und jedes Feld). Die Liste wird nicht gedruckt.";
}

void ListCommandsTest::listItem_hostileOrMissingFilePrintsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFile file(ReportPath + QStringLiteral("Liste"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the content to disk before the list is read.
    file.close();
    m_form->LoadUserReports();
    TreeNode *customer = m_form->tvMain->findNode(QStringLiteral("Kunden:ID=4"));
    m_form->tvMain->setSelectedNode(customer);
    m_form->tvMain_NodeClick(customer);

    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    // Remains -1 unless a report dialog opens, which tells "no preview" apart from a preview with
    // 0 pages.
    int pages = -1;
    m_onModal = [&pages](QDialog &dialog) {
        if (auto *report = qobject_cast<frmReport *>(&dialog))
            pages = report->vp->pageCount();
    };
    m_form->abMain_ToolClick(listEntry(QStringLiteral("Liste")));
    // The user is told why, and no empty preview opens.
    QCOMPARE(pages, -1);
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().first().text, message);
    // Looks the table up again to show that the DROP TABLE text in the sort row was not executed.
    QCOMPARE(DbConnection.tableSpelling(QStringLiteral("Kunden")), QStringLiteral("Kunden"));
}

// The moc include that follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ListCommandsTest)
#include "ListCommandsTest.moc"
