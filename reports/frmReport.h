#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

class ReportControl;
class ReportPreview;

/**
 * "Druckvorschau": the window in which every report is laid out, previewed, printed and exported.
 * Constructing it is the form's load: the user's print settings go onto the printer control `vp`.
 * Destroying it is the unload: the window placement is stored unless ReportCancelled is set.
 *
 * The section printers are public members under their own names; each runs with its errors ignored
 * (a failing step is skipped, a query that cannot be opened or that finds no rows prints nothing).
 */
class frmReport : public QDialog
{
    Q_OBJECT
public:
    explicit frmReport(QWidget *parent = nullptr);
    ~frmReport() override;

    /** The printer control every report prints into. */
    ReportControl *vp = nullptr;
    /** The page view of the preview window. */
    ReportPreview *preview = nullptr;
    /** The report logo (setting "Logo"); the title page may load the customer's logo into it. */
    QImage Logo;

    /** True: the form goes without output, its window placement is not stored. */
    bool ReportCancelled = false;
    /** The body font size after loading, rounded (halves to even). */
    int BaseFontSize = 10;
    /** Background of value cells and body rows; none when the stored text is no colour. */
    std::optional<int> BackColor1;
    /** Background of caption cells. */
    std::optional<int> BackColor2;

    /** Where the drive icons come from (the main window's tree pictures by key). */
    using ImageLookup = std::function<QImage(const QString &key)>;
    static void setImageLookup(ImageLookup lookup);
    /** The full path of the node selected in the main window's tree ("Netzwerke\Kunde\Server1"). */
    using TreePathLookup = std::function<QString(bool parent)>;
    static void setTreePathLookup(TreePathLookup lookup);

    // Set-up and shared routines
    bool ExportReport();
    void SetFont(bool Bold = false, int Size = -1);
    void PrintEmptyLines(int Count);
    void SetMarginLeft(int Delta);
    /** Starts a new page when a block of Height twips does not fit; true when it did. */
    bool NewPageIfNeeded(int Height);
    bool CheckPageBreak(int Height) { return NewPageIfNeeded(Height); }
    void AddTocEntry(const QString &Title);
    void AddTableOfContentsEntry(const QString &Text) { AddTocEntry(Text); }

    // Title page, customer section, section titles
    void PrintSectionTitle(const QString &Title, bool Flag = true);
    void PrintFirstPage();
    void PrintCustomerData();

    // Machine sections: (customer id, machine id); machine id -1 = all machines of the customer
    void PrintServer(qint32 KundenID, qint32 ServerID);
    void PrintArbeitstation(qint32 KundenID, qint32 ArbeitstationID);
    void PrintRouter(qint32 KundenID, qint32 RouterID);

    // List sections (owner key column, owner id)
    void PrintGraphicCard(const QString &FieldName, qint32 ID);
    void PrintPrinter(const QString &FieldName, qint32 ID);
    void PrintNIC(const QString &FieldName, qint32 ID);
    void PrintEnviron(const QString &FieldName, qint32 ID);
    void PrintBIOS(const QString &FieldName, qint32 ID);
    void PrintDevices(const QString &FieldName, qint32 ID);
    void PrintRouting(const QString &FieldName, qint32 ID);
    void PrintNetzwerkLaufwerke(const QString &FieldName, qint32 ID);
    void PrintLaufwerke(const QString &FieldName, qint32 ID);
    void PrintUsers(const QString &FieldName, qint32 ID);
    void PrintLocalGroups(const QString &FieldName, qint32 ID);
    void PrintGlobalGroups(const QString &FieldName, qint32 ID);
    void PrintShares(const QString &FieldName, qint32 ID);

    // Services, properties and lists
    void PrintDHCP(const QString &KeyField, qint32 Id);
    void PrintDNS(const QString &KeyField, qint32 Id);
    void PrintPropertys(const QString &KeyField, qint32 Id, qint32 LinesBefore = 2, qint32 LinesAfter = 0);
    void PrintIPSettings(qint32 NicId);
    void PrintSoftware(const QString &KeyField, qint32 Id);
    void PrintRas(const QString &KeyField, qint32 Id);
    void PrintServices(const QString &KeyField, qint32 Id);
    void PrintDHCPBereichsoptionen(qint32 ScopeId);
    void PrintZoneninfo(qint32 ZoneId);

    // Report driver
    void GenerateReport();
    /** A user-defined list of one table for one customer, as a document of its own. False when there is
     *  nothing to show (no customer, or a refused definition the user has been told about). */
    bool GenerateList(const QString &Title, const QString &Fields, const QString &Table, const QString &Sort,
                      const QString &Layout, qint16 Orientation, qint32 CustomerId);
    void CallPrintProc(const QString &ProcName, const QVariantList &Args);
    void SetBottomInfo();

    /** The section printers reachable by name (matched without regard to case). */
    static QStringList printProcNames();
    /** Calls the section printer of that name with these arguments; false when there is none. */
    bool callByName(const QString &ProcName, const QVariantList &Args);

    /** The collected table of contents: title and the page it was made on. */
    struct TocEntry
    {
        QString Title;
        int Page = 0;
    };
    const QList<TocEntry> &tocEntries() const { return TocEntries; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void BuildTableOfContents();
    int layoutTableOfContents(int T);
    /** Name of the bookmark at the place of a contents entry (by its index). */
    static QString tocBookmark(int index);
    void vp_NewPage();
    void vp_BeforeHeader();
    void vp_AfterHeader();

    // Shared frames of the sections
    bool sectionOn(int section) const;
    void fieldTableSection(int section, const QString &table, const QString &sort, const QString &title,
                           const QString &FieldName, qint32 ID, bool noteRow);
    void listTableSection(const QString &member, const QString &FieldName, qint32 ID);
    void machineSection(int kind, qint32 KundenID, qint32 MachineID);
    void serviceSection(bool dhcp, const QString &KeyField, qint32 Id);
    void boxedRows(const QString &sql, const QString &format, const QString &header, const QStringList &columns,
                   qint32 zoneId);
    void recordRows(bool services, const QString &KeyField, qint32 Id);
    void setCellBack(int row, int column, const std::optional<int> &color);
    /** Opens the borderless one-cell table that holds a note below its "Notiz" caption. */
    void beginNoteTable();
    /** Prints a note as a one-row table: the caption "Notiz:" and the note beside it, in the given column widths. */
    void printNoteHeaderRow(const QString &format, const QVariant &note);

    static QImage treeImage(const QString &key);
    static QString selectedTreePath(bool parent);

    QList<TocEntry> TocEntries;
    /** The title page holds a logo and nothing has been printed after it yet. */
    bool m_titlePagePrinted = false;
    int SavedMarginLeft = 1000;
    bool m_placementSaved = false;
};
