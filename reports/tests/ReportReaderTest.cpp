// The exported documentation as the programs people open it with read it: the word-processor file
// converted by LibreOffice Writer, page by page.
#include "ReportControl.h"
#include "ReportFixture.h"
#include "frmReport.h"

#include <Globals.h>
#include <ReportSections.h>

#include <prompts/ScriptedPrompts.h>
#include <testsupport/TestDatabase.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using modGeneral::ReportSection;
using modGeneral::ReportSections;

namespace {

QString run(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        process.kill();
        process.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

/** The text of each page of a PDF. */
QStringList pdfPages(const QString &file)
{
    const QRegularExpression count(QStringLiteral("Pages:\\s+(\\d+)"));
    const int pages = count.match(run(QStringLiteral("pdfinfo"), {file})).captured(1).toInt();
    QStringList texts;
    for (int page = 1; page <= pages; ++page)
        texts << run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                                   QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    return texts;
}

/** LibreOffice Writer converts a document to PDF with a profile of its own; empty when it failed. */
QString convertToPdf(const QString &document, const QString &work)
{
    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), work + QStringLiteral("/home"));
    office.setProcessEnvironment(env);
    office.start(QStandardPaths::findExecutable(QStringLiteral("soffice")),
                 {QStringLiteral("-env:UserInstallation=file://") + work + QStringLiteral("/profile"),
                  QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                  QStringLiteral("pdf"), QStringLiteral("--outdir"), work, document});
    if (!office.waitForFinished(180000)) {
        office.kill();
        office.waitForFinished(5000);
        return QString();
    }
    const QString pdf = work + QLatin1Char('/') + QFileInfo(document).completeBaseName() + QStringLiteral(".pdf");
    return QFileInfo::exists(pdf) ? pdf : QString();
}

} // namespace

class ReportReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void rtf_everyMachineStartsOnItsContentsPageInWriter();
};

void ReportReaderTest::rtf_everyMachineStartsOnItsContentsPageInWriter()
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("needs LibreOffice Writer and pdftotext (scripts/setup-debian.sh installs them)");
    ScriptedPrompts prompts;
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    modGeneral::DbConnection = db.connection();
    ReportFixture fixture;
    fixture.create(modGeneral::DbConnection);

    // Machines of one page and of two, most of them ending in a table row (where a bare page break
    // used to be lost), one ending in its note.
    Db::Connection c = modGeneral::DbConnection;
    c.beginTransaction();
    for (int m = 1; m <= 6; ++m) {
        const qint32 server = ReportFixture::insert(c, QStringLiteral("Server"), {"KundenID", "Domäne", "Name", "Funktion"},
                                                    {fixture.customer, "NORD", QStringLiteral("Nordserver-%1").arg(m), "Datei"});
        const int programs = m % 3 == 0 ? 70 : 12 + 4 * m;
        for (int p = 0; p < programs; ++p)
            ReportFixture::insert(c, QStringLiteral("Software"), {"ServerID", "Hersteller", "Produkt", "Version"},
                                  {server, "Hersteller", QStringLiteral("Programm %1 von Nordserver-%2").arg(p).arg(m), "1.0"});
    }
    c.commitTransaction();
    modGeneral::GridRecordset.open(QStringLiteral("Select * from Kunden where id = ") + QString::number(fixture.customer),
                                   modGeneral::DbConnection);
    modGeneral::GridRecordset.moveFirst();
    modGeneral::SelectAllReportSections();
    ReportSections[ReportSection::Inhaltsverzeichnis] = true;

    QTemporaryDir work;
    const QString rtf = work.filePath(QStringLiteral("doku.rtf"));
    {
        frmReport report;
        report.GenerateReport();
        QVERIFY2(report.vp->writeExport(rtf, ReportPrinter::ExportRtf), qPrintable(report.vp->errorString()));
        const int printedPages = report.vp->pageCount();

        // The contents as printed: every machine with its page.
        QMap<QString, int> contents;
        const QRegularExpression machine(QStringLiteral("^(Nordserver-\\d|SRV\\d|PC\\d|RT\\d)(\\.|$)"));
        for (int page = 1; page <= printedPages; ++page) {
            const QStringList texts = report.vp->pageTexts(page);
            if (!texts.contains(QStringLiteral("Komponente")))
                continue;
            for (int i = 0; i + 1 < texts.size(); ++i)
                if (machine.match(texts.at(i)).hasMatch())
                    contents.insert(texts.at(i).section(QLatin1Char('.'), 0, 0), texts.at(i + 1).toInt());
        }
        QCOMPARE(contents.size(), 10);

        const QString pdf = convertToPdf(rtf, work.path());
        QVERIFY2(!pdf.isEmpty(), "LibreOffice did not convert the document");
        const QStringList pages = pdfPages(pdf);
        // Every page of the print layout is a page in Writer.
        QCOMPARE(pages.size(), printedPages);
        const QRegularExpression nameRow(QStringLiteral("Name\\s+(Nordserver-\\d|SRV\\d|PC\\d|RT\\d)\\s*$"),
                                         QRegularExpression::MultilineOption);
        for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
            const int page = it.value();
            QVERIFY2(page >= 1 && page <= pages.size(), qPrintable(it.key()));
            QStringList named;
            for (auto match = nameRow.globalMatch(pages.at(page - 1)); match.hasNext();)
                named << match.next().captured(1);
            QVERIFY2(named.value(0) == it.key(),
                     qPrintable(QStringLiteral("%1 steht nicht am Anfang von Seite %2: %3").arg(it.key()).arg(page).arg(named.join(u','))));
        }
    }
    modGeneral::GridRecordset.close();
    modGeneral::DbConnection = Db::Connection();
}

QTEST_MAIN(ReportReaderTest)
#include "ReportReaderTest.moc"
