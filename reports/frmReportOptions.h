#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;

/**
 * The report section chooser "Druck- und Exportoptionen": one ticked entry per report section.
 * Execute copies the ticks of the entries still listed into the report section flags; the ticks can
 * be stored as defaults ("Print_" and the caption), and "Fenster nicht mehr anzeigen." makes later
 * reports run Execute on the stored defaults without showing the dialog.
 *
 * Loading happens in the constructor, unloading (which stores "DisablePrintOptions") in the
 * destructor. The outcome is Tag: "1" after Execute, "0" after Cancel, empty when merely closed.
 */
class frmReportOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmReportOptions(QWidget *parent = nullptr);
    ~frmReportOptions() override;

    QListWidget *lstPrintItems = nullptr;
    QCheckBox *chkDisableOptions = nullptr;
    QPushButton *cmdExecute = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdSelectAll = nullptr;
    QPushButton *cmdSelectNone = nullptr;
    QPushButton *cmdSetAsDefault = nullptr;
    QString Tag;

    /** Execute: sets the section flag of every listed entry from its tick, Tag "1", hides the dialog. */
    void cmdExecute_Click();
    void cmdCancel_Click();
    void cmdSelectAll_Click();
    void cmdSelectNone_Click();
    void cmdSetAsDefault_Click();

    /** The captions kept for a node kind when a single object is printed; empty when every entry stays. */
    static QStringList keptEntries(const QString &kind);

    /**
     * Asks which sections to print for a node of this kind: loads the chooser, removes the entries
     * that do not belong to the kind, runs Execute at once when the dialog is switched off, else shows
     * it modally. True when Execute ran. On false, cancelled() runs (the report form is discarded).
     */
    static bool ShowFor(const QString &kind, QWidget *parent, const std::function<void()> &cancelled = {});

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
};
