/*
 * Combines a text field and two step buttons into a number input with limits. Typed text, setValue
 * and the repeat timer all end in the field's text, whose textChanged signal runs txtField_Change;
 * that method applies the limits, stores the whole number in m_value and emits Change. Key presses
 * pass through eventFilter first, which refuses characters that cannot belong to a number. A held
 * button steps once at once and then on each timer tick, faster after a while, until it is
 * released.
 */
#include "ValInput.h"

#include "ActiveButton.h"
#include "ActiveTimer.h"
#include "LegacyRuntime.h"
#include "OleColor.h"
#include "PropertyBag.h"
#include "WindowHandles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>

#include <limits>

using Pellicon::vrAppearance;

// tmrCount_OnTimer compares only with the up name and takes every other timer as the down one.
const QString ValInput::UpTimerName = QStringLiteral("up") + QString(60, QLatin1Char('~'));
const QString ValInput::DownTimerName = QStringLiteral("down") + QString(60, QLatin1Char('~'));

namespace {

// Whether a text reads as a number: blanks around it, one sign in front or behind, digits with
// one decimal point, an exponent; or a "&H"/"&O" number.
bool isNumeric(const QString &text)
{
    // The first alternative takes a sign in front, the second a sign behind, so "-5", "5-" and
    // "1." match while "-" and "." alone do not.
    static const QRegularExpression decimal(QStringLiteral(
        R"(^\s*(?:[+-]\s*)?(?:\d+\.?\d*|\.\d+)(?:[eEdD][+-]?\d+)?\s*$|^\s*(?:\d+\.?\d*|\.\d+)(?:[eEdD][+-]?\d+)?\s*[+-]\s*$)"));
    // The letter O may be missing, so "&17" is read as a based number too; a closing "&" is
    // allowed.
    static const QRegularExpression based(QStringLiteral(R"(^\s*&(?:[hH][0-9A-Fa-f]+|[oO]?[0-7]+)&?\s*$)"));
    return decimal.match(text).hasMatch() || based.match(text).hasMatch();
}

// The whole number of a text, halves to the even neighbour; far beyond the bounds it stays beyond them.
qint64 wholeNumber(const QString &text)
{
    return Legacy::roundToInteger(Legacy::val(text));
}

// Holds the value at the 32-bit limits instead of letting it wrap: 3000000000 becomes 2147483647.
qint32 toInt32(qint64 value)
{
    return static_cast<qint32>(
        qBound(qint64(std::numeric_limits<qint32>::min()), value, qint64(std::numeric_limits<qint32>::max())));
}

// The 9 x 5 pixel black outline of a triangle shown on a step button.
QPixmap triangle(bool up)
{
    QImage image(9, 5, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Row 0 is the full base of 9 pixels; each further row moves both edges in by one until they
    // meet in column 4 of row 4. For the upward triangle the rows are counted from the bottom.
    for (int row = 0; row < 5; ++row) {
        const int y = up ? 4 - row : row;
        const int from = row;
        const int to = 8 - row;
        if (row == 0) {
            for (int x = from; x <= to; ++x)
                image.setPixelColor(x, y, Qt::black);
        } else {
            image.setPixelColor(from, y, Qt::black);
            image.setPixelColor(to, y, Qt::black);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

ValInput::ValInput(QWidget *parent)
    : QWidget(parent)
    , m_backColor(OleColor::WindowBackground)
    , m_foreColor(OleColor::WindowText)
{
    m_txtField = new QLineEdit(this);
    m_txtField->setObjectName(QStringLiteral("txtField"));
    m_txtField->installEventFilter(this);
    // Set before textChanged is connected, so construction emits no Change.
    m_txtField->setText(QString::number(m_value));

    m_cmdUp = new ActiveButton(this);
    m_cmdUp->setObjectName(QStringLiteral("cmdUp"));
    m_cmdDown = new ActiveButton(this);
    m_cmdDown->setObjectName(QStringLiteral("cmdDown"));
    for (ActiveButton *button : { m_cmdUp, m_cmdDown }) {
        // Without this a click on a button would take the focus from the field and run its
        // FocusOut handling.
        button->setFocusPolicy(Qt::NoFocus);
        button->setCaption(QString());
        button->setPicturePosition(Pellicon::vrImgPos::vrCenterCenter);
    }
    m_cmdUp->setPicture(triangle(true));
    m_cmdDown->setPicture(triangle(false));

    m_tmrCount = new ActiveTimer(this);
    m_tmrCount->setObjectName(QStringLiteral("tmrCount"));

    connect(m_txtField, &QLineEdit::textChanged, this, &ValInput::txtField_Change);
    connect(m_cmdUp, &ActiveButton::MouseDown, this, &ValInput::cmdUp_MouseDown);
    connect(m_cmdDown, &ActiveButton::MouseDown, this, &ValInput::cmdDown_MouseDown);
    connect(m_cmdUp, &ActiveButton::MouseUp, this, &ValInput::cmdButton_MouseUp);
    connect(m_cmdDown, &ActiveButton::MouseUp, this, &ValInput::cmdButton_MouseUp);
    connect(m_tmrCount, &ActiveTimer::OnTimer, this, &ValInput::tmrCount_OnTimer);

    applyAppearance();
    // The sizes are in twips at 15 to the pixel, which gives 81 x 19 pixels.
    resize(1215 / 15, 285 / 15);
}

ValInput::~ValInput() = default;

// The number is registered on the first call. It identifies this control to the timer, and the
// timers set on it stop when the control is destroyed.
qint32 ValInput::hWnd() const
{
    return WindowHandles::handleOf(const_cast<ValInput *>(this));
}

quint32 ValInput::BackColor() const
{
    return m_backColor;
}

void ValInput::setBackColor(quint32 color)
{
    m_backColor = color;
    QPalette pal = m_txtField->palette();
    // System colours are looked up in the control's own palette, because the field's Base may
    // already hold an earlier choice. Starting from the field's palette keeps its text colour.
    pal.setColor(QPalette::Base, OleColor::toColor(color, palette()));
    m_txtField->setPalette(pal);
    emit propertyChanged(QStringLiteral("BackColor"));
}

bool ValInput::Enabled() const
{
    return isEnabled();
}

void ValInput::setEnabledState(bool enabled)
{
    setEnabled(enabled);
    emit propertyChanged(QStringLiteral("Enabled"));
}

QFont ValInput::Font() const
{
    return font();
}

void ValInput::setFontProperty(const QFont &newFont)
{
    setFont(newFont);
    m_txtField->setFont(newFont);
    emit propertyChanged(QStringLiteral("Font"));
}

quint32 ValInput::ForeColor() const
{
    return m_foreColor;
}

void ValInput::setForeColor(quint32 color)
{
    m_foreColor = color;
    QPalette pal = m_txtField->palette();
    pal.setColor(QPalette::Text, OleColor::toColor(color, palette()));
    m_txtField->setPalette(pal);
    emit propertyChanged(QStringLiteral("ForeColor"));
}

qint32 ValInput::ValueMax() const
{
    return m_valueMax;
}

// Stores the limit without looking at the current value; the next text change, setValue call or
// loss of focus applies it. ValueMin behaves the same, and it must not exceed ValueMax.
void ValInput::setValueMax(qint32 value)
{
    m_valueMax = value;
    emit propertyChanged(QStringLiteral("ValueMax"));
}

qint32 ValInput::ValueMin() const
{
    return m_valueMin;
}

void ValInput::setValueMin(qint32 value)
{
    m_valueMin = value;
    emit propertyChanged(QStringLiteral("ValueMin"));
}

qint32 ValInput::Step() const
{
    return m_step;
}

void ValInput::setStep(qint32 step)
{
    m_step = step;
    emit propertyChanged(QStringLiteral("Step"));
}

qint32 ValInput::Value() const
{
    return m_value;
}

void ValInput::setValue(qint32 value)
{
    m_value = value;
    emit propertyChanged(QStringLiteral("Value"));
    setText(QString::number(value));
    // A changed text has already been limited by txtField_Change at this point. These checks serve
    // the text that stayed the same: with "50" shown and the maximum since lowered to 40,
    // setValue(50) sends no textChanged, and only this line brings the field to 40.
    if (wholeNumber(m_txtField->text()) > m_valueMax)
        setText(QString::number(m_valueMax));
    if (wholeNumber(m_txtField->text()) < m_valueMin)
        setText(QString::number(m_valueMin));
}

vrAppearance ValInput::Appearance() const
{
    return static_cast<vrAppearance>(m_appearance);
}

void ValInput::setAppearance(vrAppearance appearance)
{
    m_appearance = static_cast<qint32>(appearance);
    emit propertyChanged(QStringLiteral("Appearance"));
    applyAppearance();
}

qint32 ValInput::TextAlignment() const
{
    const Qt::Alignment alignment = m_txtField->alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignRight)
        return 1;
    if (alignment & Qt::AlignHCenter)
        return 2;
    return 0;
}

// 1 means right, 2 centre, and any other number left; TextAlignment translates back to the same
// numbers.
void ValInput::setTextAlignment(qint32 alignment)
{
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == 1)
        horizontal = Qt::AlignRight;
    else if (alignment == 2)
        horizontal = Qt::AlignHCenter;
    m_txtField->setAlignment(horizontal | Qt::AlignVCenter);
    emit propertyChanged(QStringLiteral("TextAlignment"));
}

// Sets the fields directly, so no propertyChanged is emitted. The numbers are the defaults that
// ReadProperties and WriteProperties use.
void ValInput::InitProperties()
{
    const QWidget *container = parentWidget();
    const QFont ambientFont = container ? container->font() : QApplication::font();
    setFont(ambientFont);
    m_txtField->setFont(ambientFont);
    m_valueMax = 100;
    m_valueMin = 0;
    m_step = 1;
    m_value = 1;
    m_appearance = 0;
    applyAppearance();
}

void ValInput::ReadProperties(const PropertyBag &bag)
{
    const QWidget *container = parentWidget();
    const QFont ambientFont = container ? container->font() : QApplication::font();

    m_autoRedraw = bag.ReadProperty(QStringLiteral("AutoRedraw"), false).toBool();
    m_backColor = bag.ReadProperty(QStringLiteral("BackColor"), OleColor::WindowBackground).toUInt();
    m_foreColor = bag.ReadProperty(QStringLiteral("ForeColor"), OleColor::WindowText).toUInt();
    QPalette pal = m_txtField->palette();
    pal.setColor(QPalette::Base, OleColor::toColor(m_backColor, palette()));
    pal.setColor(QPalette::Text, OleColor::toColor(m_foreColor, palette()));
    m_txtField->setPalette(pal);
    setEnabled(bag.ReadProperty(QStringLiteral("Enabled"), true).toBool());
    // The container's font is the default, so a control without a stored font follows the
    // container it is loaded into.
    const QFont loadedFont = bag.ReadProperty(QStringLiteral("Font"), ambientFont).value<QFont>();
    setFont(loadedFont);
    m_txtField->setFont(loadedFont);
    m_valueMax = bag.ReadProperty(QStringLiteral("ValueMax"), 100).toInt();
    m_valueMin = bag.ReadProperty(QStringLiteral("ValueMin"), 0).toInt();
    m_step = bag.ReadProperty(QStringLiteral("Step"), 1).toInt();
    m_value = bag.ReadProperty(QStringLiteral("Value"), 1).toInt();
    const qint32 alignment = bag.ReadProperty(QStringLiteral("TextAlignment"), 0).toInt();
    m_txtField->setAlignment((alignment == 1          ? Qt::AlignRight
                                     : alignment == 2 ? Qt::AlignHCenter
                                                      : Qt::AlignLeft)
        | Qt::AlignVCenter);
    m_appearance = bag.ReadProperty(QStringLiteral("Appearance"), 0).toInt();
    // Must follow the reading of the limits, because the text change checks the value against
    // them. With a stored maximum of 200, a value of 150 would otherwise be cut to the limit in
    // force before loading.
    setText(QString::number(m_value));
    applyAppearance();
}

// Each default must equal the one in ReadProperties: the bag drops a value that matches its
// default, and a different default on reading would change the property.
void ValInput::WriteProperties(PropertyBag &bag)
{
    const QWidget *container = parentWidget();
    const QFont ambientFont = container ? container->font() : QApplication::font();

    bag.WriteProperty(QStringLiteral("AutoRedraw"), m_autoRedraw, false);
    bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, OleColor::WindowBackground);
    bag.WriteProperty(QStringLiteral("Enabled"), isEnabled(), true);
    bag.WriteProperty(QStringLiteral("Font"), font(), ambientFont);
    bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, OleColor::WindowText);
    bag.WriteProperty(QStringLiteral("ValueMax"), m_valueMax, 100);
    bag.WriteProperty(QStringLiteral("ValueMin"), m_valueMin, 0);
    bag.WriteProperty(QStringLiteral("Step"), m_step, 1);
    bag.WriteProperty(QStringLiteral("Value"), m_value, 1);
    bag.WriteProperty(QStringLiteral("TextAlignment"), TextAlignment(), 0);
    bag.WriteProperty(QStringLiteral("Appearance"), m_appearance, 0);
}

bool ValInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_txtField)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Keys without a character, and control characters such as Backspace and Enter, go
        // straight to the field.
        if (typed.size() != 1 || typed.at(0).unicode() < 32)
            return false;
        const qint16 original = qint16(typed.at(0).unicode());
        qint16 code = original;
        txtField_KeyPress(code);
        // An unchanged code is left for the field to insert itself. Any other result ends the
        // event here: a different character is inserted in its place, and 0 swallows the key.
        if (code == original)
            return false;
        if (code != 0)
            m_txtField->insert(QString(QChar(ushort(code))));
        return true;
    }
    case QEvent::FocusIn:
        m_txtField->selectAll();
        return false;
    case QEvent::FocusOut:
        // Applies limits that may have moved since the last text change. Change is emitted even
        // when the text stays the same.
        txtField_Change();
        return false;
    default:
        return false;
    }
}

// Allows digits, one point and one minus, judged by the text before the key: with "1.5" shown, a
// second point becomes 0 and beeps. Where the minus stands is not checked here; "5-3" gets through
// and is undone by txtField_Change. Keypress is emitted for refused keys too, with 0.
void ValInput::txtField_KeyPress(qint16 &keyAscii)
{
    QString allowed = QStringLiteral("1234567890.-");
    const QString text = m_txtField->text();
    if (text.contains(QLatin1Char('.')))
        allowed.remove(QLatin1Char('.'));
    if (text.contains(QLatin1Char('-')))
        allowed.remove(QLatin1Char('-'));
    if (!allowed.contains(QChar(ushort(keyAscii)))) {
        keyAscii = 0;
        QApplication::beep();
    }
    emit Keypress(keyAscii);
}

// Every setText in here that changes the text runs this method again before it returns. With a
// maximum of 100, "250" becomes "100", the inner run stores 100 and emits Change, then the outer
// run does the same, so listeners may hear Change more than once. That is why the field is read
// afresh after each step instead of using the local copy.
void ValInput::txtField_Change()
{
    const QString text = m_txtField->text();
    if (isNumeric(text)) {
        // Numbers far outside the 32-bit range are held to the bounds like any other.
        if (wholeNumber(m_txtField->text()) > m_valueMax)
            setText(QString::number(m_valueMax));
        if (wholeNumber(m_txtField->text()) < m_valueMin)
            setText(QString::number(m_valueMin));
        // The text may keep a fraction that the value does not: "2.5" stays visible while Value
        // gives 2.
        if (isNumeric(m_txtField->text()))
            m_value = toInt32(wholeNumber(m_txtField->text()));
    } else if (text == QLatin1String(".")) {
        // A lone point is the start of a number, so it is completed instead of being thrown back
        // to the last value.
        setText(QStringLiteral("0."));
        m_value = 0;
    } else if (text != QLatin1String("-")) {
        // Text that is no number, the empty text included, returns to the last value. A lone minus
        // is spared so that a negative number can be begun.
        setText(QString::number(m_value));
    }
    emit Change();
}

void ValInput::cmdUp_MouseDown()
{
    m_repeatCount = 0;
    // The sum is formed in 64 bits, so a step past the 32-bit limit is held there instead of
    // overflowing; setValue then applies ValueMax.
    setValue(toInt32(qint64(m_value) + m_step));
    m_tmrCount->EndTimerByName(hWnd(), DownTimerName);
    m_tmrCount->StartTimer(hWnd(), UpTimerName, 300);
}

void ValInput::cmdDown_MouseDown()
{
    m_repeatCount = 0;
    setValue(toInt32(qint64(m_value) - m_step));
    m_tmrCount->EndTimerByName(hWnd(), UpTimerName);
    m_tmrCount->StartTimer(hWnd(), DownTimerName, 300);
}

// Serves both buttons, so it ends both timers without asking which button was released.
void ValInput::cmdButton_MouseUp()
{
    m_tmrCount->EndTimerByName(hWnd(), UpTimerName);
    m_tmrCount->EndTimerByName(hWnd(), DownTimerName);
}

void ValInput::tmrCount_OnTimer(const QString &timerName, qint32)
{
    ++m_repeatCount;
    if (timerName == UpTimerName) {
        // Counts on from the text and limits the result before showing it: from 98 with a step of
        // 5 and a maximum of 100, the field goes to 100 and never shows 103.
        qint64 next = wholeNumber(m_txtField->text()) + m_step;
        if (next > m_valueMax)
            next = m_valueMax;
        setText(QString::number(next));
    } else {
        qint64 next = wholeNumber(m_txtField->text()) - m_step;
        if (next < m_valueMin)
            next = m_valueMin;
        setText(QString::number(next));
    }
    m_value = toInt32(wholeNumber(m_txtField->text()));
    // The tenth tick replaces the interval of 300 by 50. The count goes on rising, so later ticks
    // restart the timer at 50 as well, until the next press sets it back to 0.
    if (m_repeatCount >= 10) {
        m_tmrCount->EndTimerByName(hWnd(), timerName);
        m_tmrCount->StartTimer(hWnd(), timerName, 50);
    }
}

void ValInput::resizeEvent(QResizeEvent *)
{
    // Twips per pixel, from 1440 twips to the inch: 15 at 96 dpi. The layout is worked out in
    // twips and rounded to pixels at the end.
    const double tx = 1440.0 / logicalDpiX();
    const double ty = 1440.0 / logicalDpiY();
    const double innerWidth = width() * tx;
    const double innerHeight = height() * ty;
    const int buttonWidth = qRound(ButtonWidth / tx);

    m_txtField->setGeometry(0, 0, qMax(0, qRound((innerWidth - ButtonWidth) / tx)), qRound(innerHeight / ty));

    // Taken from the field after it was sized, so the buttons join it without a gap, and start at
    // 0 when the control is narrower than a button.
    const int left = m_txtField->width();
    m_cmdUp->setGeometry(left, 0, buttonWidth, qRound(innerHeight / 2 / ty));
    const int downTop = qRound(innerHeight / 2 / ty);
    // Ten twips less than half make up for rounding. At 19 pixels and 96 dpi the half is 9.5, so
    // the upper button gets 10 pixels and the lower one 8.83, rounded to 9, which fills the height
    // exactly.
    m_cmdDown->setGeometry(left, downTop, buttonWidth, qMax(0, qRound((innerHeight / 2 - 10) / ty)));
    emit Resize();
}

void ValInput::applyAppearance()
{
    // Only the value 1, vr3D, draws a frame.
    m_txtField->setFrame(m_appearance == 1);
    m_cmdUp->setAppearance(static_cast<vrAppearance>(m_appearance));
    m_cmdDown->setAppearance(static_cast<vrAppearance>(m_appearance));
}

// The field sends textChanged only when the text differs, so setting the text already shown does
// not reach txtField_Change.
void ValInput::setText(const QString &text)
{
    m_txtField->setText(text);
}
