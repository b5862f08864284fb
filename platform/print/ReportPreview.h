#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class ReportPrinter;

/**
 * The preview of a ReportPrinter's document: one page at a time at the printer's zoom, buttons to move
 * between pages, a zoom box and a print button (print dialog, then printing). Follows the document as it
 * changes. Widgets: "btnFirst", "btnPrevious", "btnNext", "btnLast", "spnZoom", "btnPrint", "lblPage".
 */
class ReportPreview : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPreview(ReportPrinter *printer, QWidget *parent = nullptr);
    ~ReportPreview() override;

    /** The page shown, from 1 (0 when the document has no pages). */
    int currentPage() const;
    /** Shows a page; numbers outside the document are brought into range. */
    void setCurrentPage(int page);
    /** The page as shown, for tests. */
    QImage pageImage() const;

signals:
    /** The user printed the document from the preview; ok is false when printing failed. */
    void printed(bool ok);

protected:
    /** Page Up/Down, Home and End move between pages; Ctrl+Plus and Ctrl+Minus zoom. */
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void printClicked();

    ReportPrinter *m_printer = nullptr;
    int m_page = 0;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QSpinBox *m_zoom = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QToolButton *m_print = nullptr;
};
