/*
 * Sets up the report window and prints its title page, customer section and shared building
 * blocks. The constructor links the printer control to the preview, connects the page and header
 * signals, and then loads the stored print settings onto the control. Printing works through the
 * control's current position, font and margins, so each routine starts where the previous one
 * stopped, and the order of calls shapes the page. Most steps run inside ignoreErrors, so one that
 * fails is skipped and the report goes on. The colours, logo, base font size and contents entries
 * held in the window are shared by the printing methods.
 */
#include "frmReport.h"

#include "ReportColor.h"
#include "ReportControl.h"
#include "ReportSupport.h"

#include <ReportPreview.h>

#include <Globals.h>
#include <ReportSections.h>
#include <SettingsAccess.h>
#include <WindowPlacement.h>
#include <qvWinSock.h>

#include "ReportControl.h"
#include <prompts/UiPrompts.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPrinterInfo>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

using namespace ReportSupport;
using modGeneral::ReportSection;

namespace {

// A static inside a function is created on first use, so the lookup can be set at any time during
// start-up. It is returned by reference, which lets the setter and treeImage work on the same
// object for all windows.
frmReport::ImageLookup &imageLookup()
{
    static frmReport::ImageLookup lookup;
    return lookup;
}

frmReport::TreePathLookup &treePathLookup()
{
    static frmReport::TreePathLookup lookup;
    return lookup;
}

/** A print setting stored scrambled; an absent key reads back as the plain default. */
QString scrambledSetting(const QString &key, const QString &plainDefault)
{
    // The default is scrambled first because whatever comes back is unscrambled below. For an
    // absent "FontSize", the scrambled form of "10" is returned and turns into "10" again.
    const QString defaultText = plainDefault.isEmpty()
        ? QString()
        : qvWinSock::ScrambleSetting(plainDefault, QString::fromLatin1(qvWinSock::SettingsKey));
    const QString stored = modGeneral::GetSettingValue(key, defaultText);
    // Empty text is passed on without unscrambling, so callers must cope with an empty result:
    // Form_Load then leaves the font name and the printer as they are.
    if (stored.isEmpty())
        return QString();
    return qvWinSock::UnscrambleSetting(stored, QString::fromLatin1(qvWinSock::SettingsKey));
}

/** Loads a picture; a file that is no readable picture gives a null image. */
QImage readPicture(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    return reader.read();
}

} // namespace

void frmReport::setImageLookup(ImageLookup lookup) { imageLookup() = std::move(lookup); }
void frmReport::setTreePathLookup(TreePathLookup lookup) { treePathLookup() = std::move(lookup); }

QImage frmReport::treeImage(const QString &key)
{
    // Calling an empty std::function throws, so without a lookup the result is a null image.
    return imageLookup() ? imageLookup()(key) : QImage();
}

QString frmReport::selectedTreePath(bool parent)
{
    // As with the images, no lookup set means an empty path instead of an exception.
    return treePathLookup() ? treePathLookup()(parent) : QString();
}

frmReport::frmReport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Druckvorschau"));
    vp = new ReportControl(this);
    vp->setObjectName(QStringLiteral("vp"));
    // The preview is given the control in its constructor, so the control has to exist first.
    preview = new ReportPreview(vp, this);
    preview->setObjectName(QStringLiteral("preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview);
    // Printing from the preview tells a failure as the print command does; the preview stays open.
    connect(preview, &ReportPreview::printed, this, [this](bool ok) {
        if (!ok)
            UiPrompts::message(vp->errorString(), UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
    });
    preview->setFocus();
    connect(vp, &ReportPrinter::pageStarted, this, &frmReport::vp_NewPage);
    connect(vp, &ReportPrinter::headerStarting, this, &frmReport::vp_BeforeHeader);
    connect(vp, &ReportPrinter::headerFinished, this, &frmReport::vp_AfterHeader);
    // Before the first stored placement the preview takes most of the screen, so a page can be read.
    if (const QScreen *screen = this->screen())
        resize(screen->availableGeometry().size() * 3 / 4);
    // Loading comes last: it writes to the control created above, and a restored placement must
    // override the default size just set.
    Form_Load();
}

frmReport::~frmReport()
{
    // This covers a window destroyed without having been closed. The flag set in closeEvent
    // prevents a second store, and ignoreErrors matters here because an exception leaving a
    // destructor ends the program.
    if (!ReportCancelled && !m_placementSaved)
        ignoreErrors([&] { modGeneral::SaveFormPosition(this); });
}

void frmReport::closeEvent(QCloseEvent *event)
{
    // Query-unload: the placement is stored unless the report was cancelled; never refused.
    if (!ReportCancelled) {
        ignoreErrors([&] { modGeneral::SaveFormPosition(this); });
        m_placementSaved = true;
    }
    QDialog::closeEvent(event);
}

void frmReport::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
}

void frmReport::Form_Load()
{
    // Every step is skipped on its own when it fails; the control keeps its previous value then.
    ignoreErrors([&] { Logo = readPicture(scrambledSetting(QStringLiteral("Logo"), QString())); });
    ignoreErrors([&] { modGeneral::RestoreFormPosition(this); });
    ignoreErrors([&] { vp->setZoom(100); });
    ignoreErrors([&] {
        // The body font steps must come before the header font step below, which copies their
        // results.
        const QString name = scrambledSetting(QStringLiteral("FontName"), QStringLiteral("Arial"));
        if (!name.isEmpty())
            vp->setFontName(name);
    });
    ignoreErrors([&] {
        bool ok = false;
        const float size = scrambledSetting(QStringLiteral("FontSize"), QStringLiteral("10")).toFloat(&ok);
        // Text that is no number, or a size of zero or less, is ignored and the control keeps its
        // size.
        if (ok && size > 0)
            vp->setFontSize(size);
    });
    ignoreErrors([&] {
        // The colour is an optional: text that is no colour leaves the control's text colour
        // alone.
        if (const auto color = reportColorValue(scrambledSetting(QStringLiteral("FontColor"), QStringLiteral("&H00000000&"))))
            vp->setTextColor(*color);
    });
    // The page header has no font settings of its own here; it takes over what the control holds
    // after the body font steps, including values kept because a step was skipped.
    ignoreErrors([&] {
        vp->setHeaderFontName(vp->fontName());
        vp->setHeaderFontSize(vp->fontSize());
        vp->setHeaderTextColor(vp->textColor());
    });
    ignoreErrors([&] {
        bool ok = false;
        const double quality = scrambledSetting(QStringLiteral("PrintQuality"), QStringLiteral("-3")).toDouble(&ok);
        // The text is read as a double, so a fraction is rounded instead of rejected; the default
        // "-3" becomes -3. Text that is no number changes nothing.
        if (ok)
            vp->setPrintQuality(int(std::nearbyint(quality)));
    });
    ignoreErrors([&] {
        const QString printer = scrambledSetting(QStringLiteral("PrinterName"), QPrinterInfo::defaultPrinterName());
        if (!printer.isEmpty())
            vp->setPrinterName(printer);
    });
    ignoreErrors([&] {
        const QString orientation = scrambledSetting(QStringLiteral("Orientation"), QString());
        // Empty or non-numeric text turns into 0 here, so the orientation is set in any case.
        vp->setOrientation(orientation.trimmed().toInt());
    });
    ignoreErrors([&] {
        // These are assigned without a test: an unreadable colour becomes an empty optional, and
        // setCellBack then leaves the cell's background alone.
        BackColor1 = reportColorValue(scrambledSetting(QStringLiteral("BackColor1"), QStringLiteral("&H00E9E9E9&")));
        BackColor2 = reportColorValue(scrambledSetting(QStringLiteral("BackColor2"), QStringLiteral("&H00DEDEDE&")));
    });
    ignoreErrors([&] {
        if (const auto color = reportColorValue(scrambledSetting(QStringLiteral("BorderColor"), QStringLiteral("&H00C0C0C0&"))))
            vp->setBorderColor(*color);
    });
    // Must follow the font size step. SetFont uses this whole number for body text, so a stored
    // size of 10.5 prints as 10 once SetFont has run, and 11.5 as 12.
    ignoreErrors([&] { BaseFontSize = int(std::nearbyint(vp->fontSize())); });
}

// Asks for a target and hands format and file name to the control. False means that the user
// cancelled or that the control or the settings raised an error; the caller should then not go on
// with the export.
bool frmReport::ExportReport()
{
    UiPrompts::FileRequest request;
    request.title = QStringLiteral("Netzwerkdokumentation exportieren");
    // No default suffix for the dialog: it would add "rtf" whatever filter is chosen. The chosen filter
    // decides the suffix below.
    request.filter = QStringLiteral("Word Dokumente (*.rtf)|*.rtf|Internet Seiten (*.htm)|*.htm;*.html");
    ignoreErrors([&] {
        // The stored path is the last exported file: the dialog opens its folder with its name filled in.
        const QString stored = modGeneral::GetSettingValue(QStringLiteral("ExportPath"), modGeneral::AppDir);
        const QFileInfo info(stored);
        if (info.isDir() || stored.endsWith(QLatin1Char('/')) || stored.endsWith(QLatin1Char('\\'))) {
            request.directory = stored;
        } else {
            request.directory = info.absolutePath();
            request.fileName = info.fileName();
        }
    });
    ignoreErrors([&] {
        // Filter numbers start at 1. Unreadable text gives 0, which is raised to 1, the first
        // filter.
        request.filterIndex = std::max(1, modGeneral::GetSettingValue(QStringLiteral("ExportFilter"), QStringLiteral("1")).toInt());
    });
    UiPrompts::FileAnswer answer;
    QString fileName;
    while (true) {
        answer = UiPrompts::saveFile(request);
        if (!answer.accepted || answer.fileName.isEmpty())
            return false;
        fileName = answer.fileName;
        // The chosen filter decides the format; a name typed without a suffix gets the filter's own.
        const QString suffix = answer.filterIndex == 1 ? QStringLiteral(".rtf") : QStringLiteral(".htm");
        // "Kunde 1.0" has no suffix of its own either: only the export suffixes count as one.
        static const QStringList exportSuffixes{QStringLiteral("rtf"), QStringLiteral("htm"), QStringLiteral("html")};
        // The suffix is completed before the existence test, so the question about replacing
        // concerns the final name. "Plan" with the first filter becomes "Plan.rtf" and that file
        // is looked for, while "PLAN.HTM" stays as typed because the comparison is made in lower
        // case.
        if (!exportSuffixes.contains(QFileInfo(fileName).suffix().toLower()))
            fileName += suffix;
        // An existing file is replaced only when the user says so; "Nein" goes back to the dialog.
        if (!QFileInfo(fileName).isFile())
            break;
        const UiPrompts::Result replace = UiPrompts::message(
            QStringLiteral("Die Datei \"%1\" ist bereits vorhanden.\r\nMöchten Sie sie ersetzen?")
                .arg(QDir::toNativeSeparators(fileName)),
            UiPrompts::Buttons::YesNo, UiPrompts::Icon::Exclamation, QStringLiteral("Netzwerkdokumentation exportieren"),
            UiPrompts::DefaultButton::Second);
        if (replace == UiPrompts::Result::Yes)
            break;
        const QFileInfo chosen(fileName);
        // The dialog reopens with the refused choice, including its completed suffix and filter,
        // so the user need only change the name.
        request.directory = chosen.absolutePath();
        request.fileName = chosen.fileName();
        request.filterIndex = answer.filterIndex;
    }
    try {
        vp->setExportFormat(answer.filterIndex == 1 ? 4 : 1);
        vp->setExportFile(fileName);
        // The choice is remembered only after the control has taken format and file name; if
        // either call throws, the earlier settings stay.
        modGeneral::SaveSettingValue(QStringLiteral("ExportPath"), fileName);
        modGeneral::SaveSettingValue(QStringLiteral("ExportFilter"), QString::number(answer.filterIndex));
    } catch (...) {
        return false;
    }
    return true;
}

// A Size of -1 stands for the body size from the settings; other values go to the control
// unchanged. The font stays in force until the next call, so a caller that switches to bold has to
// switch back.
void frmReport::SetFont(bool Bold, int Size)
{
    if (Size == -1)
        Size = BaseFontSize;
    vp->setFontSize(Size);
    vp->setFontBold(Bold);
}

// Prints a gap that never straddles a page break. The whole gap is measured first: 2 lines at a
// height of 240 need 480. If that does not fit, a new page is started and the lines are dropped,
// since the gap is not wanted at the top of a page. A count of zero or less does nothing.
void frmReport::PrintEmptyLines(int Count)
{
    if (Count <= 0)
        return;
    const int height = int(std::lround(double(vp->textHeight(QStringLiteral("\r\n"))) * Count));
    if (NewPageIfNeeded(height))
        return;
    for (int i = 0; i < Count; ++i)
        vp->print(QStringLiteral("\r\n"));
}

// Delta is added to the current margin, so a positive value indents and the same negative value
// takes the indent back. The result is held at 1000 or more: 1500 with a Delta of -700 gives 800
// and becomes 1000. After such a correction, the opposite Delta no longer restores the old margin.
void frmReport::SetMarginLeft(int Delta)
{
    double margin = vp->marginLeft() + Delta;
    if (margin < 1000)
        margin = 1000;
    vp->setMarginLeft(margin);
}

bool frmReport::NewPageIfNeeded(int Height)
{
    // The usable space ends 1200 above the lower page edge. From a left margin of 1500 on, a block
    // may exceed that space by up to 500. With 2138 left and a Height of 2500, a margin of 1000
    // starts a new page, but a margin of 1500 does not, because 2138 is not below 2000.
    const double space = (vp->pageHeight() - 1200) - vp->currentY();
    const double left = vp->marginLeft();
    if ((left < 1500 && space < Height) || (left >= 1500 && space < Height - 500)) {
        vp->newPage();
        return true;
    }
    return false;
}

void frmReport::AddTocEntry(const QString &Title)
{
    ignoreErrors([&] {
        // The page is the one current at the moment of the call, so a section has to change pages
        // before it registers itself. The entry is appended first because the bookmark is named
        // after its index, here the last one.
        TocEntries.append({Title, vp->currentPage()});
        // A word processor lays the pages out itself: the entry's page number there refers to this place.
        vp->addBookmark(tocBookmark(int(TocEntries.size()) - 1));
    });
}

void frmReport::PrintSectionTitle(const QString &Title, bool Flag)
{
    Q_UNUSED(Flag)
    SetFont(true, -1);
    vp->setCurrentX(vp->marginLeft());
    // Asks for 2500, more than the title itself needs, so that a title is not left alone at the
    // foot of a page.
    NewPageIfNeeded(2500);
    // The position is read after the possible page change; read earlier, the lines would start at
    // the old page's height.
    const double x = vp->currentX();
    const double y = vp->currentY();
    vp->print(QStringLiteral(" ") + Title + QStringLiteral("\r\n"));
    // The title text ends with a line break, so the current Y is now its lower edge. The first
    // line runs down the left side of the title, the second from there to the right margin.
    vp->drawLine(x, y, x, vp->currentY());
    vp->drawLine(x, vp->currentY(), vp->pageWidth() - vp->marginRight(), vp->currentY());
    PrintEmptyLines(1);
    SetFont(false, -1);
}

// Does nothing when the section is switched off. One available logo is centred on the page; with
// two, the report logo goes into the lower half and the customer's into the upper. With none,
// nothing is drawn, though the page still counts as the title page.
void frmReport::PrintFirstPage()
{
    if (!modGeneral::ReportSections[ReportSection::ErsteSeite])
        return;
    // The first page belongs to the title from here on, with or without a logo on it.
    m_titlePagePrinted = true;
    const QVariant logoFile = fieldValue(modGeneral::GridRecordset, QStringLiteral("LogoDatei"));
    // A customer logo counts when its file exists and holds a readable picture.
    QImage customerLogo;
    if (!isBlank(logoFile) && modGeneral::FileExists(logoFile.toString()))
        customerLogo = readPicture(logoFile.toString());
    // Noted before Logo may be overwritten below, as the choice of layout depends on what the
    // settings supplied.
    const bool reportLogo = !Logo.isNull();
    const double pageWidth = vp->pageWidth();
    const double pageHeight = vp->pageHeight();
    if (!reportLogo && customerLogo.isNull())
        return;
    if (!reportLogo) {
        Logo = customerLogo;
        const QSizeF size = ReportPrinter::pictureSize(Logo);
        // The position is the picture's upper left corner, hence half the picture size is
        // subtracted: on a page 12000 wide, a picture 4000 wide starts at 4000.
        vp->drawPicture(Logo, pageWidth / 2 - size.width() / 2, pageHeight / 2 - size.height() / 2);
    } else if (customerLogo.isNull()) {
        const QSizeF size = ReportPrinter::pictureSize(Logo);
        vp->drawPicture(Logo, pageWidth / 2 - size.width() / 2, pageHeight / 2 - size.height() / 2);
    } else {
        QSizeF size = ReportPrinter::pictureSize(Logo);
        // Both pictures are moved 500 towards the middle of the page. At a page height of 16000
        // their centres lie at 11500 and, for the customer's logo below, at 4500.
        vp->drawPicture(Logo, pageWidth / 2 - size.width() / 2, pageHeight * 3 / 4 - size.height() / 2 - 500);
        Logo = customerLogo;
        // The size has to be taken again, because Logo now holds the customer's picture with its
        // own dimensions.
        size = ReportPrinter::pictureSize(Logo);
        vp->drawPicture(Logo, pageWidth / 2 - size.width() / 2, pageHeight / 4 - size.height() / 2 + 500);
    }
}

void frmReport::PrintCustomerData()
{
    if (!modGeneral::ReportSections[ReportSection::Kundendaten])
        return;
    const Db::Recordset &customer = modGeneral::GridRecordset;
    const auto value = [&](const QString &column) { return cellText(fieldValue(customer, column)); };
    // A page change is needed only when the title page section is on; otherwise this section
    // starts on the current page.
    if (modGeneral::ReportSections[ReportSection::ErsteSeite])
        ignoreErrors([&] { vp->newPage(); });
    // Cleared after newPage, so the flag is still set while the title page is being left.
    m_titlePagePrinted = false;
    AddTocEntry(QStringLiteral("Kundendaten"));
    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] { PrintSectionTitle(QStringLiteral("Kundendaten:")); });
    ignoreErrors([&] { SetFont(false, -1); });

    // Pairs of caption and column name, printed in this order. The row count set in the table
    // below is a fixed 9 and must be changed along with this list.
    static const char *const addressRows[][2] = {
        {"Kundennummer:", "Kundennummer"}, {"Kunde:", "Kunde"}, {"ZH:", "ZH"}, {"Adresse:", "Adresse"},
        {"Wohnort:", "Wohnort"}, {"Telefon1:", "Telefon1"}, {"Telefon2:", "Telefon2"}, {"Email1:", "Email1"},
        {"Email2:", "Email2"},
    };
    ignoreErrors([&] {
        vp->setTableBorder(3);
        vp->beginTable();
        vp->addTable(QStringLiteral("30%|70%"), QString(), QString());
        vp->setTableCell(ReportPrinter::TableRows, -1, -1, 9);
        setCellBack(-1, 1, BackColor2);
        vp->setTableCell(ReportPrinter::CellFontBold, -1, 1, true);
        setCellBack(-1, 2, BackColor1);
        vp->setTableCell(34, -1, -1, 30);
        vp->setTableCell(35, -1, -1, 30);
        vp->setTableCell(19, -1, -1, 0);
        int row = 1;
        for (const auto &entry : addressRows) {
            vp->setTableCell(ReportPrinter::CellText, row, 1, QString::fromUtf8(entry[0]));
            vp->setTableCell(ReportPrinter::CellText, row, 2, value(QString::fromUtf8(entry[1])));
            ++row;
        }
        vp->endTable();
    });

    ignoreErrors([&] { PrintPropertys(QStringLiteral("KundenID"), fieldValue(customer, QStringLiteral("ID")).toInt(), 2, 1); });

    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] {
        vp->setTableBorder(0);
        vp->beginTable();
        vp->addTable(QStringLiteral("50%|50%"), QStringLiteral("Administrator|Passwort"), QString());
        vp->setTableCell(ReportPrinter::TableRows, -1, -1, 1);
        setCellBack(1, -1, BackColor1);
        vp->setTableCell(34, -1, -1, 30);
        vp->setTableCell(35, -1, -1, 30);
        vp->setTableCell(19, -1, -1, 0);
        vp->setTableCell(8, 1, -1, 1);
        vp->setTableCell(ReportPrinter::CellText, 1, 1, value(QStringLiteral("Administrator")));
        vp->setTableCell(ReportPrinter::CellText, 1, 2, value(QStringLiteral("AdminPasswort")));
        vp->endTable();
    });

    ignoreErrors([&] { PrintEmptyLines(2); });
    ignoreErrors([&] {
        vp->setTableBorder(0);
        vp->beginTable();
        vp->addTable(QStringLiteral("33.3%|33.3%|33.4%"), QStringLiteral("Einwahl|Benutzername|Passwort"), QString());
        vp->setTableCell(ReportPrinter::TableRows, -1, -1, 3);
        for (int row = 1; row <= 3; ++row)
            setCellBack(row, -1, BackColor1);
        vp->setTableCell(34, -1, -1, 30);
        vp->setTableCell(35, -1, -1, 30);
        vp->setTableCell(19, -1, -1, 0);
        vp->setTableCell(8, 1, -1, 1);
        for (int row = 1; row <= 3; ++row) {
            const QString n = QString::number(row);
            // The column name is built from the row number: row 2 reads "Einwahl2",
            // "Benutzername2" and "Passwort2".
            vp->setTableCell(ReportPrinter::CellText, row, 1, value(QStringLiteral("Einwahl") + n));
            vp->setTableCell(ReportPrinter::CellText, row, 2, value(QStringLiteral("Benutzername") + n));
            vp->setTableCell(ReportPrinter::CellText, row, 3, value(QStringLiteral("Passwort") + n));
        }
        vp->endTable();
    });

    ignoreErrors([&] { PrintEmptyLines(2); });
    ignoreErrors([&] {
        beginNoteTable();
        const QString note = value(QStringLiteral("Notiz"));
        // The space left for the note after the bottom margin, one line of text and the caption
        // row. The table has to be open already, since the height of its row 0 is used. With 16000
        // - 9000 - 1000 - 240 - 300, 5460 remain.
        const double free = vp->pageHeight() - vp->currentY() - vp->marginBottom() - vp->textHeight(QStringLiteral("W"))
            - vp->tableRowHeight(0);
        const double measured = vp->textHeight(note);
        vp->setTableCell(ReportPrinter::CellText, 1, 1, note);
        // A note shorter than the remaining space has its row stretched to fill the page: one
        // measuring 1200 gets a height of 5460. For a longer note no height is set.
        if (measured < free)
            vp->setTableCell(ReportPrinter::RowHeight, 1, ReportPrinter::All, int(std::lround(free)));
        vp->endTable();
    });
}

// Leaves the table open: the caller fills cell 1,1 and must then call endTable, as
// PrintCustomerData does.
void frmReport::beginNoteTable()
{
    vp->setTableBorder(0);
    vp->beginTable();
    vp->addTable(QStringLiteral("100%"), QStringLiteral("Notiz"), QString());
    vp->setTableCell(ReportPrinter::TableRows, -1, -1, 1);
    setCellBack(1, -1, BackColor1);
    vp->setTableCell(34, -1, -1, 30);
    vp->setTableCell(35, -1, -1, 30);
    vp->setTableCell(19, 0, -1, 0);
    vp->setTableCell(19, 1, -1, 0);
    vp->setTableCell(8, 1, -1, 1);
}

// Sets no border of its own, so the border last set on the control applies. The table is opened
// and closed here.
void frmReport::printNoteHeaderRow(const QString &format, const QVariant &note)
{
    vp->beginTable();
    // The note stands in the header row beside its label; set as a cell, it may hold "|".
    vp->addTable(format, QStringLiteral("Notiz:|"), QString());
    vp->setTableCell(ReportPrinter::CellText, 0, 2, cellText(note));
    // The row gets the caption colour first and the note cell its own colour afterwards; in the
    // reverse order the caption colour would cover the note cell too.
    setCellBack(0, -1, BackColor2);
    setCellBack(0, 2, BackColor1);
    vp->endTable();
}

void frmReport::setCellBack(int row, int column, const std::optional<int> &color)
{
    if (color)
        vp->setTableCell(ReportPrinter::CellBackColor, row, column, *color);
}

bool frmReport::sectionOn(int section) const
{
    return modGeneral::ReportSections[section];
}
