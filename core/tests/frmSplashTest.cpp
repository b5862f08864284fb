/*
 * Builds the splash window and looks inside it through the object names of its child widgets, so
 * those names are relied on here. One test reads a fresh window: its texts, its place on the
 * primary screen and the running 100 ms timer. The other advances the animation by hand, without
 * waiting for that timer, and compares frame counter and picture with the row's values.
 */
#include "frmSplash.h"

#include <ProgramInfo.h>

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

/** The splash window: what it shows and its little animation. */
class frmSplashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void load_fillsLabelsAndCentres();
    void animation_runsThroughTenFrames_data();
    void animation_runsThroughTenFrames();
};

void frmSplashTest::load_fillsLabelsAndCentres()
{
    frmSplash splash;
    // Each name asked for must be the object name of a QLabel inside the window, since findChild
    // returns null for others.
    const auto label
        = [&splash](const char *name) { return splash.findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    QCOMPARE(label("lblProgName"), QStringLiteral("Tabulo 1.0"));
    QCOMPARE(label("lblVersion"), QStringLiteral("Version 1.01.0090"));
    QCOMPARE(label("lblCopyright"), QString::fromUtf8(ProgramInfo::legalCopyright));
    QCOMPARE(label("lblInfo"), QStringLiteral("Mit Datenbank verbinden ... (max. 30 Sek,)"));
    splash.setInfo(QStringLiteral("Überprüfe Datenbank ..."));
    QCOMPARE(label("lblInfo"), QStringLiteral("Überprüfe Datenbank ..."));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint offCentre = splash.frameGeometry().center() - screen.center();
    // QRect::center() rounds to whole pixels, so an even and an odd size can differ by one.
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));

    const auto *timer = splash.findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 100);
}

void frmSplashTest::animation_runsThroughTenFrames_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("frame");

    QTest::newRow("before the first tick") << 0 << 0;
    QTest::newRow("first tick") << 1 << 1;
    QTest::newRow("last frame") << 10 << 10;
    QTest::newRow("after the last frame the first") << 11 << 1;
    // The count wraps from 10 to 1, not to 0: 25 ticks are two rounds of ten and five more.
    QTest::newRow("third round") << 25 << 5;
}

void frmSplashTest::animation_runsThroughTenFrames()
{
    QFETCH(int, ticks);
    QFETCH(int, frame);

    frmSplash splash;
    QCOMPARE(splash.frameCount(), 10);
    for (int i = 0; i < ticks; ++i)
        splash.advanceAnimation();
    QCOMPARE(splash.frameCounter(), frame);
    const QPixmap shown = splash.findChild<QLabel *>(QStringLiteral("Image2"))->pixmap();
    // Frame 0 exists only before the first tick, when no picture is set yet.
    QCOMPARE(shown.isNull(), frame == 0);
    if (frame > 0)
        QCOMPARE(shown.size(), QSize(16, 16));
}

QTEST_MAIN(frmSplashTest)
#include "frmSplashTest.moc"
