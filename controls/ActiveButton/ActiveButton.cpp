/*
 * Draws a push button with caption, picture, border and focus frame into an off-screen image,
 * which paintEvent merely copies to the screen. Layout is reckoned in twips and turned into pixels
 * only when something is drawn or the picture's child widget is placed. Changes to the caption,
 * picture or size go through LayoutPicture, which places the picture and normally ends in
 * DrawFace; DrawFace rebuilds the image from the background up. Mouse, key and access-key input
 * then draws sunken or raised edges over that image and meets in clickAction, while a timer
 * restores the plain face once the pointer has left.
 */
#include "ActiveButton.h"

#include "LegacyRuntime.h"
#include "OleColor.h"
#include "PropertyBag.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QTimer>

#include <cmath>

using Pellicon::vrAppearance;
using Pellicon::vrCaptionPos;
using Pellicon::vrImgPos;

namespace {

// In twips, like all layout figures here: 75 twips are 5 pixels at 96 dpi.
constexpr double Margin = 75;
const QColor DarkEdge(100, 100, 100);
const QColor LightEdge(255, 255, 255);
const QColor FocusGrey(0x80, 0x80, 0x80);

// Caption split at its first "&": the text before it, the access character and the rest.
struct CaptionParts
{
    QString before;
    // Empty when the caption has no "&" or ends in one; DrawFace then sets no access key and draws
    // no underline.
    QString accessChar;
    QString after;
};

// "E&xit" gives "E", "x" and "it". Only the first "&" counts, so later ones stay in the text, and
// in "A&&B" the access character is itself "&".
CaptionParts splitCaption(const QString &caption)
{
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return { caption, QString(), QString() };
    return { caption.left(amp), caption.mid(amp + 1, 1), caption.mid(amp + 2) };
}

// The mouse buttons and shift keys as the button's mouse events report them.
qint16 buttonCode(Qt::MouseButtons buttons)
{
    // One bit for each button, so left and right together give 3. The mouse handlers pass the
    // single button that caused the event and therefore get 1, 2, 4 or, for other buttons, 0.
    qint16 code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

qint16 shiftCode(Qt::KeyboardModifiers modifiers)
{
    // The bits add up in the same way: Shift with Alt gives 1 + 4 = 5.
    qint16 code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

// Numbers without a case of their own get the arrow. That includes 99, which setMousePointer sends
// here only while no icon has been set.
Qt::CursorShape cursorShape(qint16 pointer)
{
    switch (pointer) {
    case 2:
        return Qt::CrossCursor;
    case 3:
        return Qt::IBeamCursor;
    case 5:
    case 15:
        return Qt::SizeAllCursor;
    case 6:
        return Qt::SizeBDiagCursor;
    case 7:
        return Qt::SizeVerCursor;
    case 8:
        return Qt::SizeFDiagCursor;
    case 9:
        return Qt::SizeHorCursor;
    case 10:
        return Qt::UpArrowCursor;
    case 11:
        return Qt::WaitCursor;
    case 12:
        return Qt::ForbiddenCursor;
    case 13:
        return Qt::BusyCursor;
    case 14:
        return Qt::WhatsThisCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

ActiveButton::ActiveButton(QWidget *parent)
    : QWidget(parent)
    , m_backColor(OleColor::ButtonFace)
    , m_foreColor(OleColor::ButtonText)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent could not
    // raise the edges on mere hovering.
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The picture element: it holds the picture's place and size and takes its own mouse events.
    m_imgBG = new QWidget(this);
    m_imgBG->setObjectName(QStringLiteral("imgBG"));
    m_imgBG->setMouseTracking(true);
    // The child would otherwise receive the mouse events over the picture itself; eventFilter
    // gives them the button's pressed and raised looks and its click.
    m_imgBG->installEventFilter(this);
    // Twips again: at 96 dpi this is a one-pixel square 3333 pixels down, out of view on a button
    // of ordinary height until LayoutPicture places it.
    m_imgGeometry = QRect(480, 50000, 15, 15);
    syncImgBG();

    m_tmrDown = new QTimer(this);
    m_tmrDown->setObjectName(QStringLiteral("tmrDown"));
    // Ticks ten times a second once DrawRaised has started it; tmrDown_Timer stops it when the
    // pointer is outside.
    m_tmrDown->setInterval(100);
    connect(m_tmrDown, &QTimer::timeout, this, &ActiveButton::tmrDown_Timer);

    m_textColor = OleColor::toColor(m_foreColor, palette());
}

ActiveButton::~ActiveButton() = default;

quint32 ActiveButton::BackColor() const
{
    return m_backColor;
}

void ActiveButton::setBackColor(quint32 color)
{
    m_backColor = color;
    DrawFace();
    emit propertyChanged(QStringLiteral("BackColor"));
}

bool ActiveButton::Enabled() const
{
    return isEnabled();
}

// Redraws as well as switching the state, because a disabled caption is drawn embossed in grey.
// Plain setEnabled, as ReadProperties uses it, leaves the redraw to a later step.
void ActiveButton::setEnabledState(bool enabled)
{
    setEnabled(enabled);
    DrawFace();
    emit propertyChanged(QStringLiteral("Enabled"));
}

QFont ActiveButton::Font() const
{
    return font();
}

void ActiveButton::setFontProperty(const QFont &newFont)
{
    setFont(newFont);
    DrawFace();
    emit propertyChanged(QStringLiteral("Font"));
}

quint32 ActiveButton::ForeColor() const
{
    return m_foreColor;
}

void ActiveButton::setForeColor(quint32 color)
{
    m_foreColor = color;
    // The resolved colour is kept apart from the property value, since DrawFace borrows
    // m_textColor for the disabled look and puts it back afterwards.
    m_textColor = OleColor::toColor(m_foreColor, palette());
    DrawFace();
    emit propertyChanged(QStringLiteral("ForeColor"));
}

QString ActiveButton::Caption() const
{
    return m_caption;
}

// Goes through LayoutPicture instead of DrawFace because at positions 10 and 11 the picture's
// place depends on the caption's width. Listeners therefore hear of "Picture" too, although the
// picture is the same.
void ActiveButton::setCaption(const QString &caption)
{
    m_caption = caption;
    emit propertyChanged(QStringLiteral("Caption"));
    LayoutPicture(m_picture);
}

bool ActiveButton::ShowBorder() const
{
    return m_showBorder;
}

void ActiveButton::setShowBorder(bool show)
{
    m_showBorder = show;
    DrawFace();
    emit propertyChanged(QStringLiteral("ShowBorder"));
}

quint32 ActiveButton::BorderColor() const
{
    return m_borderColor;
}

void ActiveButton::setBorderColor(quint32 color)
{
    m_borderColor = color;
    DrawFace();
    emit propertyChanged(QStringLiteral("BorderColor"));
}

QPixmap ActiveButton::Picture() const
{
    return m_picture;
}

void ActiveButton::setPicture(const QPixmap &picture)
{
    LayoutPicture(picture);
}

bool ActiveButton::ShowFocus() const
{
    return m_showFocus;
}

void ActiveButton::setShowFocus(bool show)
{
    m_showFocus = show;
    emit propertyChanged(QStringLiteral("ShowFocus"));
}

vrCaptionPos ActiveButton::CaptionPosition() const
{
    return static_cast<vrCaptionPos>(m_captionPosition);
}

vrImgPos ActiveButton::PicturePosition() const
{
    return static_cast<vrImgPos>(m_picturePosition);
}

// Positions 10 and 11 place caption and picture as a pair: the redraw reaches SetXY, which moves
// the picture position to the same value and announces that change as well.
void ActiveButton::setCaptionPosition(vrCaptionPos position)
{
    m_captionPosition = static_cast<qint32>(position);
    DrawFace();
    emit propertyChanged(QStringLiteral("CaptionPosition"));
}

void ActiveButton::setPicturePosition(vrImgPos position)
{
    m_picturePosition = static_cast<qint32>(position);
    emit propertyChanged(QStringLiteral("PicturePosition"));
    LayoutPicture(m_picture);
}

qint16 ActiveButton::MousePointer() const
{
    return m_mousePointer;
}

// 0 drops the button's own cursor, so the parent's shows through. 99 means the pixmap from
// setMouseIcon; if that is still missing the arrow stands in, and setMouseIcon applies the icon
// when it arrives.
void ActiveButton::setMousePointer(qint16 pointer)
{
    m_mousePointer = pointer;
    if (pointer == 0)
        unsetCursor();
    else if (pointer == 99 && !m_mouseIcon.isNull())
        setCursor(QCursor(m_mouseIcon));
    else
        setCursor(cursorShape(pointer));
    emit propertyChanged(QStringLiteral("MousePointer"));
}

QPixmap ActiveButton::MouseIcon() const
{
    return m_mouseIcon;
}

void ActiveButton::setMouseIcon(const QPixmap &icon)
{
    m_mouseIcon = icon;
    if (m_mousePointer == 99)
        setCursor(icon.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(icon));
    emit propertyChanged(QStringLiteral("MouseIcon"));
}

vrAppearance ActiveButton::Appearance() const
{
    return static_cast<vrAppearance>(m_appearance);
}

void ActiveButton::setAppearance(vrAppearance appearance)
{
    m_appearance = static_cast<qint32>(appearance);
    DrawFace();
    emit propertyChanged(QStringLiteral("Appearance"));
}

// A twip is 1/1440 inch, so a pixel is 15 twips at 96 dpi and 10 at 144 dpi. The result follows
// the screen's logical dpi and is asked for afresh at each use.
double ActiveButton::twipsPerPixelX() const
{
    return 1440.0 / logicalDpiX();
}

double ActiveButton::twipsPerPixelY() const
{
    return 1440.0 / logicalDpiY();
}

double ActiveButton::scaleWidth() const
{
    return width() * twipsPerPixelX();
}

double ActiveButton::scaleHeight() const
{
    return height() * twipsPerPixelY();
}

// Measured in twips with the current font. It must drop the same "&" as splitCaption, or centring
// and the right margin would be reckoned for a wider text than DrawFace prints.
QSizeF ActiveButton::captionSize() const
{
    // The caption as printed: without its first "&".
    QString text = m_caption;
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        text.remove(amp, 1);
    const QFontMetricsF metrics(font());
    return QSizeF(metrics.horizontalAdvance(text) * twipsPerPixelX(), metrics.height() * twipsPerPixelY());
}

// Finds the caption's top left corner in twips. Positions 1 to 3 are the middle row from left to
// right, 4 to 6 the top row and 7 to 9 the bottom row. With a width of 1500 and a text of 600, the
// centre column starts at 450 and the right one at 1500 - 600 - 75 = 825. An unknown position
// leaves x and Y as the caller set them.
void ActiveButton::SetXY(double &x, double &Y)
{
    const double sw = scaleWidth();
    const double sh = scaleHeight();
    const QSizeF text = captionSize();
    const double tw = text.width();
    const double th = text.height();
    const double pw = m_imgGeometry.width();
    const double centreY = std::trunc(sh / 2 - th / 2);
    const double rightX = std::trunc(sw - tw) - Margin;
    const double centreX = std::trunc(sw / 2 - tw / 2);
    const double bottomY = std::trunc(sh - th) - Margin;

    switch (m_captionPosition) {
    case 1:
        x = Margin, Y = centreY;
        break;
    case 2:
        x = centreX, Y = centreY;
        break;
    case 3:
        x = rightX, Y = centreY;
        break;
    case 4:
        x = Margin, Y = Margin;
        break;
    case 5:
        x = centreX, Y = Margin;
        break;
    case 6:
        x = rightX, Y = Margin;
        break;
    case 7:
        x = Margin, Y = bottomY;
        break;
    case 8:
        x = centreX, Y = bottomY;
        break;
    case 9:
        x = rightX, Y = bottomY;
        break;
    case 10:
    case 11: {
        // 10 puts the caption right of the picture, 11 left of it, with the pair centred. For a
        // width of 3000, a text of 600 and a picture of 240, position 10 gives 1500 - 285 / 2, cut
        // to 1357: LayoutPicture starts the picture at 1042, it ends at 1282, and 75 twips of gap
        // follow.
        x = m_captionPosition == 10 ? std::trunc(sw / 2 - (tw - pw - Margin) / 2)
                                    : std::trunc(sw / 2 - (tw + pw + Margin) / 2);
        Y = centreY;
        if (m_picturePosition != m_captionPosition) {
            // Has to be set before LayoutPicture is called: that redraws through DrawFace and
            // comes back to this method, and only the equal positions keep it from calling itself
            // without end.
            m_picturePosition = m_captionPosition;
            emit propertyChanged(QStringLiteral("PicturePosition"));
            LayoutPicture(m_picture);
        }
        break;
    }
    default:
        break;
    }
}

// Stores the picture, works out its place in twips, moves the child widget and redraws. Callers
// pass m_picture itself to lay out anew after a change of caption, size or position; "Picture" is
// announced then too.
void ActiveButton::LayoutPicture(const QPixmap &NewPicture)
{
    m_imgStretch = false;
    m_picture = NewPicture;
    // The element takes the picture's own size; without a picture it has none.
    if (NewPicture.isNull())
        m_imgGeometry.setSize(QSize(0, 0));
    else
        m_imgGeometry.setSize(
            QSize(qRound(NewPicture.width() * twipsPerPixelX()), qRound(NewPicture.height() * twipsPerPixelY())));
    emit propertyChanged(QStringLiteral("Picture"));

    const double sw = scaleWidth();
    const double sh = scaleHeight();
    const double pw = m_imgGeometry.width();
    const double ph = m_imgGeometry.height();
    const int centreTop = int(std::trunc(sh / 2 - ph / 2));
    const int centreLeft = int(std::trunc(sw / 2 - pw / 2));
    const int rightLeft = int(std::trunc(sw - pw - Margin));
    const int bottomTop = int(std::trunc(sh - ph - Margin));
    auto place = [this](int left, int top) {
        m_imgGeometry.moveTop(top);
        m_imgGeometry.moveLeft(left);
    };

    switch (m_picturePosition) {
    case 0: {
        m_imgStretch = true;
        place(int(Margin), int(Margin));
        // A button of 40 pixels at 96 dpi is 600 twips wide and leaves 400 for the element. One of
        // 10 pixels gives 150 - 200 = -50, and the method returns before DrawFace, with the child
        // widget still brought into line.
        const int w = int(std::trunc(sw - 200));
        const int h = int(std::trunc(sh - 200));
        // A button too small for a stretched picture keeps its old face.
        if (w < 0) {
            syncImgBG();
            return;
        }
        m_imgGeometry.setWidth(w);
        if (h < 0) {
            syncImgBG();
            return;
        }
        m_imgGeometry.setHeight(h);
        break;
    }
    case 1:
        place(int(Margin), centreTop);
        break;
    case 2:
        place(centreLeft, centreTop);
        break;
    case 3:
        place(rightLeft, centreTop);
        break;
    case 4:
        place(int(Margin), int(Margin));
        break;
    case 5:
        place(centreLeft, int(Margin));
        break;
    case 6:
        place(rightLeft, int(Margin));
        break;
    case 7:
        place(int(Margin), bottomTop);
        break;
    case 8:
        place(centreLeft, bottomTop);
        break;
    case 9:
        place(rightLeft, bottomTop);
        break;
    case 10:
    case 11: {
        const double tw = captionSize().width();
        // Left edge of the centred pair. With the figures 3000, 600 and 240 this is 1500 - 915 /
        // 2, cut to 1042; for position 11 the caption stands there and the picture moves on by 600
        // + 75 to 1717.
        int left = int(std::trunc(sw / 2 - (tw + pw + Margin) / 2));
        if (m_picturePosition == 11)
            left += int(tw + Margin);
        place(left, centreTop);
        if (m_captionPosition != m_picturePosition) {
            // Brought into step before DrawFace runs below, so that SetXY finds both positions
            // equal and does not start another layout.
            m_captionPosition = m_picturePosition;
            emit propertyChanged(QStringLiteral("CaptionPosition"));
        }
        break;
    }
    default:
        break;
    }
    syncImgBG();
    DrawFace();
}

// Rebuilds the face in layers, each over the one before: background, picture, border, focus frame
// or white caption copy, caption, underline and finally the raised edges. The fill wipes out any
// sunken or raised edge, which is why callers use this method to end a pressed look.
void ActiveButton::DrawFace()
{
    ensureSurface();
    m_surface.fill(OleColor::toColor(m_backColor, palette()));

    const CaptionParts parts = splitCaption(m_caption);
    // Both cases of the letter are kept, "Ss" for "&Save"; setAccessKeys grabs the shortcut from
    // the first.
    setAccessKeys(parts.accessChar.isEmpty() ? QString() : parts.accessChar.toUpper() + parts.accessChar.toLower());

    const QColor rememberedColor = m_textColor;
    // The fill has just erased the edges. If the flag stayed set, DrawRaised would return at once
    // and a 3D button would lose its edge.
    m_isRaised = false;

    if (!m_picture.isNull()) {
        QPainter painter(&m_surface);
        painter.drawPixmap(
            QPointF(m_imgGeometry.left() / twipsPerPixelX(), m_imgGeometry.top() / twipsPerPixelY()), m_picture);
    }

    const double sw = scaleWidth();
    const double sh = scaleHeight();
    if (m_showBorder) {
        const QColor border = OleColor::toColor(m_borderColor, palette());
        // At 96 dpi each side comes out one pixel thick. On a button 100 pixels wide, 1490 to 1500
        // twips round to 99 and 100, and box holds the latter at the last pixel, 99.
        box(0, 0, sw, 1, border);
        box(1, 0, 1, sh, border);
        box(0, sh - 10, sw, sh, border);
        box(sw - 10, 0, sw, sh, border);
    }

    const QString shown = parts.before + parts.accessChar + parts.after;
    double x = 0;
    double y = 0;
    if (!isEnabled()) {
        // Embossed: a white copy offset down and right under the grey caption.
        m_textColor = LightEdge;
        SetXY(x, y);
        x = double(Legacy::roundToInteger(x));
        y = double(Legacy::roundToInteger(y));
        print(x + 10, y + 10, shown, m_textColor);
        m_textColor = OleColor::toColor(OleColor::GrayText, palette());
    } else if (m_hasFocus) {
        DrawFocus();
    }

    // Reckoned anew because the embossed copy above went to an offset place. x and y start at 0,
    // which is where a caption with an unknown position ends up.
    SetXY(x, y);
    x = double(Legacy::roundToInteger(x));
    y = double(Legacy::roundToInteger(y));
    print(x, y, shown, m_textColor);

    if (!parts.accessChar.isEmpty()) {
        const QFontMetricsF metrics(font());
        // The underline runs from the width of the text before the letter to the width including
        // it: for "File &Open", from the end of "File " to the end of "File O". Its two equal y
        // values still give a line, since box fills at least one pixel row.
        const double a = metrics.horizontalAdvance(parts.before) * twipsPerPixelX();
        const double b = metrics.horizontalAdvance(parts.before + parts.accessChar) * twipsPerPixelX();
        const double h = captionSize().height();
        box(x + a, y + h, x + b, y + h, m_textColor);
    }

    // Undoes the white and grey used for a disabled caption; otherwise the button would keep the
    // grey text after being enabled again.
    m_textColor = rememberedColor;
    if (m_appearance == static_cast<qint32>(vrAppearance::vr3D))
        DrawRaised();
    update();
}

// Draws only the four edges, dark at the top and left and light at the bottom and right, and
// leaves the face beneath alone. Clearing m_isRaised lets the next DrawRaised draw again.
void ActiveButton::DrawSunken()
{
    ensureSurface();
    m_isRaised = false;
    const double sw = scaleWidth();
    const double sh = scaleHeight();
    box(0, 0, sw, 5, DarkEdge);
    box(5, 0, 5, sh, DarkEdge);
    box(0, sh - 20, sw, sh, LightEdge);
    box(sw - 10, 0, sw, sh, LightEdge);
    update();
}

void ActiveButton::DrawRaised()
{
    // Every mouse move over the button ends up here, so the flag saves the repeated drawing and
    // keeps the timer from being restarted with each move.
    if (m_isRaised)
        return;
    ensureSurface();
    m_isRaised = true;
    const double sw = scaleWidth();
    const double sh = scaleHeight();
    box(0, 0, sw, 5, LightEdge);
    box(5, 0, 5, sh, LightEdge);
    box(0, sh - 20, sw, sh, DarkEdge);
    box(sw - 10, 0, sw, sh, DarkEdge);
    // No leave event is handled here; the timer is what notices that the pointer has gone and
    // takes the raised edge away.
    m_tmrDown->start();
    update();
}

void ActiveButton::DrawFocus()
{
    if (!m_showFocus)
        return;
    const double sw = scaleWidth();
    const double sh = scaleHeight();
    const qint64 right = Legacy::roundToInteger(sw - 60);
    const qint64 bottom = Legacy::roundToInteger(sh - 60);
    // The steps are in twips: at 96 dpi neighbouring dashes may touch or share a pixel, and the
    // dots come from the even-odd test in dashes.
    for (qint64 i = 50; i <= right; i += 10) {
        dashes(double(i), 50, double(i + 3), 50, FocusGrey);
        dashes(double(i), sh - 80, double(i + 3), sh - 80, FocusGrey);
    }
    for (qint64 i = 50; i <= bottom; i += 10) {
        dashes(50, double(i), 50, double(i + 3), FocusGrey);
        dashes(sw - 60, double(i), sw - 60, double(i + 3), FocusGrey);
    }
    update();
}

// Compares the global pointer position with the button's screen rectangle, which also works when
// the pointer left too fast for a last move event.
void ActiveButton::tmrDown_Timer()
{
    const QRect window(mapToGlobal(QPoint(0, 0)), size());
    const QPoint cursor = QCursor::pos();
    const bool outside = cursor.x() < window.left() || cursor.x() > window.left() + window.width()
        || cursor.y() < window.top() || cursor.y() > window.top() + window.height();
    if (outside) {
        m_tmrDown->stop();
        DrawFace();
        // DrawFace raises the edge of a 3D button and so starts the timer again. Without this
        // second stop it would keep ticking, and redrawing, with the pointer away.
        m_tmrDown->stop();
        m_pressRedrawCount = 0;
    } else if (!m_isRaised && m_pressRedrawCount < 3) {
        DrawSunken();
        ++m_pressRedrawCount;
    }
}

// Starting values for a new button. The caption is taken from the object name, so that has to be
// set first. Nothing is drawn here. The defaults must agree with those in ReadProperties and
// WriteProperties.
void ActiveButton::InitProperties()
{
    const QWidget *container = parentWidget();
    setFont(container ? container->font() : QApplication::font());
    m_caption = objectName();
    m_borderColor = DefaultBorderColor;
    m_showBorder = true;
    m_showFocus = true;
    m_picturePosition = 0;
    m_captionPosition = 2;
    m_appearance = 0;
}

// Fills most fields directly, avoiding a redraw and a signal for each. setPicture lays out and
// draws, so it comes after the positions, font, colours and caption it relies on.
void ActiveButton::ReadProperties(const PropertyBag &bag)
{
    const QWidget *container = parentWidget();
    const QFont ambientFont = container ? container->font() : QApplication::font();

    m_showFocus = bag.ReadProperty(QStringLiteral("ShowFocus"), true).toBool();
    m_picturePosition = bag.ReadProperty(QStringLiteral("PicturePosition"), 0).toInt();
    m_captionPosition = bag.ReadProperty(QStringLiteral("CaptionPosition"), 2).toInt();
    m_backColor = bag.ReadProperty(QStringLiteral("BackColor"), OleColor::ButtonFace).toUInt();
    setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    setFont(bag.ReadProperty(QStringLiteral("Font"), ambientFont).value<QFont>());
    m_foreColor = bag.ReadProperty(QStringLiteral("ForeColor"), OleColor::ButtonText).toUInt();
    m_textColor = OleColor::toColor(m_foreColor, palette());
    m_showBorder = bag.ReadProperty(QStringLiteral("ShowBorder"), true).toBool();
    m_borderColor = bag.ReadProperty(QStringLiteral("BorderColor"), DefaultBorderColor).toUInt();
    m_caption = bag.ReadProperty(QStringLiteral("Caption"), objectName()).toString();
    // Turns the marker WriteProperties stores for an empty caption back into empty text; a caption
    // missing from the bag becomes the object name instead.
    if (m_caption == NoCaptionMarker)
        m_caption.clear();
    setPicture(bag.ReadProperty(QStringLiteral("Picture"), QPixmap()).value<QPixmap>());
    m_mousePointer = qint16(bag.ReadProperty(QStringLiteral("MousePointer"), 0).toInt());
    // Needs m_mousePointer read first, because the icon becomes the cursor only when that is 99.
    setMouseIcon(bag.ReadProperty(QStringLiteral("MouseIcon"), QPixmap()).value<QPixmap>());
    m_appearance = bag.ReadProperty(QStringLiteral("Appearance"), 0).toInt();
}

// The defaults passed along have to match those of ReadProperties, or a property left at its
// default could come back with another value. The font's default is the parent's font, so it
// depends on where the button sits.
void ActiveButton::WriteProperties(PropertyBag &bag)
{
    const QWidget *container = parentWidget();
    const QFont ambientFont = container ? container->font() : QApplication::font();

    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, OleColor::ButtonFace);
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
    bag.WriteProperty(QStringLiteral("Font"), font(), ambientFont);
    bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, OleColor::ButtonText);
    // An empty caption must be stored, or it would read back as the control's name.
    bag.WriteProperty(QStringLiteral("Caption"), m_caption.isEmpty() ? NoCaptionMarker : m_caption, QString());
    bag.WriteProperty(QStringLiteral("ShowBorder"), m_showBorder, true);
    bag.WriteProperty(QStringLiteral("BorderColor"), m_borderColor, DefaultBorderColor);
    if (m_picture.isNull())
        bag.WriteProperty(QStringLiteral("Picture"), QVariant(), QVariant());
    else
        bag.WriteProperty(QStringLiteral("Picture"), m_picture);
    bag.WriteProperty(QStringLiteral("ShowFocus"), m_showFocus, true);
    bag.WriteProperty(QStringLiteral("PicturePosition"), m_picturePosition, 0);
    bag.WriteProperty(QStringLiteral("CaptionPosition"), m_captionPosition, 2);
    bag.WriteProperty(QStringLiteral("MousePointer"), m_mousePointer, qint16(0));
    if (m_mouseIcon.isNull())
        bag.WriteProperty(QStringLiteral("MouseIcon"), QVariant(), QVariant());
    else
        bag.WriteProperty(QStringLiteral("MouseIcon"), m_mouseIcon);
    bag.WriteProperty(QStringLiteral("Appearance"), m_appearance, 0);
}

QString ActiveButton::accessKeys() const
{
    return m_accessKeys;
}

QRect ActiveButton::imgBGGeometry() const
{
    return m_imgGeometry;
}

bool ActiveButton::imgBGStretch() const
{
    return m_imgStretch;
}

bool ActiveButton::isRaised() const
{
    return m_isRaised;
}

int ActiveButton::pressRedrawCount() const
{
    return m_pressRedrawCount;
}

bool ActiveButton::hoverTimerActive() const
{
    return m_tmrDown->isActive();
}

const QImage &ActiveButton::surface() const
{
    return m_surface;
}

bool ActiveButton::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        auto *shortcut = static_cast<QShortcutEvent *>(event);
        // An id of 0 means that no shortcut is grabbed. A match plays the whole press, click and
        // release at once, and true keeps the event from going further.
        if (shortcut->shortcutId() == m_shortcutId && m_shortcutId != 0) {
            DrawSunken();
            clickAction();
            DrawFace();
            return true;
        }
    }
    return QWidget::event(event);
}

// Handles the mouse over the picture. Press, release and move end here and never reach the
// button's own handlers, so MouseDown and MouseUp are not sent from the picture, while Click is.
bool ActiveButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_imgBG)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        DrawSunken();
        return true;
    case QEvent::MouseButtonRelease: {
        DrawRaised();
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The position is relative to the picture, so a press on it clicks only if the button is
        // let go over the picture as well.
        if (m_imgBG->rect().contains(mouse->position().toPoint()))
            clickAction();
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() != Qt::NoButton)
            DrawSunken();
        else
            DrawRaised();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ActiveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Until the first image exists the background colour has to fill the widget, as Qt does not
    // clear it.
    if (m_surface.isNull())
        painter.fillRect(rect(), OleColor::toColor(m_backColor, palette()));
    else
        painter.drawImage(0, 0, m_surface);
}

void ActiveButton::resizeEvent(QResizeEvent *)
{
    // Comes first because LayoutPicture can return without drawing when a stretched picture does
    // not fit; the image must have the new size even then.
    ensureSurface();
    LayoutPicture(m_picture);
}

void ActiveButton::showEvent(QShowEvent *)
{
    // Picks up values that were stored without a redraw, such as those from InitProperties.
    DrawFace();
}

void ActiveButton::focusInEvent(QFocusEvent *)
{
    m_hasFocus = true;
    DrawFace();
}

void ActiveButton::focusOutEvent(QFocusEvent *)
{
    m_hasFocus = false;
    DrawFace();
}

void ActiveButton::mousePressEvent(QMouseEvent *event)
{
    DrawSunken();
    const QPointF pos = event->position();
    // Positions are reported in twips: a press at pixel 10, 4 arrives as 150, 60 at 96 dpi.
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), float(pos.x() * twipsPerPixelX()),
        float(pos.y() * twipsPerPixelY()));
}

void ActiveButton::mouseReleaseEvent(QMouseEvent *event)
{
    DrawRaised();
    const QPointF pos = event->position();
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), float(pos.x() * twipsPerPixelX()),
        float(pos.y() * twipsPerPixelY()));
    // MouseUp goes out first, and Click follows only if the pointer is still over the button, so
    // dragging off before letting go cancels the click.
    if (rect().contains(pos.toPoint()))
        clickAction();
}

void ActiveButton::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton)
        DrawSunken();
    else
        DrawRaised();
}

void ActiveButton::keyReleaseEvent(QKeyEvent *event)
{
    // Held keys repeat their presses but click once, when let go.
    if (event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        DrawSunken();
        clickAction();
        // Clears the sunken edge again, since no mouse movement will follow to do it.
        DrawFace();
        break;
    default:
        QWidget::keyReleaseEvent(event);
    }
}

// Common end of the mouse, key and access-key paths. The pressed edge is in the image before Click
// goes out, so a repaint during the handler shows the button pressed.
void ActiveButton::clickAction()
{
    DrawSunken();
    emit Click();
}

void ActiveButton::ensureSurface()
{
    // At least one pixel each way, because an image of size zero is null and cannot be painted on.
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (m_surface.size() == wanted)
        return;
    m_surface = QImage(wanted, QImage::Format_RGB32);
    // Gives the image the widget's resolution, 96 / 0.0254 = 3780 dots per metre at 96 dpi. Fonts
    // sized in points would otherwise be drawn at another size than captionSize measures.
    m_surface.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    m_surface.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    m_surface.fill(OleColor::toColor(m_backColor, palette()));
}

void ActiveButton::syncImgBG()
{
    const double tx = twipsPerPixelX();
    const double ty = twipsPerPixelY();
    m_imgBG->setGeometry(qRound(m_imgGeometry.left() / tx), qRound(m_imgGeometry.top() / ty),
        qMax(0, qRound(m_imgGeometry.width() / tx)), qMax(0, qRound(m_imgGeometry.height() / ty)));
}

void ActiveButton::setAccessKeys(const QString &keys)
{
    // DrawFace calls this on every redraw; the comparison keeps it from releasing and grabbing the
    // same shortcut each time.
    if (keys == m_accessKeys)
        return;
    m_accessKeys = keys;
    if (m_shortcutId != 0) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    if (!keys.isEmpty())
        m_shortcutId = grabShortcut(QKeySequence::mnemonic(QStringLiteral("&") + keys.left(1)));
}

// A line in its box form: the axis-parallel rectangle between two corners, filled, in pixels.
void ActiveButton::box(double x1, double y1, double x2, double y2, const QColor &color)
{
    if (m_surface.isNull())
        return;
    const int maxX = m_surface.width() - 1;
    const int maxY = m_surface.height() - 1;
    // The corners may come in either order. Both end pixels belong to the rectangle, so even a
    // line without thickness fills one pixel, and the bounds keep edges at the full width or
    // height on the last pixel instead of outside.
    int left = qBound(0, qRound(std::min(x1, x2) / twipsPerPixelX()), maxX);
    int right = qBound(0, qRound(std::max(x1, x2) / twipsPerPixelX()), maxX);
    int top = qBound(0, qRound(std::min(y1, y2) / twipsPerPixelY()), maxY);
    int bottom = qBound(0, qRound(std::max(y1, y2) / twipsPerPixelY()), maxY);
    QPainter painter(&m_surface);
    painter.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), color);
}

void ActiveButton::print(double x, double y, const QString &text, const QColor &color)
{
    if (text.isEmpty() || m_surface.isNull())
        return;
    QPainter painter(&m_surface);
    painter.setFont(font());
    painter.setPen(color);
    const QFontMetricsF metrics(font());
    // y is the top of the text, but drawText expects the baseline, hence the ascent. It is already
    // in pixels and must be added after the conversion from twips.
    painter.drawText(QPointF(x / twipsPerPixelX(), y / twipsPerPixelY() + metrics.ascent()), text);
}

// One dash of the focus frame, dotted: of the pixels it covers only every other one is set.
void ActiveButton::dashes(double x1, double y1, double x2, double y2, const QColor &color)
{
    if (m_surface.isNull())
        return;
    const int px1 = qRound(x1 / twipsPerPixelX());
    const int px2 = qRound(x2 / twipsPerPixelX());
    const int py1 = qRound(y1 / twipsPerPixelY());
    const int py2 = qRound(y2 / twipsPerPixelY());
    for (int px = std::min(px1, px2); px <= std::max(px1, px2); ++px) {
        for (int py = std::min(py1, py2); py <= std::max(py1, py2); ++py) {
            // The test uses the pixel's place in the image, not in the dash: 3, 3 is set and 4, 3
            // is not. Overlapping dashes thus hit the same dots, and the four sides form one even
            // pattern. On a very small button parts of the frame fall outside the image and are
            // skipped.
            if ((px + py) % 2 == 0 && m_surface.rect().contains(px, py))
                m_surface.setPixelColor(px, py, color);
        }
    }
}
