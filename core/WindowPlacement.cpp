#include "WindowPlacement.h"

#include "SettingsAccess.h"


#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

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

QString twipsText(int pixels, double twipsPerPixel)
{
    return QString::number(std::lround(pixels * twipsPerPixel));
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
    const double tx = twipsPerPixelX(Frm);
    const double ty = twipsPerPixelY(Frm);
    // The position is the window's outer corner, the size its inside, so restoring gives the same window.
    SaveSettingValue(name + QStringLiteral("_Top"), twipsText(Frm->y(), ty));
    SaveSettingValue(name + QStringLiteral("_Left"), twipsText(Frm->x(), tx));
    SaveSettingValue(name + QStringLiteral("_Width"), twipsText(Frm->width(), tx));
    SaveSettingValue(name + QStringLiteral("_Height"), twipsText(Frm->height(), ty));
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
    const double tx = twipsPerPixelX(Frm);
    const double ty = twipsPerPixelY(Frm);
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
    // A stored size larger than the screen is fitted to it, and a window stored on a screen that is no
    // longer there would open out of reach: it is centred on the screen instead.
    const QScreen *screen = screenShowing(QRect(position, size));
    const QScreen *target = screen ? screen : screenOf(Frm);
    if (target) {
        const QRect area = target->availableGeometry();
        size = size.boundedTo(area.size());
        if (screen) {
            position.setX(qBound(area.left(), position.x(), area.left() + area.width() - size.width()));
            position.setY(qBound(area.top(), position.y(), area.top() + area.height() - size.height()));
        }
    }
    Frm->resize(size);
    if (screen)
        Frm->move(position);
    else
        CenterForm(Frm);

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
