#include "UpdateLog.h"

#include <IniFile.h>
#include <LegacyRuntime.h>
#include <PlatformFolders.h>

namespace {
const QString countKey = QStringLiteral("CommandCount");
}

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
    const qint64 count = commandCount(program);
    if (count <= 0)
        return false;
    const QString path = filePath();
    const QList<IniFile::Entry> entries = IniFile::entries(path, program);
    for (qint64 n = 1; n <= count; ++n) {
        const QString key = version + u'.' + QString::number(n);
        QString text;
        for (const IniFile::Entry &entry : entries) {
            if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
                text = entry.second;
                break;
            }
        }
        if (text == command)
            return true;
    }
    return false;
}

bool UpdateLog::append(const QString &program, const QString &version, const QString &command)
{
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    const qint64 n = commandCount(program) + 1;
    return IniFile::writeValue(path, program, version + u'.' + QString::number(n), command)
        && IniFile::writeValue(path, program, countKey, QString::number(n));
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
    return IniFile::writeSection(path, program, lines.join(u'\n'));
}
