#include "cExecute.h"

#include "UpdateLog.h"
#include "UpdateTarget.h"
#include "cExecutePrivate.h"
#include "frmSelectCommand.h"

#include <IniFile.h>
#include <InstalledPrograms.h>
#include <LegacyRuntime.h>
#include <UiPrompts.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

void anchor() { }

/** The verbs whose file part is a text to use whole, never a file to fetch. */
bool isTextVerb(const QString &verb)
{
    return verb == QLatin1String("message") || verb == QLatin1String("askyesno")
        || verb == QLatin1String("nextversion");
}

QString withSlash(QString path)
{
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

/** The lines of a description as text: UTF-16 by its byte order mark, else UTF-8, else Windows-1252. */
QStringList textLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.read(4 * 1024 * 1024);
    QString text;
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
        bom && *bom != QStringConverter::Utf8) {
        text = QStringDecoder(*bom).decode(data);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(data);
        if (utf8.hasError())
            text = Legacy::fromCp1252(data);
    }
    return text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
}

QString shortened(const QString &text)
{
    return text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
}

/** What a section says of its number of commands: the first "Count" and whether it lists commands. */
struct CountKey
{
    QString value;
    bool commands = false;
};

CountKey countKey(const QList<IniFile::Entry> &entries)
{
    CountKey count;
    for (const IniFile::Entry &entry : entries) {
        if (entry.first.compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0)
            count.value = entry.second;
        count.commands = count.commands || entry.first.startsWith(QLatin1String("Command"), Qt::CaseInsensitive);
    }
    return count;
}

/**
 * Why a fetched description cannot be read for the installed version, empty when it can. A cut section
 * header, or a "Count" twice in one section (a header lost between them), merges sections: reading on
 * would run another version's commands. In the version's section a "Count" that is missing beside
 * commands or no number would silently read as no command. A description without a section for the
 * version is read (there is nothing to do) unless a section is named after no version, or there is text
 * but no section at all.
 */
QString descriptionDamage(const QString &path, const QString &version, const QList<IniFile::Entry> &entries)
{
    QString current;
    QHash<QString, int> counts;
    bool content = false;
    for (const QString &line : textLines(path)) {
        const QString trimmed = line.trimmed();
        if ((trimmed.startsWith(u'[') && !trimmed.contains(u']'))
            || (trimmed.endsWith(u']') && !trimmed.contains(u'[') && !trimmed.contains(u'=')))
            return QStringLiteral("Die Zeile '") + shortened(trimmed)
                + QStringLiteral("' ist keine vollständige Abschnittsüberschrift.");
        if (trimmed.startsWith(u'[')) {
            current = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
            continue;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        content = true;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (!current.isEmpty() && equals > 0
            && trimmed.left(equals).trimmed().compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0
            && ++counts[current.toCaseFolded()] == 2)
            return QStringLiteral("Im Abschnitt [") + shortened(current)
                + QStringLiteral("] steht der Eintrag 'Count' zweimal: eine Abschnittsüberschrift fehlt.");
    }
    const QStringList sections = IniFile::sections(path);
    bool hasSection = false;
    for (const QString &name : sections)
        hasSection = hasSection || name.compare(version.trimmed(), Qt::CaseInsensitive) == 0;
    if (hasSection) {
        const CountKey count = countKey(entries);
        static const QRegularExpression number(QStringLiteral("^\\s*\\+?([0-9]|[.,][0-9])"));
        if (count.value.trimmed().isEmpty())
            return count.commands ? QStringLiteral("Im Abschnitt [") + version
                    + QStringLiteral("] fehlt die Anzahl der Befehle (Eintrag 'Count').")
                                  : QString();
        if (!number.match(count.value).hasMatch())
            return QStringLiteral("Der Eintrag 'Count' im Abschnitt [") + version
                + QStringLiteral("] ist keine Anzahl: '") + shortened(count.value) + QStringLiteral("'.");
        return QString();
    }
    static const QRegularExpression versionName(QStringLiteral("^[0-9]+[.,][0-9]+[.,][0-9]+$"));
    for (const QString &name : sections) {
        if (!versionName.match(name.trimmed()).hasMatch())
            return QStringLiteral("Der Abschnitt '[") + shortened(name)
                + QStringLiteral("]' ist nach keiner Version benannt.");
    }
    if (sections.isEmpty() && content)
        return QStringLiteral("Die Datei enthält keinen Abschnitt einer Version.");
    return QString();
}

} // namespace

cExecute::cExecute(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->wm = std::make_unique<cDaskrel>();
    connect(d->wm.get(), &cDaskrel::daskrelError, this, &cExecute::wm_daskrelError);
    InstalledPrograms::record(
        QString::fromLatin1(title), InstalledPrograms::folderOf(reinterpret_cast<void *>(&anchor)));
}

cExecute::~cExecute() = default;

cDownLoad *cExecute::DownLoader() const
{
    return d->downLoader;
}

void cExecute::setDownLoader(cDownLoad *downLoader)
{
    d->downLoader = downLoader;
}

void cExecute::SelctCommand()
{
    frmSelectCommand dialog;
    dialog.exec();
}

void cExecute::AddUpdates()
{
    // Written entries leave the list at once, so a later call never logs them twice.
    for (auto it = d->pending.begin(); it != d->pending.end();) {
        if (it->applied && UpdateLog::append(it->Programm, it->Version, it->Command))
            it = d->pending.erase(it);
        else
            ++it;
    }
}

QString cExecute::DataDownload(
    const QString &Programm, const QString &VersInfo, const QString &RegInfo, const QString &LocalPath)
{
    Q_UNUSED(VersInfo);
    Q_UNUSED(RegInfo);
    const QString fileName = Programm + QStringLiteral(".ini");
    d->serverUnreachable = false;
    d->descriptionFailed = false;
    Q_EMIT Action(fileName + QStringLiteral(" wird heruntergeladen"));
    QString local = withSlash(LocalPath);
    // A description left from an earlier run must never pass for this run's.
    if (UpdateTarget::isPlainName(fileName)) {
        const QFileInfo stale(local + fileName);
        if (stale.exists() || stale.isSymLink())
            QFile::remove(local + fileName);
    }
    if (d->downLoader) {
        // Only a description missing from the server's listing means "no update"; a server that lists it
        // but will not send it is an error.
        if (d->downLoader->ProcessLumvex(fileName, local, Programm) == 0
            && d->downLoader->lastFailure() != cDownLoad::Failure::NotFound) {
            d->descriptionFailed = true;
            d->serverUnreachable = d->downLoader->lastFailure() == cDownLoad::Failure::Connection
                || d->downLoader->lastFailure() == cDownLoad::Failure::Aborted;
            Q_EMIT morvaneError(53, d->downLoader->lastErrorText(),
                QStringLiteral("DataDownload: Datei ") + fileName
                    + QStringLiteral(" konnte nicht heruntergeladen werden"),
                QString());
        }
    } else {
        d->descriptionFailed = true;
        d->serverUnreachable = true;
        Q_EMIT morvaneError(91, QStringLiteral("Es ist keine Verbindung zum Update-Server vorhanden."),
            QStringLiteral("DataDownload: Datei ") + fileName + QStringLiteral(" konnte nicht heruntergeladen werden"),
            QString());
    }
    // The server may spell the name otherwise (found without regard to case); it is read under its own name.
    const QString fetched = d->downLoader ? d->downLoader->lastFetchedFile() : QString();
    if (!fetched.isEmpty() && QFileInfo(fetched).fileName() != fileName && UpdateTarget::isPlainName(fileName)) {
        QFile::remove(local + fileName);
        QFile::rename(fetched, local + fileName);
    }
    Q_EMIT Action(fileName + QStringLiteral(" wird ausgewertet"));
    return fileName;
}

void cExecute::ReadProgrammIni(
    const QString &Datei, const QString &LocalPath, const QString &Version, QList<ToDo> &UpdateListe)
{
    d->readFailed = false;
    const QString local = withSlash(LocalPath);
    const QString path = local + Datei + QStringLiteral(".ini");
    const QString comment
        = QStringLiteral("ReadProgrammIni: Auswertung der Datei ") + path + QStringLiteral(" fehlgeschlagen");
    if (!UpdateTarget::isPlainName(Datei + QStringLiteral(".ini"))) {
        d->readFailed = true;
        Q_EMIT morvaneError(52,
            QStringLiteral("Der Programmname '") + Datei + QStringLiteral("' ist kein zulässiger Dateiname."), comment,
            QString());
        return;
    }
    // Read once; keys and the section are found without regard to case, as the profile functions do.
    QList<IniFile::Entry> entries;
    if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
        entries = IniFile::entries(path, Version);
    auto value = [&](const QString &key) {
        for (const IniFile::Entry &entry : entries) {
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
                return entry.second;
        }
        return QString();
    };
    // A damaged description must never read as "nothing to update" while an update waits on the server.
    if (const QString damage
        = entries.isEmpty() && !QFileInfo(path).isFile() ? QString() : descriptionDamage(path, Version, entries);
        !damage.isEmpty()) {
        d->readFailed = true;
        Q_EMIT morvaneError(5,
            QStringLiteral("Die Update-Beschreibung von ") + Datei + QStringLiteral(" ist beschädigt. ") + damage,
            comment, QString());
        return;
    }
    const qint64 number
        = qBound<qint64>(0, Legacy::roundToInteger(Legacy::val(value(QStringLiteral("Count")))), maxCommands);
    for (qint64 i = 1; i <= number; ++i) {
        const QString text = value(QStringLiteral("Command") + QString::number(i));
        if (IsCommandApplied(Datei + QStringLiteral(".ini"), Version, text))
            continue;
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0) {
            d->readFailed = true;
            Q_EMIT morvaneError(
                5, QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument"), comment, QString());
            return;
        }
        ToDo item;
        item.Action = text.left(colon);
        const QString rest = text.mid(colon + 1);
        QString verb = item.Action;
        verb = verb.left(verb.indexOf(u'[')).trimmed().toLower();
        if (isTextVerb(verb)) {
            item.File = rest;
        } else {
            const qsizetype slash = rest.lastIndexOf(u'/');
            if (slash < 0 && text.contains(u'/')) {
                d->readFailed = true;
                Q_EMIT morvaneError(
                    5, QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument"), comment, QString());
                return;
            }
            item.DownLoadPath = slash < 0 ? QString() : rest.left(slash + 1);
            item.File = slash < 0 ? rest : rest.mid(slash + 1);
        }
        item.ProgrammName = Datei;
        item.updateId = d->nextId++;
        UpdateListe.append(item);
        d->pending.append(Update { Datei, Version, text, item.updateId, false });
    }
}

const QList<Update> &cExecute::pendingUpdates() const
{
    return d->pending;
}

bool cExecute::databaseFailed() const
{
    return d->databaseFailed;
}

bool cExecute::serverUnreachable() const
{
    return d->serverUnreachable;
}

bool cExecute::descriptionFailed() const
{
    return d->descriptionFailed;
}

bool cExecute::readFailed() const
{
    return d->readFailed;
}

QString cExecute::placeholderFolder(const QString &placeholder, const QString &program)
{
    return UpdateTarget::placeholderFolder(placeholder, program);
}

QString cExecute::verbOf(const QString &action)
{
    QString verb = action;
    const QString lowered = action.toLower();
    if (lowered.contains(QLatin1String("addfile")) || lowered.contains(QLatin1String("delfile"))) {
        const qsizetype bracket = action.indexOf(u'[');
        if (bracket >= 0)
            verb = action.left(bracket);
    }
    if (verb.contains(QLatin1String("sql")))
        return QStringLiteral("sql");
    return verb.trimmed().toLower();
}

void cExecute::stopRun()
{
    d->stopRequested = true;
}

bool cExecute::stopRequested() const
{
    return d->stopRequested;
}

bool cExecute::IsCommandApplied(const QString &FileName, const QString &Version, const QString &Command) const
{
    const qsizetype ini = FileName.indexOf(QLatin1String(".ini"));
    return UpdateLog::isCommandApplied(ini < 0 ? FileName : FileName.left(ini), Version, Command);
}

void cExecute::ShowErrorAndRaise(const QString &Text)
{
    UiPrompts::message(Text, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation, QString::fromLatin1(title));
    Q_EMIT morvaneError(-3825, Text, QString(), QString());
}

void cExecute::ClearWatIDo()
{
    Q_EMIT WatIDo(QString());
}

void cExecute::markApplied(quint64 updateId)
{
    for (Update &update : d->pending) {
        if (update.id == updateId)
            update.applied = true;
    }
}

void cExecute::wm_daskrelError(
    int Err_Nr, const QString &Err_Discription, const QString &Err_Comment, const QString &SQl)
{
    Q_EMIT morvaneError(Err_Nr, Err_Discription, QStringLiteral("Fehler in Ivrenta: '") + Err_Comment + u'\'', SQl);
}
