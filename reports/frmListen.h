#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class ColumnWidthGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

/**
 * "Listen Assistent": the seven-page wizard in which the user creates, changes, previews and deletes
 * user-defined lists. Page 0 lists the lists of the report folder; pages 1 to 5 take title, table,
 * fields in their order, sort and orientation, and column widths; page 6 sums the list up. The list's
 * file is written only by "&Fertigstellen".
 */
class frmListen : public QDialog
{
    Q_OBJECT
public:
    explicit frmListen(QWidget *parent = nullptr);
    ~frmListen() override;

    /** The number of the first customer in the main window's tree (0 when there is none). */
    using CustomerLookup = std::function<qint32()>;
    static void setFirstCustomerLookup(CustomerLookup lookup);
    /** Shows the preview's report form modally; tests answer it. Empty: exec(). */
    using ModalHook = std::function<void(QDialog &)>;
    static void setShowModal(ModalHook hook);

    // Pages and buttons
    QList<QWidget *> Pages;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdNext = nullptr;
    QListWidget *lstRpt = nullptr;
    QPushButton *cmdNewRpt = nullptr;
    QPushButton *cmdDelRpt = nullptr;
    QLineEdit *txtTitle = nullptr;
    QComboBox *cmbTables = nullptr;
    QListWidget *lstFields = nullptr;
    QPushButton *cmdUp = nullptr;
    QPushButton *cmdDown = nullptr;
    QComboBox *cmbSort = nullptr;
    QRadioButton *optPortrait = nullptr;
    QRadioButton *optLandscape = nullptr;
    ColumnWidthGrid *grdLayout = nullptr;
    QLabel *lblError = nullptr;
    QPlainTextEdit *txtOverview = nullptr;
    QPushButton *cmdPreview = nullptr;
    int HelpContextID = 0;

    /** The page in view (0 to 6). */
    int CurrentPage() const { return m_page; }

    void cmdNext_Click();
    void cmdBack_Click();
    void cmdNewRpt_Click();
    void cmdDelRpt_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdPreview_Click();
    void lstRpt_Click();
    void cmbTables_Click();
    void lstFields_Click();
    void lstFields_ItemCheck();

    void LoadReport();
    /** Stores the list; false (after telling the user why) when its file could not be written. */
    bool SaveReport();
    void GenerateOverview();
    /** Field-list index of the N-th ticked field (from 0); 0 when fewer are ticked. */
    int GetSelIndex(int N) const;

    /** The ticked fields in field-list order. */
    QStringList tickedFields() const;
    /** The summary as GenerateOverview built it, lines ending in CR LF (the text box shows the lines). */
    QString overviewText() const { return m_overview; }
    /** The name of the list selected on page 0 (empty when none is). */
    QString selectedList() const;

private:
    void showPage(int page);
    void fillReportList();
    /** Shows the error of a report's creation or deletion, or else the refreshed list of reports. */
    void showListChange(const QString &error);
    void moveField(int delta);
    void setNextEnabled(bool enabled);
    QString orientationSetting() const;

    int m_page = 0;
    QString m_overview;
};
