#include "WindowPlacement.h"

#include "SettingsAccess.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <optional>

namespace modGeneral {

namespace {

constexpr int stateNormal = 0;
constexpr int stateMinimised = 1;
constexpr int stateMaximised = 2;

QScreen *screenOf(const QWidget *Frm)
{
    if (Frm && Frm->screen())
        return Frm->screen();
    return QGuiApplication::primaryScreen();
}

int windowStateOf(const QWidget *Frm)
{
    if (Frm->isMinimized())
        return stateMinimised;
    if (Frm->isMaximized())
        return stateMaximised;
    return stateNormal;
}

/**
 * Twips per pixel of a stored placement. A placement counts the screen's own pixels, so that a window
 * stored at one scale of the desktop covers the same part of the screen at another (a window filling the
 * screen at 2x fills it at 1x, not a quarter of it); at scale 1 these are the twips of twipsPerPixel.
 */
double placementTwipsPerPixel(const QWidget *Frm, double twipsPerPixel)
{
    return twipsPerPixel * screenPixelRatio(Frm);
}

/** The bounds a restore gave the window (after fitting), with the scale they were converted at. */
const char *const restoredBoundsProperty = "tabuloRestoredBounds";
const char *const restoredRatioProperty = "tabuloRestoredRatio";

void rememberRestoredBounds(QWidget *Frm)
{
    Frm->setProperty(restoredBoundsProperty, QRect(Frm->pos(), Frm->size()));
    Frm->setProperty(restoredRatioProperty, screenPixelRatio(Frm));
}

/** The frame the window manager draws around the window; none before the window is first shown. */
QMargins frameOf(const QWidget *Frm)
{
    const QRect outer = Frm->frameGeometry();
    const QRect inner = Frm->geometry();
    return { inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
             outer.bottom() - inner.bottom() };
}

/**
 * Bounds (the frame's corner as position, the inside as size) moved and shrunk so that the window with
 * its frame lies wholly on the area: caption, borders and the status bar at the bottom stay in reach.
 */
QRect fittedBounds(const QRect &bounds, const QMargins &frame, const QRect &area)
{
    const QSize size = bounds.size().boundedTo(area.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
    const QSize outer = size.grownBy(frame);
    const int x = qBound(area.left(), bounds.x(), area.left() + area.width() - outer.width());
    const int y = qBound(area.top(), bounds.y(), area.top() + area.height() - outer.height());
    return { QPoint(x, y), size };
}

/** Fits a window restored before it was shown onto its screen once the window manager has framed it. */
class FitWhenFramed : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) || !window->isVisible()
            || frameOf(window).isNull())
            return false;
        // Once: later moves are the user's own.
        window->removeEventFilter(this);
        deleteLater();
        QMetaObject::invokeMethod(window, [window] {
            const QScreen *screen = window->screen();
            if (!screen || (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
                return;
            const QRect bounds(window->pos(), window->size());
            const QRect fitted = fittedBounds(bounds, frameOf(window), screen->availableGeometry());
            if (fitted.size() != bounds.size())
                window->resize(fitted.size());
            if (fitted.topLeft() != bounds.topLeft())
                window->move(fitted.topLeft());
            if (window->property(restoredBoundsProperty).isValid())
                rememberRestoredBounds(window);
        }, Qt::QueuedConnection);
        return false;
    }
};

QString twipsText(int pixels, double twipsPerPixel)
{
    return QString::number(std::lround(pixels * twipsPerPixel));
}

/**
 * Stores a value in twips. A value the window still has as restored keeps its stored twips: at another
 * scale a stored count of the screen's pixels may not be a whole number of the window's, and the fit onto
 * the screen rounds the frame; storing the restored value again would move or shrink the window a little
 * with each start. Only what the user changed is stored anew.
 */
void saveTwips(const QString &key, int pixels, std::optional<int> restored, double twipsPerPixel)
{
    if (restored && *restored == pixels) {
        const QString text = GetSettingValue(key, QString()).trimmed();
        bool ok = false;
        const double twips = text.toDouble(&ok);
        if (ok && std::isfinite(twips) && std::abs(twips) <= 1e9)
            return;
    }
    SaveSettingValue(key, twipsText(pixels, twipsPerPixel));
}

/** A stored number in pixels, or nothing when the value is missing or not a number. */
std::optional<int> storedPixels(const QString &key, double twipsPerPixel)
{
    const QString text = GetSettingValue(key, QString()).trimmed();
    bool ok = false;
    const double twips = text.toDouble(&ok);
    if (!ok || !std::isfinite(twips) || std::abs(twips) > 1e9)
        return std::nullopt;
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

/** The screen that shows most of the bounds; null when they lie off every screen. */
const QScreen *screenShowing(const QRect &bounds)
{
    const QScreen *best = nullptr;
    qint64 bestArea = 0;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect common = screen->geometry().intersected(bounds);
        const qint64 area = qint64(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

double screenPixelRatio(const QWidget *Frm)
{
    const QScreen *screen = screenOf(Frm);
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

double twipsPerPixelX(const QWidget *Frm)
{
    const QScreen *screen = screenOf(Frm);
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

double twipsPerPixelY(const QWidget *Frm)
{
    const QScreen *screen = screenOf(Frm);
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

void SaveFormPosition(QWidget *Frm)
{
    if (!Frm)
        return;
    const QString name = Frm->objectName();
    const int state = windowStateOf(Frm);
    if (state == stateMinimised)
        return;
    SaveSettingValue(name + QStringLiteral("_WindowState"), QString::number(state));
    if (state != stateNormal)
        return;
    const double tx = placementTwipsPerPixel(Frm, twipsPerPixelX(Frm));
    const double ty = placementTwipsPerPixel(Frm, twipsPerPixelY(Frm));
    // What the window still has of its restored bounds, at the scale they were restored at.
    std::optional<QRect> restored;
    const QVariant restoredBounds = Frm->property(restoredBoundsProperty);
    if (restoredBounds.isValid() && Frm->property(restoredRatioProperty).toDouble() == screenPixelRatio(Frm))
        restored = restoredBounds.toRect();
    const auto part = [&restored](int (QRect::*get)() const) -> std::optional<int> {
        return restored ? std::optional<int>(((*restored).*get)()) : std::nullopt;
    };
    // The position is the window's outer corner, the size its inside, so restoring gives the same window.
    saveTwips(name + QStringLiteral("_Top"), Frm->y(), part(&QRect::y), ty);
    saveTwips(name + QStringLiteral("_Left"), Frm->x(), part(&QRect::x), tx);
    saveTwips(name + QStringLiteral("_Width"), Frm->width(), part(&QRect::width), tx);
    saveTwips(name + QStringLiteral("_Height"), Frm->height(), part(&QRect::height), ty);
}

void RestoreFormPosition(QWidget *Frm)
{
    if (!Frm)
        return;
    const QString name = Frm->objectName();
    const QString stateText = GetSettingValue(name + QStringLiteral("_WindowState"), QString());
    if (stateText.isEmpty()) {
        CenterForm(Frm);
        return;
    }
    const double tx = placementTwipsPerPixel(Frm, twipsPerPixelX(Frm));
    const double ty = placementTwipsPerPixel(Frm, twipsPerPixelY(Frm));
    QPoint position = Frm->pos();
    QSize size = Frm->size();
    if (const auto top = storedPixels(name + QStringLiteral("_Top"), ty))
        position.setY(*top);
    if (const auto left = storedPixels(name + QStringLiteral("_Left"), tx))
        position.setX(*left);
    if (const auto width = storedPixels(name + QStringLiteral("_Width"), tx); width && *width > 0)
        size.setWidth(*width);
    if (const auto height = storedPixels(name + QStringLiteral("_Height"), ty); height && *height > 0)
        size.setHeight(*height);
    // A stored size larger than the screen is fitted to it, frame and all, and a window stored on a screen
    // that is no longer there would open out of reach: it is centred on the screen instead.
    const QScreen *screen = screenShowing(QRect(position, size));
    const QScreen *target = screen ? screen : screenOf(Frm);
    if (target) {
        const QRect fitted = fittedBounds(QRect(position, size), frameOf(Frm), target->availableGeometry());
        size = fitted.size();
        position = fitted.topLeft();
    }
    Frm->resize(size);
    if (screen) {
        Frm->move(position);
        rememberRestoredBounds(Frm);
    } else {
        CenterForm(Frm);
    }
    // A window not shown yet has no frame: once the window manager has put one around it, the whole
    // window is fitted onto the screen again.
    if (!Frm->isVisible() && Frm->isWindow())
        Frm->installEventFilter(new FitWhenFramed(Frm));

    bool ok = false;
    const int state = stateText.trimmed().toInt(&ok);
    if (!ok)
        return;
    Qt::WindowStates states = Frm->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == stateMaximised)
        states |= Qt::WindowMaximized;
    else if (state == stateMinimised)
        states |= Qt::WindowMinimized;
    Frm->setWindowState(states);
}

void CoverForm(QWidget *Frm, const QWidget *Other)
{
    if (!Frm || !Other)
        return;
    const QRect other = Other->frameGeometry();
    // Before it is first shown a window has not taken its natural size yet.
    const QSize natural = Frm->testAttribute(Qt::WA_Resized) ? Frm->size() : Frm->sizeHint();
    QRect bounds(QPoint(), natural.expandedTo(Frm->minimumSize()).expandedTo(other.size()));
    bounds.moveCenter(other.center());
    // The inside covers the other window; the frame comes around it.
    Frm->setGeometry(bounds);
}

void CenterForm(QWidget *Frm)
{
    if (!Frm)
        return;
    const QScreen *screen = screenOf(Frm);
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // A form larger than the screen is fitted to it first, so that its caption stays in reach.
    const QSize available = screen->availableGeometry().size();
    if (Frm->width() > available.width() || Frm->height() > available.height())
        Frm->resize(Frm->size().boundedTo(available));
    const QSize outer = Frm->frameGeometry().size();
    Frm->move(area.x() + area.width() / 2 - outer.width() / 2, area.y() + area.height() / 2 - outer.height() / 2);
}

} // namespace modGeneral
