#include "SettingsAccess.h"
#include "WindowPlacement.h"

#include <ProgramInfo.h>
#include <SettingsStore.h>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace modGeneral;

namespace {

const QString form = QStringLiteral("frmTest");

QStringList storedBounds()
{
    QStringList values;
    for (const char *suffix : { "_Top", "_Left", "_Width", "_Height" })
        values << GetSettingValue(form + QString::fromLatin1(suffix), QStringLiteral("-"));
    return values;
}

void storeBounds(const QStringList &twips)
{
    SaveSettingValue(form + QStringLiteral("_WindowState"), QStringLiteral("0"));
    const char *suffixes[] = { "_Top", "_Left", "_Width", "_Height" };
    for (int i = 0; i < 4; ++i)
        SaveSettingValue(form + QString::fromLatin1(suffixes[i]), twips.at(i));
}

} // namespace

/** Window placement on a desktop at twice the scale, and placements stored at the other scale. */
class WindowPlacementScaleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void save_countsTheScreensPixels();
    void restore_keepsThePartOfTheScreen_data();
    void restore_keepsThePartOfTheScreen();
    void restore_wholeWindowWithItsFrameOnTheScreen_data();
    void restore_wholeWindowWithItsFrameOnTheScreen();
};

void WindowPlacementScaleTest::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    // The offscreen screen is 800 by 800 of its own pixels: 400 by 400 at twice the scale.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 400, 400));
}

void WindowPlacementScaleTest::init()
{
    QFile::remove(SettingsStore::filePath(QString::fromUtf8(ProgramInfo::title)));
}

void WindowPlacementScaleTest::save_countsTheScreensPixels()
{
    QWidget saved;
    saved.setObjectName(form);
    saved.setGeometry(40, 30, 300, 200);
    SaveFormPosition(&saved);
    // 15 twips a pixel of the screen, two of them to each of the window's.
    QCOMPARE(storedBounds(), QStringList({ "900", "1200", "9000", "6000" }));

    QWidget restored;
    restored.setObjectName(form);
    RestoreFormPosition(&restored);
    QCOMPARE(restored.geometry(), QRect(40, 30, 300, 200));
}

void WindowPlacementScaleTest::restore_keepsThePartOfTheScreen_data()
{
    QTest::addColumn<QStringList>("twips"); // top, left, width, height as stored at scale 1
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("a quarter of the screen") << QStringList { "1500", "3000", "6000", "4500" } << QRect(100, 50, 200, 150);
    QTest::newRow("nearly the whole screen")
        << QStringList { "0", "0", "11940", "11940" } << QRect(0, 0, 398, 398);
}

void WindowPlacementScaleTest::restore_keepsThePartOfTheScreen()
{
    QFETCH(QStringList, twips);
    QFETCH(QRect, bounds);
    storeBounds(twips);
    QWidget window;
    window.setObjectName(form);
    RestoreFormPosition(&window);
    QCOMPARE(window.geometry(), bounds);
}

void WindowPlacementScaleTest::restore_wholeWindowWithItsFrameOnTheScreen_data()
{
    QTest::addColumn<QStringList>("twips");
    QTest::newRow("larger than the screen") << QStringList { "0", "0", "30000", "30000" };
    QTest::newRow("as large as the screen") << QStringList { "0", "0", "12000", "12000" };
    QTest::newRow("hanging off the bottom") << QStringList { "9000", "1500", "6000", "6000" };
}

void WindowPlacementScaleTest::restore_wholeWindowWithItsFrameOnTheScreen()
{
    QFETCH(QStringList, twips);
    storeBounds(twips);
    QWidget window;
    window.setObjectName(form);
    RestoreFormPosition(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frame is there now; the window's bottom edge (a status bar) must not lie below the screen.
    QVERIFY(window.frameGeometry() != window.geometry());
    const QRect area = window.screen()->availableGeometry();
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(window.frameGeometry()),
                              qPrintable(QStringLiteral("%1,%2 %3x%4")
                                             .arg(window.frameGeometry().x())
                                             .arg(window.frameGeometry().y())
                                             .arg(window.frameGeometry().width())
                                             .arg(window.frameGeometry().height())),
                              5000);
}

int main(int argc, char *argv[])
{
    // The desktop at twice the scale: each of the window's pixels is two of the screen's.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    WindowPlacementScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowPlacementScaleTest.moc"
