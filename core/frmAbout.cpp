/*
 * Builds the about box from the program's constants and, on request, starts a system information
 * tool. StartSysInfo looks for a program in two registry values, then among desktop tools on the
 * search path, and shows a message when nothing was found or nothing started. Registry reads go
 * through GetKeyValue, which turns the stored bytes into text. The starter is shared by all boxes,
 * so a replacement set once holds for each of them until an empty one is set.
 */
#include "frmAbout.h"

#include "ProgramPicture.h"
#include "Registry.h"
#include "SettingsAccess.h"
#include "WindowPlacement.h"

#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <UiPrompts.h>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

frmAbout::ProgramStarter s_starter;

bool startProgram(const QString &program)
{
    if (s_starter)
        return s_starter(program);
    // The path goes in as the program and the argument list stays empty, so a path with spaces is
    // not split. A false result means the start failed, and the caller then shows its message.
    return QProcess::startDetached(program, {});
}

QFrame *dividingLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Info ") + QString::fromUtf8(ProgramInfo::title));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(programPicture());
    lblTitle = new QLabel(QString::fromUtf8(ProgramInfo::title), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSize(font().pointSize() + 6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = new QLabel(versionCaption(ProgramInfo::major, ProgramInfo::minor, ProgramInfo::revision), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblCopyright = new QLabel(QString::fromUtf8(ProgramInfo::legalCopyright), this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblDisclaimer = new QLabel(
        QStringLiteral("Warnung: Dieses Programm ist urheberrechtlich geschützt. Die unbefugte Vervielfältigung "
                       "oder Verbreitung dieses Programms oder eines Teils davon kann zivil- und strafrechtlich "
                       "verfolgt werden."),
        this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(lblTitle, 0, 1, 1, 2);
    layout->addWidget(lblVersion, 1, 1, 1, 2);
    layout->addWidget(lblCopyright, 2, 1, 1, 2);
    layout->addWidget(dividingLine(this), 3, 0, 1, 3);
    // The notice spans rows 4 and 5 in columns 0 and 1, which leaves column 2 beside it for the
    // two buttons.
    layout->addWidget(lblDisclaimer, 4, 0, 2, 2);
    layout->addWidget(cmdOK, 4, 2);
    layout->addWidget(cmdSysInfo, 5, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    setMinimumWidth(460);
    // The size is settled before centring, because CenterForm works out the corner from the
    // window's current size.
    adjustSize();
    modGeneral::CenterForm(this);
}

// The widths 2 and 3 are minimums: 1, 1, 90 gives "Version 1.01.090", while revision 1000 would
// show all four digits.
QString frmAbout::versionCaption(int major, int minor, int revision)
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(revision, 3, 10, QLatin1Char('0'));
}

QStringList frmAbout::systemInfoTools()
{
    return {QStringLiteral("hardinfo"), QStringLiteral("kinfocenter")};
}

void frmAbout::setProgramStarter(ProgramStarter starter)
{
    s_starter = std::move(starter);
}

void frmAbout::StartSysInfo()
{
    QString program;
    QString value;
    // The first value names the program itself, the second only its folder, so the file name is
    // added there. When one of the values exists, the desktop tools are not tried.
    if (GetKeyValue(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), value)) {
        program = PlatformFolders::fromWindowsPath(value);
    } else if (GetKeyValue(Registry::HKEY_LOCAL_MACHINE,
                           QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"),
                           value)) {
        const QString candidate = PlatformFolders::fromWindowsPath(value + QStringLiteral("\\MSINFO32.EXE"));
        if (modGeneral::FileExists(candidate))
            program = candidate;
    } else {
        // Linux keeps no such values; the system information tool of the desktop takes their place.
        const QStringList tools = systemInfoTools();
        for (const QString &tool : tools) {
            program = QStandardPaths::findExecutable(tool);
            if (!program.isEmpty())
                break;
        }
    }
    // An empty program skips the start, and a failed start falls through to the same message.
    if (!program.isEmpty() && startProgram(program))
        return;
    UiPrompts::message(QStringLiteral("System Information Is Unavailable At This Time"), UiPrompts::Buttons::Ok,
                       UiPrompts::Icon::None);
}

bool frmAbout::GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    if (!Registry::keyExists(KeyRoot, KeyName)) {
        KeyVal.clear();
        return false;
    }
    // A missing value clears KeyVal just as a missing key does, so the caller does not go on with
    // text from an earlier lookup.
    const auto value = Registry::queryValue(KeyRoot, KeyName, SubKeyRef);
    if (!value) {
        KeyVal.clear();
        return false;
    }
    // At most 1024 bytes are used. Stored text may end with a terminating zero, which would
    // otherwise become a character of the QString; one is removed.
    QByteArray data = value->data.left(1024);
    if (data.endsWith('\0'))
        data.chop(1);
    if (value->type == Registry::REG_SZ) {
        KeyVal = QString::fromUtf8(data);
    } else if (value->type == Registry::REG_DWORD) {
        QString text = QStringLiteral("&h");
        for (qsizetype i = data.size() - 1; i >= 0; --i)
            text += QString::number(static_cast<uchar>(data.at(i)), 16).toUpper();
        KeyVal = text;
    }
    return true;
}
