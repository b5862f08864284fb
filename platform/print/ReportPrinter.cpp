#include "ReportPrinter.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

class ReportPrinterPrivate
{
public:
    QString fontName = QStringLiteral("Arial");
    double fontSize = 10;
    bool fontBold = false;
    int textColor = 0;
    QString headerFontName = QStringLiteral("Arial");
    double headerFontSize = 10;
    int headerTextColor = 0;
    int borderColor = 0;
    int quality = ReportPrinter::QualityMedium;
    QString printerName;
    int orientation = ReportPrinter::Portrait;
    int zoom = 100;
    double marginLeft = 1440, marginRight = 1440, marginTop = 1440, marginBottom = 1440;
    double x = 1440, y = 1440;
    QString header, footer;
    int exportFormat = 0;
    QString exportFile;
    QString error;
    int border = 0;
    bool open = false;
    std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
};

ReportPrinter::ReportPrinter(QObject *parent) : QObject(parent), d(std::make_unique<ReportPrinterPrivate>()) { }
ReportPrinter::~ReportPrinter() = default;

QColor ReportPrinter::colorFromValue(int value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}
int ReportPrinter::colorValue(const QColor &color)
{
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

QString ReportPrinter::fontName() const { return d->fontName; }
void ReportPrinter::setFontName(const QString &name) { if (!name.isEmpty()) d->fontName = name; }
double ReportPrinter::fontSize() const { return d->fontSize; }
void ReportPrinter::setFontSize(double points) { if (points > 0) d->fontSize = points; }
bool ReportPrinter::fontBold() const { return d->fontBold; }
void ReportPrinter::setFontBold(bool bold) { d->fontBold = bold; }
int ReportPrinter::textColor() const { return d->textColor; }
void ReportPrinter::setTextColor(int colorValue) { d->textColor = colorValue; }
QString ReportPrinter::headerFontName() const { return d->headerFontName; }
void ReportPrinter::setHeaderFontName(const QString &name) { if (!name.isEmpty()) d->headerFontName = name; }
double ReportPrinter::headerFontSize() const { return d->headerFontSize; }
void ReportPrinter::setHeaderFontSize(double points) { if (points > 0) d->headerFontSize = points; }
int ReportPrinter::headerTextColor() const { return d->headerTextColor; }
void ReportPrinter::setHeaderTextColor(int colorValue) { d->headerTextColor = colorValue; }
int ReportPrinter::borderColor() const { return d->borderColor; }
void ReportPrinter::setBorderColor(int colorValue) { d->borderColor = colorValue; }
int ReportPrinter::printQuality() const { return d->quality; }
void ReportPrinter::setPrintQuality(int code) { if (code >= -4 && code <= -1) d->quality = code; }
int ReportPrinter::resolution() const
{
    switch (d->quality) {
    case QualityHigh: return 600;
    case QualityMedium: return 300;
    case QualityLow: return 150;
    default: return 96;
    }
}
QString ReportPrinter::printerName() const { return d->printerName; }
bool ReportPrinter::setPrinterName(const QString &name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return false;
    d->printerName = name;
    return true;
}
QString ReportPrinter::defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }
int ReportPrinter::orientation() const { return d->orientation; }
void ReportPrinter::setOrientation(int orientation) { d->orientation = orientation == Landscape ? Landscape : Portrait; }
int ReportPrinter::zoom() const { return d->zoom; }
void ReportPrinter::setZoom(int percent) { d->zoom = percent; }
double ReportPrinter::pageWidth() const { return d->orientation == Landscape ? 16838 : 11906; }
double ReportPrinter::pageHeight() const { return d->orientation == Landscape ? 11906 : 16838; }
double ReportPrinter::marginLeft() const { return d->marginLeft; }
void ReportPrinter::setMarginLeft(double twips) { d->marginLeft = twips; }
double ReportPrinter::marginRight() const { return d->marginRight; }
void ReportPrinter::setMarginRight(double twips) { d->marginRight = twips; }
double ReportPrinter::marginTop() const { return d->marginTop; }
void ReportPrinter::setMarginTop(double twips) { d->marginTop = twips; }
double ReportPrinter::marginBottom() const { return d->marginBottom; }
void ReportPrinter::setMarginBottom(double twips) { d->marginBottom = twips; }
double ReportPrinter::currentX() const { return d->x; }
void ReportPrinter::setCurrentX(double twips) { d->x = twips; }
double ReportPrinter::currentY() const { return d->y; }
void ReportPrinter::setCurrentY(double twips) { d->y = twips; }
int ReportPrinter::currentPage() const { return 0; }
int ReportPrinter::pageCount() const { return 0; }
QString ReportPrinter::headerText() const { return d->header; }
void ReportPrinter::setHeaderText(const QString &text) { d->header = text; }
QString ReportPrinter::footerText() const { return d->footer; }
void ReportPrinter::setFooterText(const QString &text) { d->footer = text; }
void ReportPrinter::startDoc() { d->open = true; }
bool ReportPrinter::endDoc() { d->open = false; return true; }
bool ReportPrinter::isDocumentOpen() const { return d->open; }
void ReportPrinter::newPage() { }
void ReportPrinter::print(const QString &) { }
double ReportPrinter::textHeight(const QString &, double) const { return 0; }
double ReportPrinter::textWidth(const QString &) const { return 0; }
void ReportPrinter::drawLine(double, double, double, double) { }
void ReportPrinter::drawPicture(const QImage &, double, double) { }
QSizeF ReportPrinter::pictureSize(const QImage &) { return {}; }
void ReportPrinter::beginTable() { }
void ReportPrinter::addTable(const QString &, const QString &, const QString &) { }
void ReportPrinter::addTable(const QString &, const QString &, const QList<QStringList> &) { }
void ReportPrinter::endTable() { }
void ReportPrinter::setTableCell(int, int, int, const QVariant &) { }
QVariant ReportPrinter::tableCell(int, int, int) const { return {}; }
double ReportPrinter::tableRowHeight(int) const { return 0; }
int ReportPrinter::tableBorder() const { return d->border; }
void ReportPrinter::setTableBorder(int border) { d->border = border; }
double ReportPrinter::tableHeight(const QString &, const QString &, const QString &) const { return 0; }
double ReportPrinter::tableHeight(const QString &, const QString &, const QList<QStringList> &) const { return 0; }
bool ReportPrinter::movePagesToFront(int, int) { return false; }
bool ReportPrinter::openPage(int) { return false; }
void ReportPrinter::closePage() { }
bool ReportPrinter::printDialog() { return false; }
bool ReportPrinter::printDocument() { return false; }
bool ReportPrinter::writePdf(const QString &) { return false; }
bool ReportPrinter::writeExport(const QString &, int) { return false; }
void ReportPrinter::renderPage(QPainter *, int, double, double) const { }
QPrinter *ReportPrinter::printer() const { return d->printer.get(); }
int ReportPrinter::exportFormat() const { return d->exportFormat; }
void ReportPrinter::setExportFormat(int format) { d->exportFormat = format; }
QString ReportPrinter::exportFile() const { return d->exportFile; }
void ReportPrinter::setExportFile(const QString &fileName) { d->exportFile = fileName; }
QString ReportPrinter::errorString() const { return d->error; }
QStringList ReportPrinter::pageTexts(int) const { return {}; }
