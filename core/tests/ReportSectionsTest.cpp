/*
 * Checks the global section flags of the customer report and the captions that go with them. The
 * flags live in one program-wide object, so a test sees what an earlier one left there unless it
 * assigns a new set first.
 */
#include "ReportSections.h"

#include <QTest>

using namespace modGeneral;

/** The section flags of the customer report. */
class ReportSectionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Has to stay the first slot: QtTest runs the slots in the order of declaration, and
    // selectAll_keepsTableOfContents() leaves nearly all flags set.
    void flags_startFalse();
    void selectAll_keepsTableOfContents_data();
    void selectAll_keepsTableOfContents();
    void captions_followChooserOrder();
};

void ReportSectionsTest::flags_startFalse()
{
    for (int i = 0; i < ReportSectionFlags::size(); ++i)
        QVERIFY2(!ReportSections[i], qPrintable(QString::number(i)));
}

void ReportSectionsTest::selectAll_keepsTableOfContents_data()
{
    QTest::addColumn<bool>("tableOfContents");
    QTest::newRow("chooser left it off") << false;
    QTest::newRow("chooser had chosen it") << true;
}

void ReportSectionsTest::selectAll_keepsTableOfContents()
{
    QFETCH(bool, tableOfContents);
    // The previous data row left its flags in the global object, so this row starts from a new
    // set.
    ReportSections = ReportSectionFlags();
    ReportSections[ReportSection::Inhaltsverzeichnis] = tableOfContents;

    SelectAllReportSections();

    QCOMPARE(ReportSections[ReportSection::Inhaltsverzeichnis], tableOfContents);
    for (int i = 0; i < ReportSectionFlags::size(); ++i) {
        if (i != static_cast<int>(ReportSection::Inhaltsverzeichnis))
            QVERIFY2(ReportSections[i], qPrintable(reportSectionCaption(static_cast<ReportSection>(i))));
    }
}

void ReportSectionsTest::captions_followChooserOrder()
{
    QCOMPARE(reportSectionCaption(ReportSection::ErsteSeite), QStringLiteral("Erste Seite (Begrüssung)"));
    QCOMPARE(reportSectionCaption(ReportSection::DnsServerdaten), QStringLiteral("DNS-Serverdaten"));
    QCOMPARE(reportSectionCaption(ReportSection::DfueVerbindungen), QStringLiteral("DFÜ-Verbindungen"));
    QCOMPARE(reportSectionCaption(ReportSection::Eigenschaften),
             QStringLiteral("Eigenschaften (zu ausgewählte Komponente)"));
    // Indices start at 0, so the last section has to sit one below the count.
    QCOMPARE(static_cast<int>(ReportSection::Eigenschaften), ReportSectionCount - 1);
}

QTEST_MAIN(ReportSectionsTest)
#include "ReportSectionsTest.moc"
