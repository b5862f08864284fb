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
#include <QMap>
#include <QRegularExpression>
#include <QSet>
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

/** Above this a file is no update description: it is refused whole rather than read in part. */
constexpr qint64 maxDescriptionSize = 64 * 1024 * 1024;

/** The lines of a description as text: UTF-16 by its byte order mark, else UTF-8, else Windows-1252.
 *  *damage says why the bytes are no whole text (a file cut inside a character, or too large to be one). */
QStringList textLines(const QString &path, QString *damage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > maxDescriptionSize) {
        *damage = QStringLiteral("Die Datei ist mit ") + QString::number(file.size() / (1024 * 1024))
            + QStringLiteral(" MB zu groß für eine Update-Beschreibung (höchstens ")
            + QString::number(maxDescriptionSize / (1024 * 1024)) + QStringLiteral(" MB).");
        return {};
    }
    const QByteArray data = file.readAll();
    if (data.size() != file.size()) {
        *damage = QStringLiteral("Die Datei kann nicht ganz gelesen werden.");
        return {};
    }
    QString text;
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
        bom && *bom != QStringConverter::Utf8) {
        QStringDecoder decoder(*bom);
        text = decoder.decode(data);
        const int unit
            = *bom == QStringConverter::Utf32 || *bom == QStringConverter::Utf32LE || *bom == QStringConverter::Utf32BE
            ? 4
            : 2;
        // A character cut at the end would read as a file name ending in a replacement character.
        if (data.size() % unit != 0 || decoder.hasError() || text.contains(QChar::ReplacementCharacter))
            *damage = QStringLiteral("Die Datei endet mitten in einem Zeichen: sie ist abgeschnitten.");
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(data);
        if (utf8.hasError())
            text = Legacy::fromCp1252(data);
    }
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    // Old editors end a text file with Ctrl-Z: that mark is the end of the file, not a line of it.
    static const QRegularExpression endMark(QStringLiteral("\\x{1A}[\\r\\n]*$"));
    text.remove(endMark);
    return text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
}

/** A text of the file as a message quotes it: cut when long, and a character that shows nothing (a control
 *  character) written as its code, so that the reader sees what stands there. */
QString shortened(const QString &text)
{
    QString shown;
    for (const QChar c : text.size() > 60 ? text.left(57) : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            shown += QStringLiteral("<Steuerzeichen ")
                + QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper() + u'>';
        else
            shown += c;
    }
    return text.size() > 60 ? shown + QStringLiteral("...") : shown;
}

/** One section of a description: its name and its "key=value" entries, read as the profile functions
 *  read them (key and value trimmed, a value in quotes without them). */
struct Section
{
    QString name;
    QList<IniFile::Entry> entries;
};

/** A description read whole: its sections in file order, or why it cannot be read. */
struct Description
{
    QList<Section> sections;
    QString damage;
};

bool isVerb(const QString &verb)
{
    static const QStringList verbs { QStringLiteral("install"), QStringLiteral("sql"), QStringLiteral("replace"),
        QStringLiteral("addfile"), QStringLiteral("delfile"), QStringLiteral("message"), QStringLiteral("askyesno"),
        QStringLiteral("nextversion") };
    return verbs.contains(verb);
}

/** Why a command cannot be carried out as written, empty when it can. */
QString commandDamage(const QString &key, const QString &section, const QString &command)
{
    const QString where
        = QStringLiteral("Der Eintrag '") + key + QStringLiteral("' im Abschnitt [") + section + QStringLiteral("] ");
    if (command.isEmpty())
        return where + QStringLiteral("ist leer.");
    const qsizetype colon = command.indexOf(u':');
    if (colon < 0)
        return where + QStringLiteral("ist kein Befehl: '") + shortened(command)
            + QStringLiteral("' (der Doppelpunkt nach dem Befehlswort fehlt).");
    const QString action = command.left(colon);
    const QString verb = cExecute::verbOf(action);
    if (!isVerb(verb))
        return where + QStringLiteral("nennt den unbekannten Befehl '") + shortened(action) + QStringLiteral("'.");
    // Only addfile and delfile have a target, and they cannot do without one.
    const qsizetype bracket = action.indexOf(u'[');
    if (verb == QLatin1String("addfile") || verb == QLatin1String("delfile")) {
        if (bracket < 0)
            return where + QStringLiteral("nennt kein Ziel: '") + shortened(command) + QStringLiteral("' (etwa ") + verb
                + QStringLiteral("[%AppPath%]:/Ordner/Datei).");
        if (const QString error = UpdateTarget::formError(action.mid(bracket)); !error.isEmpty())
            return where + QStringLiteral("ist nicht ausführbar: ") + error;
    }
    if (verb == QLatin1String("nextversion")) {
        // The version is written into the installed-programs record: only a version as the system writes it
        // can ever meet a section of a description again.
        const QString text = command.mid(colon + 1);
        const qsizetype semicolon = text.indexOf(u';');
        if (semicolon <= 0)
            return where + QStringLiteral("nennt kein Programm und keine Version: '") + shortened(command)
                + QStringLiteral("' (erwartet: nextversion:Programm;Version, etwa 1.00.0005).");
        if (!cExecute::isVersionString(text.mid(semicolon + 1)))
            return where + QStringLiteral("nennt keine vollständige Version: '") + shortened(command)
                + QStringLiteral("' (nach dem Semikolon steht eine Version wie 1.00.0005).");
        return QString();
    }
    if (isTextVerb(verb))
        return QString();
    const QString rest = command.mid(colon + 1);
    if (!rest.contains(u'/') && command.contains(u'/'))
        return where + QStringLiteral("ist kein Befehl: '") + shortened(command)
            + QStringLiteral("' (nach dem Doppelpunkt steht kein Ordner auf dem Server).");
    if (rest.mid(rest.lastIndexOf(u'/') + 1).trimmed().isEmpty())
        return where + QStringLiteral("nennt keine Datei: '") + shortened(command) + QStringLiteral("'.");
    return QString();
}

/**
 * Why a section does not hold exactly the commands it announces, empty when it does: "Count" a plain whole
 * number, once, and "Command1" up to "Command" + Count, each once and each a command. A section with neither
 * "Count" nor commands has no work.
 */
QString sectionDamage(const Section &section)
{
    const QString in = QStringLiteral("Im Abschnitt [") + section.name + QStringLiteral("] ");
    QString count;
    bool hasCount = false;
    QMap<qint64, std::pair<QString, QString>> commands; // number -> key as written, command
    static const QRegularExpression commandKey(
        QStringLiteral("^command([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9]+$"));
    for (const IniFile::Entry &entry : section.entries) {
        if (entry.first.compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0) {
            if (hasCount)
                return in + QStringLiteral("steht der Eintrag 'Count' zweimal: eine Abschnittsüberschrift fehlt.");
            hasCount = true;
            count = entry.second;
            continue;
        }
        if (!entry.first.startsWith(QLatin1String("Command"), Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch match = commandKey.match(entry.first);
        bool ok = false;
        const qint64 number = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        // "Command01" is not what the reader asks for: it would be passed over without a word.
        if (!ok || number < 1 || match.captured(1).startsWith(u'0'))
            return in + QStringLiteral("steht der Eintrag '") + shortened(entry.first)
                + QStringLiteral("', der keinen Befehl nach seiner Nummer nennt.");
        if (commands.contains(number))
            return in + QStringLiteral("steht der Eintrag '") + entry.first
                + QStringLiteral("' zweimal; nur einer davon würde ausgeführt.");
        commands.insert(number, { entry.first, entry.second });
    }
    // A section without its count is a header whose entries were lost, as a cut file leaves it.
    if (!hasCount || count.isEmpty())
        return in + QStringLiteral("fehlt die Anzahl der Befehle (Eintrag 'Count').");
    bool ok = false;
    const qint64 number = count.toLongLong(&ok);
    if (!plainNumber.match(count).hasMatch() || !ok)
        return QStringLiteral("Der Eintrag 'Count' im Abschnitt [") + section.name
            + QStringLiteral("] ist keine Anzahl: '") + shortened(count) + QStringLiteral("'.");
    if (const auto extra = commands.upperBound(number); extra != commands.end())
        return in + QStringLiteral("steht der Eintrag '") + extra->first + QStringLiteral("', 'Count' nennt aber ")
            + (number == 1 ? QStringLiteral("nur einen Befehl.")
                           : QString::number(number) + QStringLiteral(" Befehle."));
    for (qint64 n = 1; n <= number; ++n) {
        if (!commands.contains(n))
            return in + QStringLiteral("fehlt der Eintrag 'Command") + QString::number(n)
                + QStringLiteral("' ('Count' nennt ") + QString::number(number) + QStringLiteral(" Befehle).");
        const auto &[key, command] = commands.value(n);
        if (const QString damage = commandDamage(key, section.name, command); !damage.isEmpty())
            return damage;
    }
    return QString();
}

/**
 * Reads a description whole. Every section must be named after a version string exactly as the system writes
 * it (cExecute::isVersionString), each once, and every section must hold its "Count" and what that announces,
 * each command in a form the run can carry out. A file without sections, text above the first section, a cut
 * section header or a line that is no entry make the description damaged: read on, it would silently give no
 * work, another version's commands, or stop midway after some of its commands ran.
 */
Description readDescription(const QString &path)
{
    Description description;
    const QStringList lines = textLines(path, &description.damage);
    if (!description.damage.isEmpty())
        return description;
    QSet<QString> names;
    bool content = false;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        content = content || !trimmed.isEmpty();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if ((trimmed.startsWith(u'[') && !trimmed.contains(u']'))
            || (trimmed.endsWith(u']') && !trimmed.contains(u'[') && !trimmed.contains(u'='))) {
            description.damage = QStringLiteral("Die Zeile '") + shortened(trimmed)
                + QStringLiteral("' ist keine vollständige Abschnittsüberschrift.");
            return description;
        }
        if (trimmed.startsWith(u'[')) {
            const QString name = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
            if (!cExecute::isVersionString(name)) {
                description.damage = QStringLiteral("Der Abschnitt '[") + shortened(name)
                    + QStringLiteral("]' ist nach keiner Version benannt.");
                return description;
            }
            if (names.contains(name)) {
                description.damage
                    = QStringLiteral("Der Abschnitt [") + name + QStringLiteral("] steht zweimal in der Datei.");
                return description;
            }
            names.insert(name);
            description.sections.append({ name, {} });
            continue;
        }
        if (description.sections.isEmpty()) {
            description.damage = QStringLiteral("Die Zeile '") + shortened(trimmed)
                + QStringLiteral("' steht vor der ersten Abschnittsüberschrift: die Überschrift der Version fehlt.");
            return description;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals <= 0) {
            description.damage = QStringLiteral("Die Zeile '") + shortened(trimmed) + QStringLiteral("' im Abschnitt [")
                + description.sections.last().name + QStringLiteral("] ist kein Eintrag.");
            return description;
        }
        QString value = trimmed.mid(equals + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        description.sections.last().entries.append({ trimmed.left(equals).trimmed(), value });
    }
    if (!content) {
        description.damage = QStringLiteral("Die Datei ist leer.");
        return description;
    }
    if (description.sections.isEmpty()) {
        description.damage = QStringLiteral("Die Datei enthält keinen Abschnitt einer Version.");
        return description;
    }
    for (const Section &section : std::as_const(description.sections)) {
        description.damage = sectionDamage(section);
        if (!description.damage.isEmpty())
            return description;
    }
    return description;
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
    d->servedDescriptions.insert(
        Programm, u'/' + Programm + u'/' + (fetched.isEmpty() ? fileName : QFileInfo(fetched).fileName()));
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
    // The administrator fixes the description on the server: that is the file the message names.
    const QString served = d->servedDescriptions.value(Datei, u'/' + Datei + u'/' + Datei + QStringLiteral(".ini"));
    const QString comment
        = QStringLiteral("ReadProgrammIni: Auswertung der Datei ") + served + QStringLiteral(" fehlgeschlagen");
    if (!UpdateTarget::isPlainName(Datei + QStringLiteral(".ini"))) {
        d->readFailed = true;
        Q_EMIT morvaneError(52,
            QStringLiteral("Der Programmname '") + Datei + QStringLiteral("' ist kein zulässiger Dateiname."), comment,
            QString());
        return;
    }
    // No description on the server: nothing to do.
    if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
        return;
    // The description is read whole before anything of it is done: a damaged one must never read as
    // "nothing to update" while an update waits on the server, nor run part of its commands.
    const Description description = readDescription(path);
    if (!description.damage.isEmpty()) {
        d->readFailed = true;
        Q_EMIT morvaneError(5,
            QStringLiteral("Die Update-Beschreibung von ") + Datei + QStringLiteral(" ist beschädigt. ")
                + description.damage,
            comment, QString());
        return;
    }
    const QList<IniFile::Entry> *entries = nullptr;
    for (const Section &section : description.sections) {
        if (section.name == Version.trimmed())
            entries = &section.entries;
    }
    if (!entries)
        return;
    auto value = [&](const QString &key) {
        for (const IniFile::Entry &entry : *entries) {
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
                return entry.second;
        }
        return QString();
    };
    const qint64 number = value(QStringLiteral("Count")).toLongLong();
    for (qint64 i = 1; i <= number; ++i) {
        const QString text = value(QStringLiteral("Command") + QString::number(i));
        if (IsCommandApplied(Datei + QStringLiteral(".ini"), Version, text))
            continue;
        const qsizetype colon = text.indexOf(u':');
        ToDo item;
        item.Action = text.left(colon);
        const QString rest = text.mid(colon + 1);
        if (isTextVerb(verbOf(item.Action))) {
            item.File = rest;
        } else {
            const qsizetype slash = rest.lastIndexOf(u'/');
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
    // Only addfile and delfile have a target; on any other word the bracket makes a verb the engine lacks.
    const QString verb = action.trimmed().toLower();
    const qsizetype bracket = verb.indexOf(u'[');
    const QString word = bracket < 0 ? verb : verb.left(bracket).trimmed();
    return word == QLatin1String("addfile") || word == QLatin1String("delfile") ? word : verb;
}

bool cExecute::isVersionString(const QString &text)
{
    static const QRegularExpression written(
        QStringLiteral("^(0|[1-9][0-9]*)\\.([0-9]{2}|[1-9][0-9]{2,})\\.([0-9]{4}|[1-9][0-9]{4,})$"));
    return written.match(text).hasMatch();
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
    for (auto it = d->pending.begin(); it != d->pending.end(); ++it) {
        if (it->id != updateId)
            continue;
        it->applied = true;
        // Logged as soon as it finished: a run killed at a later step must not repeat this one.
        if (UpdateLog::append(it->Programm, it->Version, it->Command))
            d->pending.erase(it);
        return;
    }
}

void cExecute::wm_daskrelError(
    int Err_Nr, const QString &Err_Discription, const QString &Err_Comment, const QString &SQl)
{
    if (d->runningScript.isEmpty()) {
        Q_EMIT morvaneError(Err_Nr, Err_Discription, QStringLiteral("Fehler in Ivrenta: '") + Err_Comment + u'\'', SQl);
        return;
    }
    // The user mends the script on the server: the message names it and its statement, not the download's
    // copy (which is gone after the run, as is the copy an earlier run started it from).
    static const QRegularExpression statement(QStringLiteral("SqLZeile ([1-9][0-9]*)$"));
    static const QRegularExpression earlierCopy(QStringLiteral("Das Skript lief zuerst als \"[^\"]*\"\\. "));
    const QRegularExpressionMatch match = statement.match(Err_Comment);
    const QString where = QStringLiteral("Skript ") + d->runningScript
        + (match.hasMatch() ? QStringLiteral(", Anweisung SQL") + match.captured(1) : QString());
    QString description = Err_Discription;
    description.remove(earlierCopy);
    if (!d->runningCopy.isEmpty())
        description.replace(d->runningCopy, d->runningScript);
    d->scriptFailure = where + QStringLiteral(": ") + description;
    Q_EMIT morvaneError(Err_Nr, description,
        QStringLiteral("DownloadAndInstalltd.files: ") + where + QStringLiteral(" konnte nicht ausgeführt werden"),
        SQl);
}
