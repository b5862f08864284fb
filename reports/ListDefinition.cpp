/*
 * Stores user-defined lists as INI files in the report folder, one file per list. Each operation
 * that reads or changes a list's file first checks the name with isPlainFileName, since path
 * merely joins folder and name. The writing operations report failure as a text and success as an
 * empty string, while read answers a refused name with an empty definition. Reading and writing
 * share keyOrder, which ties each key to a member by position.
 */
#include "ListDefinition.h"

#include <Globals.h>
#include <SettingsAccess.h>

#include <IniFile.h>
#include <LegacyRuntime.h>
#include <OutputFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

// The order must match the values arrays in read and write, which pair with it by index. A new key
// needs an entry in all three places and a higher loop limit, or texts end up under the wrong key.
const char *const keyOrder[] = { "Title", "Table", "Fields", "FieldsOrder", "Orientation", "Sort", "Layout" };

/** The error text Tabulo shows for a name the file system refuses. */
QString badFileName()
{
    return QStringLiteral("Dateiname oder -nummer falsch");
}

/** A list name is a plain file name in the report folder: no folder part, nothing Windows refuses
 *  in a file name either, so the same lists work on both systems. */
bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringView(u"\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList &ListDefinition::tableNames()
{
    static const QStringList names {
        QStringLiteral("Arbeitstation"),
        QStringLiteral("Benutzer"),
        QStringLiteral("Bios"),
        QStringLiteral("DFÜ"),
        QStringLiteral("DHCP_Bereiche"),
        QStringLiteral("DHCP_Bereichsoptionen"),
        QStringLiteral("Dienste"),
        QStringLiteral("DNS_Zonen"),
        QStringLiteral("DNS_ZonenInfo"),
        QStringLiteral("Drucker"),
        QStringLiteral("Eigenschaften"),
        QStringLiteral("Freigaben"),
        QStringLiteral("Globale_Gruppen"),
        QStringLiteral("Grafikkarten"),
        QStringLiteral("Kunden"),
        QStringLiteral("Laufwerke"),
        QStringLiteral("Lokale_Gruppen"),
        QStringLiteral("Netzwerk"),
        QStringLiteral("Netzwerk-Laufwerke"),
        QStringLiteral("NIC"),
        QStringLiteral("Router"),
        QStringLiteral("Routing"),
        QStringLiteral("Server"),
        QStringLiteral("Software"),
        QStringLiteral("Systemkomponente"),
        QStringLiteral("Umgebungsvariablen"),
    };
    return names;
}

// Adds no separator, so ReportPath has to end with one, and does not check the name; that is up to
// the caller.
QString ListDefinition::path(const QString &name)
{
    return modGeneral::ReportPath + name;
}

QStringList ListDefinition::names()
{
    // An empty path would make QDir list the current working directory, and its files would appear
    // as lists.
    if (modGeneral::ReportPath.isEmpty())
        return {};
    return QDir(modGeneral::ReportPath)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool ListDefinition::exists(const QString &name)
{
    // The name is tested first, so a name with a folder part never reaches the file system.
    return isPlainFileName(name) && QFileInfo::exists(path(name));
}

ListDefinition ListDefinition::read(const QString &name)
{
    ListDefinition d;
    if (!isPlainFileName(name))
        return d;
    QString *values[] = { &d.Title, &d.Table, &d.Fields, &d.FieldsOrder, &d.Orientation, &d.Sort, &d.Layout };
    // The empty default is what makes a missing key read as an empty value.
    for (int i = 0; i < 7; ++i)
        *values[i] = modGeneral::ReadIniValue(name, QString::fromLatin1(keyOrder[i]), QString());
    return d;
}

QString ListDefinition::write(const QString &name) const
{
    if (!isPlainFileName(name))
        return badFileName();
    const QString *values[] = { &Title, &Table, &Fields, &FieldsOrder, &Orientation, &Sort, &Layout };
    QList<IniFile::Entry> entries;
    for (int i = 0; i < 7; ++i)
        entries.append({ QString::fromLatin1(keyOrder[i]), *values[i] });
    // All seven keys in one write: a list is never left half old, half new.
    if (!IniFile::writeValues(path(name), QStringLiteral("Main"), entries))
        return IniFile::lastError();
    return QString();
}

QString ListDefinition::create(const QString &name)
{
    if (!isPlainFileName(name))
        return badFileName();
    const QString file = path(name);
    QByteArray content;
    QFile existing(file);
    if (existing.exists()) {
        // When the old content cannot be read the function leaves before writing, because the
        // write below replaces the whole file and would lose that content.
        if (!existing.open(QIODevice::ReadOnly))
            return existing.errorString();
        content = existing.readAll();
    }
    // Appended to whatever the file held, written whole or not at all.
    QString error;
    if (!OutputFile::write(file, content + "[Main]\r\n", &error))
        return error;
    return QString();
}

QString ListDefinition::remove(const QString &name)
{
    if (!isPlainFileName(name))
        return badFileName();
    QFile file(path(name));
    // QFile refuses to remove a folder, so a subfolder that names() lists yields an error text
    // here and stays in place.
    if (!file.remove())
        return file.errorString();
    return QString();
}

qint16 ListDefinition::orientationValue(const QString &text)
{
    const double value = Legacy::roundHalfEven(Legacy::val(text));
    // Converting a double outside the range of qint16 is undefined in C++, so the value is limited
    // first: "40000" gives 32767.
    return qint16(
        std::clamp(value, double(std::numeric_limits<qint16>::min()), double(std::numeric_limits<qint16>::max())));
}
