#include "frmMain.h"

#include <ActiveTimer.h>
#include <Clock.h>
#include <Globals.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <TestDatabase.h>
#include <TreeView.h>

#include <QAbstractItemModel>
#include <QTimer>
#include <QtTest>

using namespace modGeneral;

namespace {

/** The system's time, except that one reading falls in the next second, as if it ticked over just then. */
class TickingClock : public Clock
{
public:
    explicit TickingClock(int tickingRead)
        : m_tickingRead(tickingRead)
    {
    }
    QDateTime now() const override
    {
        const QDateTime now = QDateTime::currentDateTime();
        return ++m_reads == m_tickingRead ? now.addSecs(1) : now;
    }

private:
    int m_tickingRead;
    mutable int m_reads = 0;
};

} // namespace

/** The window goes on answering while a large customer fills: its events run in the middle of the fill. */
class TreeFillEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { frmMain::setExitHandler([] { QFAIL("the program was ended"); }); }
    void cleanup()
    {
        if (GridRecordset.isOpen())
            GridRecordset.close();
        DbCommand = Db::Command();
        DbConnection = Db::Connection();
        frmMain::setExitHandler(nullptr);
        SettingsStore::remove(QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), QStringLiteral("QuickLoad"));
    }

    void largeFill_timerFiresBeforeItEnds_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void largeFill_timerFiresBeforeItEnds()
    {
        QFETCH(QString, engine);
        TestDatabase database(engine);
        QVERIFY2(database.isReady(), qPrintable(database.errorText()));
        Db::Connection c = database.connection();
        // One customer whose servers are all built with their parts (full mode): one long fill.
        const int servers = 1000;
        c.beginTransaction();
        c.execute(QStringLiteral("insert into Kunden (id, Kunde) values (1, 'Groß')"));
        for (int id = 1; id <= servers; ++id)
            c.execute(QStringLiteral("insert into Server (id, KundenID, Name) values (?, 1, ?)"),
                { id, QStringLiteral("S%1").arg(id, 4, 10, QLatin1Char('0')) });
        c.commitTransaction();
        SettingsStore::save(QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), QStringLiteral("QuickLoad"),
            QStringLiteral("0"));
        DbConnection = c;
        DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
        frmMain window;
        window.show();

        // Started as the customer's first server appears; it may only fire where the fill lets events run.
        const QString lastNode = QStringLiteral("Eigenschaften:KundenID=1");
        int fired = 0;
        int firedDuringFill = 0;
        bool started = false;
        connect(window.tvMain->model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &parent) {
            if (started || !parent.isValid())
                return;
            auto *node = static_cast<TreeNode *>(window.tvMain->itemFromIndex(parent));
            if (node->key() != QLatin1String("Kunden:ID=1"))
                return;
            started = true;
            QTimer::singleShot(0, this, [&] {
                ++fired;
                if (!window.FindNode(lastNode))
                    ++firedDuringFill;
            });
        });
        window.LoadTreeView();
        QTRY_VERIFY_WITH_TIMEOUT(window.FindNode(lastNode) && window.PendingCustomerKeys.isEmpty(), 60000);
        QVERIFY(started);
        QCOMPARE(fired, 1);
        QCOMPARE(firedDuringFill, 1);
        QCOMPARE(window.tvMain->node(QStringLiteral("Kunden:ID=1"))->children(), servers + 1);
        QCOMPARE(window.tvMain->node(QStringLiteral("Server:ID=1"))->children(), 10);
    }

    void queue_clockTickingOverWhileSchedulingDelaysNothing_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void queue_clockTickingOverWhileSchedulingDelaysNothing()
    {
        QFETCH(QString, engine);
        TestDatabase database(engine);
        QVERIFY2(database.isReady(), qPrintable(database.errorText()));
        DbConnection = database.connection();
        DbConnection.execute(QStringLiteral("insert into Kunden (id, Kunde) values (1, 'A')"));
        DbConnection.execute(QStringLiteral("insert into Kunden (id, Kunde) values (2, 'B')"));
        DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
        // The timer counts whole seconds and moves an event whose second has passed one second on. Scheduling
        // the first customer reads the clock twice (the event's id, then the time): the second reading ticks.
        TickingClock clock(2);
        frmMain window;
        window.tmrLayout->setClock(&clock);
        window.LoadTreeView();
        // The first customer's event is due now, not a second later: it runs with the next events.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QVERIFY(window.FindNode(QStringLiteral("Eigenschaften:KundenID=1")));
        window.tmrLayout->setClock(nullptr);
    }
};

QTEST_MAIN(TreeFillEventsTest)
#include "TreeFillEventsTest.moc"
