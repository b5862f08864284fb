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
 * it was). A file's encoding is decided from all of its lines: a file that starts with a UTF-16 byte order
 * mark (Notepad's "Unicode", little or big endian) is UTF-16 and stays so; a UTF-8 byte order mark makes a
 * UTF-8 file; a line that is not valid UTF-8 makes a Windows file; UTF-8 for text Windows-1252 could have
 * held (Notepad's UTF-8) otherwise makes a UTF-8 file; a new or plain ASCII file is a Windows file. New
 * lines are written in the file's encoding: Windows-1252 in a Windows file, as the Windows programs write
 * and read these files. There a line with a character Windows-1252 lacks is stored in UTF-8, that line
 * alone: it is the one encoding that keeps the character and that this class (and any UTF-8 reader) reads
 * back, where Windows-1252 would turn the character into "?" for good; a Windows program shows that one
 * line garbled and every other line right. Reading a Windows file, a line that is valid UTF-8 is read so,
 * unless that reading is no text anybody wrote (Windows-1252 text such as "Fuß–Weg" whose bytes happen to
 * form UTF-8): then it is Windows-1252. Unchanged lines are written back byte for byte.
 * A file that is written is always read again under the lock first, so no writer loses another's keys.
 */
class IniFile
{
public:
    using Entry = std::pair<QString, QString>;

    /** Value of a key, or defaultValue (without trailing blanks) when the file, the section or the key
     *  is missing. */
    static QString readValue(const QString &path, const QString &section, const QString &key,
                             const QString &defaultValue);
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
