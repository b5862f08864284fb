/*
 * Checks that a window's placement survives the trip through the settings store, under keys made
 * of the window's object name and a suffix. The tests either let SaveFormPosition write the values
 * or write twips themselves with store, then have RestoreFormPosition place another widget and
 * compare its geometry. The settings file is deleted before each run, so a key that was not
 * written reads as "-". The expected twips hold only at 15 twips per pixel, which is checked
 * before any test runs.
 */
#include "WindowPlacement.h"
#include "SettingsAccess.h"

#include <ProgramInfo.h>
#include <SettingsStore.h>

#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace modGeneral;

namespace {

// Given to the widgets as object name and put before the suffixes, so both sides meet at keys such
// as "frmTest_Top".
const QString form = QStringLiteral("frmTest");

// The default "-" is no number, so a key that was never written can be told from one holding "0".
QString stored(const char *suffix)
{
    return GetSettingValue(form + QString::fromLatin1(suffix), QStringLiteral("-"));
}

void store(const char *suffix, const QString &value)
{
    // A null string leaves the key absent, while an empty one would still be written.
    if (!value.isNull())
        SaveSettingValue(form + QString::fromLatin1(suffix), value);
}

// Centres on the full screen, not on the part free of panels. On an 800 by 600 screen at the
// origin, 320 by 240 gives (400 - 160, 300 - 120) = (240, 180).
QPoint centredOnScreen(const QSize &size)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return { screen.x() + screen.width() / 2 - size.width() / 2, screen.y() + screen.height() / 2 - size.height() / 2 };
}

} // namespace

/** Saving and restoring a window's placement under its name, in twips. */
class WindowPlacementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void roundTrip_restoresBounds_data();
    void roundTrip_restoresBounds();
    void maximised_savesOnlyStateAndRestoresLastNormalBounds();
    void minimised_savesNothing();
    void restore_fromStoredValues_data();
    void restore_fromStoredValues();
    void restore_fitsWindowsLargerThanOrHangingOffTheScreen();
};

// An inch has 1440 twips, so 96 dots per inch give 1440 / 96 = 15. If this fails, Qt Test runs
// none of the tests.
void WindowPlacementTest::initTestCase()
{
    // The stored values below are twips at 96 dots per inch, as the offscreen screen has it.
    QCOMPARE(twipsPerPixelX(), 15.0);
    QCOMPARE(twipsPerPixelY(), 15.0);
}

void WindowPlacementTest::init()
{
    QFile::remove(SettingsStore::filePath(QString::fromUtf8(ProgramInfo::title)));
}

void WindowPlacementTest::roundTrip_restoresBounds_data()
{
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QStringList>("twips"); // top, left, width, height as stored

    // The strings begin with the top, but QRect takes x first: y 80 * 15 = 1200 and x 100 * 15 =
    // 1500.
    QTest::newRow("inside the screen") << QRect(100, 80, 400, 300) << QStringList { "1200", "1500", "6000", "4500" };
    // Zero has to be stored and restored like other positions, not taken for a missing value.
    QTest::newRow("top left corner") << QRect(0, 0, 640, 480) << QStringList { "0", "0", "9600", "7200" };
}

void WindowPlacementTest::roundTrip_restoresBounds()
{
    QFETCH(QRect, bounds);
    QFETCH(QStringList, twips);

    QWidget saved;
    saved.setObjectName(form);
    saved.setGeometry(bounds);
    SaveFormPosition(&saved);
    QCOMPARE(stored("_WindowState"), QStringLiteral("0"));
    // The outer parentheses keep the macro from splitting the list at its commas.
    QCOMPARE((QStringList { stored("_Top"), stored("_Left"), stored("_Width"), stored("_Height") }), twips);

    QWidget restored;
    restored.setObjectName(form);
    // Starts at another size, so the compared size can only come from the stored values.
    restored.resize(50, 50);
    RestoreFormPosition(&restored);
    QCOMPARE(restored.pos(), bounds.topLeft());
    QCOMPARE(restored.size(), bounds.size());
    QVERIFY(!restored.isMaximized());
}

void WindowPlacementTest::maximised_savesOnlyStateAndRestoresLastNormalBounds()
{
    QWidget saved;
    saved.setObjectName(form);
    saved.setGeometry(100, 80, 400, 300);
    saved.show();
    QVERIFY(QTest::qWaitForWindowExposed(&saved));
    SaveFormPosition(&saved);
    // Read after showing, since the window system may have moved the window or given it a frame.
    const QRect normal(saved.pos(), saved.size());
    const QStringList normalTwips { stored("_Top"), stored("_Left"), stored("_Width"), stored("_Height") };
    saved.setWindowState(Qt::WindowMaximized);
    // A window system may apply the state later, so this waits up to 5 seconds for the window to
    // grow before saving again.
    QTRY_VERIFY_WITH_TIMEOUT(saved.width() > 400 && saved.height() > 300, 5000);
    SaveFormPosition(&saved);
    QCOMPARE(stored("_WindowState"), QStringLiteral("2"));
    QCOMPARE((QStringList { stored("_Top"), stored("_Left"), stored("_Width"), stored("_Height") }), normalTwips);

    QWidget restored;
    restored.setObjectName(form);
    RestoreFormPosition(&restored);
    QVERIFY(restored.windowState().testFlag(Qt::WindowMaximized));
    // The bounds the window would return to from maximised, which must be those of the first save.
    QCOMPARE(restored.normalGeometry(), normal);
}

void WindowPlacementTest::minimised_savesNothing()
{
    QWidget saved;
    saved.setObjectName(form);
    saved.setGeometry(100, 80, 400, 300);
    saved.setWindowState(Qt::WindowMinimized);
    SaveFormPosition(&saved);
    // With the file deleted beforehand, "-" for all five keys shows that not even the state was
    // written.
    for (const char *suffix : { "_WindowState", "_Top", "_Left", "_Width", "_Height" })
        QCOMPARE(stored(suffix), QStringLiteral("-"));
}

void WindowPlacementTest::restore_fromStoredValues_data()
{
    // Stored in twips (null: not stored); the window is 320 by 240 pixels before.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("twips"); // top, left, width, height
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position"); // (-1, -1): centred on the screen

    const QPoint centred(-1, -1);
    // 1500 / 15 = 100 is the top and 3000 / 15 = 200 the left, hence the point (200, 100).
    QTest::newRow("twips become pixels") << "0" << QStringList { "1500", "3000", "6000", "4500" } << QSize(400, 300)
                                         << QPoint(200, 100);
    // What a window of 300 by 200 at (40, 30) stores on a desktop at twice the scale: the same part of the screen.
    QTest::newRow("stored at twice the scale") << "0" << QStringList { "900", "1200", "9000", "6000" } << QSize(600, 400)
                                               << QPoint(80, 60);
    // Only the unreadable value is passed over: the height still becomes 4500 / 15 = 300.
    QTest::newRow("not a number keeps the width")
        << "0" << QStringList { "1500", "3000", "breit", "4500" } << QSize(320, 300) << QPoint(200, 100);
    // The missing state alone makes the restore ignore the four bounds, although they are stored.
    QTest::newRow("nothing stored is centred")
        << QString() << QStringList { "1500", "3000", "6000", "4500" } << QSize(320, 240) << centred;
    // 300000 / 15 puts the left edge at pixel 20000. The stored size still applies; only the
    // position is replaced.
    QTest::newRow("right of every screen is centred")
        << "0" << QStringList { "1500", "300000", "6000", "4500" } << QSize(400, 300) << centred;
    QTest::newRow("above every screen is centred")
        << "0" << QStringList { "-90000", "3000", "6000", "4500" } << QSize(400, 300) << centred;
}

void WindowPlacementTest::restore_fromStoredValues()
{
    QFETCH(QString, state);
    QFETCH(QStringList, twips);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);

    store("_WindowState", state);
    store("_Top", twips.at(0));
    store("_Left", twips.at(1));
    store("_Width", twips.at(2));
    store("_Height", twips.at(3));

    QWidget window;
    window.setObjectName(form);
    window.setGeometry(10, 10, 320, 240);
    RestoreFormPosition(&window);

    QCOMPARE(window.size(), size);
    QCOMPARE(window.pos(), position == QPoint(-1, -1) ? centredOnScreen(size) : position);
}

void WindowPlacementTest::restore_fitsWindowsLargerThanOrHangingOffTheScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto twips = [](int pixels) { return QString::number(pixels * 15); };
    // QRect::right() is the last pixel inside, so right() - 99 leaves 100 pixels of the third
    // window visible. Its 400 pixels end exactly at the edge when it starts at right() - 399. The
    // second window is cut to the area's width and moved to its left edge, but keeps its top and
    // height.
    const struct
    {
        const char *name;
        QRect stored; // pixels
        QRect expected;
    } cases[] = {
        { "32767 pixels wide and high", QRect(100, 50, 32767, 32767), area },
        { "wider than the screen", QRect(100, 50, area.width() + 500, 200),
          QRect(area.left(), 50, area.width(), 200) },
        { "hanging off the bottom right", QRect(area.right() - 99, area.bottom() - 49, 400, 300),
          QRect(area.right() - 399, area.bottom() - 299, 400, 300) },
    };
    // The settings are not deleted between cases, so each one overwrites all five keys.
    for (const auto &c : cases) {
        store("_WindowState", QStringLiteral("0"));
        store("_Top", twips(c.stored.y()));
        store("_Left", twips(c.stored.x()));
        store("_Width", twips(c.stored.width()));
        store("_Height", twips(c.stored.height()));
        QWidget window;
        window.setObjectName(form);
        RestoreFormPosition(&window);
        QVERIFY2(window.geometry() == c.expected,
                 qPrintable(QStringLiteral("%1: %2,%3 %4x%5").arg(QLatin1String(c.name)).arg(window.x()).arg(window.y())
                                .arg(window.width()).arg(window.height())));
    }
}

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
