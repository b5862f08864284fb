/*
 * Shows the update commands logged for one installed program and lets the user thin out that log.
 * Choosing a program reads its numbered entries from UpdateLog, turns them into German sentences
 * and selects every row; the button writes back just the entries whose rows are still selected,
 * then reloads. The raw texts stay in m_commands and each row carries its index there, so a
 * sentence is for display and is never parsed back. Both handlers depend on m_chosen, which the
 * reload sets.
 */
#include "frmSelectCommand.h"

#include "UpdateLog.h"
#include "UpdateTarget.h"
#include "cExecute.h"

#include <InstalledPrograms.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

frmSelectCommand::frmSelectCommand(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectCommand"));
    setWindowTitle(QStringLiteral("Ausgeführte Updates"));
    cmbProgramms = new QComboBox(this);
    cmbProgramms->setObjectName(QStringLiteral("cmbProgramms"));
    lstCommands = new QListWidget(this);
    lstCommands->setObjectName(QStringLiteral("lstCommands"));
    // Each click toggles one row, so a single entry can be dropped without losing the selection of
    // the others.
    lstCommands->setSelectionMode(QAbstractItemView::MultiSelection);
    cmdExecute = new QPushButton(QStringLiteral("Über&nehmen"), this);
    cmdExecute->setObjectName(QStringLiteral("cmdExecute"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExecute);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cmbProgramms);
    layout->addWidget(lstCommands, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    // The activated signal comes from user choices alone, not from setCurrentIndex, which is why
    // Form_Load calls the handler itself.
    connect(cmbProgramms, &QComboBox::activated, this, &frmSelectCommand::cmbProgramms_Click);
    connect(cmdExecute, &QPushButton::clicked, this, &frmSelectCommand::cmdExecute_Click);
    Form_Load();
}

frmSelectCommand::~frmSelectCommand() = default;

// Meant to run once, from the constructor after the widgets exist: m_installedPrograms is cleared
// here but the combo box is not, so a second call would list each program twice.
void frmSelectCommand::Form_Load()
{
    m_installedPrograms.clear();
    m_engine = std::make_unique<cExecute>();
    for (const InstalledPrograms::Entry &entry : InstalledPrograms::versions()) {
        cmbProgramms->addItem(entry.first);
        m_installedPrograms.append({ entry.first, entry.second });
    }
    cmbProgramms->setCurrentIndex(0);
    cmbProgramms_Click();
}

void frmSelectCommand::cmbProgramms_Click()
{
    // The old state goes first, so an early return below leaves an empty list and, for an unknown
    // title, an empty m_chosen that makes cmdExecute_Click do nothing.
    lstCommands->clear();
    m_commands = QStringList { QString() };
    m_chosen = {};
    const QString title = cmbProgramms->currentText();
    for (const InstalledProgram &program : std::as_const(m_installedPrograms)) {
        if (program.Title == title) {
            m_chosen = program;
            break;
        }
    }
    if (m_chosen.Title.isEmpty())
        return;
    const qint64 count = UpdateLog::commandCount(m_chosen.Title);
    if (count < 1)
        return;
    m_commands.clear();
    for (qint64 j = 1; j <= count; ++j) {
        const QString text = UpdateLog::value(m_chosen.Title, m_chosen.Version + u'.' + QString::number(j));
        // Appended even when the entry gets no row, so that log number j always sits at index j -
        // 1.
        m_commands.append(text);
        const QString listText = commandListText(text, m_chosen.Title);
        if (listText.isEmpty())
            continue;
        auto *item = new QListWidgetItem(listText, lstCommands);
        // Row numbers fall behind the log numbers once an entry is skipped, so the index is
        // stored: entry 3 keeps index 2 even if it is the second row.
        item->setData(Qt::UserRole, int(j - 1));
    }
    lstCommands->selectAll();
}

void frmSelectCommand::cmdExecute_Click()
{
    if (m_chosen.Title.isEmpty())
        return;
    // Collects the raw texts in log order; with three listed entries and the second deselected,
    // entries 1 and 3 are passed on. An entry without a row is not among them.
    QStringList kept;
    for (int row = 0; row < lstCommands->count(); ++row) {
        QListWidgetItem *item = lstCommands->item(row);
        // NoUpdate moves the current row without touching the selection that the next line reads.
        lstCommands->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        if (item->isSelected())
            kept.append(m_commands.value(item->data(Qt::UserRole).toInt()));
    }
    UpdateLog::rewrite(m_chosen.Title, m_chosen.Version, kept);
    cmbProgramms_Click();
}

// Returns an empty string only for a command without a colon, which the caller takes as "no row".
QString frmSelectCommand::commandListText(const QString &command, const QString &program)
{
    const qsizetype colon = command.indexOf(u':');
    if (colon < 0)
        return QString();
    // The verb as the engine runs it: in any case, a target cut off, anything holding "sql" a database update.
    const QString verb = cExecute::verbOf(command.left(colon));
    // The file the engine works on: after the first ":" and the last "/" that follows it; for the verbs that
    // fetch their file, an archive stands for the file it holds.
    const QString rest = command.mid(colon + 1);
    // Without a "/" lastIndexOf gives -1, so the whole rest is the name; "files/a.dll" gives
    // "a.dll".
    QString name = rest.mid(rest.lastIndexOf(u'/') + 1);
    const bool fetches
        = verb == QLatin1String("install") || verb == QLatin1String("replace") || verb == QLatin1String("addfile");
    if (fetches)
        name = UpdateTarget::unpackedName(name);
    // Where the file lies, the name as it stands on disk: the engine found it there without regard to case.
    auto onDisk = [&name](const QString &folder) {
        QString ignored;
        const QString existing
            = UpdateTarget::isPlainName(name) ? UpdateTarget::entryName(folder, name, &ignored) : QString();
        return existing.isEmpty() ? name : existing;
    };
    if (verb == QLatin1String("install"))
        return QStringLiteral("Installation von ") + name;
    if (verb == QLatin1String("replace")) {
        const QString appFolder = cExecute::placeholderFolder(QStringLiteral("%AppPath%"), program);
        return QStringLiteral("Datei ") + (appFolder.isEmpty() ? name : onDisk(appFolder))
            + QStringLiteral(" ersetzen");
    }
    if (verb == QLatin1String("sql"))
        return QStringLiteral("Aktuallisierung der Datenbank");
    if (verb == QLatin1String("nextversion"))
        return QStringLiteral("Auf neue Version überprüfen");
    const qsizetype open = command.indexOf(u'[');
    // The bracket must open before the colon, since one further on belongs to the file name and
    // not to the target.
    if ((verb == QLatin1String("addfile") || verb == QLatin1String("delfile")) && open >= 0 && open < colon) {
        const qsizetype close = command.indexOf(u']', open + 1);
        // For "addfile[%AppPath%]\sub:x.dll" open is 7 and close is 17, so the folder is the 9
        // characters "%AppPath%" and the sub-folder below is "\sub".
        QString folder = command.mid(open + 1, close < 0 ? -1 : close - open - 1);
        // The sub-folder after the bracket is where the engine puts the file (or deletes it from).
        QString subFolder = close < 0 || close > colon ? QString() : command.mid(close + 1, colon - close - 1);
        QString fileName = name;
        if (folder.startsWith(u'%') && folder.endsWith(u'%')
            && !cExecute::placeholderFolder(folder, program).isEmpty()) {
            // The folders as the engine found them on disk (spelled as written where they do not exist).
            QString refused;
            QString resolved = UpdateTarget::resolve(command.mid(open, colon - open), program, &refused);
            if (resolved.isEmpty()) {
                // Splitting at both separators and skipping empty parts turns "\sub\deep" into
                // "sub/deep"; an empty sub-folder leaves a trailing "/" that the loop below
                // removes.
                resolved = cExecute::placeholderFolder(folder, program) + u'/'
                    + subFolder.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts).join(u'/');
            } else {
                fileName = onDisk(resolved);
            }
            // The size check keeps a bare "/" from becoming empty.
            while (resolved.endsWith(u'/') && resolved.size() > 1)
                resolved.chop(1);
            // The Windows folder is shown with its trailing separator, as the engine writes it.
            folder = folder == QLatin1String("%Windows%") && subFolder.isEmpty() ? resolved + u'/' : resolved;
            // The resolved path already contains the sub-folder, which would otherwise be appended
            // a second time below.
            subFolder.clear();
        }
        folder += subFolder;
        folder.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        if (verb == QLatin1String("addfile"))
            return QStringLiteral("Datei ") + fileName + QStringLiteral(" nach ") + folder
                + QStringLiteral(" hinzugefügt");
        return QStringLiteral("Datei ") + fileName + QStringLiteral(" im Verzeichnis ") + folder
            + QStringLiteral(" gelöscht");
    }
    // Messages and questions are logged too; they are listed so that applying keeps them.
    if (verb == QLatin1String("message"))
        return QStringLiteral("Meldung: ") + rest;
    if (verb == QLatin1String("askyesno"))
        return QStringLiteral("Frage: ") + rest;
    // Other verbs, and addfile or delfile without a bracketed target, show the raw command, so
    // they still get a row and can be kept.
    return command;
}
