#include "frmSplash.h"

#include "ProgramPicture.h"
#include "Startup.h"
#include "WindowPlacement.h"

#include <ProgramInfo.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace {

constexpr int animationFrames = 10;

QPixmap animationFrame(int index)
{
    QPixmap frame(16, 16);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int dot = 0; dot < animationFrames; ++dot) {
        const double angle = 2 * M_PI * dot / animationFrames - M_PI / 2;
        const QPointF centre(8 + 5.5 * qCos(angle), 8 + 5.5 * qSin(angle));
        const bool lit = dot == index;
        painter.setPen(Qt::NoPen);
        painter.setBrush(lit ? QColor(0, 90, 170) : QColor(190, 200, 215));
        painter.drawEllipse(centre, lit ? 2.0 : 1.3, lit ? 2.0 : 1.3);
    }
    return frame;
}

} // namespace

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Closing the window leaves the object alive, so its owner has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    lblProgName = new QLabel(this);
    lblProgName->setObjectName(QStringLiteral("lblProgName"));
    QFont titleFont = lblProgName->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    lblProgName->setFont(titleFont);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblCopyright = new QLabel(this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblInfo = new QLabel(QStringLiteral("Mit Datenbank verbinden ... (max. 30 Sek,)"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(programPicture());
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(16, 16);

    for (int i = 0; i < animationFrames; ++i)
        ImageList1.append(animationFrame(i));

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setHorizontalSpacing(18);
    layout->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(lblProgName, 0, 1, 1, 2);
    layout->addWidget(lblVersion, 1, 1, 1, 2);
    layout->addWidget(lblCopyright, 2, 1, 1, 2);
    layout->addWidget(Image2, 3, 1);
    layout->addWidget(lblInfo, 3, 2);
    layout->setColumnStretch(2, 1);
    setStyleSheet(QStringLiteral("frmSplash { background: white; border: 1px solid #808080; }"));
    setAttribute(Qt::WA_StyledBackground);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::advanceAnimation);
    Timer1->start();

    lblVersion->setText(QStringLiteral("Version ") + modGeneral::programVersionText());
    lblCopyright->setText(QString::fromUtf8(ProgramInfo::legalCopyright));
    lblProgName->setText(QString::fromUtf8(ProgramInfo::title));
    // The size must be settled after the texts are set and before centring, which depends on it.
    setMinimumWidth(420);
    adjustSize();
    modGeneral::CenterForm(this);
}

void frmSplash::setInfo(const QString &text)
{
    lblInfo->setText(text);
    // update() would wait for the event loop; repaint() shows the text even if the caller blocks
    // next.
    lblInfo->repaint();
}

QString frmSplash::info() const
{
    return lblInfo->text();
}

void frmSplash::advanceAnimation()
{
    // The counter runs from 1, the list from 0: after frame 10 it becomes 11 and falls back to 1,
    // which shows entry 0.
    ++m_frameCounter;
    if (m_frameCounter > ImageList1.size())
        m_frameCounter = 1;
    Image2->setPixmap(ImageList1.at(m_frameCounter - 1));
}
