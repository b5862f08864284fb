// The report driver: the whole customer report with its table of contents and page footers, and the
// printing of one item chosen in the main window's tree.
#include "frmReport.h"

#include "ReportSupport.h"

#include <Globals.h>
#include <MousePointer.h>
#include <ReportSections.h>
#include <StatusText.h>

#include "ReportControl.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QLocale>

#include <cmath>

using namespace ReportSupport;
using modGeneral::ReportSection;

namespace {

const QString headerText = QStringLiteral("Tabulo||v 1.0");

// Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3. A null or non-numeric
// value gives 0.
qint32 toLong(const QVariant &value)
{
    return qint32(std::lround(value.toDouble()));
}

using Proc = void (*)(frmReport &, const QVariantList &);

// QList::value returns an invalid variant past the end, so a short argument list reads as empty
// text here and as 0 in longArg instead of failing.
QString textArg(const QVariantList &args, int i) { return args.value(i).toString(); }
qint32 longArg(const QVariantList &args, int i) { return toLong(args.value(i)); }

/** The section printers by name, in lower case. */
const QHash<QString, Proc> &procTable()
{
    // Built once, on the first call. The lambdas capture nothing, so they convert to the plain
    // function pointers of Proc. Keys are lower case because callByName lowers the name before its
    // lookup.
    static const QHash<QString, Proc> table = [] {
        QHash<QString, Proc> t;
#define TABULO_MACHINE(name) \
    t.insert(QStringLiteral(#name).toLower(), [](frmReport &f, const QVariantList &a) { f.name(longArg(a, 0), longArg(a, 1)); })
#define TABULO_LIST(name) \
    t.insert(QStringLiteral(#name).toLower(), [](frmReport &f, const QVariantList &a) { f.name(textArg(a, 0), longArg(a, 1)); })
#define TABULO_ONE(name) \
    t.insert(QStringLiteral(#name).toLower(), [](frmReport &f, const QVariantList &a) { f.name(longArg(a, 0)); })
        TABULO_MACHINE(PrintServer);
        TABULO_MACHINE(PrintArbeitstation);
        TABULO_MACHINE(PrintRouter);
        TABULO_LIST(PrintGraphicCard);
        TABULO_LIST(PrintPrinter);
        TABULO_LIST(PrintNIC);
        TABULO_LIST(PrintEnviron);
        TABULO_LIST(PrintBIOS);
        TABULO_LIST(PrintDevices);
        TABULO_LIST(PrintRouting);
        TABULO_LIST(PrintNetzwerkLaufwerke);
        TABULO_LIST(PrintLaufwerke);
        TABULO_LIST(PrintUsers);
        TABULO_LIST(PrintLocalGroups);
        TABULO_LIST(PrintGlobalGroups);
        TABULO_LIST(PrintShares);
        TABULO_LIST(PrintDHCP);
        TABULO_LIST(PrintDNS);
        TABULO_LIST(PrintSoftware);
        TABULO_LIST(PrintRas);
        TABULO_LIST(PrintServices);
        TABULO_ONE(PrintIPSettings);
        TABULO_ONE(PrintDHCPBereichsoptionen);
        TABULO_ONE(PrintZoneninfo);
#undef TABULO_MACHINE
#undef TABULO_LIST
#undef TABULO_ONE
        // Registered by hand because of its optional arguments: two given values are completed
        // with 2 and 0, and a third or fourth value replaces these.
        t.insert(QStringLiteral("printpropertys"), [](frmReport &f, const QVariantList &a) {
            f.PrintPropertys(textArg(a, 0), longArg(a, 1), a.size() > 2 ? longArg(a, 2) : 2, a.size() > 3 ? longArg(a, 3) : 0);
        });
        return t;
    }();
    return table;
}

} // namespace

// The index counts from 0, the bookmark from 1: entry 0 gives Inhalt1. The contents use this name
// for the page cell of an entry, so whatever sets the bookmark must arrive at the same name.
QString frmReport::tocBookmark(int index)
{
    return QStringLiteral("Inhalt") + QString::number(index + 1);
}

QStringList frmReport::printProcNames()
{
    QStringList names = procTable().keys();
    names.sort();
    return names;
}

// Case does not matter: PrintZonenInfo finds the entry made for PrintZoneninfo. An unknown name
// prints nothing and returns false.
bool frmReport::callByName(const QString &ProcName, const QVariantList &Args)
{
    const auto it = procTable().constFind(ProcName.toLower());
    if (it == procTable().constEnd())
        return false;
    (*it)(*this, Args);
    return true;
}

// The machine sections must run before BuildTableOfContents, which needs their entries and ends
// the document. SetBottomInfo comes last, when page order and total are final.
void frmReport::GenerateReport()
{
    modGeneral::SetStatus(QStringLiteral("Dokumentation erstellen"));
    QCoreApplication::processEvents();
    vp->setHeaderText(headerText);
    // No running footer: the total page count is unknown while pages are being made, so
    // SetBottomInfo writes the footers afterwards.
    vp->setFooterText(QString());
    vp->startDoc();
    PrintFirstPage();
    PrintCustomerData();
    const auto customerId = [] { return toLong(fieldValue(modGeneral::GridRecordset, QStringLiteral("ID"))); };
    PrintServer(customerId(), -1);
    PrintArbeitstation(customerId(), -1);
    PrintRouter(customerId(), -1);
    BuildTableOfContents();
    SetBottomInfo();
    modGeneral::SetStatus(QString());
}

// T is the number of pages the contents will take in front of the body and is added to the page of
// each entry: with T = 2 an entry from page 3 shows 5. The method works on whichever control vp
// points to, so the same code serves the trial and the real layout.
int frmReport::layoutTableOfContents(int T)
{
    // Returns the number of pages the contents took, counted from the page they began on.
    const int firstPage = vp->pageCount() + 1;
    ignoreErrors([&] { vp->newPage(); });
    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] { PrintSectionTitle(QStringLiteral("Inhaltsverzeichnis"), true); });
    ignoreErrors([&] { SetMarginLeft(250); });
    ignoreErrors([&] {
        vp->setTableBorder(0);
        vp->beginTable();
        vp->setTableCell(34, -1, -1, 30);
        vp->setTableCell(35, -1, -1, 30);
        vp->setTableCell(19, -1, -1, 0);
        SetFont(true, -1);
        vp->addTable(QStringLiteral("80%|>20%"), QStringLiteral("Komponente|Seite"), QString());
        vp->endTable();
    });
    ignoreErrors([&] { SetFont(false, -1); });
    ignoreErrors([&] { PrintEmptyLines(1); });
    for (qsizetype i = 0; i < TocEntries.size(); ++i) {
        const TocEntry &entry = TocEntries.at(i);
        ignoreErrors([&] {
            vp->beginTable();
            vp->addTable(QStringLiteral("80%|>20%"), QString(), QString());
            vp->setTableBorder(1);
            vp->setTableCell(3, 1, -1, 1);
            vp->setTableCell(ReportPrinter::CellBackColor, 1, -1, 0xFFFFFF);
            vp->setTableCell(ReportPrinter::CellText, 1, 1, entry.Title);
            vp->setTableCell(ReportPrinter::CellText, 1, 2, QString::number(entry.Page + T));
            vp->setTableCell(ReportPrinter::CellPageRef, 1, 2, tocBookmark(int(i)));
            vp->endTable();
        });
        ignoreErrors([&] { PrintEmptyLines(1); });
    }
    ignoreErrors([&] { SetMarginLeft(-250); });
    // With 10 body pages firstPage is 11; if the contents end on page 12 the result is 2.
    return vp->pageCount() - firstPage + 1;
}

void frmReport::BuildTableOfContents()
{
    if (!sectionOn(static_cast<int>(ReportSection::Inhaltsverzeichnis)) || TocEntries.isEmpty()) {
        ignoreErrors([&] { vp->endDoc(); });
        return;
    }
    modGeneral::SetStatus(QStringLiteral("Inhaltsverzeichnis erstellen"));
    int T = 1;
    ignoreErrors([&] {
        const double N = TocEntries.size();
        const double usable = vp->pageHeight() - (vp->marginTop() + vp->marginBottom());
        // The height of one entry row is that of header plus row less that of the header alone.
        const double h1 = vp->tableHeight(QStringLiteral("80%|>20%"), QStringLiteral("Komponente|Seite"), QStringLiteral("x"))
            - vp->tableHeight(QStringLiteral("80%|>20%"), QStringLiteral("Komponente|Seite"), QString());
        const double h2 = vp->textHeight(QStringLiteral("\r\n"));
        // Each entry takes a row and an empty line; two more empty lines stand above the title and
        // below the column header. Adding 0.49 rounds nearly any fraction up: 1.2 pages give 2,
        // exactly 1 stays 1.
        const double x = N * h1 / usable + (N + 2) * h2 / usable;
        T = int(std::nearbyint(x + 0.49));
    });
    // The contents are laid out once on a scratch control of the same page set-up: when the
    // estimate was wrong, the real page count is used, so every number is the real start page.
    ignoreErrors([&] {
        ReportControl *body = vp;
        ReportControl scratch;
        scratch.copySetupFrom(*body);
        scratch.startDoc();
        // layoutTableOfContents prints through vp, so vp points to the scratch control for the
        // trial only. The catch below lets control reach the line that puts it back, which matters
        // because scratch is destroyed at the end of this block.
        vp = &scratch;
        const int saved = SavedMarginLeft;
        int pages = 0;
        try {
            scratch.setMarginLeft(body->marginLeft());
            pages = layoutTableOfContents(T); // begins on a new page of its own, as in the report
        } catch (...) {
        }
        vp = body;
        SavedMarginLeft = saved;
        if (pages > 0)
            T = pages;
    });
    const int bodyPages = vp->pageCount();
    layoutTableOfContents(T);
    ignoreErrors([&] { vp->endDoc(); });
    ignoreErrors([&] {
        const int P = vp->pageCount();
        const int tocPages = P - bodyPages;
        // With 10 body and 2 contents pages, pages 11 to 12 move to the front. A title page has
        // then slipped from 1 to 3, which is tocPages + 1, and is moved ahead of the contents
        // again.
        vp->movePagesToFront(P - tocPages + 1, P);
        if (sectionOn(static_cast<int>(ReportSection::ErsteSeite)))
            vp->movePagesToFront(tocPages + 1, tocPages + 1);
    });
    modGeneral::SetStatus(QString());
}

// Needs the finished document, since it reopens each page in turn. The text is placed at the same
// height as the lower rule drawn by vp_NewPage.
void frmReport::SetBottomInfo()
{
    const int N = vp->pageCount();
    for (int i = 1; i <= N; ++i) {
        vp->openPage(i);
        const double y = vp->pageHeight() - vp->marginBottom() + 200;
        vp->setCurrentX(1000);
        vp->setCurrentY(y);
        vp->print(today());
        const QString S = QStringLiteral("Seite ") + QString::number(i) + QStringLiteral(" von ") + QString::number(N);
        vp->setCurrentX(vp->pageWidth() - 1000 - vp->textWidth(S));
        vp->setCurrentY(y);
        vp->print(S);
        vp->closePage();
    }
}

void frmReport::vp_NewPage()
{
    const double top = vp->marginTop() - 100;
    const double bottom = vp->pageHeight() - vp->marginBottom() + 200;
    vp->drawLine(1000, top, vp->pageWidth() - 1000, top);
    vp->drawLine(1000, bottom, vp->pageWidth() - 1000, bottom);
    modGeneral::SetStatus(QStringLiteral("Dokumentation erstellen, Seite ") + QString::number(vp->pageCount()));
    // Keep the window alive on a long report; the user's input waits until the report is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The body may be indented when a page breaks inside a section, but the header still has to start
// at 1000. vp_AfterHeader puts the saved margin back, so the two must run as a pair.
void frmReport::vp_BeforeHeader()
{
    SavedMarginLeft = vp->marginLeft();
    vp->setMarginLeft(1000);
}

void frmReport::vp_AfterHeader()
{
    vp->setMarginLeft(SavedMarginLeft);
}

// Prints one section as a document of its own. With no contents to insert and no total to show,
// the pages can number themselves through %d in the footer.
void frmReport::CallPrintProc(const QString &ProcName, const QVariantList &Args)
{
    modGeneral::SetMousePointer(11);
    vp->setHeaderText(headerText);
    vp->setFooterText(today() + QStringLiteral("||Seite %d"));
    vp->startDoc();
    QString heading = selectedTreePath(false);
    const QString lower = heading.toLower();
    if (!lower.contains(QStringLiteral("\\dns\\")) && !lower.contains(QStringLiteral("\\dhcp\\")))
        heading = selectedTreePath(true);
    heading.remove(QStringLiteral("Netzwerke\\"));
    heading.remove(QStringLiteral("\\Eigenschaften"));
    PrintSectionTitle(heading, false);
    // The arguments are reshaped to the signature of the printer: PrintServer with 7 becomes (0,
    // 7), and PrintPropertys with NICID and 5 becomes (NICID, 5, 1), its fourth argument
    // defaulting to 0.
    QVariantList args;
    if (ProcName == QLatin1String("PrintServer") || ProcName == QLatin1String("PrintArbeitstation")
        || ProcName == QLatin1String("PrintRouter")) {
        // One machine by its id: the customer id is not used then.
        args = {0, toLong(Args.value(0))};
    } else if (ProcName == QLatin1String("PrintIPSettings") || ProcName == QLatin1String("PrintZonenInfo")
               || ProcName == QLatin1String("PrintDHCPBereichsoptionen")) {
        args = {toLong(Args.value(0))};
    } else if (ProcName == QLatin1String("PrintPropertys")) {
        args = {Args.value(0).toString(), toLong(Args.value(1)), 1};
    } else {
        args = {Args.value(0).toString(), toLong(Args.value(1))};
    }
    callByName(ProcName, args);
    vp->endDoc();
    modGeneral::SetStatus(QString());
    modGeneral::SetMousePointer(0);
}
