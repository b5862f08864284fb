#include "SettingsAccess.h"
#include "WindowPlacement.h"

#include <ProgramInfo.h>
#include <SettingsStore.h>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cmath>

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
    void restarts_keepTheStoredBounds_data();
    void restarts_keepTheStoredBounds();
    void restarts_storeWhatTheUserChanged();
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

void WindowPlacementScaleTest::restarts_keepTheStoredBounds_data()
{
    QTest::addColumn<QStringList>("twips"); // as stored at scale 1
    // Odd counts of the screen's pixels are half pixels of the window here.
    QTest::newRow("odd screen pixels") << QStringList { "2265", "4515", "6015", "4515" };
    // Filling the screen at scale 1: here the frame, rounded to whole pixels of the window, is fitted in.
    QTest::newRow("filling the screen") << QStringList { "0", "0", "11970", "11625" };
    QTest::newRow("even screen pixels") << QStringList { "1500", "3000", "6000", "4500" };
}

void WindowPlacementScaleTest::restarts_keepTheStoredBounds()
{
    QFETCH(QStringList, twips);
    storeBounds(twips);
    // Each start restores, shows and, on closing, saves the window the user left alone: back at scale 1
    // it must have the bounds it had there, however often it was opened at this scale.
    for (int start = 0; start < 3; ++start) {
        QWidget window;
        window.setObjectName(form);
        RestoreFormPosition(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry() != window.geometry(), 5000);
        // The fit once framed comes queued.
        QCoreApplication::processEvents();
        SaveFormPosition(&window);
        QCOMPARE(storedBounds(), twips);
    }
}

void WindowPlacementScaleTest::restarts_storeWhatTheUserChanged()
{
    storeBounds({ "2265", "4515", "6015", "4515" });
    QWidget window;
    window.setObjectName(form);
    RestoreFormPosition(&window);
    // The user makes the window wider and moves it down; its left edge and height stay as restored.
    window.resize(window.width() + 20, window.height());
    window.move(window.x(), window.y() + 10);
    SaveFormPosition(&window);
    const int top = std::lround(2265 / 30.0) + 10;
    const int width = std::lround(6015 / 30.0) + 20;
    QCOMPARE(storedBounds(), QStringList({ QString::number(top * 30), "4515", QString::number(width * 30), "4515" }));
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
