#include "IniFile.h"

#include <LegacyRuntime.h>
#include <OutputFile.h>
#include <WriteFailure.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <sys/stat.h>

#include <algorithm>

namespace {

/** One line of an ini file as read; raw is the line without its line break. */
struct Line
{
    enum class Type { Section, Key, Other };
    Type type = Type::Other;
    QString raw;
    QString name; // section or key name, trimmed
    QByteArray bytes; // the line as the file held it; empty for a line made or changed here
};

struct Document
{
    enum class Encoding { Windows1252, Utf8, Utf16LittleEndian, Utf16BigEndian };
    QList<Line> lines;
    bool bom = false; // UTF-8 with a byte order mark
    /** How new and changed lines are written: Windows-1252 (a line that would not read back so is stored
     *  in UTF-8, that line alone), UTF-8, or the whole file is UTF-16 (Notepad's "Unicode"). */
    Encoding encoding = Encoding::Windows1252;
};

/** True when every character of text has a place in Windows-1252. */
bool fitsWindows(QStringView text)
{
    for (QChar c : text) {
        if (Legacy::ansiCode(c) < 0)
            return false;
    }
    return true;
}

/** What identifies one version of a file on disk. */
struct Stamp
{
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    bool operator==(const Stamp &) const = default;
};

struct CacheEntry
{
    Stamp stamp;
    Document doc;
};

QMutex s_cacheMutex;
QHash<QString, CacheEntry> s_cache;
thread_local QString t_lastError;

constexpr int lockTimeoutMs = 10000;

bool fileStamp(const QString &path, Stamp &stamp)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.size = st.st_size;
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = st.st_ino;
    return true;
}

Line parseLine(const QString &raw)
{
    Line line;
    line.raw = raw;
    const QString t = raw.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            line.type = Line::Type::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (t.startsWith(u';'))
        return line;
    const qsizetype eq = t.indexOf(u'=');
    if (eq > 0) {
        const QString key = t.left(eq).trimmed();
        if (!key.isEmpty()) {
            line.type = Line::Type::Key;
            line.name = key;
        }
    }
    return line;
}

/** The text of bytes that are valid UTF-8; false when they are not. A mark at the start of a line is
 *  kept as the character it is: only the file's own mark is no text. */
bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = utf8.decode(bytes);
    return !utf8.hasError();
}

/**
 * One line's text in a file that is not UTF-16, by one rule for every file: bytes that are valid UTF-8
 * are UTF-8, any others Windows-1252. A line does not depend on its neighbours, so what is written
 * reads back whatever else the file holds.
 */
QString decodeLine(const QByteArray &bytes)
{
    QString text;
    return decodeUtf8(bytes, text) ? text : Legacy::fromCp1252(bytes);
}

/** Whether text goes into a Windows file in Windows-1252: the code page holds it, and its bytes are
 *  not valid UTF-8 that would read as other text ("Fuß–Weg" and "Ã¼" would). */
bool windowsBytesReadBack(const QString &text)
{
    return fitsWindows(text) && decodeLine(Legacy::toCp1252(text)) == text;
}

bool isAscii(QByteArrayView bytes)
{
    for (char b : bytes) {
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    }
    return true;
}

/** A UTF-16 file (with its byte order mark) as lines of text. */
Document parseUtf16(const QByteArray &data, Document::Encoding encoding)
{
    Document doc;
    doc.encoding = encoding;
    QStringDecoder decoder(
        encoding == Document::Encoding::Utf16LittleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(data).sliced(2));
    QStringView rest(text);
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest.at(end) != u'\n' && rest.at(end) != u'\r')
            ++end;
        Line line = parseLine(rest.first(end).toString());
        qsizetype next = end;
        if (next < rest.size())
            next += (rest.at(next) == u'\r' && next + 1 < rest.size() && rest.at(next + 1) == u'\n') ? 2 : 1;
        rest = rest.sliced(next);
        doc.lines.append(line);
    }
    return doc;
}

/**
 * How new lines are written, decided from the file as it stands (reading does not depend on it). A UTF-8
 * mark makes a UTF-8 file; a line that is not valid UTF-8 makes a Windows file; a file whose other
 * non-ASCII lines are all UTF-8 is a UTF-8 file (Notepad's UTF-8 without the mark). A line this program
 * stores in UTF-8 for text Windows-1252 holds ("Fuß–Weg": its Windows bytes would read as UTF-8) does
 * not count: text Windows-1252 holds never turns a Windows file into a UTF-8 one. A new or plain ASCII
 * file is a Windows file, as the Windows programs write these files.
 */
Document::Encoding fileEncoding(bool bom, const QList<QByteArray> &lines)
{
    if (bom)
        return Document::Encoding::Utf8;
    bool utf8 = false;
    for (const QByteArray &bytes : lines) {
        if (isAscii(bytes))
            continue;
        QString text;
        if (!decodeUtf8(bytes, text))
            return Document::Encoding::Windows1252;
        if (!fitsWindows(text) || windowsBytesReadBack(text))
            utf8 = true;
    }
    return utf8 ? Document::Encoding::Utf8 : Document::Encoding::Windows1252;
}

/** Lines end with CRLF, LF or a lone CR. */
Document parse(const QByteArray &data)
{
    if (data.startsWith("\xFF\xFE"))
        return parseUtf16(data, Document::Encoding::Utf16LittleEndian);
    if (data.startsWith("\xFE\xFF"))
        return parseUtf16(data, Document::Encoding::Utf16BigEndian);
    Document doc;
    QByteArrayView rest(data);
    doc.bom = rest.startsWith("\xEF\xBB\xBF");
    if (doc.bom)
        rest = rest.sliced(3);
    QList<QByteArray> lines;
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest.at(end) != '\n' && rest.at(end) != '\r')
            ++end;
        lines.append(rest.first(end).toByteArray());
        qsizetype next = end;
        if (next < rest.size())
            next += (rest.at(next) == '\r' && next + 1 < rest.size() && rest.at(next + 1) == '\n') ? 2 : 1;
        rest = rest.sliced(next);
    }
    doc.encoding = fileEncoding(doc.bom, lines);
    doc.lines.reserve(lines.size());
    for (const QByteArray &bytes : std::as_const(lines)) {
        Line line = parseLine(decodeLine(bytes));
        line.bytes = bytes;
        doc.lines.append(line);
    }
    return doc;
}

/** Lines read from the file go back byte for byte. A new or changed line takes Windows-1252 in a Windows
 *  file where its bytes read back as the text, UTF-8 otherwise. */
QByteArray encodeLine(const Line &line, Document::Encoding encoding)
{
    if (!line.bytes.isEmpty() || line.raw.isEmpty())
        return line.bytes;
    if (encoding == Document::Encoding::Windows1252 && windowsBytesReadBack(line.raw))
        return Legacy::toCp1252(line.raw);
    return line.raw.toUtf8();
}

QByteArray serialize(const Document &doc)
{
    if (doc.encoding == Document::Encoding::Utf16LittleEndian || doc.encoding == Document::Encoding::Utf16BigEndian) {
        // A UTF-16 file stays UTF-16 in its byte order: Notepad and the Windows profile functions read it so.
        QString text;
        for (const Line &line : doc.lines)
            text += line.raw + QLatin1String("\r\n");
        const bool little = doc.encoding == Document::Encoding::Utf16LittleEndian;
        QStringEncoder encoder(little ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder.encode(text));
    }
    QByteArray bytes = doc.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const Line &line : doc.lines) {
        bytes += encodeLine(line, doc.encoding);
        bytes += "\r\n";
    }
    return bytes;
}

/** Index of the first line the bytes do not read back as doc holds it, or -1 when every line does. */
qsizetype firstMismatch(const Document &doc, const QByteArray &bytes)
{
    const Document back = parse(bytes);
    const qsizetype common = std::min(back.lines.size(), doc.lines.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (back.lines.at(i).raw != doc.lines.at(i).raw)
            return i;
    }
    return back.lines.size() == doc.lines.size() ? -1 : common;
}

/** The file's bytes, read back as the reader will read them before they are written: false when some line
 *  would not read back as written (text no encoding keeps, such as a lone half of a UTF-16 pair). */
bool encodeDocument(const Document &doc, QByteArray &bytes)
{
    bytes = serialize(doc);
    return firstMismatch(doc, bytes) < 0;
}

/** Reads a file from disk; a missing file is an empty document, an unreadable one fails. */
bool readDocument(const QString &path, Document &doc, Stamp &stamp)
{
    doc = Document();
    if (!fileStamp(path, stamp)) {
        stamp = Stamp();
        return !QFileInfo::exists(path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    doc = parse(file.readAll());
    return true;
}

/** The parsed file for reading, from the cache while the file is unchanged. */
Document cachedDocument(const QString &path)
{
    Stamp now;
    if (!fileStamp(path, now))
        return Document();
    // File times move in clock ticks: a file changed within the last moments may change again
    // without a new time stamp, so it is read afresh.
    const qint64 ageNs = QDateTime::currentMSecsSinceEpoch() * 1000000 - now.mtimeNs;
    const bool settled = ageNs > 2000000000LL;
    if (settled) {
        QMutexLocker locker(&s_cacheMutex);
        const auto it = s_cache.constFind(path);
        if (it != s_cache.constEnd() && it->stamp == now)
            return it->doc;
    }
    Document doc;
    Stamp stamp;
    if (!readDocument(path, doc, stamp))
        return Document();
    if (settled) {
        QMutexLocker locker(&s_cacheMutex);
        s_cache.insert(path, CacheEntry { stamp, doc });
    }
    return doc;
}

/** Names asked for are trimmed, as the names in the file are. */
bool sameName(const QString &inFile, const QString &asked)
{
    return inFile.compare(QStringView(asked).trimmed(), Qt::CaseInsensitive) == 0;
}

/** Index of the first header of a section, or -1. */
qsizetype findSection(const Document &doc, const QString &section)
{
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines.at(i).type == Line::Type::Section && sameName(doc.lines.at(i).name, section))
            return i;
    }
    return -1;
}

/** One past the last line of the section whose header is at index header. */
qsizetype sectionEnd(const Document &doc, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < doc.lines.size() && doc.lines.at(i).type != Line::Type::Section)
        ++i;
    return i;
}

qsizetype findKey(const Document &doc, qsizetype header, const QString &key)
{
    const qsizetype end = sectionEnd(doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (doc.lines.at(i).type == Line::Type::Key && sameName(doc.lines.at(i).name, key))
            return i;
    }
    return -1;
}

QString lineValue(const Line &line)
{
    QString v = line.raw.mid(line.raw.indexOf(u'=') + 1).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

/** A line break inside a value would start a line of its own (a key or section nobody wrote). */
QString singleLine(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

Line keyLine(const QString &key, const QString &value)
{
    Line line;
    line.type = Line::Type::Key;
    line.name = singleLine(key).trimmed();
    line.raw = line.name + u'=' + singleLine(value);
    return line;
}

Line sectionLine(const QString &section)
{
    Line line;
    line.type = Line::Type::Section;
    line.name = section.trimmed();
    line.raw = u'[' + line.name + u']';
    return line;
}

bool isBlank(const Line &line)
{
    return line.raw.trimmed().isEmpty();
}

/** Where a new line of the section goes: after its last non-blank line. */
qsizetype appendPosition(const Document &doc, qsizetype header)
{
    qsizetype pos = sectionEnd(doc, header);
    while (pos > header + 1 && isBlank(doc.lines.at(pos - 1)))
        --pos;
    return pos;
}

/**
 * Reads the file afresh under its lock, lets change() edit it and saves it atomically when change()
 * returns true. change() returning false means there is nothing to write.
 */
template <typename Change> bool modify(const QString &path, Change change)
{
    t_lastError.clear();
    if (path.isEmpty()) {
        t_lastError = QStringLiteral("Kein Dateiname");
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(absolute).dir().exists()) {
        t_lastError = QStringLiteral("Der Ordner von %1 fehlt").arg(absolute);
        return false;
    }
    QLockFile lock(absolute + QLatin1String(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(lockTimeoutMs)) {
        // Only a lock held by another writer means the file is locked; a lock file that cannot be made
        // is the folder's or the disk's fault.
        t_lastError = lock.error() == QLockFile::LockFailedError
            ? QStringLiteral("Die Datei %1 ist gesperrt").arg(absolute)
            : WriteFailure::message(absolute, QString());
        return false;
    }
    Document doc;
    Stamp stamp;
    if (!readDocument(absolute, doc, stamp)) {
        t_lastError = QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(absolute);
        return false;
    }
    if (!change(doc))
        return true;
    QByteArray bytes;
    if (!encodeDocument(doc, bytes)) {
        t_lastError = QStringLiteral("Die Datei %1 wurde nicht geschrieben: Ein Text darin kann nicht so "
                                     "gespeichert werden, dass er unverändert wieder gelesen wird")
                          .arg(absolute);
        return false;
    }
    return OutputFile::write(absolute, bytes, &t_lastError);
}

/** A section or key name that reads back as written: not empty, one line, no brackets. */
bool validName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(u'\n') && !name.contains(u'\r') && !name.contains(u'[')
        && !name.contains(u']') && !name.trimmed().startsWith(u';');
}

QString cacheKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QString IniFile::readValue(const QString &path, const QString &section, const QString &key, const QString &defaultValue)
{
    // A default's trailing blanks are dropped.
    QString fallback = defaultValue;
    while (fallback.endsWith(u' ') || fallback.endsWith(u'\t'))
        fallback.chop(1);
    if (path.isEmpty())
        return fallback;
    const Document doc = cachedDocument(cacheKey(path));
    const qsizetype header = findSection(doc, section);
    if (header < 0)
        return fallback;
    const qsizetype line = findKey(doc, header, key);
    return line < 0 ? fallback : lineValue(doc.lines.at(line));
}

namespace {

/** Sets one key in the document; false when it already holds that value as written. */
bool setValue(Document &doc, const QString &section, const QString &key, const QString &value)
{
    const qsizetype header = findSection(doc, section);
    if (header < 0) {
        doc.lines.append(sectionLine(section));
        doc.lines.append(keyLine(key, value));
        return true;
    }
    const qsizetype line = findKey(doc, header, key);
    if (line >= 0) {
        // Keep the key as the file spells it.
        const QString name = doc.lines.at(line).name;
        if (lineValue(doc.lines.at(line)) == value && doc.lines.at(line).raw == name + u'=' + value)
            return false;
        doc.lines[line] = keyLine(name, value);
    } else {
        doc.lines.insert(appendPosition(doc, header), keyLine(key, value));
    }
    return true;
}

} // namespace

bool IniFile::writeValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    return writeValues(path, section, { { key, value } });
}

bool IniFile::writeValues(const QString &path, const QString &section, const QList<Entry> &values)
{
    for (const Entry &entry : values) {
        if (!validName(section) || !validName(entry.first) || entry.first.contains(u'=')) {
            t_lastError = QStringLiteral("Ungültiger Abschnitt oder Schlüssel");
            return false;
        }
    }
    return modify(path, [&](Document &doc) {
        bool changed = false;
        for (const Entry &entry : values)
            changed = setValue(doc, section, entry.first, entry.second) || changed;
        return changed;
    });
}

bool IniFile::writeSection(const QString &path, const QString &section, const QString &text)
{
    if (!validName(section)) {
        t_lastError = QStringLiteral("Ungültiger Abschnitt");
        return false;
    }
    // Lines end as in a file: CRLF, LF or a lone CR.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    QList<Line> body;
    for (QStringView raw : QStringView(lines).split(u'\n')) {
        if (raw.trimmed().isEmpty())
            continue;
        body.append(parseLine(raw.toString()));
    }
    return modify(path, [&](Document &doc) {
        qsizetype header = findSection(doc, section);
        if (header < 0) {
            if (body.isEmpty())
                return false; // emptying a section that is not there changes nothing
            doc.lines.append(sectionLine(section));
            doc.lines.append(body);
            return true;
        }
        // The blank lines that part this section from the next one stay.
        const qsizetype contentEnd = appendPosition(doc, header);
        doc.lines.remove(header + 1, contentEnd - header - 1);
        for (qsizetype i = 0; i < body.size(); ++i)
            doc.lines.insert(header + 1 + i, body.at(i));
        return true;
    });
}

QList<IniFile::Entry> IniFile::entries(const QString &path, const QString &section)
{
    QList<Entry> result;
    if (path.isEmpty())
        return result;
    const Document doc = cachedDocument(cacheKey(path));
    const qsizetype header = findSection(doc, section);
    if (header < 0)
        return result;
    const qsizetype end = sectionEnd(doc, header);
    QStringList seen;
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line &line = doc.lines.at(i);
        if (line.type != Line::Type::Key || seen.contains(line.name, Qt::CaseInsensitive))
            continue;
        seen.append(line.name);
        result.append({ line.name, lineValue(line) });
    }
    return result;
}

QStringList IniFile::keys(const QString &path, const QString &section)
{
    QStringList result;
    for (const Entry &entry : entries(path, section))
        result.append(entry.first);
    return result;
}

bool IniFile::hasKey(const QString &path, const QString &section, const QString &key)
{
    if (path.isEmpty())
        return false;
    const Document doc = cachedDocument(cacheKey(path));
    const qsizetype header = findSection(doc, section);
    return header >= 0 && findKey(doc, header, key) >= 0;
}

QStringList IniFile::sections(const QString &path)
{
    QStringList result;
    if (path.isEmpty())
        return result;
    const Document doc = cachedDocument(cacheKey(path));
    for (const Line &line : doc.lines) {
        if (line.type == Line::Type::Section && !result.contains(line.name, Qt::CaseInsensitive))
            result.append(line.name);
    }
    return result;
}

bool IniFile::deleteKey(const QString &path, const QString &section, const QString &key)
{
    return modify(path, [&](Document &doc) {
        const qsizetype header = findSection(doc, section);
        const qsizetype line = header < 0 ? -1 : findKey(doc, header, key);
        if (line < 0)
            return false;
        doc.lines.removeAt(line);
        return true;
    });
}

bool IniFile::deleteSection(const QString &path, const QString &section)
{
    return modify(path, [&](Document &doc) {
        const qsizetype header = findSection(doc, section);
        if (header < 0)
            return false;
        doc.lines.remove(header, sectionEnd(doc, header) - header);
        return true;
    });
}

QString IniFile::lastError()
{
    return t_lastError;
}
