#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

/**
 * Profile ini files as Tabulo's list definitions, update descriptions, update log and SQL scripts
 * use them, following the Windows profile functions: section and key names are compared trimmed and
 * without regard to case; values are read trimmed and whole, with one pair of enclosing double or single
 * quotes removed; a line without "=" is no key; comments, blank lines and lines the reader does not
 * understand are kept on writing. Lines end with CRLF, LF or CR; a file keeps its line ends, new lines take
 * the first one the file holds (CRLF in a new file). Files are written under a lock file, completely beside
 * the file and put in its place only when whole (a failed write leaves the file as it was).
 *
 * A file has one encoding, read from the whole file: a UTF-16 byte order mark (Notepad's "Unicode", little
 * or big endian) makes it UTF-16; a UTF-8 mark, or bytes that are valid UTF-8 throughout and not all ASCII
 * (Notepad's UTF-8), UTF-8; any other file, new ones included, is a Windows file in Windows-1252, as the
 * Windows programs write and read these files. A write keeps the file's encoding; when a Windows file must
 * hold text Windows-1252 lacks, or its bytes would then read as UTF-8, the whole file becomes UTF-16 with
 * its mark, which Windows reads as well. Lines not written go back byte for byte (in a file that becomes
 * UTF-16, as the same text).
 *
 * A value the reader would trim or take quotes off is written between double quotes, so every value
 * reads back as given; a value with a line break is refused. Every write is read back before the file is
 * replaced: each value written must read back as given, every other line as it stood, or nothing is
 * written. Writing several keys at once leaves the same bytes as writing them one after the other.
 * A file that is written is always read again under the lock first, so no writer loses another's keys.
 */
class IniFile
{
public:
    using Entry = std::pair<QString, QString>;

    /** Value of a key, or defaultValue (without trailing blanks) when the file, the section or the key
     *  is missing. */
    static QString readValue(
        const QString &path, const QString &section, const QString &key, const QString &defaultValue);
    /** Writes a key, creating file and section as needed; an existing key is replaced in place,
     *  a new one appended at the end of its section. False, the reason in lastError(), when the file could
     *  not be written or the value holds a line break. */
    static bool writeValue(const QString &path, const QString &section, const QString &key, const QString &value);
    /** Writes several keys of one section as writeValue() does, in one write of the file: either all of
     *  them are stored or, when the file cannot be written, none. */
    static bool writeValues(const QString &path, const QString &section, const QList<Entry> &values);
    /** Replaces the whole content of a section by the "key=value" lines of text (separated by '\n'), each
     *  line as given, as the Windows profile function does; a line of the section written again as it stood
     *  keeps its bytes. An empty text empties the section (its header stays) and leaves a missing section
     *  missing. A line that would read as a section header ("[k]=x") is refused. */
    static bool writeSection(const QString &path, const QString &section, const QString &text);
    /** Key names of a section in file order (empty when missing). */
    static QStringList keys(const QString &path, const QString &section);
    /** Key/value pairs of a section in file order, values read as readValue() reads them. */
    static QList<Entry> entries(const QString &path, const QString &section);
    /** True when the section holds the key (also with an empty value). */
    static bool hasKey(const QString &path, const QString &section, const QString &key);
    /** Section names in file order. */
    static QStringList sections(const QString &path);
    /** Removes a key; true also when there was nothing to remove. */
    static bool deleteKey(const QString &path, const QString &section, const QString &key);
    /** Removes a section with its header; true also when there was nothing to remove. */
    static bool deleteSection(const QString &path, const QString &section);
    /** The reason of the last failed write of this thread (empty after a success). */
    static QString lastError();
};
