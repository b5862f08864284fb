#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

class QDialog;
class QWidget;

/** Print, preview or export of the item selected in the main window's tree. */
namespace CustomerReport {

enum Mode { Print = 0, Preview = 1, Export = 2 };

/** What a node kind prints: the whole customer report, one section printer by name, or nothing. */
struct Operation
{
    enum Kind { Nothing, WholeReport, Section } kind = Nothing;
    bool chooserFirst = false;
    QString procName;
    QVariantList args;
};

/** The operation of a node kind (lower case); Field is the node key's column, Id the number after "=". */
Operation operationFor(const QString &Kind, const QString &Field, qint32 Id, const QString &ParentTable);

/** Where the report meets the main window; every hook has a working default. */
struct Hooks
{
    QWidget *parent = nullptr;
    /** The section chooser for a node kind; false when it was cancelled. */
    std::function<bool(const QString &kind)> showReportOptions;
    /** Shows the preview window modally; default exec(). */
    std::function<void(QDialog &)> showModal;
    /** Opens the exported file; default OpenAddress. */
    std::function<void(const QString &file)> openFile;
};

/**
 * Loads a fresh report form, asks for the printer or the export file, lets the user choose the sections
 * where the node kind asks for it, produces the document and prints, previews or exports it. An HTML
 * export is tidied and the user is offered to open it. Key is the selected node's key ("root" for the
 * root), Id its number, ParentTable the parent's kind in lower case.
 */
void PrintCustomerReport(const QString &Key, qint32 Id, const QString &ParentTable, int Mode, const Hooks &hooks = {});

} // namespace CustomerReport
