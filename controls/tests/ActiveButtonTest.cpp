/*
 * Checks ActiveButton from outside, by grabbing the painted widget into an image and sampling
 * pixels, and by reading back picture geometry in twips, property bag contents and recorded
 * signals. Before each test function, and each row of a data-driven one, init() builds a shown
 * form with a fresh button on it, and cleanup() destroys both, so no state passes between tests.
 * The data functions describe positions by symbolic names; the matching test turns a name into a
 * number from the current font and screen resolution, so the expectations hold for whatever font
 * is in use. Signals such as focus and timer ticks are mostly delivered by direct calls, which
 * keeps the order of drawing steps under the test's control.
 */
#include "ActiveButton.h"
#include "PropertyBag.h"

#include <QFontMetricsF>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using Pellicon::vrAppearance;
using Pellicon::vrCaptionPos;
using Pellicon::vrImgPos;

namespace {

// White is the lit side of an edge and Dark the shaded one: a raised face has white at the top and
// left, a sunken face at the bottom and right.
const QColor White(255, 255, 255);
const QColor Dark(100, 100, 100);
const QColor Face(0xC0, 0xC0, 0xC0);
// The same grey as Face in the control's 0x00BBGGRR form. The three channels are equal, so the
// differing byte order of the two notations does not matter here.
constexpr quint32 FaceValue = 0xC0C0C0;

enum class Edge { Top, Left, Bottom, Right };

// Samples the outermost row or column at its middle, which stays clear of the corners where two
// differently coloured edges meet.
QColor edgeColour(const QImage &image, Edge edge)
{
    const int midX = image.width() / 2;
    const int midY = image.height() / 2;
    switch (edge) {
    case Edge::Top:
        return image.pixelColor(midX, 0);
    case Edge::Left:
        return image.pixelColor(0, midY);
    case Edge::Bottom:
        return image.pixelColor(midX, image.height() - 1);
    case Edge::Right:
        return image.pixelColor(image.width() - 1, midY);
    }
    // Reached just for a value outside the enumeration. The result is an invalid QColor, which
    // equals none of the expected colours, so a comparison with it fails.
    return {};
}

// Visits each pixel once and counts those the predicate accepts; an empty image gives 0.
int countPixels(const QImage &image, const std::function<bool(const QColor &)> &match)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// Sizes are in pixels, while the button reports picture geometry in twips. The fill is needed
// because a new QPixmap has undefined content.
QPixmap picture(int w, int h)
{
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::red);
    return pixmap;
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending, so the two must be renamed
// together.
class ActiveButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void edges_raisedAndSunken();
    void face_flatAndThreeDimensional();
    void face_disabledCaptionIsEmbossedWithoutFocusFrame();
    void focusFrame_onlyWithShowFocus();

    void caption_accessKeyAndPrintedText_data();
    void caption_accessKeyAndPrintedText();

    void setXY_positions_data();
    void setXY_positions();
    void setXY_combinedPositionMovesPicture();
    void layoutPicture_positions_data();
    void layoutPicture_positions();
    void layoutPicture_stretchOnTooSmallButtonKeepsFace();

    void persistence_defaultsAndNoCaptionMarker();
    void persistence_roundTripOfChangedProperties();

    void click_onKeyReleaseAndAccessKey();
    void mouse_eventsOnlyForTheSurface();
    void hoverTimer_atMostThreeSunkenRedrawsPerStay();

private:
    std::unique_ptr<QWidget> m_form;
    // Not owned here: the form is the button's parent and deletes it.
    ActiveButton *m_button = nullptr;
};

void ActiveButtonTest::init()
{
    m_form = std::make_unique<QWidget>();
    m_form->resize(400, 300);
    m_button = new ActiveButton(m_form.get());
    // Must come before InitProperties(), which takes the object name as the initial caption.
    m_button->setObjectName(QStringLiteral("ActiveButton1"));
    m_button->InitProperties();
    m_button->setGeometry(10, 10, 120, 40);
    m_button->setBackColor(FaceValue);
    // Shown, so that pending resize events do not redraw the face in the middle of a test.
    m_form->show();
    // A failure here makes Qt Test skip the test function, so no test runs against a window that
    // never appeared.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void ActiveButtonTest::cleanup()
{
    // Deletes the button along with the form; m_button dangles until the next init().
    m_form.reset();
}

void ActiveButtonTest::edges_raisedAndSunken()
{
    // The flat face paints its border on the same outermost pixels that edgeColour() samples, so
    // the border is switched off before the edges are checked.
    m_button->setShowBorder(false);
    m_button->DrawRaised();
    QVERIFY(m_button->isRaised());
    QImage image = m_button->grab().toImage();
    QCOMPARE(edgeColour(image, Edge::Top), White);
    QCOMPARE(edgeColour(image, Edge::Left), White);
    QCOMPARE(edgeColour(image, Edge::Bottom), Dark);
    QCOMPARE(edgeColour(image, Edge::Right), Dark);
    // Row 3 lies inside the edge and above the centred caption, so the plain face colour must show
    // there.
    QCOMPARE(image.pixelColor(image.width() / 2, 3), Face);

    m_button->DrawSunken();
    QVERIFY(!m_button->isRaised());
    image = m_button->grab().toImage();
    QCOMPARE(edgeColour(image, Edge::Top), Dark);
    QCOMPARE(edgeColour(image, Edge::Left), Dark);
    QCOMPARE(edgeColour(image, Edge::Bottom), White);
    QCOMPARE(edgeColour(image, Edge::Right), White);
}

void ActiveButtonTest::face_flatAndThreeDimensional()
{
    m_button->setBorderColor(0x0000FF); // red in 0x00BBGGRR
    QImage image = m_button->grab().toImage();
    QCOMPARE(edgeColour(image, Edge::Top), QColor(Qt::red));
    QCOMPARE(edgeColour(image, Edge::Right), QColor(Qt::red));
    // A flat face counts as not raised and leaves the hover timer stopped; switching to the
    // three-dimensional look redraws at once and reports raised.
    QVERIFY(!m_button->isRaised());
    QVERIFY(!m_button->hoverTimerActive());

    m_button->setAppearance(vrAppearance::vr3D);
    image = m_button->grab().toImage();
    QCOMPARE(edgeColour(image, Edge::Top), White);
    QCOMPARE(edgeColour(image, Edge::Bottom), Dark);
    QVERIFY(m_button->isRaised());

    // A raised edge already drawn is not drawn again.
    m_button->DrawSunken();
    m_button->DrawRaised();
    m_button->DrawRaised();
    QCOMPARE(edgeColour(m_button->grab().toImage(), Edge::Top), White);
}

void ActiveButtonTest::face_disabledCaptionIsEmbossedWithoutFocusFrame()
{
    // On a black face the white copy of a disabled caption is the sole source of near-white
    // pixels, so counting them tells whether the embossing was drawn. The large font gives strokes
    // thick enough to contain fully coloured pixels despite smoothing.
    m_button->setBackColor(0x000000);
    m_button->setShowBorder(false);
    QFont big = m_button->Font();
    big.setPixelSize(20);
    m_button->setFontProperty(big);
    m_button->setCaption(QStringLiteral("MMM"));
    // The event is sent straight to the button, so its focus state does not depend on the window
    // manager activating the form.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(m_button, &focusIn);

    auto whiteish = [](const QColor &c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; };
    auto focusDot = [](const QColor &c) { return c == QColor(0x80, 0x80, 0x80); };
    // The frame's top row lies 50 twips below the upper edge. At 15 twips per pixel that is 50 /
    // 15 = 3.33, rounded to row 3.
    const int focusRow = qRound(50 / m_button->twipsPerPixelY());

    QImage enabled = m_button->grab().toImage();
    QCOMPARE(countPixels(enabled, whiteish), 0);
    // The search is limited to the frame's top row, because smoothed glyph edges of the caption
    // could produce the same grey elsewhere.
    QVERIFY(countPixels(enabled.copy(0, focusRow, enabled.width(), 1), focusDot) > 0);

    m_button->setEnabledState(false);
    QImage disabled = m_button->grab().toImage();
    QVERIFY(countPixels(disabled, whiteish) > 0);
    QCOMPARE(countPixels(disabled.copy(0, focusRow, disabled.width(), 1), focusDot), 0);

    // The white copy lies down and to the right of the grey caption.
    const QColor grey = m_button->palette().color(QPalette::Disabled, QPalette::Text);
    // Scans column by column from the left and returns the first x that holds a matching pixel, or
    // -1 if there is none. It reads the disabled image by reference.
    auto firstColumn = [&](const std::function<bool(const QColor &)> &match) {
        for (int x = 0; x < disabled.width(); ++x)
            for (int y = 0; y < disabled.height(); ++y)
                if (match(disabled.pixelColor(x, y)))
                    return x;
        return -1;
    };
    const int whiteLeft = firstColumn(whiteish);
    const int greyLeft = firstColumn([&](const QColor &c) { return c == grey; });
    // Without this check a missing grey caption would yield -1, and the comparison below would
    // hold for any white column.
    QVERIFY(greyLeft >= 0);
    QVERIFY2(whiteLeft >= greyLeft, qPrintable(QStringLiteral("%1 %2").arg(whiteLeft).arg(greyLeft)));
}

void ActiveButtonTest::focusFrame_onlyWithShowFocus()
{
    m_button->setShowBorder(false);
    auto focusDot = [](const QColor &c) { return c == QColor(0x80, 0x80, 0x80); };

    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(m_button, &focusIn);
    // Setting the property alone leaves the old picture standing, so DrawFace() is needed to
    // remove a frame drawn when the focus arrived.
    m_button->setShowFocus(false);
    m_button->DrawFace();
    QCOMPARE(countPixels(m_button->grab().toImage(), focusDot), 0);
    // DrawFocus() itself honours ShowFocus: even a direct call on a focused button draws nothing
    // while it is off.
    m_button->DrawFocus();
    QCOMPARE(countPixels(m_button->grab().toImage(), focusDot), 0);

    // Setting ShowFocus does not redraw; a direct call draws the frame.
    m_button->setShowFocus(true);
    QCOMPARE(countPixels(m_button->grab().toImage(), focusDot), 0);
    m_button->DrawFocus();
    const QImage image = m_button->grab().toImage();
    // The limit is a loose one: dots on every second pixel across just half of the 120 pixel width
    // would already give 30.
    QVERIFY(countPixels(image, focusDot) > 20);
    // Dotted: neighbouring pixels of the frame's top row alternate.
    const int row = qRound(50 / m_button->twipsPerPixelY());
    const int column = image.width() / 2;
    // Comparing the two results for inequality demands that exactly one of the neighbours is a
    // dot, whichever phase the pattern starts in.
    QVERIFY(focusDot(image.pixelColor(column, row)) != focusDot(image.pixelColor(column + 1, row)));
}

// The access key column holds the marked character in upper and lower case, or is empty when no
// character is marked.
void ActiveButtonTest::caption_accessKeyAndPrintedText_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("accessKeys");

    QTest::newRow("plain") << "Drucken"
                           << "Drucken"
                           << "";
    QTest::newRow("first letter") << "&Datei"
                                  << "Datei"
                                  << "Dd";
    QTest::newRow("inner letter") << "Da&tei"
                                  << "Datei"
                                  << "Tt";
    // The first ampersand marks the b and is dropped from the print; the second is ordinary text,
    // so "A&b&c" prints as "Ab&c".
    QTest::newRow("only the first ampersand counts") << "A&b&c"
                                                     << "Ab&c"
                                                     << "Bb";
    // The first ampersand marks the second one as access key. An ampersand has no case, so both
    // entries of the pair are the same character.
    QTest::newRow("double ampersand") << "&&x"
                                      << "&x"
                                      << "&&";
    // No character follows the ampersand, so it vanishes from the print without yielding a key.
    QTest::newRow("trailing ampersand") << "Ok&"
                                        << "Ok"
                                        << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void ActiveButtonTest::caption_accessKeyAndPrintedText()
{
    QFETCH(QString, caption);
    QFETCH(QString, printed);
    QFETCH(QString, accessKeys);

    m_button->setCaption(caption);
    QCOMPARE(m_button->accessKeys(), accessKeys);

    // The centred caption is placed by the width of the printed text.
    const double sw = m_button->width() * m_button->twipsPerPixelX();
    // Measuring the printed text rather than the raw caption matters: a dropped ampersand counted
    // in the width would shift the caption left. With 120 pixels at 15 twips, sw is 1800; a text
    // of 750 twips then starts at 900 - 375 = 525.
    const double tw = QFontMetricsF(m_button->Font()).horizontalAdvance(printed) * m_button->twipsPerPixelX();
    double x = 0;
    double y = 0;
    m_button->SetXY(x, y);
    QCOMPARE(x, std::trunc(sw / 2 - tw / 2));
}

// Each row maps a numeric caption position to names for the expected x and y, which
// setXY_positions() looks up in its tables. In the constants' names the vertical part comes before
// the horizontal one, while the columns list x first.
void ActiveButtonTest::setXY_positions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("wantX");
    QTest::addColumn<QString>("wantY");

    QTest::newRow("vrCenterLeft") << 1 << "margin"
                                  << "centre";
    QTest::newRow("vrCenterCenter") << 2 << "centre"
                                    << "centre";
    QTest::newRow("vrCenterRight") << 3 << "right"
                                   << "centre";
    QTest::newRow("vrTopLeft") << 4 << "margin"
                               << "margin";
    QTest::newRow("vrTopCenter") << 5 << "centre"
                                 << "margin";
    QTest::newRow("vrTopRight") << 6 << "right"
                                << "margin";
    QTest::newRow("vrBottomLeft") << 7 << "margin"
                                  << "bottom";
    QTest::newRow("vrBottomCenter") << 8 << "centre"
                                    << "bottom";
    QTest::newRow("vrBottomRight") << 9 << "right"
                                   << "bottom";
    // In the two combined positions picture and caption are centred as one group, so the caption's
    // x depends on the picture width too.
    QTest::newRow("vrCenterPictureCaption") << 10 << "afterPicture"
                                            << "centre";
    QTest::newRow("vrCenterCaptionPicture") << 11 << "beforePicture"
                                            << "centre";
    // Values outside 1 to 11 must leave both coordinates as the caller passed them.
    QTest::newRow("0 is no position") << 0 << "unchanged"
                                      << "unchanged";
    QTest::newRow("12 is no position") << 12 << "unchanged"
                                       << "unchanged";
}

void ActiveButtonTest::setXY_positions()
{
    QFETCH(int, position);
    QFETCH(QString, wantX);
    QFETCH(QString, wantY);

    m_button->resize(150, 60);
    m_button->setCaption(QStringLiteral("Speichern"));
    m_button->setPicturePosition(vrImgPos::vrTopLeft);
    m_button->setPicture(picture(16, 16));
    // Set after the picture, since the combined positions also move the picture and the expected x
    // uses the width it ends up with.
    m_button->setCaptionPosition(static_cast<vrCaptionPos>(position));

    const double tpx = m_button->twipsPerPixelX();
    const double tpy = m_button->twipsPerPixelY();
    const double sw = 150 * tpx;
    const double sh = 60 * tpy;
    const QFontMetricsF metrics(m_button->Font());
    const double tw = metrics.horizontalAdvance(QStringLiteral("Speichern")) * tpx;
    const double th = metrics.height() * tpy;
    const double pw = m_button->imgBGGeometry().width();
    // The picture keeps its natural size, converted to twips: 16 pixels at 15 twips give 240.
    QCOMPARE(pw, double(qRound(16 * tpx)));

    // The margin and the gap between picture and caption are both 75 twips. Example with sw 2250,
    // tw 750 and pw 240: the group is 750 + 240 + 75 = 1065 wide and starts at 1125 - 532.5,
    // truncated to 592, which is "beforePicture". With the picture first, the caption starts 315
    // further right, at 1125 - 217.5, truncated to 907, which is "afterPicture".
    const QHash<QString, double> xs { { QStringLiteral("margin"), 75 },
        { QStringLiteral("centre"), std::trunc(sw / 2 - tw / 2) },
        { QStringLiteral("right"), std::trunc(sw - tw) - 75 },
        { QStringLiteral("afterPicture"), std::trunc(sw / 2 - (tw - pw - 75) / 2) },
        { QStringLiteral("beforePicture"), std::trunc(sw / 2 - (tw + pw + 75) / 2) },
        { QStringLiteral("unchanged"), -7 } };
    const QHash<QString, double> ys { { QStringLiteral("margin"), 75 },
        { QStringLiteral("centre"), std::trunc(sh / 2 - th / 2) },
        { QStringLiteral("bottom"), std::trunc(sh - th) - 75 }, { QStringLiteral("unchanged"), 13 } };
    // The start values show whether SetXY() wrote to its arguments. They are repeated as
    // "unchanged" in the tables above and must be altered together with them.
    double x = -7;
    double y = 13;
    m_button->SetXY(x, y);
    QCOMPARE(x, xs.value(wantX));
    QCOMPARE(y, ys.value(wantY));
}

// The combined positions describe picture and caption as a pair, so setting one property to such a
// value carries the other along and announces that second change to the host as well.
void ActiveButtonTest::setXY_combinedPositionMovesPicture()
{
    m_button->setPicturePosition(vrImgPos::vrTopLeft);
    m_button->setPicture(picture(16, 16));
    QSignalSpy changes(m_button, &ActiveButton::propertyChanged);
    m_button->setCaptionPosition(vrCaptionPos::vrCenterCaptionPicture);
    QCOMPARE(int(m_button->PicturePosition()), 11);
    QVERIFY(changes.contains(QVariantList { QStringLiteral("PicturePosition") }));

    // Drops the signals of the first half, so the next check can be met just by a change made from
    // here on.
    changes.clear();
    m_button->setPicturePosition(vrImgPos::vrCenterPictureCaption);
    QCOMPARE(int(m_button->CaptionPosition()), 10);
    QVERIFY(changes.contains(QVariantList { QStringLiteral("CaptionPosition") }));
}

// Same scheme as for the caption, but seen from the picture: position 10 puts it before the
// caption and 11 after it.
void ActiveButtonTest::layoutPicture_positions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("wantLeft");
    QTest::addColumn<QString>("wantTop");

    QTest::newRow("vrCenterLeft") << 1 << "margin"
                                  << "centre";
    QTest::newRow("vrCenterCenter") << 2 << "centre"
                                    << "centre";
    QTest::newRow("vrCenterRight") << 3 << "right"
                                   << "centre";
    QTest::newRow("vrTopLeft") << 4 << "margin"
                               << "margin";
    QTest::newRow("vrTopCenter") << 5 << "centre"
                                 << "margin";
    QTest::newRow("vrTopRight") << 6 << "right"
                                << "margin";
    QTest::newRow("vrBottomLeft") << 7 << "margin"
                                  << "bottom";
    QTest::newRow("vrBottomCenter") << 8 << "centre"
                                    << "bottom";
    QTest::newRow("vrBottomRight") << 9 << "right"
                                   << "bottom";
    QTest::newRow("vrCenterPictureCaption") << 10 << "beforeCaption"
                                            << "centre";
    QTest::newRow("vrCenterCaptionPicture") << 11 << "afterCaption"
                                            << "centre";
    // An unknown value must leave the picture where the preceding layout put it.
    QTest::newRow("unknown keeps the place") << 42 << "previous"
                                             << "previous";
}

void ActiveButtonTest::layoutPicture_positions()
{
    QFETCH(int, position);
    QFETCH(QString, wantLeft);
    QFETCH(QString, wantTop);

    m_button->resize(150, 60);
    m_button->setCaption(QStringLiteral("Speichern"));
    m_button->setPicturePosition(vrImgPos::vrTopLeft);
    // Unequal sides reveal a layout that mixes up width and height.
    m_button->setPicture(picture(30, 15));
    // Taken while the picture stands at the top left. It serves as the expected place for the
    // unknown position and as the size that none of these positions may change.
    const QRect previous = m_button->imgBGGeometry();
    m_button->setPicturePosition(static_cast<vrImgPos>(position));

    const double tpx = m_button->twipsPerPixelX();
    const double sw = 150 * tpx;
    const double sh = 60 * m_button->twipsPerPixelY();
    const double tw = QFontMetricsF(m_button->Font()).horizontalAdvance(QStringLiteral("Speichern")) * tpx;
    const QRect geometry = m_button->imgBGGeometry();
    const double pw = geometry.width();
    const double ph = geometry.height();
    QCOMPARE(geometry.size(), previous.size());
    QVERIFY(!m_button->imgBGStretch());

    // Left end of the centred group. With sw 2250, tw 750 and pw 450 it is 1125 - 637.5, truncated
    // to 487; a picture behind the caption then starts at 487 + 750 + 75 = 1312.
    const int combined = int(std::trunc(sw / 2 - (tw + pw + 75) / 2));
    const QHash<QString, int> lefts { { QStringLiteral("margin"), 75 },
        { QStringLiteral("centre"), int(std::trunc(sw / 2 - pw / 2)) },
        { QStringLiteral("right"), int(std::trunc(sw - pw - 75)) }, { QStringLiteral("beforeCaption"), combined },
        { QStringLiteral("afterCaption"), combined + int(tw + 75) }, { QStringLiteral("previous"), previous.left() } };
    const QHash<QString, int> tops { { QStringLiteral("margin"), 75 },
        { QStringLiteral("centre"), int(std::trunc(sh / 2 - ph / 2)) },
        { QStringLiteral("bottom"), int(std::trunc(sh - ph - 75)) }, { QStringLiteral("previous"), previous.top() } };
    QCOMPARE(geometry.left(), lefts.value(wantLeft));
    QCOMPARE(geometry.top(), tops.value(wantTop));
}

void ActiveButtonTest::layoutPicture_stretchOnTooSmallButtonKeepsFace()
{
    m_button->setPicture(picture(8, 8));
    m_button->setPicturePosition(vrImgPos::vrStretch);
    const double sw = m_button->width() * m_button->twipsPerPixelX();
    const double sh = m_button->height() * m_button->twipsPerPixelY();
    // Stretching starts at 75 twips and takes 200 off each dimension. At 15 twips per pixel the
    // 120 x 40 button measures 1800 x 600, so the picture becomes 1600 x 400 and leaves 125 twips
    // free at the right and bottom.
    QCOMPARE(m_button->imgBGGeometry(), QRect(75, 75, int(sw - 200), int(sh - 200)));
    QVERIFY(m_button->imgBGStretch());

    // 10 pixels are fewer than 200 twips: the layout stops and the sunken edge stays on the face.
    m_button->setPicturePosition(vrImgPos::vrTopLeft);
    m_button->resize(10, 40);
    // Drawn after the resize, so that the dark edge is the latest thing on the face. If the
    // stretch request below repainted the face, the dark top edge would be lost.
    m_button->DrawSunken();
    m_button->setPicturePosition(vrImgPos::vrStretch);
    QCOMPARE(edgeColour(m_button->grab().toImage(), Edge::Top), Dark);
    QCOMPARE(m_button->imgBGGeometry().topLeft(), QPoint(75, 75));
}

// Covers the rule that a property equal to its default is left out of the bag, and its consequence
// for captions: a missing entry means "use the object name", so a deliberately empty caption needs
// a marker of its own.
void ActiveButtonTest::persistence_defaultsAndNoCaptionMarker()
{
    ActiveButton fresh(m_form.get());
    fresh.setObjectName(QStringLiteral("cmdNeu"));
    fresh.InitProperties();
    QCOMPARE(fresh.Caption(), QStringLiteral("cmdNeu"));

    // Only the caption differs from its write default.
    PropertyBag bag;
    fresh.WriteProperties(bag);
    QCOMPARE(bag.values(), (QVariantMap { { QStringLiteral("Caption"), QStringLiteral("cmdNeu") } }));

    fresh.setCaption(QString());
    PropertyBag empty;
    fresh.WriteProperties(empty);
    // The marker exists in the bag alone; the property itself still reads as empty.
    QCOMPARE(empty.ReadProperty(QStringLiteral("Caption")).toString(), QStringLiteral("~~~~~~NoCaption~~~~~~"));
    QCOMPARE(fresh.Caption(), QString());

    ActiveButton loaded(m_form.get());
    // The name is set before reading, as ReadProperties() falls back on it when the bag has no
    // caption.
    loaded.setObjectName(QStringLiteral("cmdGeladen"));
    loaded.ReadProperties(empty);
    QCOMPARE(loaded.Caption(), QString());
    // No caption in the bag: the name the form gives the control at load time.
    loaded.ReadProperties(PropertyBag());
    QCOMPARE(loaded.Caption(), QStringLiteral("cmdGeladen"));
}

void ActiveButtonTest::persistence_roundTripOfChangedProperties()
{
    m_button->setCaption(QStringLiteral("&Ok"));
    m_button->setShowBorder(false);
    m_button->setShowFocus(false);
    // Three different bytes, so a swap of red and blue on the way through the bag would be
    // noticed.
    m_button->setBorderColor(0x123456);
    m_button->setForeColor(0x00FF00);
    m_button->setCaptionPosition(vrCaptionPos::vrTopRight);
    m_button->setAppearance(vrAppearance::vr3D);
    m_button->setMousePointer(2);
    m_button->setPicture(picture(10, 10));
    // Neither position is a combined one, so the two settings do not overwrite each other and can
    // be checked separately.
    m_button->setPicturePosition(vrImgPos::vrBottomLeft);
    QFont font = m_button->Font();
    font.setBold(true);
    m_button->setFontProperty(font);

    PropertyBag bag;
    m_button->WriteProperties(bag);
    // InitProperties() is not called on the copy, so the values compared below reach it through
    // ReadProperties().
    ActiveButton copy(m_form.get());
    copy.ReadProperties(bag);
    QCOMPARE(copy.Caption(), QStringLiteral("&Ok"));
    QCOMPARE(copy.ShowBorder(), false);
    QCOMPARE(copy.ShowFocus(), false);
    QCOMPARE(copy.BorderColor(), 0x123456u);
    QCOMPARE(copy.ForeColor(), 0x00FF00u);
    QCOMPARE(copy.BackColor(), FaceValue);
    // The enumerators are compared as numbers: 6 is vrTopRight, 7 is vrBottomLeft.
    QCOMPARE(int(copy.CaptionPosition()), 6);
    QCOMPARE(int(copy.PicturePosition()), 7);
    QCOMPARE(int(copy.Appearance()), 1);
    QCOMPARE(copy.MousePointer(), qint16(2));
    QCOMPARE(copy.Picture().size(), QSize(10, 10));
    QVERIFY(copy.Font().bold());
    // Properties left at their defaults must not appear in the bag.
    QVERIFY(!bag.contains(QStringLiteral("Enabled")));
    QVERIFY(!bag.contains(QStringLiteral("MouseIcon")));
}

// Return and Space click on release, not on press, while other keys and auto-repeated releases do
// nothing. The expected count stays the same across each ignored event, so one extra click
// anywhere makes the next comparison fail.
void ActiveButtonTest::click_onKeyReleaseAndAccessKey()
{
    m_button->setCaption(QStringLiteral("&Speichern"));
    QSignalSpy clicks(m_button, &ActiveButton::Click);

    QTest::keyPress(m_button, Qt::Key_Return);
    QCOMPARE(clicks.count(), 0);
    QTest::keyRelease(m_button, Qt::Key_Return);
    QCOMPARE(clicks.count(), 1);
    QTest::keyClick(m_button, Qt::Key_Space);
    QCOMPARE(clicks.count(), 2);
    // The last argument marks the release as auto-repeat, as sent while a key is held down;
    // without the distinction a held key would click over and over.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(m_button, &repeated);
    QTest::keyClick(m_button, Qt::Key_A);
    QCOMPARE(clicks.count(), 2);

    // The access key: Alt+S, grabbed from the caption.
    QCOMPARE(m_button->accessKeys(), QStringLiteral("Ss"));
    // Grabbing and releasing at once yields an id that is no longer registered and differs from
    // that of the button's own shortcut. An event with this id must be ignored although its key
    // sequence matches.
    const int id = m_button->grabShortcut(QKeySequence::mnemonic(QStringLiteral("&Speichern")));
    m_button->releaseShortcut(id);
    QShortcutEvent foreign(QKeySequence(QStringLiteral("Alt+S")), id);
    QApplication::sendEvent(m_button, &foreign);
    QCOMPARE(clicks.count(), 2);
    m_form->activateWindow();
    // Qt dispatches shortcuts to the active window, and activation happens asynchronously, hence
    // the wait of up to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isActiveWindow(), 2000);
    // The key goes to the form, not to the button, so the click can come about only through the
    // shortcut.
    QTest::keyClick(m_form.get(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(clicks.count(), 3);
    QVERIFY(!m_button->isRaised());
}

// A press on the picture sinks the button and its release clicks, but MouseDown and MouseUp are
// reported for the button's own surface alone.
void ActiveButtonTest::mouse_eventsOnlyForTheSurface()
{
    m_button->resize(150, 60);
    m_button->setPicturePosition(vrImgPos::vrTopLeft);
    m_button->setPicture(picture(20, 20));
    QSignalSpy downs(m_button, &ActiveButton::MouseDown);
    QSignalSpy ups(m_button, &ActiveButton::MouseUp);
    QSignalSpy clicks(m_button, &ActiveButton::Click);

    // The picture is a child widget and is found by its object name, so renaming it in the control
    // breaks this lookup.
    QWidget *image = m_button->findChild<QWidget *>(QStringLiteral("imgBG"));
    QVERIFY(image);
    QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!m_button->isRaised());
    QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(downs.count(), 0);
    QCOMPARE(ups.count(), 0);
    QCOMPARE(clicks.count(), 1);

    // Clear of the picture, which starts 75 twips in: at 15 twips per pixel its 20 pixels cover
    // columns and rows 5 to 24.
    const QPoint onSurface(120, 40);
    QTest::mousePress(m_button, Qt::LeftButton, Qt::ShiftModifier, onSurface);
    QCOMPARE(downs.count(), 1);
    // The left button and the held Shift key each come out as 1. The x coordinate is passed in
    // twips, so pixel 120 becomes 1800 at 15 twips per pixel.
    QCOMPARE(downs.at(0).at(0).value<qint16>(), qint16(1));
    QCOMPARE(downs.at(0).at(1).value<qint16>(), qint16(1));
    QCOMPARE(downs.at(0).at(2).toFloat(), float(120 * m_button->twipsPerPixelX()));
    QTest::mouseRelease(m_button, Qt::LeftButton, Qt::NoModifier, onSurface);
    QCOMPARE(ups.count(), 1);
    QCOMPARE(clicks.count(), 2);
    // Release, then click: the click leaves the sunken edge.
    QVERIFY(!m_button->isRaised());
}

// While the cursor stays over a sunken button, timer ticks redraw the edge up to three times; a
// tick with the cursor outside clears the count and stops the timer. The ticks are called
// directly, so the test need not wait for the interval.
void ActiveButtonTest::hoverTimer_atMostThreeSunkenRedrawsPerStay()
{
    const QPoint inside = m_button->mapToGlobal(QPoint(20, 20));
    const QPoint outside = m_button->mapToGlobal(QPoint(-30, -5));

    QCursor::setPos(inside);
    // Confirms that the platform really moved the cursor, since the results of the ticks below
    // depend on its position.
    QCOMPARE(QCursor::pos(), inside);
    m_button->DrawRaised();
    QVERIFY(m_button->hoverTimerActive());
    m_button->tmrDown_Timer();
    QCOMPARE(m_button->pressRedrawCount(), 0); // raised: nothing to redraw

    QSignalSpy clicks(m_button, &ActiveButton::Click);
    QTest::keyClick(m_button, Qt::Key_Space);
    m_button->DrawSunken();
    // Five ticks against a limit of three: the last two must leave the counter alone.
    for (int tick = 0; tick < 5; ++tick)
        m_button->tmrDown_Timer();
    QCOMPARE(m_button->pressRedrawCount(), 3);

    QCursor::setPos(outside);
    m_button->tmrDown_Timer();
    QCOMPARE(m_button->pressRedrawCount(), 0);
    QVERIFY(!m_button->hoverTimerActive());

    // Back over the button, pressed again: up to three more.
    QCursor::setPos(inside);
    // The timer was stopped by leaving. Drawing the raised edge starts it again, and the sunken
    // edge then gives the ticks something to redraw; the count begins at 0 anew.
    m_button->DrawRaised();
    m_button->DrawSunken();
    for (int tick = 0; tick < 4; ++tick)
        m_button->tmrDown_Timer();
    QCOMPARE(m_button->pressRedrawCount(), 3);

    // A three-dimensional face re-enables the timer through its raised edge; leaving still stops it.
    m_button->setAppearance(vrAppearance::vr3D);
    QCursor::setPos(outside);
    m_button->tmrDown_Timer();
    QVERIFY(!m_button->hoverTimerActive());
    QVERIFY(m_button->isRaised());
}

// Supplies main() with an application object and runs the test class. The include after it brings
// in the meta-object code, which is needed because the Q_OBJECT class is declared in a source file
// instead of a header.
QTEST_MAIN(ActiveButtonTest)
#include "ActiveButtonTest.moc"
