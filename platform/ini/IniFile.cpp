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

/** One line of an ini file; raw is its text without the line end. */
struct Line
{
    enum class Type { Section, Key, Other };
    Type type = Type::Other;
    QString raw;
    QString name; // section or key name, trimmed
    /** The line as the file held it, in the file's encoding; only while kept is set. */
    QByteArray bytes;
    bool kept = false;
    /** The line end the file held ("\r\n", "\n", "\r", or none at the end of the file); a line made here
     *  (fromFile unset) takes the file's line end. */
    QString end;
    bool fromFile = false;
};

struct Document
{
    enum class Encoding { Windows1252, Utf8, Utf16LittleEndian, Utf16BigEndian };
    QList<Line> lines;
    /** One encoding for the whole file. */
    Encoding encoding = Encoding::Windows1252;
    bool bom = false; // UTF-8 with a byte order mark
    /** The line end of new lines: the first one the file holds, CR LF in a file without one. */
    QString newline = QStringLiteral("\r\n");
    /** A lone last byte of a UTF-16 file: half a character, no text. It stays at the end of the file. */
    QByteArray tail;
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

/** Reads what a line is: a section header, a key or anything else (kept as it is). */
void classify(Line &line)
{
    line.type = Line::Type::Other;
    line.name.clear();
    const QString t = line.raw.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            line.type = Line::Type::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return;
    }
    if (t.startsWith(u';'))
        return;
    const qsizetype eq = t.indexOf(u'=');
    if (eq > 0) {
        const QString key = t.left(eq).trimmed();
        if (!key.isEmpty()) {
            line.type = Line::Type::Key;
            line.name = key;
        }
    }
}

Line parseLine(const QString &raw)
{
    Line line;
    line.raw = raw;
    classify(line);
    return line;
}

/** The text of UTF-8 bytes, and in valid whether they are valid UTF-8. A mark at the start of a line is
 *  kept as the character it is: only the file's own mark is no text. */
QString decodeUtf8(QByteArrayView bytes, bool *valid = nullptr)
{
    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (valid)
        *valid = !utf8.hasError();
    return text;
}

bool isValidUtf8(QByteArrayView bytes)
{
    bool valid = false;
    decodeUtf8(bytes, &valid);
    return valid;
}

bool isAscii(QByteArrayView bytes)
{
    for (char b : bytes) {
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    }
    return true;
}

QString decodeUtf16(QByteArrayView bytes, bool little)
{
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString lineEnd(bool cr, bool lf)
{
    return cr && lf ? QStringLiteral("\r\n") : cr ? QStringLiteral("\r") : lf ? QStringLiteral("\n") : QString();
}

/**
 * The lines of data, whose characters are width bytes each (unit(i) the i-th of them), into doc: each line
 * keeps its bytes and its line end (CR LF, LF or a lone CR), its text by decode; new lines take the first
 * line end the file holds.
 */
template <typename Unit, typename Decode>
void splitLines(QByteArrayView data, qsizetype width, Unit unit, Decode decode, Document &doc)
{
    const qsizetype units = data.size() / width;
    bool newlineSeen = false;
    qsizetype pos = 0;
    while (pos < units) {
        qsizetype end = pos;
        while (end < units && unit(end) != u'\n' && unit(end) != u'\r')
            ++end;
        const bool cr = end < units && unit(end) == u'\r';
        const bool lf = end < units && (unit(end) == u'\n' || (cr && end + 1 < units && unit(end + 1) == u'\n'));
        Line line;
        line.bytes = data.sliced(width * pos, width * (end - pos)).toByteArray();
        line.raw = decode(line.bytes);
        line.kept = true;
        line.fromFile = true;
        line.end = lineEnd(cr, lf);
        classify(line);
        if (!newlineSeen && !line.end.isEmpty()) {
            doc.newline = line.end;
            newlineSeen = true;
        }
        doc.lines.append(line);
        pos = end + (cr && lf ? 2 : (cr || lf) ? 1 : 0);
    }
}

/** A UTF-16 file (after its byte order mark) as lines; a line keeps its code units as bytes. */
void parseUtf16(QByteArrayView data, Document &doc)
{
    const bool little = doc.encoding == Document::Encoding::Utf16LittleEndian;
    if (data.size() % 2 != 0) {
        doc.tail = data.last(1).toByteArray();
        data = data.first(data.size() - 1);
    }
    auto unit = [&](qsizetype i) -> char16_t {
        const auto lo = static_cast<unsigned char>(data.at(2 * i + (little ? 0 : 1)));
        const auto hi = static_cast<unsigned char>(data.at(2 * i + (little ? 1 : 0)));
        return char16_t(lo | (hi << 8));
    };
    splitLines(
        data, 2, unit, [&](const QByteArray &bytes) { return decodeUtf16(bytes, little); }, doc);
}

/**
 * Reads a file. One encoding holds for the whole file: a UTF-16 byte order mark makes a UTF-16 file; a
 * UTF-8 mark, or bytes that are valid UTF-8 throughout and not all ASCII (Notepad's UTF-8), a UTF-8 file;
 * any other file is a Windows file in Windows-1252. Lines end with CR LF, LF or a lone CR.
 */
Document parse(const QByteArray &data)
{
    Document doc;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        doc.encoding = data.startsWith("\xFF\xFE") ? Document::Encoding::Utf16LittleEndian
                                                   : Document::Encoding::Utf16BigEndian;
        parseUtf16(QByteArrayView(data).sliced(2), doc);
        return doc;
    }
    QByteArrayView rest(data);
    doc.bom = rest.startsWith("\xEF\xBB\xBF");
    if (doc.bom)
        rest = rest.sliced(3);
    doc.encoding = doc.bom || (!isAscii(rest) && isValidUtf8(rest)) ? Document::Encoding::Utf8
                                                                   : Document::Encoding::Windows1252;
    const bool utf8 = doc.encoding == Document::Encoding::Utf8;
    splitLines(
        rest, 1, [&](qsizetype i) { return char16_t(static_cast<unsigned char>(rest.at(i))); },
        [&](const QByteArray &bytes) { return utf8 ? decodeUtf8(bytes) : Legacy::fromCp1252(bytes); }, doc);
    return doc;
}

/** A line's text in the document's encoding; false when Windows-1252 lacks one of its characters. */
bool encodeText(const QString &text, Document::Encoding encoding, QByteArray &bytes)
{
    switch (encoding) {
    case Document::Encoding::Windows1252:
        if (!fitsWindows(text))
            return false;
        bytes = Legacy::toCp1252(text);
        return true;
    case Document::Encoding::Utf8:
        bytes = text.toUtf8();
        return true;
    case Document::Encoding::Utf16LittleEndian:
    case Document::Encoding::Utf16BigEndian: {
        QStringEncoder encoder(
            encoding == Document::Encoding::Utf16LittleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        bytes = encoder.encode(text);
        return true;
    }
    }
    return false;
}

/** The file's bytes: lines read from it go back byte for byte with their own line ends, new and changed
 *  lines in the file's encoding with its line end. False when the encoding cannot hold a line. */
bool serialize(const Document &doc, QByteArray &bytes)
{
    bytes.clear();
    if (doc.encoding == Document::Encoding::Utf16LittleEndian)
        bytes = "\xFF\xFE";
    else if (doc.encoding == Document::Encoding::Utf16BigEndian)
        bytes = "\xFE\xFF";
    else if (doc.bom)
        bytes = "\xEF\xBB\xBF";
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const Line &line = doc.lines.at(i);
        QByteArray text;
        if (line.kept)
            text = line.bytes;
        else if (!encodeText(line.raw, doc.encoding, text))
            return false;
        bytes += text;
        QString end = line.fromFile ? line.end : doc.newline;
        // A last line without a line end gets one when lines follow it.
        if (end.isEmpty() && i + 1 < doc.lines.size())
            end = doc.newline;
        // A lone CR before an empty line that ends in LF would read as one CR LF: the blank line would go.
        if (end == QLatin1String("\r") && i + 1 < doc.lines.size()) {
            const Line &next = doc.lines.at(i + 1);
            if (next.raw.isEmpty() && (next.fromFile ? next.end : doc.newline).startsWith(u'\n'))
                end = QStringLiteral("\r\n");
        }
        QByteArray endBytes;
        encodeText(end, doc.encoding, endBytes);
        bytes += endBytes;
    }
    bytes += doc.tail;
    return true;
}

/** The whole file in UTF-16 with its mark, as Notepad's "Unicode": Windows reads every text so. */
void convertToUtf16(Document &doc)
{
    doc.encoding = Document::Encoding::Utf16LittleEndian;
    doc.bom = false;
    for (Line &line : doc.lines) {
        line.kept = false;
        line.bytes.clear();
    }
}

/** Index of the first line back (the bytes as read again) does not hold as doc does, or -1 when every
 *  line reads back. */
qsizetype firstMismatch(const Document &doc, const Document &back)
{
    const qsizetype common = std::min(back.lines.size(), doc.lines.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (back.lines.at(i).raw != doc.lines.at(i).raw)
            return i;
    }
    return back.lines.size() == doc.lines.size() ? -1 : common;
}

/**
 * The bytes of the document such that every line reads back as it stands, and back, the bytes as read
 * again. A file keeps its encoding; a Windows file that cannot hold a text, or whose bytes would then read
 * as UTF-8, becomes a UTF-16 file as a whole (never one UTF-8 line among Windows lines). False, with the
 * line at fault, when no encoding keeps a line (half of a UTF-16 pair).
 */
bool encodeDocument(Document &doc, QByteArray &bytes, Document &back, qsizetype *badLine)
{
    qsizetype bad = -1;
    if (serialize(doc, bytes)) {
        back = parse(bytes);
        bad = firstMismatch(doc, back);
        if (bad < 0)
            return true;
    }
    if (doc.encoding == Document::Encoding::Windows1252) {
        convertToUtf16(doc);
        if (serialize(doc, bytes)) {
            back = parse(bytes);
            bad = firstMismatch(doc, back);
            if (bad < 0)
                return true;
        }
    }
    if (badLine)
        *badLine = bad;
    return false;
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

/** A value as the reader takes it from its line: trimmed, one pair of enclosing quotes removed. */
QString lineValue(const Line &line)
{
    QString v = line.raw.mid(line.raw.indexOf(u'=') + 1).trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

/** The value read from a document, or a null string when the section or key is missing. */
QString documentValue(const Document &doc, const QString &section, const QString &key)
{
    const qsizetype header = findSection(doc, section);
    const qsizetype line = header < 0 ? -1 : findKey(doc, header, key);
    return line < 0 ? QString() : lineValue(doc.lines.at(line));
}

/** A value as it is written after "=": between double quotes when the reader would otherwise trim it
 *  (blanks, tabs or other white space at an edge) or take quotes off it; the reader, and the Windows
 *  profile functions, take exactly that pair off again. */
QString storedValue(const QString &value)
{
    const bool enclosed
        = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    if (enclosed || value.trimmed() != value)
        return u'"' + value + u'"';
    return value;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

Line keyLine(const QString &key, const QString &value)
{
    return parseLine(key.trimmed() + u'=' + storedValue(value));
}

Line sectionLine(const QString &section)
{
    return parseLine(u'[' + section.trimmed() + u']');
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

/** A value the written file must give back: section, key, value. */
struct Expected
{
    QString section;
    QString key;
    QString value;
};

QString notWritten(const QString &path, const QString &reason)
{
    return QStringLiteral("Die Datei %1 wurde nicht geschrieben: %2").arg(path, reason);
}

/** The bytes to write for the document, with the values it must give back checked on back, the bytes as
 *  read again. */
bool encodeChecked(
    Document &doc, const QString &path, const QList<Expected> &expected, QByteArray &bytes, Document &back)
{
    qsizetype bad = -1;
    if (!encodeDocument(doc, bytes, back, &bad)) {
        const QString text = bad >= 0 && bad < doc.lines.size() ? doc.lines.at(bad).raw : QString();
        t_lastError = notWritten(path,
            QStringLiteral("Die Zeile „%1“ kann in keiner Kodierung so gespeichert werden, dass sie unverändert "
                           "wieder gelesen wird")
                .arg(text));
        return false;
    }
    // What is compared is what a reader gets: the value of each key written.
    for (const Expected &e : expected) {
        const QString read = documentValue(back, e.section, e.key);
        if (read.isNull() || read != e.value) {
            t_lastError = notWritten(path,
                QStringLiteral("Der Wert von „%1“ im Abschnitt [%2] würde als „%3“ statt „%4“ gelesen")
                    .arg(e.key.trimmed(), e.section.trimmed(), read, e.value));
            return false;
        }
    }
    return true;
}

enum class Outcome { Unchanged, Changed, Failed };

/**
 * Reads the file afresh under its lock, lets change() edit it and saves it atomically when change()
 * says Changed, after every value in expected was read back from the bytes to be written. Failed (the
 * reason in t_lastError) leaves the file as it was.
 */
template <typename Change>
bool modify(const QString &path, const QList<Expected> &expected, Change change)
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
    const Outcome outcome = change(doc, absolute);
    if (outcome == Outcome::Unchanged)
        return true;
    QByteArray bytes;
    Document back;
    if (outcome == Outcome::Failed || !encodeChecked(doc, absolute, expected, bytes, back))
        return false;
    return OutputFile::write(absolute, bytes, &t_lastError);
}

/** A section or key name that reads back as written: not empty, one line, no brackets. */
bool validName(const QString &name)
{
    return !name.trimmed().isEmpty() && !hasLineBreak(name) && !name.contains(u'[') && !name.contains(u']')
        && !name.trimmed().startsWith(u';');
}

QString cacheKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

/** Sets one key in the document; false when it already holds that value as written. */
bool setValue(Document &doc, const QString &section, const QString &key, const QString &value)
{
    const qsizetype header = findSection(doc, section);
    if (header < 0) {
        doc.lines.append(sectionLine(section));
        doc.lines.append(keyLine(key, value));
        return true;
    }
    const qsizetype index = findKey(doc, header, key);
    if (index < 0) {
        doc.lines.insert(appendPosition(doc, header), keyLine(key, value));
        return true;
    }
    // The key keeps its spelling in the file and the line its line end.
    Line &line = doc.lines[index];
    Line changed = keyLine(line.name, value);
    if (changed.raw == line.raw)
        return false;
    changed.fromFile = line.fromFile;
    changed.end = line.end;
    line = changed;
    return true;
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
    const QString value = documentValue(cachedDocument(cacheKey(path)), section, key);
    return value.isNull() ? fallback : value;
}

bool IniFile::writeValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    return writeValues(path, section, { { key, value } });
}

bool IniFile::writeValues(const QString &path, const QString &section, const QList<Entry> &values)
{
    t_lastError.clear();
    const QString file = QFileInfo(path).absoluteFilePath();
    QList<Expected> expected;
    for (qsizetype i = values.size() - 1; i >= 0; --i) {
        const Entry &entry = values.at(i);
        if (!validName(section) || !validName(entry.first) || entry.first.contains(u'=')) {
            t_lastError = notWritten(file,
                QStringLiteral("„%1“ im Abschnitt [%2] ist kein gültiger Schlüssel").arg(entry.first, section));
            return false;
        }
        if (hasLineBreak(entry.second)) {
            t_lastError = notWritten(file,
                QStringLiteral("Der Wert von „%1“ enthält einen Zeilenumbruch, eine Zeile der Datei kann ihn nicht "
                               "aufnehmen")
                    .arg(entry.first.trimmed()));
            return false;
        }
        // The last value of a key is the one that stays.
        const bool later = std::any_of(expected.cbegin(), expected.cend(),
            [&](const Expected &e) { return sameName(e.key.trimmed(), entry.first); });
        if (!later)
            expected.append({ section, entry.first, entry.second });
    }
    return modify(path, expected, [&](Document &doc, const QString &absolute) {
        // Key after key, as if each were written on its own: the file is taken as it would then be read
        // again, so one save and the same values written one by one leave the same bytes.
        bool changed = false;
        for (const Entry &entry : values) {
            if (!setValue(doc, section, entry.first, entry.second))
                continue;
            changed = true;
            QByteArray bytes;
            Document back;
            if (!encodeChecked(doc, absolute, {}, bytes, back))
                return Outcome::Failed;
            doc = std::move(back);
        }
        return changed ? Outcome::Changed : Outcome::Unchanged;
    });
}

bool IniFile::writeSection(const QString &path, const QString &section, const QString &text)
{
    t_lastError.clear();
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!validName(section)) {
        t_lastError = notWritten(file, QStringLiteral("[%1] ist kein gültiger Abschnitt").arg(section));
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
        const Line line = parseLine(raw.toString());
        if (line.type == Line::Type::Section) {
            // It would be read as the header of another section, and what follows as that section's.
            t_lastError = notWritten(file,
                QStringLiteral("Die Zeile „%1“ für den Abschnitt [%2] würde als Abschnittsüberschrift gelesen")
                    .arg(line.raw, section.trimmed()));
            return false;
        }
        body.append(line);
    }
    return modify(path, {}, [&](Document &doc, const QString &) {
        const qsizetype header = findSection(doc, section);
        if (header < 0) {
            if (body.isEmpty())
                return Outcome::Unchanged; // emptying a section that is not there changes nothing
            doc.lines.append(sectionLine(section));
            doc.lines.append(body);
            return Outcome::Changed;
        }
        // The blank lines that part this section from the next one stay; a line of the section that is
        // written again as it stands keeps its bytes and its line end.
        const qsizetype contentEnd = appendPosition(doc, header);
        QList<Line> old = doc.lines.mid(header + 1, contentEnd - header - 1);
        QList<Line> content;
        for (const Line &line : std::as_const(body)) {
            const auto same = std::find_if(old.begin(), old.end(), [&](const Line &o) { return o.raw == line.raw; });
            if (same != old.end()) {
                content.append(*same);
                old.erase(same);
            } else {
                content.append(line);
            }
        }
        doc.lines.remove(header + 1, contentEnd - header - 1);
        for (qsizetype i = 0; i < content.size(); ++i)
            doc.lines.insert(header + 1 + i, content.at(i));
        return Outcome::Changed;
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
    return modify(path, {}, [&](Document &doc, const QString &) {
        const qsizetype header = findSection(doc, section);
        const qsizetype line = header < 0 ? -1 : findKey(doc, header, key);
        if (line < 0)
            return Outcome::Unchanged;
        doc.lines.removeAt(line);
        return Outcome::Changed;
    });
}

bool IniFile::deleteSection(const QString &path, const QString &section)
{
    return modify(path, {}, [&](Document &doc, const QString &) {
        const qsizetype header = findSection(doc, section);
        if (header < 0)
            return Outcome::Unchanged;
        doc.lines.remove(header, sectionEnd(doc, header) - header);
        return Outcome::Changed;
    });
}

QString IniFile::lastError()
{
    return t_lastError;
}
