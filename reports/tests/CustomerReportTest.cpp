// The whole customer report, one tree item by name, and their print, preview and export.
#include "CustomerReport.h"
#include "ReportControl.h"
#include "ReportFixture.h"
#include "frmReport.h"

#include <Globals.h>
#include <ProgramInfo.h>
#include <ReportSections.h>
#include <SettingsStore.h>

#include <WriteFailure.h>
#include <prompts/ScriptedPrompts.h>
#include <testsupport/SmallDisk.h>
#include <testsupport/TestDatabase.h>

#include <QDialog>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using modGeneral::ReportSection;
using modGeneral::ReportSections;

namespace {

// Puts the customer's row under the global GridRecordset. DbConnection must already be set,
// because the query runs on it; openFixture therefore calls this last. The id is a number, so it
// can be joined into the SQL text without quoting.
void selectCustomer(qint32 id)
{
    modGeneral::GridRecordset.open(QStringLiteral("Select * from Kunden where id = ") + QString::number(id),
                                   modGeneral::DbConnection);
    modGeneral::GridRecordset.moveFirst();
}

/** The pages of the document, each page's texts joined. */
QStringList pages(const ReportPrinter &vp)
{
    // The printer counts pages from 1 and this list from 0, so texts.at(1) is the second page. The
    // line break between texts lets a caller split a page back into its single texts, as
    // wholeReport does with the contents.
    QStringList result;
    for (int page = 1; page <= vp.pageCount(); ++page)
        result << vp.pageTexts(page).join(QLatin1Char('\n'));
    return result;
}

/** The first page (from 1) whose text holds needle after the contents pages; 0 when none. */
int pageOf(const QStringList &texts, const QString &needle, int from)
{
    // from is an index counted from 0, while the result is a page number counted from 1: with from
    // 2 the search begins on page 3, and a hit there returns 3. Callers pass the number of pages
    // to skip, so that a name in the contents is not taken for its place in the body.
    for (int i = from; i < texts.size(); ++i) {
        if (texts.at(i).contains(needle))
            return i + 1;
    }
    return 0;
}

} // namespace

// The report code works on global state: the connection, the GridRecordset, the chosen sections
// and the tree path lookup. Qt runs init and cleanup around each test function and each data row,
// and these two put that state back, so the tests do not depend on their order. A test first calls
// openFixture, then queues the answers to the dialogs it expects, then runs the report.
class CustomerReportTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void operationTable_data();
    void operationTable();
    // TestDatabase supplies the column "engine" and its rows, so wholeReport runs once for each
    // engine it adds.
    void wholeReport_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void wholeReport();
    void contentsWithManyMachines();
    void reportReads_sortInGermanOrder_data();
    void reportReads_sortInGermanOrder();
    void singleItemHeading();
    void modes();
    void cancelProducesNothing();
    void export_needsRoomForTheFinishedDocumentOnly_data();
    void export_needsRoomForTheFinishedDocumentOnly();
    void export_fullDisk_leavesTheOldFileByteForByte_data();
    void export_fullDisk_leavesTheOldFileByteForByte();
    void lostConnectionEndsTheReport_data();
    void lostConnectionEndsTheReport();

private:
    bool openFixture(const QString &engine);
    // Owns the test database for one row. It stays set when opening fails, so that the caller can
    // still read errorText.
    std::unique_ptr<TestDatabase> m_db;
    // Holds the ids of the records it created, such as customer, server1, router and zone, which
    // the tests pass to the printers.
    ReportFixture m_fixture;
    // Stands in for the user. Answers have to be queued before the call that asks for them, in the
    // order of the questions.
    ScriptedPrompts m_prompts;
};

void CustomerReportTest::init()
{
    // The object outlives a single test, so answers left over from an earlier row would otherwise
    // be taken by the next one.
    m_prompts.clear();
    // Some tests switch sections off in the global table; this turns them on again.
    modGeneral::SelectAllReportSections();
    ReportSections[ReportSection::Inhaltsverzeichnis] = true;
    // Removes any stored value, so that a setting left in the store cannot change how a test runs.
    SettingsStore::remove(QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), QStringLiteral("DisablePrintOptions"));
}

void CustomerReportTest::cleanup()
{
    // The recordset is closed and the global connection replaced before the database goes, so
    // neither global still refers to it when m_db is destroyed.
    modGeneral::GridRecordset.close();
    modGeneral::DbConnection = Db::Connection();
    m_db.reset();
    // The lookup is static and would otherwise keep answering with the paths singleItemHeading
    // set.
    frmReport::setTreePathLookup({});
}

bool CustomerReportTest::openFixture(const QString &engine)
{
    // Builds a new database on the engine, points the global connection at it, fills it and
    // selects its customer. Returns false, with the globals untouched, when the database is not
    // ready.
    m_db = std::make_unique<TestDatabase>(engine);
    if (!m_db->isReady())
        return false;
    modGeneral::DbConnection = m_db->connection();
    // A new fixture drops the ids of an earlier run before create fills in those of this database.
    m_fixture = ReportFixture();
    m_fixture.create(modGeneral::DbConnection);
    selectCustomer(m_fixture.customer);
    return true;
}

void CustomerReportTest::operationTable_data()
{
    // The column proc has three meanings: an empty text expects the whole report, "-" expects no
    // operation, and anything else is the name of a section printer. chooser says whether the
    // section chooser has to come first.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<QString>("proc");
    QTest::addColumn<QVariantList>("args");
    // The kind serves as the row's name as well, so a failure names the tree item concerned.
    const auto row = [](const char *kind, bool chooser, const char *proc, const QVariantList &args) {
        QTest::newRow(kind) << QString::fromUtf8(kind) << chooser << QString::fromUtf8(proc) << args;
    };
    row("kunden", true, "", {});
    row("server", true, "PrintServer", {12});
    row("arbeitstation", true, "PrintArbeitstation", {12});
    row("router", true, "PrintRouter", {12});
    // The arguments are compared as text and in their exact case, so the spelling of the field
    // name counts: serverID here, ID for laufwerke, id for drucker and ServerID for eigenschaften.
    row("bios", false, "PrintBIOS", {"serverID", 12});
    row("umgebungsvariablen", false, "PrintEnviron", {"serverID", 12});
    row("routing", false, "PrintRouting", {"serverID", 12});
    row("systemkomponente", false, "PrintDevices", {"serverID", 12});
    row("grafikkarten", false, "PrintGraphicCard", {"serverID", 12});
    row("laufwerke", true, "PrintLaufwerke", {"ID", 12});
    row("freigaben", false, "PrintShares", {"serverID", 12});
    row("netzwerk-laufwerke", true, "PrintNetzwerkLaufwerke", {"ID", 12});
    row("drucker", true, "PrintPrinter", {"id", 12});
    row("netzwerk", true, "PrintNIC", {"id", 12});
    row("dienste", false, "PrintServices", {"serverID", 12});
    row("software", false, "PrintSoftware", {"serverID", 12});
    row("dfü", false, "PrintRas", {"serverID", 12});
    row("dns_zonen", true, "PrintDNS", {"id", 12});
    // Some printers take the id alone, without a field name before it.
    row("dns_zoneninfo", false, "PrintZonenInfo", {12});
    row("dhcp_bereiche", true, "PrintDHCP", {"id", 12});
    row("dhcp_bereichsoptionen", false, "PrintDHCPBereichsoptionen", {12});
    row("globale_gruppen", false, "PrintGlobalGroups", {"serverID", 12});
    row("lokale_gruppen", false, "PrintLocalGroups", {"serverID", 12});
    row("benutzer", false, "PrintUsers", {"serverID", 12});
    row("eigenschaften", false, "PrintPropertys", {"ServerID", 12});
    row("root", false, "-", {});
    row("Server", false, "-", {}); // kinds compare exactly
}

void CustomerReportTest::operationTable()
{
    QFETCH(QString, kind);
    QFETCH(bool, chooser);
    QFETCH(QString, proc);
    QFETCH(QVariantList, args);
    // The id 12 given here is the one that has to come back in the expected arguments.
    const auto op = CustomerReport::operationFor(kind, QStringLiteral("ServerID"), 12, QStringLiteral("server"));
    // Checked before the early return below, so a kind without an operation must not ask for the
    // chooser either.
    QCOMPARE(op.chooserFirst, chooser);
    if (proc == QLatin1String("-")) {
        QCOMPARE(op.kind, CustomerReport::Operation::Nothing);
        return;
    }
    // From here on an empty proc can only mean the whole report, since "-" has already returned.
    QCOMPARE(op.kind, proc.isEmpty() ? CustomerReport::Operation::WholeReport : CustomerReport::Operation::Section);
    QCOMPARE(op.procName, proc);
    // A wrong count ends the test here, which keeps the index in the loop below within both lists.
    QCOMPARE(op.args.size(), args.size());
    for (int i = 0; i < args.size(); ++i)
        QCOMPARE(op.args.at(i).toString(), args.at(i).toString());
    // Every section name reaches a printer of the form.
    if (!proc.isEmpty())
        QVERIFY(frmReport::printProcNames().contains(proc.toLower()));
}

// Prints the report twice from the same data, with and without title page and contents, and
// compares the two. The page numbers in the contents are checked against the pages where the
// entries really begin.
void CustomerReportTest::wholeReport()
{
    QFETCH(QString, engine);
    QVERIFY2(openFixture(engine), qPrintable(m_db->errorText()));
    frmReport report;
    report.GenerateReport();
    const QStringList texts = pages(*report.vp);
    const int N = texts.size();
    // Ends the test before the fixed indexes below could reach past a short document.
    QVERIFY(N >= 5);
    // Title page first (no logo: empty), then the contents, then the body.
    QVERIFY(texts.at(1).contains(QStringLiteral("Inhaltsverzeichnis")));
    QVERIFY(texts.at(1).contains(QStringLiteral("Komponente")));
    QVERIFY(!texts.at(0).contains(QStringLiteral("Inhaltsverzeichnis")));
    // The body begins at index 2, behind one title page and one contents page; the searches below
    // rely on that.
    QVERIFY(texts.at(2).contains(QStringLiteral("Kundendaten:")));
    // Every page carries "Seite i von N"; every contents number is the real start page.
    for (int i = 0; i < N; ++i)
        QVERIFY2(texts.at(i).contains(QStringLiteral("Seite %1 von %2").arg(i + 1).arg(N)), qPrintable(texts.at(i)));
    // In the contents an entry and its page number are two texts that follow each other.
    // "Kundendaten:" stands on the page with index 2, so the text after the entry "Kundendaten"
    // has to be "3".
    const QStringList contents = texts.at(1).split(QLatin1Char('\n'));
    // Each pair holds the entry as the contents spell it and the text to look for in the body.
    // Machines with a domain are listed as name.domain, while the search in the body uses the name
    // alone.
    for (const auto &[entry, needle] : std::initializer_list<std::pair<const char *, const char *>>{
             {"Kundendaten", "Kundendaten:"}, {"SRV1.FIRMA", "SRV1"}, {"SRV2.LAB", "SRV2"}, {"PC1.FIRMA", "PC1"}, {"RT1", "RT1"}}) {
        // indexOf on the list matches a whole text, so an entry that merely contains the name does
        // not count.
        const int at = contents.indexOf(QString::fromUtf8(entry));
        QVERIFY2(at >= 0 && at + 1 < contents.size(), entry);
        // Starts at index 2, because the contents page holds the same names and would otherwise be
        // the first hit.
        QCOMPARE(contents.at(at + 1).toInt(), pageOf(texts, QString::fromUtf8(needle), 2));
    }

    // Without contents and title page: the body comes first, no page moved.
    ReportSections[ReportSection::Inhaltsverzeichnis] = false;
    ReportSections[ReportSection::ErsteSeite] = false;
    frmReport plain;
    plain.GenerateReport();
    const QStringList plainTexts = pages(*plain.vp);
    // Two pages fewer: the title page and the single contents page. A body that broke its pages
    // differently would show up here.
    QCOMPARE(plainTexts.size(), N - 2);
    QVERIFY(plainTexts.at(0).contains(QStringLiteral("Kundendaten:")));
}

void CustomerReportTest::contentsWithManyMachines()
{
    // Enough machines for contents of two pages, where the estimate says one.
    QVERIFY2(openFixture(QStringLiteral("sqlite")), qPrintable(m_db->errorText()));
    Db::Connection c = modGeneral::DbConnection;
    // One transaction spares a commit for each of the 70 rows.
    c.beginTransaction();
    // The number is padded to three digits, so 7 becomes "Router 007 mit einem langen Namen". All
    // the names are equally long, and none is part of another, which pageOf needs because it
    // searches for parts of a text.
    for (int i = 0; i < 70; ++i)
        ReportFixture::insert(c, QStringLiteral("Router"), {"KundenID", "Name"},
                              {m_fixture.customer, QStringLiteral("Router %1 mit einem langen Namen").arg(i, 3, 10, QLatin1Char('0'))});
    c.commitTransaction();
    ReportSections[ReportSection::ErsteSeite] = false;
    frmReport report;
    report.GenerateReport();
    const QStringList texts = pages(*report.vp);
    // The colon tells the heading in the body from the entry "Kundendaten" in the contents. The
    // page before the heading is the last of the contents: a heading on page 3 gives 2, which is
    // also the index of the first body page. A missing heading gives -1 and fails the next check.
    const int tocPages = pageOf(texts, QStringLiteral("Kundendaten:"), 0) - 1;
    QVERIFY(tocPages >= 2);
    QVERIFY(texts.at(0).contains(QStringLiteral("Komponente")));
    QVERIFY(!texts.at(tocPages).contains(QStringLiteral("Inhaltsverzeichnis")));
    // The two ends and the middle of the list, so that the numbers are not checked at one place
    // alone.
    for (int i : {0, 33, 69}) {
        const QString name = QStringLiteral("Router %1 mit einem langen Namen").arg(i, 3, 10, QLatin1Char('0'));
        int number = 0;
        // Goes through the contents pages until an entry with a number is found; number stays 0 as
        // long as there is none.
        for (int p = 0; p < tocPages && !number; ++p) {
            const QStringList lines = texts.at(p).split(QLatin1Char('\n'));
            const int at = lines.indexOf(name);
            // value gives an empty text when the name is the last one on the page, and that
            // converts to 0 instead of reading past the end.
            if (at >= 0)
                number = lines.value(at + 1).toInt();
        }
        // The search skips the contents pages, where the same name stands as an entry.
        QCOMPARE(number, pageOf(texts, name, tocPages));
    }
}

void CustomerReportTest::reportReads_sortInGermanOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("proc");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    // Each case names a printer, the table it reads and the field whose order is tested. They are
    // combined with the engines: two engines would give sixteen rows.
    const char *const cases[][3] = {
        {"PrintServer", "Server", "Name"},        {"PrintSoftware", "Software", "Produkt"},
        {"PrintServices", "Dienste", "Name"},     {"PrintShares", "Freigaben", "Name"},
        {"PrintLaufwerke", "Laufwerke", "Zuordnung"}, {"PrintNIC", "NIC", "Name"},
        {"PrintRas", "DFÜ", "Name"},              {"PrintPrinter", "Drucker", "Name"},
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const auto &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromUtf8(c[0])))
                << engine << QString::fromUtf8(c[0]) << QString::fromUtf8(c[1]) << QString::fromUtf8(c[2]);
    }
}

void CustomerReportTest::reportReads_sortInGermanOrder()
{
    QFETCH(QString, engine);
    QFETCH(QString, proc);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QVERIFY2(openFixture(engine), qPrintable(m_db->errorText()));
    // The expected order treats an umlaut as its base letter and puts lower case first where only
    // the case differs. Sorting by character code would give Alpha, Beta, Zeta, beta, oben,
    // Ödland, älpha, so a plain binary order fails this test.
    const QStringList german{"Alpha", "älpha", "beta", "Beta", "oben", "Ödland", "Zeta"};
    // Machines are tested through the whole report, where their order shows in the contents; the
    // other tables through their own printer.
    const bool machines = proc == QLatin1String("PrintServer");
    // Inserted out of order, so that rows returned as they were stored cannot pass.
    for (const QString &name : QStringList{"Zeta", "beta", "Ödland", "Alpha", "Beta", "oben", "älpha"}) {
        // A machine belongs to a customer and has a domain, whereas the other records belong to a
        // machine, here server2.
        if (machines)
            ReportFixture::insert(modGeneral::DbConnection, table, {"KundenID", "Domäne", field}, {m_fixture.customer, "FIRMA", name});
        else
            ReportFixture::insert(modGeneral::DbConnection, table, {"ServerID", field}, {m_fixture.server2, name});
    }
    frmReport report;
    QStringList texts;
    if (machines) {
        // The whole report: the machines one after another, in the order of the contents.
        report.GenerateReport();
        // The entries read name.domain, so "Zeta.FIRMA" is cut to "Zeta" before it is compared.
        for (const frmReport::TocEntry &entry : report.tocEntries())
            texts << entry.Title.section(QLatin1Char('.'), 0, 0);
    } else {
        // callByName prints into a document that is already open, so the test starts and ends it
        // itself. CallPrintProc, used in singleItemHeading, needs neither call.
        report.vp->startDoc();
        QVERIFY(report.callByName(proc, {QStringLiteral("ServerID"), m_fixture.server2}));
        report.vp->endDoc();
        // The texts are kept apart here, not joined as in pages, because the filter below compares
        // whole texts.
        for (int page = 1; page <= report.vp->pageCount(); ++page)
            texts << report.vp->pageTexts(page);
    }
    QStringList sorted;
    // Drops headings, other columns and the fixture's own records and keeps the order of the rest.
    // A name printed twice stays in the list twice and fails the comparison.
    for (const QString &text : std::as_const(texts))
        if (german.contains(text))
            sorted << text;
    QCOMPARE(sorted, german);
}

void CustomerReportTest::singleItemHeading()
{
    QVERIFY2(openFixture(QStringLiteral("sqlite")), qPrintable(m_db->errorText()));
    // Stands in for the tree: true asks for the path of the parent node, false for the path of the
    // node itself. The heading has to leave out the first part, "Netzwerke".
    frmReport::setTreePathLookup([](bool parent) {
        return parent ? QStringLiteral("Netzwerke\\Muster AG\\SRV1") : QStringLiteral("Netzwerke\\Muster AG\\SRV1\\Eigenschaften");
    });
    frmReport report;
    report.CallPrintProc(QStringLiteral("PrintPropertys"), {QStringLiteral("ServerID"), m_fixture.server1});
    const QStringList texts = pages(*report.vp);
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts.at(0).contains(QStringLiteral("Muster AG\\SRV1")));
    QVERIFY(!texts.at(0).contains(QStringLiteral("Netzwerke")));
    QVERIFY(texts.at(0).contains(QStringLiteral("Keller")));
    QVERIFY(texts.at(0).contains(QStringLiteral("Seite 1")));
    // A single item carries "Seite 1" without a total. The check covers the whole page, so the
    // fixture data printed here must not contain "von" either.
    QVERIFY(!texts.at(0).contains(QStringLiteral("von")));

    // A DNS path keeps the node's own path; a machine by its id prints that machine.
    frmReport::setTreePathLookup([](bool parent) {
        return parent ? QStringLiteral("Netzwerke\\Muster AG\\SRV1") : QStringLiteral("Netzwerke\\Muster AG\\SRV1\\DNS\\firma.local");
    });
    frmReport zone;
    zone.CallPrintProc(QStringLiteral("PrintZonenInfo"), {m_fixture.zone});
    const QString zoneText = pages(*zone.vp).join(QLatin1Char('\n'));
    QVERIFY(zoneText.contains(QStringLiteral("Muster AG\\SRV1\\DNS\\firma.local")));
    // The heading alone would not prove that the zone was read; this value comes from its
    // contents.
    QVERIFY(zoneText.contains(QStringLiteral("192.168.1.20")));
    frmReport::setTreePathLookup([](bool parent) {
        return parent ? QStringLiteral("Netzwerke\\Muster AG") : QStringLiteral("Netzwerke\\Muster AG\\RT1");
    });
    frmReport machine;
    // The id is the only argument, so the other machines of the customer must not appear.
    machine.CallPrintProc(QStringLiteral("PrintRouter"), {m_fixture.router});
    const QString routerText = pages(*machine.vp).join(QLatin1Char('\n'));
    QVERIFY(routerText.contains(QStringLiteral("RT1")));
    QVERIFY(!routerText.contains(QStringLiteral("SRV1")));
}

void CustomerReportTest::modes()
{
    QVERIFY2(openFixture(QStringLiteral("sqlite")), qPrintable(m_db->errorText()));
    QTemporaryDir dir;
    // The key of a customer node, for instance "Kunden:ID=7" for the id 7.
    const QString key = QStringLiteral("Kunden:ID=") + QString::number(m_fixture.customer);
    // The hooks replace the windows that would wait for a user. Returning true from
    // showReportOptions means the chooser was accepted, with the sections init selected.
    CustomerReport::Hooks hooks;
    hooks.showReportOptions = [](const QString &) { return true; };
    int previewPages = 0;
    // PrintCustomerReport creates the form itself, so this hook is where the test gets to see it.
    // A failed QVERIFY in here leaves the lambda, not the test, which is why the page count is
    // stored first.
    hooks.showModal = [&](QDialog &dialog) {
        auto &report = static_cast<frmReport &>(dialog);
        previewPages = report.vp->pageCount();
        QVERIFY(report.preview);
    };
    QString opened;
    hooks.openFile = [&](const QString &file) { opened = file; };

    // Preview: the report form is the preview window.
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Preview, hooks);
    QVERIFY(previewPages >= 5);

    // Print through the print dialog into a PDF file (the user picks "print to file").
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        // This part runs where the program pdftotext is installed and is passed over elsewhere,
        // while the rest of the test goes on.
        const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
        frmReport report;
        // Queued before printDialog asks for it.
        m_prompts.answerPrint(true);
        QVERIFY(report.vp->printDialog());
        // Set between the dialog and printDocument: the pages then go into the file and not to a
        // printer.
        report.vp->printer()->setOutputFileName(pdf);
        report.GenerateReport();
        QVERIFY2(report.vp->printDocument(), qPrintable(report.vp->errorString()));
        QProcess p;
        // The "-" sends the text to standard output, from where it is read below.
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *value : {"Inhaltsverzeichnis", "Kundendaten:", "SRV1", "PC1", "RT1", "Seite 1 von", "Tabulo"})
            QVERIFY2(text.contains(QString::fromUtf8(value)), value);
    }

    // Export as a web page: tidied, offered for opening.
    const QString htm = dir.filePath(QStringLiteral("doku.htm"));
    // Two questions follow, in this order: the file dialog, accepted with the path and filter 2
    // for a web page, and the offer to open the result.
    m_prompts.answerSaveFile({true, htm, 2});
    m_prompts.answerMessage(UiPrompts::Result::Yes);
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Export, hooks);
    QCOMPARE(opened, htm);
    QFile file(htm);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("<TITLE>Dokumentation by Tabulo 1.01</TITLE>")));
    // The tidying removes horizontal rules and paragraphs that hold nothing but a no-break space.
    QVERIFY(!html.contains(QStringLiteral("<HR>")));
    QVERIFY(!html.contains(QStringLiteral("<P>&nbsp;</P>")));
    QVERIFY(html.contains(QStringLiteral("SRV1")));
    QVERIFY(html.contains(QStringLiteral("Tabulo 1.01")));
    QCOMPARE(m_prompts.prompts().last().text, QStringLiteral("Möchten Sie die erstellte Datei jetzt ansehen?"));

    // Export as a word-processor document: left as written, not tidied.
    const QString rtf = dir.filePath(QStringLiteral("doku.rtf"));
    m_prompts.answerSaveFile({true, rtf, 1});
    m_prompts.answerMessage(UiPrompts::Result::No);
    // Still holds the path of the web page; without this the check after answering No would fail.
    opened.clear();
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Export, hooks);
    QVERIFY(opened.isEmpty());
    QFile rtfFile(rtf);
    QVERIFY(rtfFile.open(QIODevice::ReadOnly));
    QVERIFY(rtfFile.readAll().startsWith("{\\rtf"));

    // A folder that cannot be written: a German message, no file, no offer to open it.
    const QString bad = dir.filePath(QStringLiteral("fehlt/doku.htm"));
    m_prompts.answerSaveFile({true, bad, 2});
    m_prompts.answerMessage(UiPrompts::Result::Ok);
    // The prompts of the earlier exports are still listed, so the new ones are counted from here.
    const int asked = int(m_prompts.prompts().size());
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Export, hooks);
    QVERIFY(!QFile::exists(bad));
    // Two more prompts: the file dialog and the error message. An offer to open the file would be
    // a third.
    QCOMPARE(m_prompts.prompts().size(), asked + 2);
    QCOMPARE(m_prompts.prompts().last().icon, UiPrompts::Icon::Exclamation);
    QVERIFY(m_prompts.prompts().last().text != QStringLiteral("Möchten Sie die erstellte Datei jetzt ansehen?"));

    // The root gives an empty document in every mode.
    previewPages = -1;
    // From here on previewPages holds the number of characters on the first page. It starts at -1,
    // so the expected 0 also proves that the preview was shown.
    hooks.showModal = [&](QDialog &dialog) { previewPages = static_cast<frmReport &>(dialog).vp->pageTexts(1).join(QString()).size(); };
    CustomerReport::PrintCustomerReport(QStringLiteral("root"), 0, QString(), CustomerReport::Preview, hooks);
    QCOMPARE(previewPages, 0);
}

namespace {

/** The print dialog of a user who prints to a PDF file. */
class PrintToFile : public ScriptedPrompts
{
public:
    // Queues the acceptance, so the caller has nothing to answer for the print dialog.
    explicit PrintToFile(const QString &file) : m_file(file) { answerPrint(true); }
    // Points the printer at the file before the base class answers, as a user would do inside the
    // dialog.
    bool print(QPrinter *printer, const QString &title) override
    {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_file);
        return ScriptedPrompts::print(printer, title);
    }

private:
    QString m_file;
};

/** A second session on the test server, for doing to the report's session what a server can do. */
QSqlDatabase adminSession(const TestDatabase &db)
{
    // A named connection leaves the default one alone. The name stays registered until
    // removeDatabase, which the caller has to call once its handles are gone.
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("report-admin"));
    const QString server = db.server();
    // The server is given as host or host:port: "dbhost:5433" gives the host dbhost and the port
    // 5433, while "dbhost" leaves the driver's default port.
    admin.setHostName(server.section(QLatin1Char(':'), 0, 0));
    if (server.contains(QLatin1Char(':')))
        admin.setPort(server.section(QLatin1Char(':'), 1).toInt());
    admin.setUserName(db.user());
    admin.setPassword(db.password());
    // Signs in to another database than the one under test, so this session keeps working while
    // that one refuses connections.
    admin.setDatabaseName(QStringLiteral("postgres"));
    // The result is not looked at here; the caller checks isOpen and reports the error.
    admin.open();
    return admin;
}

} // namespace

void CustomerReportTest::lostConnectionEndsTheReport_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("file");
    // The preview has no file, which the test sees from the empty name; the ending of the others
    // selects the export filter.
    QTest::newRow("print") << int(CustomerReport::Print) << "druck.pdf";
    QTest::newRow("preview") << int(CustomerReport::Preview) << "";
    QTest::newRow("export rtf") << int(CustomerReport::Export) << "doku.rtf";
    QTest::newRow("export htm") << int(CustomerReport::Export) << "doku.htm";
}

// Cuts the report's session in the middle of its work, in each mode. One critical message must
// follow, and no window, no opened file and nothing in the output folder.
void CustomerReportTest::lostConnectionEndsTheReport()
{
    QFETCH(int, mode);
    QFETCH(QString, file);
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("needs the PostgreSQL test server");
    QVERIFY2(openFixture(QStringLiteral("postgres")), qPrintable(m_db->errorText()));
    QTemporaryDir dir;
    const QString path = file.isEmpty() ? QString() : dir.filePath(file);
    const QString key = QStringLiteral("Kunden:ID=") + QString::number(m_fixture.customer);
    {
        // The block ends before removeDatabase below, because Qt wants all handles and queries of
        // a connection gone by then.
        QSqlDatabase admin = adminSession(*m_db);
        QVERIFY2(admin.isOpen(), qPrintable(admin.lastError().text()));
        Db::Recordset pid;
        // Asked on the report's own connection, since the server answers with the process that
        // serves the asking session. It has to be known before that session is ended.
        pid.open(QStringLiteral("SELECT pg_backend_pid() AS pid"), modGeneral::DbConnection);
        const QString backend = pid.value(0).toString();
        const QString database = m_db->databaseName();

        std::unique_ptr<ScriptedPrompts> printPrompts;
        if (mode == CustomerReport::Print)
            printPrompts = std::make_unique<PrintToFile>(path);
        // Printing needs the object that redirects the printer. The rest of the test uses this
        // reference, so it looks at the prompts that were really asked.
        ScriptedPrompts &prompts = printPrompts ? *printPrompts : m_prompts;
        if (mode == CustomerReport::Export)
            prompts.answerSaveFile({true, path, file.endsWith(QLatin1String(".rtf")) ? 1 : 2});
        // Answers the error message, which has to be the last question.
        prompts.answerMessage(UiPrompts::Result::Ok);

        CustomerReport::Hooks hooks;
        // Shared by both hooks: neither a preview nor an opened file may follow the failure.
        bool shown = false;
        hooks.showModal = [&](QDialog &) { shown = true; };
        hooks.openFile = [&](const QString &) { shown = true; };
        // The server goes away while the report is read (after the sections are chosen) and does not
        // come back for this database.
        hooks.showReportOptions = [&](const QString &) {
            // Connections are barred first and the session ended second; the other way round, a
            // reconnect could slip in between. The database name is an identifier and cannot be a
            // bound value, so it is put into the text in quotes.
            QSqlQuery q(admin);
            q.exec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS false").arg(database));
            q.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
            // The chooser counts as accepted, so the report goes on and meets the broken
            // connection as it reads.
            return true;
        };
        CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), mode, hooks);
        // Done before the checks, since a failing check leaves the function at once and the
        // database would stay barred.
        QSqlQuery(admin).exec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS true").arg(database));

        QVERIFY(!shown);
        const ScriptedPrompts::Prompt told = prompts.prompts().last();
        QCOMPARE(told.kind, ScriptedPrompts::Kind::Message);
        QCOMPARE(told.icon, UiPrompts::Icon::Critical);
        QVERIFY2(told.text.startsWith(QStringLiteral("Die Dokumentation wurde nicht erstellt: Die Verbindung zum "
                                                     "Datenbankserver ist unterbrochen")),
                 qPrintable(told.text));
        // The queued answer was used, so the message was really asked.
        QVERIFY(prompts.unanswered().isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        admin.close();
    }
    // Frees the name, so that the next row can register it again.
    QSqlDatabase::removeDatabase(QStringLiteral("report-admin"));
}

void CustomerReportTest::export_needsRoomForTheFinishedDocumentOnly_data()
{
    QTest::addColumn<int>("filter"); // the export dialog's choice: 1 word-processor document, 2 web page
    QTest::newRow("rtf") << 1;
    QTest::newRow("htm") << 2;
}

void CustomerReportTest::export_needsRoomForTheFinishedDocumentOnly()
{
    // The finished document is the one file written: no early version (without page numbers, the
    // contents at the end, a web page not yet tidied) ever stands under the user's name, so a disk with
    // room for the finished document once takes the export.
    QFETCH(int, filter);
    QVERIFY2(openFixture(QStringLiteral("sqlite")), qPrintable(m_db->errorText()));
    const QString name = filter == 1 ? QStringLiteral("kunde.rtf") : QStringLiteral("kunde.htm");
    const QString key = QStringLiteral("Kunden:ID=") + QString::number(m_fixture.customer);
    CustomerReport::Hooks hooks;
    hooks.showReportOptions = [](const QString &) { return true; };
    // Used for the roomy folder and for the small disk. The offer to open the file comes after a
    // successful export, so finding it as the last prompt shows that the file was written.
    const auto exportTo = [&](const QString &file) {
        m_prompts.answerSaveFile({ true, file, filter });
        m_prompts.answerMessage(UiPrompts::Result::No);
        CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Export, hooks);
        QCOMPARE(m_prompts.prompts().last().text, QStringLiteral("Möchten Sie die erstellte Datei jetzt ansehen?"));
    };
    QTemporaryDir dir;
    // The first export gives both the size to leave free and the bytes to expect.
    exportTo(dir.filePath(name));
    QFile finished(dir.filePath(name));
    QVERIFY(finished.open(QIODevice::ReadOnly));
    const QByteArray expected = finished.readAll();

    SmallDisk disk(QStringLiteral("1m"));
    if (!disk.isMounted())
        QSKIP("needs the rights to mount a small file system");
    {
        QFile filler(disk.filePath(QStringLiteral("anderes")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Leaves room for the document in blocks of 4096 bytes, with one or two to spare. 10000
        // bytes give 2 + 2 = 4 blocks where 3 are needed, so a larger second copy beside the first
        // does not fit.
        const qint64 room = (expected.size() / 4096 + 2) * 4096;
        // The file closes at the end of the block, which writes out what is still buffered before
        // the export begins.
        filler.write(QByteArray(int(WriteFailure::bytesFree(disk.path()) - room), 'x'));
    }
    exportTo(disk.filePath(name));
    QFile written(disk.filePath(name));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Byte for byte the same as in the other folder, so nothing in the document may depend on
    // where it is saved.
    QCOMPARE(written.readAll(), expected);
    // The filler and the document alone: no temporary file is left behind.
    QCOMPARE(disk.entries(), (QStringList { "anderes", name }));
}

void CustomerReportTest::export_fullDisk_leavesTheOldFileByteForByte_data()
{
    QTest::addColumn<int>("filter"); // the export dialog's choice: 1 word-processor document, 2 web page
    QTest::addColumn<bool>("existing");
    QTest::newRow("rtf, new") << 1 << false;
    QTest::newRow("rtf, replacing a file") << 1 << true;
    QTest::newRow("htm, new") << 2 << false;
    QTest::newRow("htm, replacing a file") << 2 << true;
}

void CustomerReportTest::export_fullDisk_leavesTheOldFileByteForByte()
{
    QFETCH(int, filter);
    QFETCH(bool, existing);
    QVERIFY2(openFixture(QStringLiteral("sqlite")), qPrintable(m_db->errorText()));
    SmallDisk disk(QStringLiteral("1m"));
    if (!disk.isMounted())
        QSKIP("needs the rights to mount a small file system");
    const QString file = disk.filePath(filter == 1 ? QStringLiteral("kunde.rtf") : QStringLiteral("kunde.htm"));
    QByteArray old;
    if (existing) {
        // 27 bytes repeated 4000 times make 108000 bytes, so a shortened or partly overwritten
        // file would be noticed. The same bytes serve for the web page, as the test compares them
        // and nothing else.
        old = QByteArray("{\\rtf1 alte Dokumentation\r\n").repeated(4000);
        QFile oldFile(file);
        QVERIFY(oldFile.open(QIODevice::WriteOnly));
        QCOMPARE(oldFile.write(old), old.size());
    }
    {
        // The rest of the disk is taken.
        QFile filler(disk.filePath(QStringLiteral("anderes")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // Takes all the free space, unlike the test above, which leaves room for one document.
        filler.write(QByteArray(int(WriteFailure::bytesFree(disk.path())), 'x'));
    }
    // Taken after the filler and any old file exist, so that it can be compared with the state
    // after the failed export.
    const QStringList before = disk.entries();

    const QString key = QStringLiteral("Kunden:ID=") + QString::number(m_fixture.customer);
    CustomerReport::Hooks hooks;
    hooks.showReportOptions = [](const QString &) { return true; };
    bool opened = false;
    hooks.openFile = [&](const QString &) { opened = true; };
    m_prompts.answerSaveFile({ true, file, filter });
    // Replacing a file asks one more question, between the file dialog and the error message; its
    // answer has to be queued at that place.
    if (existing)
        m_prompts.answerMessage(UiPrompts::Result::Yes); // replace it
    m_prompts.answerMessage(UiPrompts::Result::Ok);
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Export, hooks);

    // The message names the file the user chose and gives the full disk as the reason.
    QCOMPARE(m_prompts.prompts().last().text,
        QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Der Datenträger ist voll.").arg(file));
    QCOMPARE(m_prompts.prompts().last().icon, UiPrompts::Icon::Exclamation);
    QVERIFY(!opened);
    // Neither a partial document nor a temporary file may remain, and an old file must not have
    // vanished.
    QCOMPARE(disk.entries(), before);
    if (existing) {
        QFile oldFile(file);
        QVERIFY(oldFile.open(QIODevice::ReadOnly));
        QCOMPARE(oldFile.readAll(), old);
    }
}

void CustomerReportTest::cancelProducesNothing()
{
    QVERIFY2(openFixture(QStringLiteral("sqlite")), qPrintable(m_db->errorText()));
    QTemporaryDir dir;
    const QString key = QStringLiteral("Kunden:ID=") + QString::number(m_fixture.customer);
    CustomerReport::Hooks hooks;
    bool chooserAsked = false;
    bool shown = false;
    // Returning false means the user cancelled the chooser.
    hooks.showReportOptions = [&](const QString &) { chooserAsked = true; return false; };
    hooks.showModal = [&](QDialog &) { shown = true; };
    // Print dialog cancelled: no chooser, nothing printed.
    m_prompts.answerPrint(false);
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Print, hooks);
    // Shows the order of the questions: the chooser comes after the print dialog, so cancelling
    // that dialog skips it.
    QVERIFY(!chooserAsked);
    // Export dialog cancelled: no file.
    m_prompts.answerSaveFile({false, QString(), 1});
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Export, hooks);
    QVERIFY(!chooserAsked);
    // Chooser cancelled: no preview, no export file.
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Preview, hooks);
    // The preview has no dialog before the chooser, so this is the first time it is asked.
    QVERIFY(chooserAsked);
    QVERIFY(!shown);
    const QString htm = dir.filePath(QStringLiteral("nie.htm"));
    // Now the file dialog is accepted and the chooser refuses, so the path is known but nothing
    // may be written there.
    m_prompts.answerSaveFile({true, htm, 2});
    CustomerReport::PrintCustomerReport(key, m_fixture.customer, QString(), CustomerReport::Export, hooks);
    QVERIFY(!QFile::exists(htm));
    // All queued answers were used, so the print dialog and both file dialogs were really asked.
    QVERIFY(m_prompts.unanswered().isEmpty());
}

// The reports are dialogs, so this test needs the main function that creates a full GUI
// application.
QTEST_MAIN(CustomerReportTest)
#include "CustomerReportTest.moc"
