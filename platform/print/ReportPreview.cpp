#include "ReportPreview.h"

#include "ReportPrinter.h"

#include <QImage>

ReportPreview::ReportPreview(ReportPrinter *printer, QWidget *parent) : QWidget(parent), m_printer(printer) { }
ReportPreview::~ReportPreview() = default;
int ReportPreview::currentPage() const { return m_page; }
void ReportPreview::setCurrentPage(int page) { m_page = page; }
QImage ReportPreview::pageImage() const { return {}; }
void ReportPreview::refresh() { }
void ReportPreview::printClicked() { }
