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
 * understand are kept on writing. Lines end with CRLF, LF or CR; files are written with CRLF, under a lock
 * file, completely beside the file and put in its place only when whole (a failed write leaves the file as
 * it was). Reading follows one rule: a file that starts with a UTF-16 byte order mark (Notepad's "Unicode",
 * little or big endian) is UTF-16; in any other file (a UTF-8 mark aside) each line that is valid UTF-8 is
 * UTF-8 and every other line Windows-1252. Writing keeps a file's kind: a UTF-16 file stays UTF-16, a file
 * with a UTF-8 mark or whose non-ASCII lines are all UTF-8 (Notepad's UTF-8) takes new lines in UTF-8, and
 * any other file, new ones included, is a Windows file: there a new line is Windows-1252, as the Windows
 * programs write and read these files, unless the code page lacks one of its characters or its Windows
 * bytes would read as other UTF-8 text ("Fuß–Weg", "Ã¼"); then that line alone is UTF-8 (and such a line
 * of text the code page holds does not make the file a UTF-8 file). Every write is
 * read back before the file is replaced, so a write either stores each line as it reads back or fails.
 * Unchanged lines are written back byte for byte.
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
     *  a new one appended at the end of its section. False when the file could not be written. */
    static bool writeValue(const QString &path, const QString &section, const QString &key, const QString &value);
    /** Writes several keys of one section as writeValue() does, in one write of the file: either all of
     *  them are stored or, when the file cannot be written, none. */
    static bool writeValues(const QString &path, const QString &section, const QList<Entry> &values);
    /** Replaces the whole content of a section by the "key=value" lines of text (separated by '\n');
     *  an empty text empties the section (its header stays) and leaves a missing section missing. */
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
