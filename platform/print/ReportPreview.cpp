/*
 * Shows one page of a ReportPrinter's document as an image in a scroll area, below a bar of page
 * buttons and a zoom box. Page buttons, keys, zoom changes and document changes all end in
 * refresh(), which brings m_page back into range, updates label and buttons and draws the page
 * anew through pageImage(). The zoom is kept in the printer, not here: the zoom box writes it
 * there and pageImage() reads it back. m_page counts from 1; 0 means there is no page to show.
 */
#include "ReportPreview.h"

#include "ReportPrinter.h"

#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *button(QWidget *parent, const QString &name, const QString &text, const QString &tip)
{
    auto *result = new QToolButton(parent);
    result->setObjectName(name);
    result->setText(text);
    result->setToolTip(tip);
    result->setAutoRaise(true);
    return result;
}

} // namespace

ReportPreview::ReportPreview(ReportPrinter *printer, QWidget *parent)
    : QWidget(parent)
    , m_printer(printer)
{
    auto *bar = new QHBoxLayout;
    m_print = button(this, QStringLiteral("btnPrint"), QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    m_first = button(this, QStringLiteral("btnFirst"), QStringLiteral("|<"), QStringLiteral("Erste Seite"));
    m_previous = button(this, QStringLiteral("btnPrevious"), QStringLiteral("<"), QStringLiteral("Vorige Seite"));
    m_next = button(this, QStringLiteral("btnNext"), QStringLiteral(">"), QStringLiteral("Nächste Seite"));
    m_last = button(this, QStringLiteral("btnLast"), QStringLiteral(">|"), QStringLiteral("Letzte Seite"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_zoom = new QSpinBox(this);
    m_zoom->setObjectName(QStringLiteral("spnZoom"));
    m_zoom->setRange(10, 500);
    m_zoom->setSingleStep(10);
    m_zoom->setSuffix(QStringLiteral(" %"));
    // Set after the range, because a spin box stops at 99 by default, and before valueChanged is
    // connected, so that it does not refresh a half-built view.
    m_zoom->setValue(m_printer->zoom());
    bar->addWidget(m_print);
    bar->addSpacing(12);
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(12);
    bar->addWidget(m_zoom);
    bar->addStretch();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Has no parent here because setWidget() hands it to the scroll area, which owns it from then
    // on.
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("lblView"));
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QToolButton::clicked, this, [this] { setCurrentPage(1); });
    connect(m_previous, &QToolButton::clicked, this, [this] { setCurrentPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setCurrentPage(m_page + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { setCurrentPage(m_printer->pageCount()); });
    connect(m_print, &QToolButton::clicked, this, &ReportPreview::printClicked);
    connect(m_zoom, &QSpinBox::valueChanged, this, [this](int value) {
        m_printer->setZoom(value);
        refresh();
    });
    // The document changes page by page while a report is laid out; the view follows once things settle.
    auto *pending = new QTimer(this);
    pending->setSingleShot(true);
    // With an interval of 0 the timer fires once control is back in the event loop. Each further
    // start() restarts it, so a run of documentChanged signals ends in one refresh.
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, &ReportPreview::refresh);
    connect(m_printer, &ReportPrinter::documentChanged, pending, qOverload<>(&QTimer::start));
    m_page = m_printer->pageCount() > 0 ? 1 : 0;
    // The keys of the preview reach it from everywhere in it but the zoom box, which has its own.
    setFocusPolicy(Qt::StrongFocus);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    refresh();
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_page + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentPage(m_page - 1);
        break;
    case Qt::Key_Home:
        setCurrentPage(1);
        break;
    case Qt::Key_End:
        setCurrentPage(m_printer->pageCount());
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Without Ctrl the key goes on to QWidget, which ignores it, so a parent can still use it.
        // Ctrl+= counts as plus for keyboards where plus needs Shift.
        if (!control)
            return QWidget::keyPressEvent(event);
        // Stepping the box keeps it equal to the printer's zoom: valueChanged passes the new value
        // on and refreshes. At 500 the value stays, so nothing is redrawn.
        m_zoom->stepUp();
        break;
    case Qt::Key_Minus:
        if (!control)
            return QWidget::keyPressEvent(event);
        m_zoom->stepDown();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::currentPage() const
{
    return m_page;
}

void ReportPreview::setCurrentPage(int page)
{
    const int count = m_printer->pageCount();
    // In a document of 12 pages, 0 becomes 1 and 13 becomes 12. No pages is a case of its own,
    // since std::clamp must not get an upper bound below the lower one.
    m_page = count == 0 ? 0 : std::clamp(page, 1, count);
    refresh();
}

QImage ReportPreview::pageImage() const
{
    if (m_page < 1)
        return {};
    // Page sizes are in twips, 1440 to the inch, and 100 % means 96 dpi. At zoom 50 dpi is 48, so
    // a page width of 11906 gives 396.87 and the image is 397 pixels wide.
    const double dpi = 96.0 * m_printer->zoom() / 100.0;
    const QSizeF size = m_printer->pageSize(m_page);
    QImage image(qMax(1, qRound(size.width() * dpi / 1440.0)), qMax(1, qRound(size.height() * dpi / 1440.0)),
        QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_printer->renderPage(&painter, m_page, dpi, dpi);
    return image;
}

void ReportPreview::refresh()
{
    const int count = m_printer->pageCount();
    // The document may have been replaced by a shorter one since the last call, so the page is
    // checked again even when nobody moved it.
    if (count == 0)
        m_page = 0;
    else
        m_page = std::clamp(m_page, 1, count);
    m_pageLabel->setText(QStringLiteral("Seite %1 von %2").arg(m_page).arg(count));
    m_first->setEnabled(m_page > 1);
    m_previous->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < count);
    m_last->setEnabled(m_page < count);
    m_print->setEnabled(count > 0);
    const QImage image = pageImage();
    m_view->setPixmap(QPixmap::fromImage(image));
    // The scroll area leaves the size of its widget alone by default, so the label is fitted to
    // the image here. Without pages the image is null and the label shrinks to nothing.
    m_view->resize(image.size());
}

void ReportPreview::printClicked()
{
    // A cancelled dialog emits nothing; printed() reports real attempts only, with their result.
    if (!m_printer->printDialog())
        return;
    emit printed(m_printer->printDocument());
}
