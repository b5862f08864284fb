/*
 * Feeds sequences of texts to SetStatus and checks the caption, the stack depth and the wait
 * cursor that result. The status is state shared by the whole process, so init and cleanup bring
 * it back to ready around each test row. The data rows cover ordinary texts, which stack up, and
 * report texts, which change the caption but not the depth.
 */
#include "StatusText.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

using namespace modGeneral;

/** The status text of the main window and its stack of running operations. */
class StatusTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sequence_showsTextBelowOrReady_data();
    void sequence_showsTextBelowOrReady();
    void sink_receivesEveryCaption();

private:
    static bool hourglass()
    {
        // overrideCursor() is null while no override is set, so it is tested before its shape is
        // read.
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }
};

void StatusTextTest::init()
{
    while (statusDepth() > 0)
        SetStatus(QString());
    // A report text can stand at depth 0 with the hourglass on, which the loop above does not see;
    // one more end clears it.
    SetStatus(QString());
}

void StatusTextTest::cleanup()
{
    // The sink goes first: init() sets texts, and the sink of a finished test would write to a
    // list that no longer exists.
    setStatusSink({});
    init();
}

void StatusTextTest::sequence_showsTextBelowOrReady_data()
{
    // Texts pushed in order; "" ends the current text.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("busy");

    const QString end;
    QTest::newRow("one text") << QStringList {"Datenbank einlesen"} << " Datenbank einlesen ..." << 1 << true;
    QTest::newRow("A, B, end shows A again") << QStringList {"A", "B", end} << " A ..." << 1 << true;
    QTest::newRow("A, B, end, end is ready") << QStringList {"A", "B", end, end} << " Bereit ..." << 0 << false;
    QTest::newRow("end on an empty stack") << QStringList {end} << " Bereit ..." << 0 << false;
    QTest::newRow("end twice on an empty stack") << QStringList {end, end} << " Bereit ..." << 0 << false;
    QTest::newRow("report text never deepens")
        << QStringList {"Dokumentation erstellen", "Inhaltsverzeichnis erstellen", end} << " Bereit ..." << 0 << false;
    QTest::newRow("report text alone keeps the hourglass")
        << QStringList {"Dokumentation erstellen"} << " Dokumentation erstellen ..." << 0 << true;
    QTest::newRow("page texts replace each other")
        << QStringList {"Kundendaten löschen", "Dokumentation erstellen, Seite 1", "Dokumentation erstellen, Seite 2"}
        << " Dokumentation erstellen, Seite 2 ..." << 1 << true;
    // A makes the depth 1, the report text leaves it there, B makes it 2; the end goes back to A,
    // not to the report text.
    QTest::newRow("the next text overwrites a report text")
        << QStringList {"A", "Dokumentation erstellen", "B", end} << " A ..." << 1 << true;
    QTest::newRow("pattern is case-sensitive")
        << QStringList {"dokumentation erstellen", "B", end} << " dokumentation erstellen ..." << 1 << true;
    QTest::newRow("pattern needs the blank")
        << QStringList {"Dokumentationen", "B", end} << " Dokumentationen ..." << 1 << true;
    QTest::newRow("three deep, two ended")
        << QStringList {"A", "B", "C", end, end} << " A ..." << 1 << true;
}

void StatusTextTest::sequence_showsTextBelowOrReady()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, caption);
    QFETCH(int, depth);
    QFETCH(bool, busy);

    for (const QString &text : texts)
        SetStatus(text);

    QCOMPARE(currentStatusCaption(), caption);
    QCOMPARE(statusDepth(), depth);
    QCOMPARE(hourglass(), busy);
}

void StatusTextTest::sink_receivesEveryCaption()
{
    QStringList shown;
    setStatusSink([&shown](const QString &caption) { shown << caption; });
    QCOMPARE(shown, QStringList {" Bereit ..."}); // a new sink is drawn at once

    SetStatus(QStringLiteral("Serverdaten (SRV1) löschen"));
    SetStatus(QString());
    // The extra parentheses keep the macro from splitting its arguments at the commas of the list.
    QCOMPARE(shown, (QStringList {" Bereit ...", " Serverdaten (SRV1) löschen ...", " Bereit ..."}));
}

QTEST_MAIN(StatusTextTest)
#include "StatusTextTest.moc"
