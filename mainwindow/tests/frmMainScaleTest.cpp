#include <cmath>
#include "frmMain.h"

#include <Globals.h>
#include <ProgramInfo.h>
#include <SettingsAccess.h>
#include <SettingsStore.h>
#include <TestDatabase.h>
#include <TreeView.h>

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include <memory>

using namespace modGeneral;

/** The splitter on a desktop at twice the scale, with a position stored at the other scale. */
class frmMainScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
        DbConnection = m_db->connection();
        DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    }

    void cleanupTestCase()
    {
        if (GridRecordset.isOpen())
            GridRecordset.close();
        DbCommand = Db::Command();
        DbConnection = Db::Connection();
        m_db.reset();
    }

    void splitter_keepsItsPartOfTheScreen_data()
    {
        QTest::addColumn<QString>("stored"); // as stored at scale 1, in the screen's twips
        QTest::addColumn<double>("handle"); // the window's twips at scale 2
        QTest::newRow("a third of a 1x window") << "12000" << 6000.0;
        QTest::newRow("odd screen pixels") << "12015" << 6007.5;
        // Nothing stored: the lower limit, whatever the scale.
        QTest::newRow("first start") << "" << 2500.0;
    }
    void splitter_keepsItsPartOfTheScreen()
    {
        QFETCH(QString, stored);
        QFETCH(double, handle);
        const QString app = QString::fromUtf8(ProgramInfo::title);
        SettingsStore::remove(app, QStringLiteral("Main"), QStringLiteral("GroupsLeft"));
        if (!stored.isEmpty())
            SaveSettingValue(QStringLiteral("GroupsLeft"), stored);

        auto window = std::make_unique<frmMain>();
        window->Form_Load();
        QCOMPARE(window->currentLayout().handleLeft, handle);
        // Closing at 2x with the splitter where it was keeps what is stored (nothing on a first start): back at
        // 1x the tree has the same width as before.
        window->Form_QueryUnload();
        IsExiting = false;
        QCOMPARE(GetSettingValue(QStringLiteral("GroupsLeft"), QString()), stored);
        // Moved by the user at 2x, the handle is stored in the screen's twips.
        window = std::make_unique<frmMain>();
        window->Form_Load();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->imgSplitter_MouseDown();
        window->imgSplitter_MouseMove(7000 - window->currentLayout().handleLeft);
        window->imgSplitter_MouseUp();
        const double moved = window->currentLayout().handleLeft;
        window->Form_QueryUnload();
        IsExiting = false;
        QCOMPARE(GetSettingValue(QStringLiteral("GroupsLeft"), QString()), QString::number(std::lround(moved * 2)));
    }

    void splitter_draggedToItsMinimumStaysThereAtEveryScale()
    {
        const QString app = QString::fromUtf8(ProgramInfo::title);
        SettingsStore::remove(app, QStringLiteral("Main"), QStringLiteral("GroupsLeft"));
        auto window = std::make_unique<frmMain>();
        window->Form_Load();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->imgSplitter_MouseDown();
        window->imgSplitter_MouseMove(-100000); // far past the lower limit
        window->imgSplitter_MouseUp();
        QCOMPARE(window->currentLayout().handleLeft, 2500.0);
        window->Form_QueryUnload();
        IsExiting = false;
        // Stored as the limit itself: read at 1x it is the limit, not twice the width of the tree.
        QCOMPARE(GetSettingValue(QStringLiteral("GroupsLeft"), QString()), QStringLiteral("2500"));
        window = std::make_unique<frmMain>();
        window->Form_Load();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->currentLayout().handleLeft, 2500.0);
    }

private:
    std::unique_ptr<TestDatabase> m_db;
};

int main(int argc, char *argv[])
{
    // The desktop at twice the scale: each of the window's pixels is two of the screen's.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    frmMainScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frmMainScaleTest.moc"
