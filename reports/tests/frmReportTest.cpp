// The report form: its settings, shared routines and every section printer, on both engines.
#include "ReportColor.h"
#include "ReportControl.h"
#include "ReportFixture.h"
#include "TidyHtmlExport.h"
#include "frmReport.h"

#include <Globals.h>
#include <ReportSections.h>
#include <SettingsAccess.h>
#include <qvWinSock.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <StatusText.h>
#include <ReportPreview.h>

#include <prompts/ScriptedPrompts.h>
#include <testsupport/TestDatabase.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using modGeneral::ReportSection;
using modGeneral::ReportSections;
using Table = ReportControl::Table;

namespace {

// The flags are global and outlive a test, so init calls this with true to undo what sectionFlags
// and titlePage switch off.
void setAllFlags(bool value)
{
    for (int i = 0; i < modGeneral::ReportSectionCount; ++i)
        ReportSections[i] = value;
}

// The font, colour, orientation and logo settings are stored scrambled, and the form turns them
// back when it loads. ExportPath and ExportFilter are plain text and go through SaveSettingValue
// directly.
void storeScrambled(const QString &key, const QString &plain)
{
    modGeneral::SaveSettingValue(key, qvWinSock::ScrambleSetting(plain, QString::fromLatin1(qvWinSock::SettingsKey)));
}

/** The customer row becomes the grid's current row, as after a click on the customer. */
void selectCustomer(qint32 id)
{
    // The recordset is opened on DbConnection, so the connection must be set first. After a change
    // to the customer row this has to be called again, as titlePage does, so that the grid row is
    // read anew.
    modGeneral::GridRecordset.open(QStringLiteral("Select * from Kunden where id = ") + QString::number(id),
                                   modGeneral::DbConnection);
    modGeneral::GridRecordset.moveFirst();
}

// Returns the first table at or after "from" whose header text matches exactly, or null. The
// pointer goes into the list itself, so callers can subtract constData() to get the index and look
// at the tables that follow; it is valid as long as the list is not changed.
const Table *findTable(const QList<Table> &tables, const QString &header, int from = 0)
{
    for (int i = from; i < tables.size(); ++i) {
        if (tables.at(i).header == header)
            return &tables.at(i);
    }
    return nullptr;
}

/** Every cell text of every table, header and body, for presence checks. */
QStringList allCells(const QList<Table> &tables)
{
    QStringList cells;
    for (const Table &t : tables) {
        for (int column = 1; column <= 8; ++column) {
            // Row 0 is the header. A table can have cells while its rows list is empty, as the
            // printer table in customerSections shows, so the loop reads 12 rows past rows.size()
            // to catch them as well. Empty texts are dropped.
            for (int row = 0; row <= t.rows.size() + 12; ++row) {
                const QString text = t.cell(row, column);
                if (!text.isEmpty())
                    cells << text;
            }
        }
    }
    return cells;
}

// Red sits in the lowest byte: rgb(255, 0, 0) is 255, rgb(0, 0, 255) is 16711680 and the shade
// rgb(233, 233, 233) is 15329769.
int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// The resolution is fixed because the size on paper follows from it: picture(200, 100) comes to
// about 3000 by 1500 twips.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.setDotsPerMeterX(3780); // 96 dpi: 15 twips a pixel
    image.setDotsPerMeterY(3780);
    return image;
}

} // namespace

// Runs frmReport without a user: dialogs are answered from m_prompts, the data come from a fixture
// database, and the results are read from the printer control report.vp. Tests with an "engine"
// column run once for each database engine. QTest calls init before and cleanup after each row,
// which keeps settings, flags and the connection of one row out of the next.
class frmReportTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void colorRule_data();
    void colorRule();
    void loadDefaults();
    void loadStoredSettings_data();
    void loadStoredSettings();
    void setFontAndEmptyLines();
    void exportDialog();
    void exportSuffixFollowsFilter_data();
    void exportSuffixFollowsFilter();
    void exportAsksBeforeReplacing();
    void previewPrintFailureIsTold();
    void footerDate_isGermanUnlessTheLocaleIs_data();
    void footerDate_isGermanUnlessTheLocaleIs();
    void tidyHtml_data();
    void tidyHtml();
    void tidyHtmlFile();
    void tidyHtml_joinsAdjacentTables();

    void customerSections_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void customerSections();
    void sectionFlags_data();
    void sectionFlags();
    void titlePage_data();
    void titlePage();
    void singleMachineAndEmptyLists_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void singleMachineAndEmptyLists();
    void pdfOfCustomer_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void pdfOfCustomer();

private:
    /** A fresh database with the fixture, made the program's connection. */
    bool openFixture(const QString &engine);
    // Owns the database behind DbConnection, so the global connection has to be let go before this
    // is reset.
    std::unique_ptr<TestDatabase> m_db;
    // Holds the ids of the rows created by openFixture, such as customer, server1 and emptyServer.
    ReportFixture m_fixture;
    // Lives as long as the test object, so answers and recorded prompts would carry over from test
    // to test if init did not clear them.
    ScriptedPrompts m_prompts;
};

void frmReportTest::init()
{
    m_prompts.clear();
    setAllFlags(true);
}

void frmReportTest::cleanup()
{
    // The order counts: first the recordset, then the global connection, and last the database
    // both of them use.
    modGeneral::GridRecordset.close();
    modGeneral::DbConnection = Db::Connection();
    m_db.reset();
    // The tests store these keys in the program's settings, where they outlive the form. Without
    // the removal, loadDefaults would find values of an earlier test instead of the defaults.
    for (const char *key : {"Logo", "FontName", "FontSize", "FontColor", "BackColor1", "BackColor2", "BorderColor",
                            "ExportPath", "ExportFilter", "Orientation"})
        SettingsStore::remove(QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), QString::fromLatin1(key));
}

// Returns false if the engine cannot be used; m_db is kept in that case, so the caller can show
// its errorText(). On success the fixture's customer is the current grid row, which the customer
// and title page printers work from.
bool frmReportTest::openFixture(const QString &engine)
{
    m_db = std::make_unique<TestDatabase>(engine);
    if (!m_db->isReady())
        return false;
    modGeneral::DbConnection = m_db->connection();
    // Starts with a new fixture object, so that no id of an earlier database is left in it when
    // create fills the new one.
    m_fixture = ReportFixture();
    m_fixture.create(modGeneral::DbConnection);
    selectCustomer(m_fixture.customer);
    return true;
}

// In the hex form, counted from 1, positions 5-6 are red, 7-8 green and 9-10 blue, while a decimal
// number is taken as the finished value. The same 255 is therefore pure red as "255" but pure blue
// as "&H000000FF&". An expected -1 stands for a text that gives no colour.
void frmReportTest::colorRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("default shade") << "&H00E9E9E9&" << rgb(233, 233, 233);
    QTest::newRow("positions 9-10 are blue") << "&H000000FF&" << rgb(0, 0, 255);
    QTest::newRow("positions 5-6 are red") << "&H00FF0000&" << rgb(255, 0, 0);
    QTest::newRow("decimal is the value") << "255" << 255;
    QTest::newRow("junk") << "Rot" << -1;
    QTest::newRow("short hex") << "&H00&" << -1;
}

void frmReportTest::colorRule()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const auto color = reportColorValue(text);
    // The result is an optional; -1 cannot come from rgb(), so it serves as the mark for "no
    // value".
    QCOMPARE(color.value_or(-1), value);
}

void frmReportTest::loadDefaults()
{
    // No settings are stored at this point, as cleanup removes the keys the tests write, so the
    // values below are the form's own defaults.
    frmReport report;
    QCOMPARE(report.vp->fontName(), QStringLiteral("Arial"));
    QCOMPARE(report.vp->fontSize(), 10.0);
    QCOMPARE(report.BaseFontSize, 10);
    QCOMPARE(report.vp->textColor(), 0);
    QCOMPARE(report.vp->printQuality(), -3);
    QCOMPARE(report.vp->orientation(), 0);
    QCOMPARE(report.BackColor1.value_or(-1), rgb(233, 233, 233));
    QCOMPARE(report.BackColor2.value_or(-1), rgb(222, 222, 222));
    QCOMPARE(report.vp->borderColor(), rgb(192, 192, 192));
    QCOMPARE(report.vp->headerFontName(), QStringLiteral("Arial"));
    QCOMPARE(report.vp->zoom(), 100);
    QVERIFY(report.Logo.isNull());
    QCOMPARE(report.windowTitle(), QStringLiteral("Druckvorschau"));
}

// Both sizes lie halfway between two whole numbers and go to the even one: 10.5 becomes 10 and
// 11.5 becomes 12. Rounding halves up would give 11 in the first row.
void frmReportTest::loadStoredSettings_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("color");
    QTest::addColumn<int>("textColor");
    QTest::newRow("10.5 rounds to 10") << "10.5" << 10 << "255" << 255;
    QTest::newRow("11.5 rounds to 12") << "11.5" << 12 << "&H000000FF&" << rgb(0, 0, 255);
}

void frmReportTest::loadStoredSettings()
{
    QFETCH(QString, size);
    QFETCH(int, base);
    QFETCH(QString, color);
    QFETCH(int, textColor);
    // The settings are read while the form is constructed, so they have to be stored before
    // "report" is declared.
    storeScrambled(QStringLiteral("FontSize"), size);
    storeScrambled(QStringLiteral("FontColor"), color);
    storeScrambled(QStringLiteral("BackColor1"), QStringLiteral("keine Farbe"));
    storeScrambled(QStringLiteral("Orientation"), QStringLiteral("1"));
    frmReport report;
    QCOMPARE(report.BaseFontSize, base);
    QCOMPARE(report.vp->textColor(), textColor);
    // The one FontColor setting colours both the body and the page header.
    QCOMPARE(report.vp->headerTextColor(), textColor);
    QVERIFY(!report.BackColor1.has_value()); // a text that is no colour leaves the cells' own background
    QCOMPARE(report.vp->orientation(), 1);
}

void frmReportTest::setFontAndEmptyLines()
{
    storeScrambled(QStringLiteral("FontSize"), QStringLiteral("12"));
    frmReport report;
    report.vp->startDoc();
    // A size of -1 means the base size from the settings, 12 here; another size is taken as given,
    // as the 14 below shows. Bold is set anew by each call and does not add up.
    report.SetFont(true, -1);
    QCOMPARE(report.vp->fontSize(), 12.0);
    QVERIFY(report.vp->fontBold());
    report.SetFont(false, 14);
    QCOMPARE(report.vp->fontSize(), 14.0);
    QVERIFY(!report.vp->fontBold());

    // In the middle of a page: two line breaks.
    const double line = report.vp->textHeight(QStringLiteral("\r\n"));
    // One line break would move the position by exactly "line", so a result beyond y + line proves
    // that a second one was printed.
    double y = report.vp->currentY();
    report.PrintEmptyLines(2);
    QCOMPARE(report.vp->pageCount(), 1);
    QVERIFY(report.vp->currentY() > y + line);
    // Near the bottom: a new page and no lines on it.
    report.vp->setCurrentY(report.vp->pageHeight() - 1300);
    // The position is 1300 above the page end, too low for the lines. The break to page 2 replaces
    // them, so the position afterwards is exactly the top margin.
    report.PrintEmptyLines(2);
    QCOMPARE(report.vp->pageCount(), 2);
    QCOMPARE(report.vp->currentY(), report.vp->marginTop());
    report.PrintEmptyLines(0);
    QCOMPARE(report.vp->currentY(), report.vp->marginTop());

    // Margin steps never go below 1000; a new page is due later for an indented block.
    report.vp->setMarginLeft(1100);
    // 1100 - 250 would be 850, which is raised to the lower limit of 1000.
    report.SetMarginLeft(-250);
    QCOMPARE(report.vp->marginLeft(), 1000.0);
    // The position is 1750 above the page end. A block of 600 starts a new page at left margin
    // 1000, but from the same position it does not at 1500, so both margins are tried with equal
    // numbers.
    report.vp->setCurrentY(report.vp->pageHeight() - 1200 - 550);
    // The return value tells whether a page was started, which the page count confirms: 3 after
    // this call and still 3 after the second.
    QVERIFY(report.NewPageIfNeeded(600));
    QCOMPARE(report.vp->pageCount(), 3);
    report.vp->setMarginLeft(1500);
    report.vp->setCurrentY(report.vp->pageHeight() - 1200 - 550);
    QVERIFY(!report.NewPageIfNeeded(600));
    QCOMPARE(report.vp->pageCount(), 3);
}

// The blocks build on each other through the stored ExportPath and ExportFilter: the second writes
// them and the third expects its dialog to open with them. Each block has a form of its own, so
// what carries over comes from the settings and not from the form.
void frmReportTest::exportDialog()
{
    QTemporaryDir dir;
    {
        frmReport report;
        // The answer consists of accepted, chosen path and filter number, with the filters counted
        // from 1. A cancelled dialog makes ExportReport return false and leaves ExportFilter
        // unset.
        m_prompts.answerSaveFile({false, QString(), 1});
        QVERIFY(!report.ExportReport());
        QCOMPARE(modGeneral::GetSettingValue(QStringLiteral("ExportFilter"), QStringLiteral("none")), QStringLiteral("none"));
        report.ReportCancelled = true;
    }
    {
        // The filter decides the format, not the typed suffix.
        frmReport report;
        m_prompts.answerSaveFile({true, dir.filePath(QStringLiteral("doku.rtf")), 2});
        QVERIFY(report.ExportReport());
        // Filter 2 gives export format 1 and filter 1 gives format 4, so the two numbers must not
        // be mixed up. The typed name keeps its ".rtf" although web page format is written.
        QCOMPARE(report.vp->exportFormat(), 1);
        QCOMPARE(report.vp->exportFile(), dir.filePath(QStringLiteral("doku.rtf")));
        QCOMPARE(modGeneral::GetSettingValue(QStringLiteral("ExportFilter"), QString()), QStringLiteral("2"));
        QCOMPARE(modGeneral::GetSettingValue(QStringLiteral("ExportPath"), QString()), dir.filePath(QStringLiteral("doku.rtf")));
    }
    {
        // The next dialog starts at the last file with the last filter; a bare name gets the filter's suffix.
        frmReport report;
        m_prompts.answerSaveFile({true, dir.filePath(QStringLiteral("bericht")), 1});
        QVERIFY(report.ExportReport());
        // This is the request as the dialog received it, before the answer was given, so it shows
        // the file and filter stored by the block above and not "bericht" with filter 1.
        const auto asked = m_prompts.prompts().last().fileRequest;
        QCOMPARE(asked.directory, dir.path());
        QCOMPARE(asked.fileName, QStringLiteral("doku.rtf"));
        QCOMPARE(asked.filterIndex, 2);
        QCOMPARE(asked.title, QStringLiteral("Netzwerkdokumentation exportieren"));
        // The dialog adds no suffix of its own: the filter chosen decides it.
        QVERIFY(asked.defaultExtension.isEmpty());
        QCOMPARE(report.vp->exportFormat(), 4);
        QCOMPARE(report.vp->exportFile(), dir.filePath(QStringLiteral("bericht.rtf")));
    }
    {
        // A stored folder (the first export) opens as it is.
        modGeneral::SaveSettingValue(QStringLiteral("ExportPath"), dir.path());
        // With a folder in ExportPath the whole path becomes the directory and the file name stays
        // empty; with a file, as above, the path is split into the two.
        frmReport report;
        m_prompts.answerSaveFile({false, QString(), 1});
        QVERIFY(!report.ExportReport());
        QCOMPARE(m_prompts.prompts().last().fileRequest.directory, dir.path());
        QVERIFY(m_prompts.prompts().last().fileRequest.fileName.isEmpty());
        report.ReportCancelled = true;
    }
}

// A name without a known suffix gets the one of the filter, ".rtf" for 1 and ".htm" for 2; a name
// that has one is kept, whatever its case.
void frmReportTest::exportSuffixFollowsFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("format");
    QTest::newRow("bare name, Word") << "doku" << 1 << "doku.rtf" << 4;
    QTest::newRow("bare name, web page") << "doku" << 2 << "doku.htm" << 1;
    QTest::newRow("html kept") << "doku.html" << 2 << "doku.html" << 1;
    QTest::newRow("htm kept") << "seite.htm" << 2 << "seite.htm" << 1;
    QTest::newRow("rtf kept") << "doku.rtf" << 1 << "doku.rtf" << 4;
    // The text after the last dot is "0 Netz", which is no export suffix, so ".htm" is appended to
    // the whole name instead of replacing a part of it.
    QTest::newRow("dotted name, web page") << "Kunde 1.0 Netz" << 2 << "Kunde 1.0 Netz.htm" << 1;
    QTest::newRow("upper-case suffix kept") << "DOKU.RTF" << 1 << "DOKU.RTF" << 4;
}

void frmReportTest::exportSuffixFollowsFilter()
{
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, written);
    QFETCH(int, format);
    QTemporaryDir dir;
    frmReport report;
    m_prompts.answerSaveFile({true, dir.filePath(typed), filter});
    QVERIFY(report.ExportReport());
    // An extension handed to the dialog could be added there before ExportReport sees the typed
    // name, so it must stay empty.
    QVERIFY(m_prompts.prompts().last().fileRequest.defaultExtension.isEmpty());
    QCOMPARE(report.vp->exportFile(), dir.filePath(written));
    QCOMPARE(report.vp->exportFormat(), format);
}

void frmReportTest::exportAsksBeforeReplacing()
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("doku.rtf"));
    {
        // The inner block closes the file, so that "doku.rtf" is on disk before the first export
        // looks for it.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("alt");
    }
    // The question shows the path with the separators of the platform, so the expected text has to
    // be converted in the same way.
    const QString question = QStringLiteral("Die Datei \"%1\" ist bereits vorhanden.\r\nMöchten Sie sie ersetzen?")
                                 .arg(QDir::toNativeSeparators(existing));
    {
        // "Nein" (the default) goes back to the dialog at the same name; a cancel there exports nothing.
        frmReport report;
        // Clearing also drops the recorded prompts, so the indexes used below count from this
        // block's first dialog.
        m_prompts.clear();
        // The name is typed without a suffix, yet the question names "doku.rtf": the suffix is
        // added before the program looks for an existing file.
        m_prompts.answerSaveFile({true, dir.filePath(QStringLiteral("doku")), 1});
        m_prompts.answerMessage(UiPrompts::Result::No);
        m_prompts.answerSaveFile({false, QString(), 1});
        QVERIFY(!report.ExportReport());
        // The three prompts are the save dialog, the question and the save dialog again. The
        // "Nein" does not end the export; the cancel in the second dialog does.
        QCOMPARE(m_prompts.prompts().size(), 3);
        const auto asked = m_prompts.prompts().at(1);
        QCOMPARE(asked.text, question);
        QCOMPARE(asked.buttons, UiPrompts::Buttons::YesNo);
        // The second button is "Nein", so a careless Enter does not replace the file.
        QCOMPARE(asked.defaultButton, UiPrompts::DefaultButton::Second);
        QCOMPARE(m_prompts.prompts().at(2).fileRequest.fileName, QStringLiteral("doku.rtf"));
        QCOMPARE(m_prompts.prompts().at(2).fileRequest.directory, dir.path());
        // An empty exportFile shows that the control was not asked to export at all.
        QVERIFY(report.vp->exportFile().isEmpty());
        report.ReportCancelled = true;
    }
    {
        // "Nein", then a new name: no further question.
        frmReport report;
        m_prompts.clear();
        m_prompts.answerSaveFile({true, existing, 1});
        m_prompts.answerMessage(UiPrompts::Result::No);
        m_prompts.answerSaveFile({true, dir.filePath(QStringLiteral("neu.rtf")), 1});
        QVERIFY(report.ExportReport());
        QCOMPARE(m_prompts.prompts().size(), 3);
        QCOMPARE(report.vp->exportFile(), dir.filePath(QStringLiteral("neu.rtf")));
        report.ReportCancelled = true;
    }
    {
        // "Ja" replaces; a new file or the same name under the other filter (doku.htm) asks nothing.
        frmReport report;
        // Two exports run on one form here. The first takes a save dialog and a question, the
        // second just a save dialog, which adds up to the three prompts checked below.
        m_prompts.clear();
        m_prompts.answerSaveFile({true, existing, 1});
        m_prompts.answerMessage(UiPrompts::Result::Yes);
        QVERIFY(report.ExportReport());
        QCOMPARE(report.vp->exportFile(), existing);
        m_prompts.answerSaveFile({true, dir.filePath(QStringLiteral("doku")), 2});
        QVERIFY(report.ExportReport());
        QCOMPARE(report.vp->exportFile(), dir.filePath(QStringLiteral("doku.htm")));
        QCOMPARE(m_prompts.prompts().size(), 3);
        // No scripted answer may be left over, as that would mean an expected dialog did not
        // appear.
        QVERIFY(m_prompts.unanswered().isEmpty());
        report.ReportCancelled = true;
    }
}

void frmReportTest::previewPrintFailureIsTold()
{
    QTemporaryDir dir;
    frmReport report;
    report.vp->startDoc();
    report.vp->print(QStringLiteral("Eine Seite\r\n"));
    report.vp->endDoc();
    // The folder "fehlt" is not created in the temporary directory, so writing the PDF into it has
    // to fail on each platform.
    const QString bad = dir.filePath(QStringLiteral("fehlt/druck.pdf"));
    // Printing into a PDF file needs no real printer and gives a failure that can be repeated.
    report.vp->printer()->setOutputFormat(QPrinter::PdfFormat);
    report.vp->printer()->setOutputFileName(bad);
    // The answers are used in order: the print dialog is accepted, then the message about the
    // failure is closed.
    m_prompts.answerPrint(true);
    m_prompts.answerMessage(UiPrompts::Result::Ok);
    auto *print = report.preview->findChild<QToolButton *>(QStringLiteral("btnPrint"));
    // The button may become enabled with a delay, so QTRY_VERIFY runs the event loop until it is
    // or the time is up. A click on a disabled button would do nothing.
    QTRY_VERIFY(print->isEnabled());
    print->click();
    QCOMPARE(m_prompts.prompts().size(), 2);
    QVERIFY(m_prompts.unanswered().isEmpty());
    const ScriptedPrompts::Prompt told = m_prompts.prompts().last();
    QCOMPARE(told.kind, ScriptedPrompts::Kind::Message);
    QCOMPARE(told.icon, UiPrompts::Icon::Exclamation);
    // The message names the full file and, apart from it, the missing folder. Both go into one arg
    // call, so a percent sign in the first path cannot be taken for the second place marker.
    QCOMPARE(told.text, QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Der Ordner \"%2\" existiert nicht.")
                            .arg(bad, dir.filePath(QStringLiteral("fehlt"))));
    QVERIFY(!QFileInfo::exists(bad));
    report.ReportCancelled = true;
}

// "system" is the default locale set for the run and "shown" the one whose date is expected. A
// German locale of another country is kept; languages other than German fall back to German as
// used in Germany.
void frmReportTest::footerDate_isGermanUnlessTheLocaleIs_data()
{
    QTest::addColumn<QLocale>("system");
    QTest::addColumn<QLocale>("shown");
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << german;
    QTest::newRow("C") << QLocale::c() << german;
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << german;
    QTest::newRow("Swiss German") << QLocale(QLocale::German, QLocale::Switzerland)
                                  << QLocale(QLocale::German, QLocale::Switzerland);
    QTest::newRow("Austrian") << QLocale(QLocale::German, QLocale::Austria) << QLocale(QLocale::German, QLocale::Austria);
}

void frmReportTest::footerDate_isGermanUnlessTheLocaleIs()
{
    QFETCH(QLocale, system);
    QFETCH(QLocale, shown);
    // A default-constructed QLocale is the current default, so it has to be taken before
    // setDefault replaces it.
    const QLocale before;
    QLocale::setDefault(system);
    const QString expected = shown.toString(QDate::currentDate(), QLocale::ShortFormat);
    // Makes sure the expected date itself starts with two-digit day, month and year parted by
    // dots; a comparison with some other format would prove little.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d")).match(expected).hasMatch());
    // The lookup is static and shared by all report forms. A fixed path stands in for the tree
    // here, and the empty function below takes it away again.
    frmReport::setTreePathLookup([](bool) { return QStringLiteral("Netzwerke\\Kunde"); });
    frmReport report;
    report.CallPrintProc(QStringLiteral("PrintBIOS"), {QStringLiteral("ServerID"), 0});
    // The locale and the lookup are put back before the check that follows, because a failing
    // QVERIFY2 leaves the function at once.
    QLocale::setDefault(before);
    frmReport::setTreePathLookup({});
    QVERIFY2(report.vp->pageTexts(1).contains(expected), qPrintable(report.vp->pageTexts(1).join(u'|')));
    // The progress of the pages does not outlive the document.
    QCOMPARE(modGeneral::currentStatusCaption().contains(QStringLiteral("Seite")), false);
    report.ReportCancelled = true;
}

void frmReportTest::tidyHtml_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Both neighbours go, so removing the first must not make the search skip the second.
    QTest::newRow("two empty paragraphs in a row") << "a<P>&nbsp;</P><P>&nbsp;&nbsp;</P>b" << "ab";
    // Taking out the inner paragraph leaves "<P>&nbsp;</P>x", whose paragraph is now empty too, so
    // the removal has to be repeated until "x" is left.
    QTest::newRow("nested after a removal") << "<P>&nbsp;<P>&nbsp;</P></P>x" << "x";
    // "BORDER" becomes "BORDER=0" and the rest of the tag stays, which is why the lone 1 is still
    // there in the result.
    QTest::newRow("table border") << "<TABLE BORDER 1 WIDTH=100%>" << "<TABLE BORDER=0 1 WIDTH=100%>";
    // Tags are matched with their case: "<HR>" is removed while "<hr>" stays. The tidy-up's own
    // credit line has an "<HR" too, but with attributes.
    QTest::newRow("lower-case rule stays") << "<hr><HR>" << "<hr>";
    QTest::newRow("title") << "<TITLE>Document</TITLE>" << "<TITLE>Dokumentation by Tabulo 1.01</TITLE>";
    QTest::newRow("other title stays") << "<TITLE>Liste</TITLE>" << "<TITLE>Liste</TITLE>";
    // The credit is placed in front of the closing body tag, so a text without that tag comes back
    // without one.
    QTest::newRow("no body end, no credit") << "<BODY>x" << "<BODY>x";
}

void frmReportTest::tidyHtml()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(tidyHtmlText(in), out);
}

void frmReportTest::tidyHtml_joinsAdjacentTables()
{
    // Tables as the printer control writes them.
    const auto table = [](const QString &rule, const QStringList &cells) -> QString {
        // The rule is added to the table's style. Each cell text brings its own attributes and the
        // ">" that ends the opening tag, as in "WIDTH=60%>SN-0001-3".
        QString out = QStringLiteral("<TABLE BORDER CELLSPACING=0 CELLPADDING=3 WIDTH=100% STYLE=\"border-collapse:collapse%1\">\r\n<TR>\r\n")
                          .arg(rule);
        for (const QString &cell : cells)
            out += QStringLiteral("<TD %1</TD>\r\n").arg(cell);
        return out + QStringLiteral("</TR>\r\n</TABLE>\r\n");
    };
    const QString grey = QStringLiteral("1px solid #C0C0C0");
    // The first two tables have just an empty paragraph between them and are to be joined. The
    // third follows a paragraph with text and must stay on its own.
    const QString in = table(QStringLiteral(";border-top:") + grey, {"WIDTH=40% BGCOLOR=#DEDEDE>Name", "WIDTH=60%>SN-0001-3"})
        + QStringLiteral("<P>&nbsp;</P>\r\n")
        + table(QStringLiteral(";border-bottom:") + grey, {"WIDTH=30%>C:", "WIDTH=70% ALIGN=RIGHT><IMG SRC=\"a/b.png\">12 GB"})
        + QStringLiteral("<P>Text</P>\r\n") + table(QString(), {"WIDTH=100%>allein"});
    const QString out = tidyHtmlText(in);
    // The first table has its inner edge at 40% and the second at 30%, so the joined one has edges
    // at 30 and 40 and columns of 30, 10 and 60%. "Name" covers 30 + 10 and "12 GB" covers 10 +
    // 60, hence a COLSPAN of 2 for each. The top and bottom rules of the two tables move to the
    // cells of their rows, as one table cannot carry them.
    QCOMPARE(out,
             QStringLiteral("<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=3 WIDTH=100% STYLE=\"border-collapse:collapse;table-layout:fixed;overflow-wrap:anywhere\">\r\n"
                            "<COL WIDTH=30%><COL WIDTH=10%><COL WIDTH=60%>\r\n"
                            "<TR>\r\n"
                            "<TD COLSPAN=2 BGCOLOR=#DEDEDE STYLE=\"border-top:1px solid #C0C0C0\">Name</TD>\r\n"
                            "<TD STYLE=\"border-top:1px solid #C0C0C0\">SN-0001-3</TD>\r\n"
                            "</TR>\r\n"
                            "<TR>\r\n"
                            "<TD STYLE=\"border-bottom:1px solid #C0C0C0\">C:</TD>\r\n"
                            "<TD COLSPAN=2 ALIGN=RIGHT STYLE=\"border-bottom:1px solid #C0C0C0\"><IMG SRC=\"a/b.png\">12 GB</TD>\r\n"
                            "</TR>\r\n"
                            "</TABLE>\r\n"
                            "<P>Text</P>\r\n")
                 + table(QString(), {"WIDTH=100%>allein"}).replace(QStringLiteral("<TABLE BORDER "), QStringLiteral("<TABLE BORDER=0 ")));
    // A table the tidy-up does not recognise is left as it is, and so are its neighbours.
    const QString foreign = QStringLiteral("<TABLE BORDER=1>\r\n<TR><TD>x</TD></TR>\r\n</TABLE>\r\n");
    // The unknown table stands between two known ones, so "a" and "b" must not be joined across
    // it.
    const QString mixed = table(QString(), {"WIDTH=100%>a"}) + foreign + table(QString(), {"WIDTH=100%>b"});
    // The replacement text ends in a space, so it reaches the two known tables but not "BORDER=1",
    // which has to come through unchanged.
    QCOMPARE(tidyHtmlText(mixed), QString(mixed).replace(QStringLiteral("<TABLE BORDER "), QStringLiteral("<TABLE BORDER=0 ")));
}

void frmReportTest::tidyHtmlFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("d.htm"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<HTML><BODY><P>Grüezi</P></BODY></HTML>");
    // The file has to be closed before TidyHtmlExport reads and rewrites it; the same QFile is
    // opened again afterwards to see the new content.
    f.close();
    QVERIFY(TidyHtmlExport(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The umlaut shows that the text survives reading and writing as UTF-8, and the rule after it
    // that the credit follows the content.
    QVERIFY(text.startsWith(QStringLiteral("<HTML><BODY><P>Grüezi</P><p>\r\n<HR noshade style=\"height:1\">\r\n"
                                           "<FONT FACE=\"Arial\" SIZE=2 COLOR=#000000 STYLE=\"font:9.8pt Arial\">")));
    QVERIFY(text.contains(QStringLiteral("Tabulo 1.01")));
    QVERIFY(text.contains(QStringLiteral("<a href=\"")));
    QVERIFY(text.endsWith(QStringLiteral("</a></FONT>\r\n</p>\r\n</BODY></HTML>")));
    QString error;
    // A file that cannot be opened gives false and an error text.
    QVERIFY(!TidyHtmlExport(dir.filePath(QStringLiteral("fehlt.htm")), &error));
    QVERIFY(!error.isEmpty());
}

// Prints the whole fixture customer and checks the recorded tables: format, fill, border, page and
// margin as well as the texts. Much of it relies on the order in which the tables were printed.
void frmReportTest::customerSections()
{
    QFETCH(QString, engine);
    QVERIFY2(openFixture(engine), qPrintable(m_db->errorText()));
    frmReport report;
    // Recording is switched on before the document starts, since the checks below read tables().
    report.vp->setRecording(true);
    report.vp->startDoc();
    report.PrintCustomerData();
    // With a customer id and -1, all machines of that kind are printed; singleMachineAndEmptyLists
    // uses (0, id) for a single one.
    report.PrintServer(m_fixture.customer, -1);
    report.PrintArbeitstation(m_fixture.customer, -1);
    report.PrintRouter(m_fixture.customer, -1);
    report.vp->endDoc();
    const QList<Table> &t = report.vp->tables();
    // These are the default shades, as no colours are stored: back2 fills captions and back1
    // values.
    const int back1 = rgb(233, 233, 233), back2 = rgb(222, 222, 222);

    // Customer data: address table with captions, administrator, dial-in and note.
    const Table &address = t.at(0);
    QCOMPARE(address.format, QStringLiteral("30%|70%"));
    QCOMPARE(address.border, 3);
    QCOMPARE(address.setting(ReportPrinter::TableRows).toInt(), 9);
    QCOMPARE(address.setting(ReportPrinter::CellBackColor, ReportPrinter::All, 1).toInt(), back2);
    QCOMPARE(address.setting(ReportPrinter::CellBackColor, ReportPrinter::All, 2).toInt(), back1);
    QCOMPARE(address.cell(1, 1), QStringLiteral("Kundennummer:"));
    QCOMPARE(address.cell(1, 2), QStringLiteral("K-100"));
    QCOMPARE(address.cell(9, 1), QStringLiteral("Email2:"));
    // A customer without a second address still gets the row, with the caption and an empty value.
    QCOMPARE(address.cell(9, 2), QString());
    const Table *customerProps = findTable(t, QStringLiteral("Eigenschaften"));
    QVERIFY(customerProps);
    QCOMPARE(customerProps->cell(1, 1), QStringLiteral("Vertrag"));
    QCOMPARE(customerProps->setting(ReportPrinter::CellBackColor, 0, 1).toInt(), 0);
    const Table *admin = findTable(t, QStringLiteral("Administrator|Passwort"));
    QVERIFY(admin);
    QCOMPARE(admin->cell(1, 2), QStringLiteral("geheim!")); // passwords print as stored
    const Table *dialIn = findTable(t, QStringLiteral("Einwahl|Benutzername|Passwort"));
    QVERIFY(dialIn);
    // The three widths add up to 100%; the last column takes the rounding rest.
    QCOMPARE(dialIn->format, QStringLiteral("33.3%|33.3%|33.4%"));
    QCOMPARE(dialIn->setting(ReportPrinter::TableRows).toInt(), 3);
    QCOMPARE(dialIn->cell(1, 3), QStringLiteral("pw1"));
    const Table *note = findTable(t, QStringLiteral("Notiz"));
    QVERIFY(note);
    QCOMPARE(note->cell(1, 1), QStringLiteral("Kundennotiz"));
    QVERIFY(note->setting(ReportPrinter::RowHeight, 1).toInt() > 0); // a short note reaches down the page
    QCOMPARE(report.tocEntries().first().Title, QStringLiteral("Kundendaten"));

    // Servers: SRV1 with its domain row, one page per machine, entry "name.domain".
    int i = 0;
    // The machine table is looked for by its name in row 2, because the domain takes row 1. The
    // check after the loop is needed before t.at(i) may be used.
    while (i < t.size() && t.at(i).cell(2, 2) != QLatin1String("SRV1"))
        ++i;
    QVERIFY(i < t.size());
    const Table &srv1 = t.at(i);
    QCOMPARE(srv1.cell(1, 1), QStringLiteral("FIRMA"));
    QCOMPARE(srv1.setting(ReportPrinter::CellBackColor, 1, 1).toInt(), 0);
    // 13 - 3 gives 10 rows, in line with "Service" as the caption of row 10.
    QCOMPARE(srv1.setting(ReportPrinter::TableRows).toInt(), 13 - 3);
    QCOMPARE(srv1.cell(2, 1), QStringLiteral("Name"));
    QCOMPARE(srv1.cell(10, 1), QStringLiteral("Service"));
    // 1440 is the page's normal left margin, to which the margin is back at the end of the test;
    // machine tables are indented by 250.
    QCOMPARE(srv1.marginLeft, 1440.0 + 250);
    // The title page flag is on: the customer data begin on page 2 and fill it, the servers follow.
    QCOMPARE(address.page, 2);
    QCOMPARE(note->page, 2);
    QCOMPARE(srv1.page, 3);
    QStringList entries;
    for (const auto &e : report.tocEntries())
        entries << e.Title + QLatin1Char('@') + QString::number(e.Page);
    // The first entry belongs to the customer data and is left out. The four others are SRV1,
    // SRV2, PC1 and RT1; each brings one "@" from the text built above.
    QCOMPARE(entries.mid(1).join(QLatin1Char(' ')).count(QLatin1Char('@')), 4);
    QVERIFY(entries.at(1).startsWith(QStringLiteral("SRV1.FIRMA@")));
    QVERIFY(entries.at(2).startsWith(QStringLiteral("SRV2.LAB@")));
    QVERIFY(entries.at(3).startsWith(QStringLiteral("PC1.FIRMA@")));
    QVERIFY(entries.at(4).startsWith(QStringLiteral("RT1@")));

    // The list sections of SRV1, each checked by its header, a value, its fill and border.
    const Table *drives = findTable(t, QStringLiteral("Typ|Zuordnung|Bezeichnung|Serien-Nr.|Grösse|Frei"));
    QVERIFY(drives);
    QCOMPARE(drives->format, QStringLiteral("6%|15%|43%|>12%|>11%|>13%"));
    // The pointer difference is the index of the header table, and each printed row is a table of
    // its own, so the first drive is one further. Its note follows as the next table, with a
    // single column.
    const int driveRow = int(drives - t.constData()) + 1;
    // The rows use 12% for each of the last three columns while the header uses 12, 11 and 13%;
    // both add up to 100%.
    QCOMPARE(t.at(driveRow).format, QStringLiteral("6%|15%|43%|>12%|>12%|>12%"));
    QCOMPARE(t.at(driveRow).cell(1, 2), QStringLiteral("C:"));
    QCOMPARE(t.at(driveRow).border, 2); // the first of two rows
    QCOMPARE(t.at(driveRow).setting(ReportPrinter::CellBackColor, 1).toInt(), back1);
    QCOMPARE(t.at(driveRow + 1).cell(1, 1), QStringLiteral("Laufwerknotiz"));
    QCOMPARE(t.at(driveRow + 1).format, QStringLiteral("100%"));

    const QStringList cells = allCells(t);
    // contains() on a string list compares whole cells, so each value must fill a cell by itself
    // and not just occur within a longer text.
    for (const char *value : {"Abteilungsdaten", "Freigabenotiz", "\\\\nas\\archiv", "LaserJet", "Druckernotiz", "Fach",
                              "Druckerkarte", "Matrox G200", "Bildschirmfrequenz", "60 Hz", "eth0", "192.168.1.10", "Nein",
                              "Kartennotiz", "Switchport", "003 Router", "www", "TTL", "Spooler", "Gestartet",
                              "Dienstnotiz", "Domänen-Admins", "Druck-Operatoren", "Sommer2024", "Benutzernotiz",
                              "Version 1.0; SP2", "packt|entpackt", "Notfall", "raspw", "DFÜnotiz", "RAID-Controller",
                              "Phoenix", "10.0.0.0", "PATH", "Keller", "wan0", "10.1.1.1", "AMI", "Servernotiz"})
        QVERIFY2(cells.contains(QString::fromUtf8(value)), value);
    // These texts must not turn up in a cell anywhere in the report.
    for (const char *never : {"nie gedruckt", "NieGedruckt", "nie"})
        QVERIFY2(!cells.contains(QString::fromUtf8(never)), never);

    // The printer prints one one-row table per filled column, each with style 3.
    int printerTables = 0;
    for (const Table &table : t) {
        if (table.cell(1, 1) == QLatin1String("Name") && table.cell(1, 2) == QLatin1String("LaserJet")) {
            QCOMPARE(table.border, 3);
            // The rows list is empty although cells (1, 1) and (1, 2) have texts; this is the case
            // for which allCells reads beyond rows.size().
            QCOMPARE(table.rows.size(), 0);
            ++printerTables;
        }
    }
    QCOMPARE(printerTables, 1);
    // Services: "Gestartet" only for a running service, right-aligned by the format.
    const Table *services = findTable(t, QStringLiteral("Name|Service|Status"));
    QVERIFY(services);
    QCOMPARE(services->format, QStringLiteral("55%|30%|>15%"));
    // Software: values holding ";" and "|" stay in their cell.
    bool softwareFound = false;
    for (const Table &table : t) {
        for (const QStringList &row : table.rows) {
            if (row.value(1) == QLatin1String("Version 1.0; SP2")) {
                softwareFound = true;
                // Two columns show that the ";" in the value did not split the row. If it had, the
                // text would not have been found as one cell either.
                QCOMPARE(row.size(), 2);
                QCOMPARE(row.value(0), QStringLiteral("Version"));
                QCOMPARE(table.setting(ReportPrinter::CellBackColor, ReportPrinter::All, 1).toInt(), back2);
            }
        }
    }
    // The comparisons sit inside a search, so without this line they would be skipped unnoticed if
    // no row matched.
    QVERIFY(softwareFound);
    // Scope options are boxed rows: the first with the top line, the last with the bottom line.
    const Table *options = findTable(t, QStringLiteral("Option|Wert"));
    QVERIFY(options);
    const int optionRow = int(options - t.constData()) + 1;
    QCOMPARE(t.at(optionRow).cell(1, 1), QStringLiteral("003 Router"));
    QCOMPARE(t.at(optionRow).border, 2);
    QCOMPARE(t.at(optionRow + 1).border, 1);
    // 1440 + 250 for the machine and 500 more for the scope give a margin of 2190.
    QCOMPARE(t.at(optionRow + 1).marginLeft, 1440.0 + 250 + 500);
    // IP settings: the header shaded with the caption colour.
    const Table *ip = findTable(t, QStringLiteral("DHCP|IP-Adresse|Subnet-Mask|Gateway|DNS|WINS"));
    QVERIFY(ip);
    QCOMPARE(ip->setting(ReportPrinter::CellBackColor, 0).toInt(), back2);
    QCOMPARE(ip->border, 1);

    // A workstation never prints global groups; a router only NICs, dial-up, BIOS and routing.
    QVERIFY(!cells.contains(QStringLiteral("NieGedruckt")));
    // Each section has to take back its indentation; one that did not would shift all that is
    // printed after it.
    QCOMPARE(report.vp->marginLeft(), 1440.0);
}

// Each row switches off one section. "mark" is a text that must then be gone and "keeps" one that
// must still be printed, which rules out a report that is empty for another reason.
void frmReportTest::sectionFlags_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("keeps");
    const auto row = [](ReportSection s, const char *mark, const char *keeps = "SRV1") {
        QTest::newRow(qPrintable(modGeneral::reportSectionCaption(s))) << int(s) << QString::fromUtf8(mark) << QString::fromUtf8(keeps);
    };
    row(ReportSection::Kundendaten, "Kundennummer:");
    // SRV1 is what disappears here, so the default text cannot serve as proof that the rest is
    // printed.
    row(ReportSection::Server, "SRV1", "PC1");
    row(ReportSection::Arbeitstationen, "PC1");
    row(ReportSection::Router, "RT1");
    row(ReportSection::Laufwerke, "Laufwerknotiz");
    row(ReportSection::Freigaben, "Abteilungsdaten");
    row(ReportSection::Netzlaufwerke, "\\\\nas\\archiv");
    row(ReportSection::Drucker, "LaserJet", "Fach"); // the printer's properties still print
    row(ReportSection::Grafikkarten, "Matrox G200");
    row(ReportSection::Netzwerkkarten, "AA:BB:CC:DD:EE:FF");
    row(ReportSection::DnsServerdaten, "www");
    row(ReportSection::DhcpServerdaten, "003 Router");
    row(ReportSection::Dienste, "Spooler");
    row(ReportSection::GlobaleGruppen, "Domänen-Admins");
    row(ReportSection::LokaleGruppen, "Druck-Operatoren");
    row(ReportSection::Benutzer, "Sommer2024");
    row(ReportSection::Software, "Version 1.0; SP2");
    row(ReportSection::DfueVerbindungen, "Notfall");
    row(ReportSection::Systemkomponente, "RAID-Controller");
    row(ReportSection::Bios, "Phoenix");
    row(ReportSection::Routingtabelle, "10.0.0.0");
    row(ReportSection::Umgebungsvariablen, "PATH");
    row(ReportSection::Eigenschaften, "Keller");
}

void frmReportTest::sectionFlags()
{
    QFETCH(int, flag);
    QFETCH(QString, mark);
    QFETCH(QString, keeps);
    QVERIFY2(openFixture(QStringLiteral("sqlite")), qPrintable(m_db->errorText()));
    // The flag has to be cleared before the sections are printed. init sets all flags again for
    // the next row.
    ReportSections[flag] = false;
    frmReport report;
    report.vp->setRecording(true);
    report.vp->startDoc();
    report.PrintCustomerData();
    report.PrintServer(m_fixture.customer, -1);
    report.PrintArbeitstation(m_fixture.customer, -1);
    report.PrintRouter(m_fixture.customer, -1);
    report.vp->endDoc();
    const QStringList cells = allCells(report.vp->tables());
    QVERIFY2(!cells.contains(mark), qPrintable(mark));
    QVERIFY2(cells.contains(keeps), qPrintable(keeps));
}

// "pictures" is the number of logos that should be drawn. A missing or unreadable customer logo is
// left out without taking the report logo with it.
void frmReportTest::titlePage_data()
{
    QTest::addColumn<bool>("reportLogo");
    QTest::addColumn<QString>("customerLogo"); // "", "good", "missing", "broken"
    QTest::addColumn<int>("pictures");
    QTest::newRow("no logo") << false << "" << 0;
    QTest::newRow("report logo") << true << "" << 1;
    QTest::newRow("customer logo") << false << "good" << 1;
    QTest::newRow("both") << true << "good" << 2;
    QTest::newRow("customer logo missing") << true << "missing" << 1;
    QTest::newRow("customer logo unreadable") << true << "broken" << 1;
    QTest::newRow("only an unreadable logo") << false << "broken" << 0;
}

void frmReportTest::titlePage()
{
    QFETCH(bool, reportLogo);
    QFETCH(QString, customerLogo);
    QFETCH(int, pictures);
    QVERIFY2(openFixture(QStringLiteral("sqlite")), qPrintable(m_db->errorText()));
    QTemporaryDir dir;
    const QString reportFile = dir.filePath(QStringLiteral("report.png"));
    QVERIFY(picture(200, 100).save(reportFile));
    QString customerFile;
    // Three kinds of path are made: a real picture, a name with no file behind it and a file that
    // is no picture. With an empty text the database gets a null.
    if (customerLogo == QLatin1String("good")) {
        customerFile = dir.filePath(QStringLiteral("kunde.png"));
        QVERIFY(picture(100, 60).save(customerFile));
    } else if (customerLogo == QLatin1String("missing")) {
        customerFile = dir.filePath(QStringLiteral("fehlt.png"));
    } else if (customerLogo == QLatin1String("broken")) {
        customerFile = dir.filePath(QStringLiteral("kaputt.png"));
        QFile f(customerFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
    }
    modGeneral::DbConnection.execute(QStringLiteral("update Kunden set LogoDatei = ? where id = ?"),
                                     {customerFile.isEmpty() ? QVariant() : QVariant(customerFile), m_fixture.customer});
    // The grid row was read by openFixture before the update, so it has to be selected again to
    // contain the new logo path.
    selectCustomer(m_fixture.customer);
    // The logo path must be stored before the form is built, as its settings are read at that
    // time.
    if (reportLogo)
        storeScrambled(QStringLiteral("Logo"), reportFile);
    // The customer data are off: the server section must still not start on the title page.
    ReportSections[ReportSection::Kundendaten] = false;
    frmReport report;
    report.vp->setRecording(true);
    report.vp->startDoc();
    report.PrintFirstPage();
    report.PrintCustomerData();
    report.PrintServer(m_fixture.customer, -1);
    report.vp->endDoc();
    const auto &drawn = report.vp->pictures();
    // The expected sizes come from the same function and the same pixel sizes as the saved files,
    // so no twips need to be worked out by hand.
    const QSizeF reportSize = ReportPrinter::pictureSize(picture(200, 100));
    const QSizeF customerSize = ReportPrinter::pictureSize(picture(100, 60));
    QCOMPARE(drawn.size(), pictures);
    const double w = report.vp->pageWidth(), h = report.vp->pageHeight();
    if (pictures == 1) {
        const auto &p = drawn.first();
        // A single logo is centred on the page in both directions, whichever of the two it is.
        QCOMPARE(p.x, w / 2 - p.size.width() / 2);
        QCOMPARE(p.y, h / 2 - p.size.height() / 2);
        QCOMPARE(p.size, customerLogo == QLatin1String("good") ? customerSize : reportSize);
    } else if (pictures == 2) {
        // With two logos the centres lie at a quarter and three quarters of the height, each moved
        // 500 towards the middle. The report logo is drawn first, although it is the lower one.
        QCOMPARE(drawn.at(0).size, reportSize); // report logo below the middle
        QCOMPARE(drawn.at(0).y, h * 3 / 4 - reportSize.height() / 2 - 500);
        QCOMPARE(drawn.at(1).size, customerSize); // customer logo above it
        QCOMPARE(drawn.at(1).y, h / 4 - customerSize.height() / 2 + 500);
    }
    for (const auto &p : drawn)
        QCOMPARE(p.page, 1);
    QVERIFY(!report.vp->tables().isEmpty());
    // The first table is the first server's and must be on page 2, even though no customer data
    // came before it.
    QCOMPARE(report.vp->tables().first().page, 2);
}

void frmReportTest::singleMachineAndEmptyLists()
{
    QFETCH(QString, engine);
    QVERIFY2(openFixture(engine), qPrintable(m_db->errorText()));
    frmReport report;
    report.vp->setRecording(true);
    report.vp->startDoc();
    const double y = report.vp->currentY();
    // Owners without rows and names that are no column print nothing at all.
    report.PrintServer(0, m_fixture.emptyServer + 1000);
    report.PrintRouter(m_fixture.customer + 1000, -1);
    // Goes through all print procedures by name. The three machine printers are skipped because
    // they take a customer and a machine id instead of a field name and an owner id.
    for (const QString &name : frmReport::printProcNames()) {
        if (name == QLatin1String("printserver") || name == QLatin1String("printarbeitstation")
            || name == QLatin1String("printrouter"))
            continue;
        // The first call has a valid field but an owner without rows, the second an existing owner
        // but a field that is no column. Neither may print a caption or throw the document off.
        report.callByName(name, {QStringLiteral("ServerID"), m_fixture.emptyServer});
        report.callByName(name, {QStringLiteral("KeinFeld"), m_fixture.server1});
    }
    // Besides the missing tables, position, page count and margin must be as they were, since a
    // leftover empty line or indentation would not show up as a table.
    QCOMPARE(report.vp->tables().size(), 0);
    QCOMPARE(report.vp->currentY(), y);
    QCOMPARE(report.vp->pageCount(), 1);
    QCOMPARE(report.vp->marginLeft(), 1440.0);

    // One workstation by (0, id): no page break before it, that machine only.
    report.PrintArbeitstation(0, m_fixture.workstation);
    // All the empty calls above left the document on page 1, so a page break before the machine
    // would be seen here.
    QCOMPARE(report.vp->pageCount(), 1);
    const QStringList cells = allCells(report.vp->tables());
    QVERIFY(cells.contains(QStringLiteral("PC1")));
    QVERIFY(cells.contains(QStringLiteral("AMI")));
    QVERIFY(!cells.contains(QStringLiteral("SRV1")));
    QCOMPARE(report.tocEntries().size(), 1);
    report.vp->endDoc();
}

void frmReportTest::pdfOfCustomer()
{
    QFETCH(QString, engine);
    QVERIFY2(openFixture(engine), qPrintable(m_db->errorText()));
    // The text is read back with an external program, so the test is skipped and not failed where
    // that program is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    frmReport report;
    report.vp->startDoc();
    report.PrintCustomerData();
    report.PrintServer(m_fixture.customer, -1);
    report.PrintArbeitstation(m_fixture.customer, -1);
    report.PrintRouter(m_fixture.customer, -1);
    report.vp->endDoc();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kunde.pdf"));
    // The document is written without recording being on, so this checks the real output and not
    // the recorded tables.
    QVERIFY2(report.vp->writePdf(pdf), qPrintable(report.vp->errorString()));
    QProcess p;
    // "-layout" keeps the text in its columns and the final "-" sends it to standard output, where
    // it is read without a second file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // This is a search in the running text of all pages, so a value may be part of a longer line,
    // other than in customerSections. The list has one or more texts from each machine and the
    // section captions.
    for (const char *value : {"Kundendaten:", "Muster AG", "SRV1", "SRV2", "PC1", "RT1", "Laufwerke", "System", "Freigaben",
                              "Abteilungsdaten", "Netzwerk-Laufwerke", "Drucker", "LaserJet", "Grafikkarten", "Matrox",
                              "Netzwerkkarten", "AA:BB:CC:DD:EE:FF", "192.168.1.10", "DHCP-Server", "003 Router",
                              "DNS-Server", "firma.local", "Dienste", "Spooler", "Globale Gruppen", "Lokale Gruppen",
                              "Benutzer", "Sommer2024", "Software", "Version 1.0; SP2", "DFÜ-Verbindungen", "Notfall",
                              "Systemkomponente", "RAID-Controller", "BIOS", "Phoenix", "Routing", "10.0.0.0",
                              "Umgebungsvariablen", "PATH", "Keller", "wan0"})
        QVERIFY2(text.contains(QString::fromUtf8(value)), value);
}

// Provides the main function with a QApplication; the moc output is included because the test
// class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(frmReportTest)
#include "frmReportTest.moc"
