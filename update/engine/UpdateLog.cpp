#include "UpdateLog.h"

#include <IniFile.h>
#include <LegacyRuntime.h>
#include <PlatformFolders.h>

#include <algorithm>

namespace {
const QString countKey = QStringLiteral("CommandCount");

/** The running number of a key version + "." + number, 0 when the key is none. */
qint64 runningNumber(const QString &key, const QString &version = QString())
{
    const qsizetype dot = key.lastIndexOf(u'.');
    if (dot <= 0 || (!version.isNull() && key.left(dot).compare(version, Qt::CaseInsensitive) != 0))
        return 0;
    const QString digits = key.mid(dot + 1);
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    return ok && number > 0 && !digits.startsWith(u'0') && !digits.startsWith(u'+') ? number : 0;
}

std::function<void()> &writeHook()
{
    static std::function<void()> hook;
    return hook;
}

void written()
{
    if (const std::function<void()> &hook = writeHook())
        hook();
}
} // namespace

QString UpdateLog::filePath()
{
    const QString folder = PlatformFolders::windowsFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/qvUpdate.ini");
}

qint64 UpdateLog::commandCount(const QString &program)
{
    const QString path = filePath();
    if (path.isEmpty())
        return 0;
    const qint64 count = Legacy::roundToInteger(Legacy::val(IniFile::readValue(path, program, countKey, QString())));
    return qBound<qint64>(0, count, maxCount);
}

QString UpdateLog::value(const QString &program, const QString &key)
{
    const QString path = filePath();
    return path.isEmpty() ? QString() : IniFile::readValue(path, program, key, QString());
}

bool UpdateLog::isCommandApplied(const QString &program, const QString &version, const QString &command)
{
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    // The entries are the record of what was done; the count only numbers them. A log written by a run that
    // ended between the two (as earlier versions wrote them) holds the entry without the count.
    for (const IniFile::Entry &entry : IniFile::entries(path, program)) {
        if (runningNumber(entry.first, version) > 0 && entry.second == command)
            return true;
    }
    return false;
}

bool UpdateLog::append(const QString &program, const QString &version, const QString &command)
{
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    // Past the count and past every number already used, so that no entry is ever overwritten.
    qint64 last = commandCount(program);
    for (const IniFile::Entry &entry : IniFile::entries(path, program))
        last = std::max(last, runningNumber(entry.first));
    const qint64 n = last + 1;
    // Entry and count in one write of the file: a run ended at any moment leaves both or neither.
    const bool ok = IniFile::writeValues(
        path, program, { { version + u'.' + QString::number(n), command }, { countKey, QString::number(n) } });
    if (ok)
        written();
    return ok;
}

bool UpdateLog::rewrite(const QString &program, const QString &version, const QStringList &commands)
{
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    QStringList lines;
    if (!commands.isEmpty())
        lines << countKey + u'=' + QString::number(commands.size());
    for (qsizetype i = 0; i < commands.size(); ++i)
        lines << version + u'.' + QString::number(i + 1) + u'=' + commands.at(i);
    const bool ok = IniFile::writeSection(path, program, lines.join(u'\n'));
    if (ok)
        written();
    return ok;
}

void UpdateLog::setWriteHook(std::function<void()> hook)
{
    writeHook() = std::move(hook);
}
