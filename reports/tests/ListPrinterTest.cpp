/*
 * Runs ListPrinter::generate against filled test databases and compares the printed page, the
 * helper calls and the prompts with fixed expectations. initTestCase fills one database per
 * engine, and the tests share these and only read them. Each test builds its own Form, which
 * supplies the printer and records the helper calls, and its own ScriptedPrompts, which holds the
 * messages shown. The data functions hand over the engine as an index into the shared databases,
 * so each case runs once per engine. One test goes through a full page, one covers lists with
 * something left out, and one covers definitions refused with a message.
 */
#include "ListPrinter.h"

#include <PageModel.h>
#include <ReportSupport.h>
#include <ReportPrinter.h>
#include <ScriptedPrompts.h>
#include <TestDatabase.h>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

namespace {

// Customer 1 has four drives that form three groups: the two equal C: rows are merged into one
// with a total of 2, D: hangs on the workstation instead of the server, and E: has no Typ and so
// gives a null cell. Customer 2 owns nothing, for the list without rows.
const char *const fixture[] = {
    "INSERT INTO [Kunden] ([id], [Kunde]) VALUES (1, 'Muster AG')",
    "INSERT INTO [Kunden] ([id], [Kunde]) VALUES (2, 'Leer KG')",
    "INSERT INTO [Server] ([id], [KundenID], [Name]) VALUES (10, 1, 'SRV1')",
    "INSERT INTO [Arbeitstation] ([id], [KundenID], [Name]) VALUES (11, 1, 'PC1')",
    "INSERT INTO [Laufwerke] ([ServerID], [Bezeichnung], [Typ]) VALUES (10, 'C:', 'Festplatte')",
    "INSERT INTO [Laufwerke] ([ServerID], [Bezeichnung], [Typ]) VALUES (10, 'C:', 'Festplatte')",
    "INSERT INTO [Laufwerke] ([ArbeitstationID], [Bezeichnung], [Typ]) VALUES (11, 'D:', 'CD')",
    "INSERT INTO [Laufwerke] ([ArbeitstationID], [Bezeichnung]) VALUES (11, 'E:')",
};

/** A report form stand-in: the printer control and the two printing helpers list printing uses. */
struct Form
{
    // The report holds a bare pointer to this member and both helpers capture this Form, so a Form
    // has to stay where it was built: a copy would go on printing into the first one's control.
    ReportPrinter vp;
    ListPrinter::Report report;
    // One entry per helper call, in call order, so a test can check which helpers ran and also in
    // what sequence.
    QStringList calls;

    Form()
    {
        report.vp = &vp;
        // The page test expects this same value in every fill on the page.
        report.BackColor1 = 0xE9E9E9;
        report.PrintEmptyLines = [this](int count) {
            calls << QStringLiteral("lines %1").arg(count);
            for (int i = 0; i < count; ++i)
                vp.print(QStringLiteral("\r\n"));
        };
        // Puts a blank after the title, which is why the expected page text is "Laufwerke " with a
        // space at its end. The second argument is ignored.
        report.PrintSectionTitle = [this](const QString &title, bool) {
            calls << QStringLiteral("title ") + title;
            vp.print(title + QStringLiteral(" \r\n"));
        };
    }
};

// Gives a complete, valid definition of the drive list; the other tests change entries of it to
// get their cases. Two fields make three columns, as the total comes first, so Layout has three
// widths: 10 + 45 + 45 = 100 %.
ListPrinter::Arguments drives(qint32 customer = 1)
{
    ListPrinter::Arguments a;
    a.Title = QStringLiteral("Laufwerke");
    a.Fields = QStringLiteral("Typ, Bezeichnung");
    a.Table = QStringLiteral("Laufwerke");
    a.Sort = QStringLiteral("Bezeichnung");
    // The ">" asks for right alignment of the second column, Typ, which the page test checks by
    // the position of "CD".
    a.Layout = QStringLiteral("10%|>45%|45%");
    // The page test expects this value to give a page that is wider than it is high.
    a.Orientation = 1;
    a.CustomerId = customer;
    return a;
}

// Picks the items of one kind out of the page's mix, in page order. get_if gives null for an item
// of another kind, so those are passed over, and a page without the kind gives an empty list.
template <typename T> QList<T> itemsOf(const Page &page)
{
    QList<T> items;
    for (const PageItem &item : page.items)
        if (const auto *p = std::get_if<T>(&item))
            items << *p;
    return items;
}

} // namespace

// Qt Test calls initTestCase once before the tests, then runs each test once per row added by the
// _data slot of the same name.
class ListPrinterTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void list_printsTitleColumnsRowsAndBorders_data();
    void list_printsTitleColumnsRowsAndBorders();
    void list_withoutTitleOrRowsOrArguments_data();
    void list_withoutTitleOrRowsOrArguments();
    void list_withBadNamesPrintsNothingAndSays_data();
    void list_withBadNamesPrintsNothingAndSays();

private:
    // Indexed by the engine's position in TestDatabase::engines(), the number the data rows carry,
    // so the array has to be at least as long as that list.
    std::unique_ptr<TestDatabase> m_db[2];
};

void ListPrinterTest::initTestCase()
{
    const QStringList engines = TestDatabase::engines();
    for (int i = 0; i < engines.size(); ++i) {
        m_db[i] = std::make_unique<TestDatabase>(engines.at(i));
        // A failure here makes Qt Test skip the test functions, so none of them meets an empty
        // slot in m_db.
        QVERIFY2(m_db[i]->isReady(), qPrintable(m_db[i]->errorText()));
        Db::Connection c = m_db[i]->connection();
        for (const char *sql : fixture)
            c.execute(QString::fromUtf8(sql));
    }
}

void ListPrinterTest::list_printsTitleColumnsRowsAndBorders_data()
{
    QTest::addColumn<int>("engine");
    for (int i = 0; i < TestDatabase::engines().size(); ++i)
        QTest::newRow(qPrintable(TestDatabase::engines().at(i))) << i;
}

// Prints the drives of customer 1 and goes through the one page: first the texts and their order,
// then the x positions of the columns, then shading and lines.
void ListPrinterTest::list_printsTitleColumnsRowsAndBorders()
{
    QFETCH(int, engine);
    Form form;
    ScriptedPrompts prompts;
    ListPrinter::generate(form.report, m_db[engine]->connection(), drives());
    QVERIFY(prompts.prompts().isEmpty());
    QCOMPARE(form.calls, (QStringList { "lines 1", "title Laufwerke" }));
    // The document has to be closed by generate itself, as nothing in the test ends it.
    QVERIFY(!form.vp.isDocumentOpen());
    QCOMPARE(form.vp.pageCount(), 1);
    QCOMPARE(form.vp.orientation(), 1);
    const Page &page = form.vp.pageModel(1);
    QVERIFY(page.width > page.height);

    // The date in German form ("07.03.26") also where the system's language is another (the tests run in C).
    QCOMPARE(ReportSupport::cellText(QDate(2026, 3, 7)), QStringLiteral("07.03.26"));
    QCOMPARE(ReportSupport::cellText(QDate(1999, 12, 31)), QStringLiteral("31.12.99"));
    // Index 14 is the place of the date in the list compared below: title, headings and rows take
    // 0 to 11, "Tabulo" and the version 12 and 13. If the page has fewer texts, value() gives an
    // empty string, which then fails the pattern.
    const QString date = form.vp.pageTexts(1).value(14);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d$")).match(date).hasMatch(), qPrintable(date));
    // Today's (or, just after midnight, yesterday's) date.
    const qint64 age = QDate::fromString(date, QStringLiteral("dd.MM.yy")).addYears(100).daysTo(QDate::currentDate());
    // A two-digit year is read as 19yy, so "07.03.26" becomes 1926 and the added 100 years bring
    // it to 2026. Without them the age would be some 36500 days.
    QVERIFY2(age == 0 || age == 1, qPrintable(date));
    // Rows come in the order of Bezeichnung. The "2" counts the two equal C: drives, and the E:
    // row has only two texts because its null Typ puts none on the page.
    QCOMPARE(form.vp.pageTexts(1),
        (QStringList { "Laufwerke ", "Total", "Typ", "Bezeichnung", "2", "Festplatte", "C:", "1", "CD", "D:", "1",
            "E:", "Tabulo", "v 1.0", date, "Seite 1" }));

    // Columns: 10 %, 45 % right-aligned and 45 % of the width between the margins.
    const double left = form.vp.marginLeft();
    const double width = page.width - left - form.vp.marginRight();
    const QList<PageText> texts = itemsOf<PageText>(page);
    // Finds the first text that matches exactly. The -1 for a missing text fails the lower bounds
    // checked below.
    const auto xOf = [&texts](const QString &text) {
        for (const PageText &t : texts)
            if (t.text == text)
                return t.pos.x();
        return -1.0;
    };
    QVERIFY(xOf("Total") >= left && xOf("Total") < left + 0.10 * width);
    QVERIFY(xOf("Typ") >= left + 0.10 * width && xOf("Typ") < left + 0.55 * width);
    // The second column runs from 10 to 55 % of the width. A left-aligned "CD" would start near 10
    // %, so a start beyond 40 % shows that the short text was pushed to the right edge.
    QVERIFY2(xOf("CD") > left + 0.40 * width, "the second column is right-aligned");
    QVERIFY(xOf("Bezeichnung") >= left + 0.55 * width && xOf("Bezeichnung") < left + width);

    // Every result row on the first shading colour; a line above the first and below the last row.
    const QList<PageFill> fills = itemsOf<PageFill>(page);
    // The loop below would also pass on a page without shading, so at least one fill is demanded
    // first.
    QVERIFY(!fills.isEmpty());
    for (const PageFill &fill : fills)
        QCOMPARE(fill.color, 0xE9E9E9);
    const QList<PageLine> lines = itemsOf<PageLine>(page);
    QCOMPARE(lines.size(), 2);
    const auto yOf = [&texts](const QString &text) {
        for (const PageText &t : texts)
            if (t.text == text)
                return t.pos.y();
        return -1.0;
    };
    // y grows down the page: the first line lies below the headings and no lower than the text of
    // the first row.
    QVERIFY(lines.at(0).line.y1() <= yOf("C:") && lines.at(0).line.y1() > yOf("Bezeichnung"));
    QVERIFY(lines.at(1).line.y1() > yOf("E:"));
    QVERIFY(lines.at(0).line.y1() == lines.at(0).line.y2() && lines.at(1).line.y1() == lines.at(1).line.y2());
}

// The change column is a keyword that the test turns into one altered argument. Without a title
// the gap and the page remain and just the title call is missing. Customers 2 and 0 both leave no
// page and differ only in what generate returns.
void ListPrinterTest::list_withoutTitleOrRowsOrArguments_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("pages");
    for (int i = 0; i < TestDatabase::engines().size(); ++i) {
        const QString e = TestDatabase::engines().at(i) + QLatin1Char(' ');
        QTest::newRow(qPrintable(e + "no title")) << i << "title" << QStringList { "lines 1" } << 1;
        QTest::newRow(qPrintable(e + "no rows")) << i << "customer 2" << QStringList {} << 0;
        QTest::newRow(qPrintable(e + "no customer")) << i << "customer 0" << QStringList {} << 0;
    }
}

void ListPrinterTest::list_withoutTitleOrRowsOrArguments()
{
    QFETCH(int, engine);
    QFETCH(QString, change);
    QFETCH(QStringList, calls);
    QFETCH(int, pages);
    // Starts from the valid definition, so the single change is the only cause of a different
    // outcome.
    ListPrinter::Arguments a = drives();
    if (change == QLatin1String("title"))
        a.Title.clear();
    else if (change == QLatin1String("customer 2"))
        a.CustomerId = 2;
    else if (change == QLatin1String("customer 0"))
        a.CustomerId = 0;
    Form form;
    ScriptedPrompts prompts;
    // A customer without rows shows its (empty) preview; without a customer there is nothing to show.
    QCOMPARE(ListPrinter::generate(form.report, m_db[engine]->connection(), a), change != QLatin1String("customer 0"));
    QVERIFY(prompts.prompts().isEmpty());
    QCOMPARE(form.calls, calls);
    QCOMPARE(form.vp.pageCount(), pages);
}

// The message is streamed before the layout, following the order of the columns. Rows such as
// "unknown table" have one field but three widths, so their layout does not fit either, yet they
// expect the message about the name: names have to be checked before the widths are counted.
void ListPrinterTest::list_withBadNamesPrintsNothingAndSays_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("layout");
    const QString end = QStringLiteral(" Die Liste wird nicht gedruckt.");
    for (int i = 0; i < TestDatabase::engines().size(); ++i) {
        const QString e = TestDatabase::engines().at(i) + QLatin1Char(' ');
        // Incomplete definitions (a missing file reads as all empty) and widths that do not fit the fields.
        QTest::newRow(qPrintable(e + "no file")) << i << "" << "" << "" << "Die Liste ist unvollständig: der Eintrag "
                                                                           "\"Table\" fehlt oder ist leer." + end
                                                << "";
        QTest::newRow(qPrintable(e + "no sort")) << i << "Typ, Bezeichnung" << "Laufwerke" << ""
                                                 << "Die Liste ist unvollständig: der Eintrag \"Sort\" fehlt oder ist leer." + end
                                                 << "10%|>45%|45%";
        QTest::newRow(qPrintable(e + "no layout")) << i << "Typ, Bezeichnung" << "Laufwerke" << "Typ"
                                                   << "Die Liste ist unvollständig: der Eintrag \"Layout\" fehlt oder ist leer." + end
                                                   << "";
        QTest::newRow(qPrintable(e + "fewer widths")) << i << "Typ, Bezeichnung" << "Laufwerke" << "Typ"
                                                      << "Der Eintrag \"Layout\" der Liste passt nicht zu ihren Feldern: er nennt 2 "
                                                         "Spaltenbreiten, die Liste hat 3 Spalten (\"Total\" und jedes Feld)." + end
                                                      << "10%|90%";
        QTest::newRow(qPrintable(e + "more widths")) << i << "Typ" << "Laufwerke" << "Typ"
                                                     << "Der Eintrag \"Layout\" der Liste passt nicht zu ihren Feldern: er nennt 3 "
                                                        "Spaltenbreiten, die Liste hat 2 Spalten (\"Total\" und jedes Feld)." + end
                                                     << "10%|>45%|45%";
        QTest::newRow(qPrintable(e + "junk width")) << i << "Typ, Bezeichnung" << "Laufwerke" << "Typ"
                                                    << "Der Eintrag \"Layout\" der Liste enthält die Spaltenbreite \"abc\"; "
                                                       "erwartet wird eine Breite in Prozent wie \"25%\" oder \">25%\"." + end
                                                    << "10%|abc|45%";
        // ">0%" has the right form but leaves no room to print, and gets the same message as a
        // width that is no number.
        QTest::newRow(qPrintable(e + "zero width")) << i << "Typ, Bezeichnung" << "Laufwerke" << "Typ"
                                                    << "Der Eintrag \"Layout\" der Liste enthält die Spaltenbreite \">0%\"; "
                                                       "erwartet wird eine Breite in Prozent wie \"25%\" oder \">25%\"." + end
                                                    << "10%|>0%|90%";
        // Fields are split at the comma, so the first name is "Typ]" with its bracket, and the
        // message quotes that one alone.
        QTest::newRow(qPrintable(e + "bracket")) << i << "Typ], [Bezeichnung"
                                                 << "Laufwerke"
                                                 << "Typ"
                                                 << "Das Feld 'Typ]' gibt es in der Tabelle 'Laufwerke' nicht." + end << "10%|>45%|45%";
        QTest::newRow(qPrintable(e + "semicolon")) << i << "Typ; DROP TABLE Kunden"
                                                   << "Laufwerke"
                                                   << "Typ"
                                                   << "Das Feld 'Typ; DROP TABLE Kunden' gibt es in der Tabelle "
                                                      "'Laufwerke' nicht."
                + end << "10%|>45%|45%";
        QTest::newRow(qPrintable(e + "unknown table")) << i << "Typ"
                                                       << "Platten"
                                                       << "Typ"
                                                       << "Die Tabelle 'Platten' gibt es in der Datenbank nicht." + end << "10%|>45%|45%";
        // Name is neither a column of the table nor printed; the missing column is what has to be
        // reported.
        QTest::newRow(qPrintable(e + "sort not in table")) << i << "Typ"
                                                           << "Laufwerke"
                                                           << "Name"
                                                           << "Das Sortierfeld 'Name' gibt es in der Tabelle "
                                                              "'Laufwerke' nicht."
                + end << "10%|>45%|45%";
        // Bezeichnung is a column of Laufwerke but not among the fields. The statement groups by
        // the printed fields, so it can sort only by those.
        QTest::newRow(qPrintable(e + "sort not printed"))
            << i << "Typ"
            << "Laufwerke"
            << "Bezeichnung"
            << "Nach dem Feld 'Bezeichnung' kann nur sortiert werden, wenn es in der Liste gedruckt wird." + end << "10%|>45%|45%";
        QTest::newRow(qPrintable(e + "customers"))
            << i << "Kunde"
            << "Kunden"
            << "Kunde"
            << "Die Tabelle 'Kunden' hat keine Spalte 'ArbeitstationID', über die ihre Zeilen einem Kunden "
               "zugeordnet werden."
                + end << "10%|>45%|45%";
    }
}

void ListPrinterTest::list_withBadNamesPrintsNothingAndSays()
{
    QFETCH(int, engine);
    QFETCH(QString, fields);
    QFETCH(QString, table);
    QFETCH(QString, sort);
    QFETCH(QString, message);
    QFETCH(QString, layout);
    ListPrinter::Arguments a = drives();
    a.Fields = fields;
    a.Table = table;
    a.Sort = sort;
    a.Layout = layout;
    Form form;
    ScriptedPrompts prompts;
    // The answer to the expected message is set up before generate runs and asks.
    prompts.answerMessage(UiPrompts::Result::Ok);
    QVERIFY(!ListPrinter::generate(form.report, m_db[engine]->connection(), a));
    // Stands before the reads of at(0), because a failed QCOMPARE leaves the test function at
    // once.
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().at(0).text, message);
    QCOMPARE(prompts.prompts().at(0).icon, UiPrompts::Icon::Exclamation);
    // The refusal has to come before any printing starts, so there is neither a page nor a helper
    // call.
    QCOMPARE(form.vp.pageCount(), 0);
    QVERIFY(form.calls.isEmpty());
}

QTEST_MAIN(ListPrinterTest)
#include "ListPrinterTest.moc"
