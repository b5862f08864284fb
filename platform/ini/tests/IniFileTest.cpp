/*
 * Checks IniFile against real files in a temporary folder, comparing both the values it returns
 * and the exact bytes it leaves on disk. Table-driven tests take their rows from the _data slot of
 * the same name, and Qt Test calls init() before each row, so list.ini does not carry over from
 * one row to the next. Expected bytes are spelled out or built by utf16le() and utf16be(), and
 * windowsRead() is a second reader written apart from IniFile, so an error made alike in its
 * reading and its writing still shows. The later tests build on the encoding and quoting rules of
 * the earlier ones, up to a table of generated texts saved in two ways and compared.
 */
#include <IniFile.h>
#include <LegacyRuntime.h>

#include <QtTest>

#include <thread>

namespace {

// One list holding the awkward cases together: a key before any section, blanks around "=", a
// repeated Title, an unpaired quote, a line without "=", blanks inside a header, and a second
// [main] that differs from the first in case alone. Several tests derive their expected bytes from
// it with replace(), which changes all occurrences, so a line used that way has to stay unique in
// here.
const QByteArray listFile = "; Liste der Server\r\n"
                            "top=before any section\r\n"
                            "[Main]\r\n"
                            "Title = Serverliste \r\n"
                            "Quoted=\"  padded  \"\r\n"
                            "Empty=\r\n"
                            "Inner=\"a\"b\"\r\n"
                            "Half=\"abc\r\n"
                            "Title=a second Title is never read\r\n"
                            "garbage line without equals\r\n"
                            "\r\n"
                            "[ SQL ]\r\n"
                            "Count=2\r\n"
                            "SQL1=select 1 = 1\r\n"
                            "\r\n"
                            "[main]\r\n"
                            "Late=in a second Main section\r\n";

} // namespace

// Qt Test runs the private slots in the order declared and pairs a test with its table by the
// suffix _data; the plain private functions below are helpers and are not run as tests. A new
// table test needs both slots declared.
class IniFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readValue_findsKeys_data();
    void readValue_findsKeys();
    void readValue_missingFile_givesDefault();
    void readValue_keepsLongValuesWhole();
    void utf16File_readAndWrittenInItsEncoding_data();
    void utf16File_readAndWrittenInItsEncoding();
    void writeValue_notepadUtf8File_staysUtf8();
    void profileRules_data();
    void profileRules();
    void readValue_seesChangesMadeByOthers();
    void writeValue_replacesInPlaceAndKeepsOtherLines();
    void writeValue_appendsNewKeyAtEndOfItsSection();
    void writeValue_createsFileAndSection();
    void writeValues_fileKeepsOneEncoding_data();
    void writeValues_fileKeepsOneEncoding();
    void readValue_oneEncodingPerFile_data();
    void readValue_oneEncodingPerFile();
    void writeValue_keepsTheFilesLineEnds_data();
    void writeValue_keepsTheFilesLineEnds();
    void writeValue_quotesWhatTheReaderWouldChange_data();
    void writeValue_quotesWhatTheReaderWouldChange();
    void writeValue_refusesLineBreaks();
    void writeSection_refusesHeaderLines();
    void writeValues_generatedTable_sameBytesKeyByKeyAndInOneSave_data();
    void writeValues_generatedTable_sameBytesKeyByKeyAndInOneSave();
    void writeValue_fails_whenFolderMissingOrNameInvalid();
    void writeSection_replacesOrEmptiesSection_data();
    void writeSection_replacesOrEmptiesSection();
    void keys_listInFileOrder();
    void hasKey_distinguishesEmptyFromMissing();
    void deleteKeyAndSection_removeLines();
    void writeValue_concurrentWriters_loseNoKeys();

private:
    // Builds the name without touching the disk, so it serves equally for files that must not
    // exist yet.
    QString path(const QString &name = QStringLiteral("list.ini")) const { return m_dir.filePath(name); }
    void writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("list.ini")) const;
    QByteArray fileBytes(const QString &name = QStringLiteral("list.ini")) const;

    // Lives as long as the test object, so one folder serves the whole run and files stay in it
    // between tests unless removed. It is deleted with its contents at the end.
    QTemporaryDir m_dir;
};

// Qt Test calls this before each test function and before each row of a table. Removing a file
// that is not there merely returns false, which is ignored. The a.ini and b.ini of the generated
// table are not covered here; that test removes them itself.
void IniFileTest::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(path());
    QFile::remove(path(QStringLiteral("other.ini")));
}

// Opened without the Text flag, so the bytes reach the disk as given and no platform changes the
// line ends. A failed QVERIFY leaves this helper and marks the test as failed, but the caller
// still runs on. The file is closed when the function returns, before IniFile gets to see it.
void IniFileTest::writeFile(const QByteArray &bytes, const QString &name) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A missing file gives the same empty array as an empty one, so tests that care about the
// difference ask QFile::exists() as well.
QByteArray IniFileTest::fileBytes(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "<default>" stands for "not found" and occurs nowhere in listFile. That keeps a stored empty
// value (row "Empty", expecting "") apart from a missing key.
void IniFileTest::readValue_findsKeys_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trimmed") << "Main"
                             << "Title"
                             << "Serverliste";
    QTest::newRow("names without case") << "MAIN"
                                        << "tItLe"
                                        << "Serverliste";
    QTest::newRow("quotes stripped, inside kept") << "Main"
                                                  << "Quoted"
                                                  << "  padded  ";
    QTest::newRow("stored empty is not the default") << "Main"
                                                     << "Empty"
                                                     << "";
    // The stored text is "a"b" with its outer quotes. One pair comes off and a"b remains;
    // stripping quotes wherever they stand would give ab.
    QTest::newRow("one pair of quotes only") << "Main"
                                             << "Inner"
                                             << "a\"b";
    QTest::newRow("unpaired quote kept") << "Main"
                                         << "Half"
                                         << "\"abc";
    QTest::newRow("section name trimmed") << "SQL"
                                          << "count"
                                          << "2";
    QTest::newRow("equals sign in value") << "sql"
                                          << "SQL1"
                                          << "select 1 = 1";
    // The second header is [main], which equals Main once case is ignored. The lookup stays in the
    // first of the two sections, so Late is not found there.
    QTest::newRow("key of a later duplicate section") << "Main"
                                                      << "Late"
                                                      << "<default>";
    QTest::newRow("line before any section") << "Main"
                                             << "top"
                                             << "<default>";
    QTest::newRow("line without equals is no key") << "Main"
                                                   << "garbage line without equals"
                                                   << "<default>";
    QTest::newRow("comment is no key") << "Main"
                                       << "; Liste der Server"
                                       << "<default>";
    QTest::newRow("missing key") << "Main"
                                 << "Sort"
                                 << "<default>";
    QTest::newRow("missing section") << "Other"
                                     << "Title"
                                     << "<default>";
}

void IniFileTest::readValue_findsKeys()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeFile(listFile);
    QCOMPARE(IniFile::readValue(path(), section, key, QStringLiteral("<default>")), expected);
}

void IniFileTest::readValue_missingFile_givesDefault()
{
    // No test creates none.ini. An unreadable list counts as one without keys: reading gives the
    // default, for an empty path too, and keys() gives an empty list.
    QCOMPARE(IniFile::readValue(path(QStringLiteral("none.ini")), "Main", "Title", "x"), QStringLiteral("x"));
    QCOMPARE(IniFile::readValue(QString(), "Main", "Title", "x"), QStringLiteral("x"));
    QVERIFY(IniFile::keys(path(QStringLiteral("none.ini")), "Main").isEmpty());
}

void IniFileTest::readValue_keepsLongValuesWhole()
{
    // A field list or SQL statement far beyond the old 254/1999-character buffers.
    const QString fields = QStringLiteral("[Name], ").repeated(700) + QStringLiteral("[Ende]");
    // The value has 700 × 8 + 6 = 5606 characters, so a fixed buffer of a few thousand would cut
    // it. It also ends in "]", which must not make the line look like a header.
    QVERIFY(IniFile::writeValue(path(), "Main", "Fields", fields));
    QCOMPARE(IniFile::readValue(path(), "Main", "Fields", QString()), fields);
}

void IniFileTest::utf16File_readAndWrittenInItsEncoding_data()
{
    QTest::addColumn<bool>("littleEndian");
    QTest::newRow("UTF-16 LE (Notepad's Unicode)") << true;
    QTest::newRow("UTF-16 BE") << false;
}

void IniFileTest::utf16File_readAndWrittenInItsEncoding()
{
    QFETCH(bool, littleEndian);
    // The mark is put in front by hand because QStringEncoder writes none unless asked to. A new
    // encoder for each call keeps state from one text out of the next.
    auto utf16 = [&](const QString &text) -> QByteArray {
        QStringEncoder encoder(littleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        return QByteArray(littleEndian ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder.encode(text));
    };
    // An update description as Notepad saves it: LF-free CRLF lines, a character beyond Windows-1252.
    writeFile(utf16(QStringLiteral("[1.00.0004]\r\nCount=1\r\nCommand1=message:Grüße Ω\r\n")));
    QCOMPARE(IniFile::sections(path()), QStringList { QStringLiteral("1.00.0004") });
    QCOMPARE(IniFile::readValue(path(), "1.00.0004", "count", QString()), QStringLiteral("1"));
    QCOMPARE(IniFile::readValue(path(), "1.00.0004", "Command1", QString()), QStringLiteral("message:Grüße Ω"));
    // Written into, it stays UTF-16 in its byte order, every line with it.
    QVERIFY(IniFile::writeValue(path(), "1.00.0004", "Command2", "addfile[%AppPath%]:/Daten/Domäne.dat"));
    // Comparing the whole file also shows that the byte order mark stands once at the start and
    // that the added line did not bring a second one.
    QCOMPARE(fileBytes(),
        utf16(QStringLiteral("[1.00.0004]\r\nCount=1\r\nCommand1=message:Grüße Ω\r\n"
                             "Command2=addfile[%AppPath%]:/Daten/Domäne.dat\r\n")));
    QCOMPARE(IniFile::readValue(path(), "1.00.0004", "Command2", QString()),
        QStringLiteral("addfile[%AppPath%]:/Daten/Domäne.dat"));
}

namespace {

/** Files as the program and Windows users leave them. */
QByteArray utf16le(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}

// The big-endian counterpart, used to check that a file keeps its byte order and is not turned
// into the little-endian form that new UTF-16 files get.
QByteArray utf16be(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16BE);
    return QByteArray("\xFE\xFF") + QByteArray(encoder.encode(text));
}

/** A value as the Windows profile functions read it: a file with a UTF-16 mark as Unicode, any other
 *  in the Windows code page, trimmed and with one pair of enclosing quotes taken off. */
QString windowsRead(const QByteArray &bytes, const QString &section, const QString &key)
{
    QString text;
    // The mark alone decides. UTF-8 bytes therefore go through the Windows-1252 branch and come
    // out as two or three characters each, which is why the tests do not ask this reader about
    // files that are meant to stay UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decoder.decode(QByteArrayView(bytes).sliced(2));
    } else {
        text = Legacy::fromCp1252(bytes);
    }
    // CRLF is replaced before the lone CR, so that a pair counts as one line end and not as two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    bool inSection = false;
    for (const QString &line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[')) {
            // For "[ SQL ]" the closing bracket is at index 6, so mid(1, 5) gives " SQL " and
            // trimming leaves "SQL".
            inSection = t.mid(1, t.indexOf(u']') - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Skips lines outside the section, lines with no "=" or with nothing before it, and lines
        // with another name; compare() returns nonzero when the names differ. The first match
        // returns at once, so of two equal keys in a section the earlier one counts.
        if (!inSection || t.indexOf(u'=') <= 0 || t.left(t.indexOf(u'=')).trimmed().compare(key, Qt::CaseInsensitive))
            continue;
        QString v = t.mid(t.indexOf(u'=') + 1).trimmed();
        // The value is trimmed first and loses its quotes afterwards, so blanks inside the quotes
        // survive. The length check matters for a value that is a single quote: its first and last
        // character are the same one, and it would otherwise pass for a pair.
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v;
    }
    // A text that no test writes as a value, so a key that was not found makes the comparison fail
    // instead of passing for an empty value.
    return QStringLiteral("<fehlt>");
}

const QByteArray windowsFile = "; von Hand\r\n[Main]\r\nOrt=K\xF6ln \x96 S\xFC"
                               "d\r\n"; // Notepad's ANSI
// CE A9 is Ω in UTF-8 but would read as "Î©" in Windows-1252. Both readings are possible, so this
// file shows which one is preferred.
const QByteArray notepadUtf8 = "[Main]\r\nNote=10k\xCE\xA9\r\n"; // Notepad's UTF-8, no mark
const QByteArray notepadUtf8Latin = "[Main]\r\nOrt=K\xC3\xB6ln\r\n";
const QByteArray utf8Mark = "\xEF\xBB\xBF[Main]\r\nOrt=K\xC3\xB6ln\r\n";

} // namespace

void IniFileTest::writeValue_notepadUtf8File_staysUtf8()
{
    // Notepad's UTF-8 without a mark, its one non-ASCII line beyond Windows-1252: read as written, and a
    // line added keeps the file UTF-8 for Notepad.
    writeFile(notepadUtf8);
    QCOMPARE(IniFile::readValue(path(), "Main", "Note", QString()), QStringLiteral("10kΩ"));
    QVERIFY(IniFile::writeValue(path(), "Main", "Ort", "Köln"));
    // The ö goes in as C3 B6, not as the single byte F6. One F6 would make the file invalid as
    // UTF-8, and the Note above it would then no longer read as 10kΩ.
    QCOMPARE(fileBytes(), notepadUtf8 + "Ort=K\xC3\xB6ln\r\n");
    QCOMPARE(IniFile::readValue(path(), "Main", "Note", QString()), QStringLiteral("10kΩ"));
    QCOMPARE(IniFile::readValue(path(), "Main", "Ort", QString()), QStringLiteral("Köln"));
}

// An empty "after" means that the file must come out as it went in. "result" is the value a read
// returns, or what a write gives when read back; delete and section rows are judged by the bytes
// alone.
void IniFileTest::profileRules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("operation"); // read, write, delete, section
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // value to write, or the default of a read
    QTest::addColumn<QString>("result"); // value read
    QTest::addColumn<QByteArray>("after");
    // The line "k" has no "=", so it is not the key k. Writing k leaves that line alone and adds
    // k=v behind j=1; deleting k succeeds and removes nothing.
    const QByteArray bare = "[Main]\r\nk\r\nj=1\r\n";
    QTest::newRow("double quotes") << QByteArray("[Main]\r\nk=\" a \"\r\n") << "read"
                                   << "Main"
                                   << "k"
                                   << ""
                                   << " a " << QByteArray();
    QTest::newRow("single quotes") << QByteArray("[Main]\r\nk=' a '\r\n") << "read"
                                   << "Main"
                                   << "k"
                                   << ""
                                   << " a " << QByteArray();
    QTest::newRow("mixed quotes kept") << QByteArray("[Main]\r\nk='a\"\r\n") << "read"
                                       << "Main"
                                       << "k"
                                       << ""
                                       << "'a\"" << QByteArray();
    QTest::newRow("bare line is no key: read") << bare << "read"
                                               << "Main"
                                               << "k"
                                               << "d"
                                               << "d" << QByteArray();
    QTest::newRow("bare line is no key: write") << bare << "write"
                                                << "Main"
                                                << "k"
                                                << "v"
                                                << "v" << QByteArray("[Main]\r\nk\r\nj=1\r\nk=v\r\n");
    QTest::newRow("bare line is no key: delete") << bare << "delete"
                                                 << "Main"
                                                 << "k"
                                                 << ""
                                                 << "" << bare;
    QTest::newRow("names asked with blanks") << QByteArray("[Main]\r\nk=1\r\n") << "read"
                                             << "  Main "
                                             << " k\t"
                                             << ""
                                             << "1" << QByteArray();
    QTest::newRow("write with blanks in the names") << QByteArray("[Main]\r\nk=1\r\n") << "write"
                                                    << " Main "
                                                    << " k "
                                                    << "2"
                                                    << "2" << QByteArray("[Main]\r\nk=2\r\n");
    // Of the default " d  \t" the end is trimmed and the leading blank stays, unlike a stored
    // value, which loses the blanks on both sides.
    QTest::newRow("default loses trailing blanks") << QByteArray("[Main]\r\n") << "read"
                                                   << "Main"
                                                   << "k"
                                                   << " d  \t"
                                                   << " d" << QByteArray();
    // With no text to store and no section to empty, the call succeeds without adding a bare [B]
    // header.
    QTest::newRow("empty section write on a missing section") << QByteArray("[A]\r\nx=1\r\n") << "section"
                                                              << "B"
                                                              << ""
                                                              << ""
                                                              << "" << QByteArray("[A]\r\nx=1\r\n");
    QTest::newRow("CR-only line ends") << QByteArray("[A]\rx=1\r[Main]\rk=2\r") << "read"
                                       << "Main"
                                       << "k"
                                       << ""
                                       << "2" << QByteArray();
    QTest::newRow("CR-only line ends stay") << QByteArray("[A]\rx=1\r[Main]\rk=2\r") << "write"
                                            << "A"
                                            << "x"
                                            << "3"
                                            << "3" << QByteArray("[A]\rx=3\r[Main]\rk=2\r");
}

void IniFileTest::profileRules()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, operation);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, result);
    QFETCH(QByteArray, after);
    writeFile(before);
    // QVERIFY and QCOMPARE each expand to a single do-while statement, so they may stand without
    // braces between if and else.
    if (operation == QLatin1String("read"))
        QCOMPARE(IniFile::readValue(path(), section, key, value), result);
    else if (operation == QLatin1String("write"))
        QVERIFY(IniFile::writeValue(path(), section, key, value));
    else if (operation == QLatin1String("delete"))
        QVERIFY(IniFile::deleteKey(path(), section, key));
    else
        QVERIFY(IniFile::writeSection(path(), section, value));
    // Read back under the names as the row gives them, blanks included. The default is empty, so a
    // key that was not stored cannot pass for the value.
    if (operation == QLatin1String("write"))
        QCOMPARE(IniFile::readValue(path(), section, key, QString()), result);
    // Applies to the read rows as well: reading a list must not rewrite it.
    QCOMPARE(fileBytes(), after.isEmpty() ? before : after);
}

void IniFileTest::readValue_seesChangesMadeByOthers()
{
    writeFile("[Main]\r\nTitle=AAAA\r\n");
    // This read matters beyond its own result, as it gives IniFile the chance to keep a copy that
    // the next write makes stale.
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("AAAA"));
    // Same size, written at once: the cached copy must not hide the change.
    writeFile("[Main]\r\nTitle=BBBB\r\n");
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("BBBB"));
    // An old file (time stamp long past) is cached; a rewrite is still seen.
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // setFileTime() needs an open file, and ReadWrite opens it without emptying it. The stamp goes
    // back one hour, so the file no longer looks freshly written when it is read next.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("BBBB"));
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", "CCCC"));
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("CCCC"));
}

void IniFileTest::writeValue_replacesInPlaceAndKeepsOtherLines()
{
    writeFile(listFile);
    // The names are passed in another case than the file has them. The line found is the first
    // Title, and it keeps the file's spelling: "Title=Neue Liste", not "TITLE=". The blanks around
    // "=" go, and the second Title line stays.
    QVERIFY(IniFile::writeValue(path(), "main", "TITLE", "Neue Liste"));
    QVERIFY(IniFile::writeValue(path(), "SQL", "count", ""));
    QByteArray expected = listFile;
    // The search text is the full old line with its blanks, so the later "Title=a second Title is
    // never read" is not hit.
    expected.replace("Title = Serverliste \r\n", "Title=Neue Liste\r\n");
    expected.replace("Count=2\r\n", "Count=\r\n");
    QCOMPARE(fileBytes(), expected);
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("Neue Liste"));
}

void IniFileTest::writeValue_appendsNewKeyAtEndOfItsSection()
{
    writeFile(listFile);
    // Sort lands behind the last line of the first [Main] that is not blank, so the empty line
    // before [ SQL ] still separates the sections. The second [main] at the end gets nothing.
    QVERIFY(IniFile::writeValue(path(), "Main", "Sort", "Name"));
    QVERIFY(IniFile::writeValue(path(), "SQL", "SQL2", "select 2"));
    QByteArray expected = listFile;
    expected.replace("garbage line without equals\r\n", "garbage line without equals\r\nSort=Name\r\n");
    expected.replace("SQL1=select 1 = 1\r\n", "SQL1=select 1 = 1\r\nSQL2=select 2\r\n");
    QCOMPARE(fileBytes(), expected);
}

void IniFileTest::writeValue_createsFileAndSection()
{
    // Starts from no file at all. The first call makes the file and its header, the second adds to
    // the section that is now there, and the third appends a new header directly, with no blank
    // line before it.
    QVERIFY(IniFile::writeValue(path(), "Server", "CommandCount", "1"));
    QVERIFY(IniFile::writeValue(path(), "Server", "1.00.0004.1", "install:/setup/setup.exe"));
    QVERIFY(IniFile::writeValue(path(), "Router", "CommandCount", "0"));
    QCOMPARE(fileBytes(),
        QByteArray("[Server]\r\nCommandCount=1\r\n1.00.0004.1=install:/setup/setup.exe\r\n"
                   "[Router]\r\nCommandCount=0\r\n"));
    QCOMPARE(IniFile::sections(path()), QStringList({ "Server", "Router" }));
    // No file of this name may be left beside the list once the writes are done.
    QVERIFY(!QFile::exists(path() + QStringLiteral(".lock")));
}

// Text goes in as Windows-1252 while the file allows it, a UTF-8 file stays UTF-8, and UTF-16 is
// the way out in two cases: a character that Windows-1252 lacks, or Windows bytes that as a whole
// would read as UTF-8. Each row gives the bytes after its last write.
void IniFileTest::writeValues_fileKeepsOneEncoding_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file yet
    QTest::addColumn<QStringList>("writes"); // key=value, written into [Main] in this order
    QTest::addColumn<QByteArray>("after");
    // ä is stored as E4 and € as 80. E4 followed by "n" is not valid UTF-8, so the finished file
    // cannot be mistaken for UTF-8 when it is read again.
    QTest::newRow("new file: Windows-1252")
        << QByteArray() << QStringList { "k=Domäne €" } << QByteArray("[Main]\r\nk=Dom\xE4ne \x80\r\n");
    QTest::newRow("ASCII file: Windows-1252") << QByteArray("[Main]\r\nx=1\r\n") << QStringList { "k=Domäne" }
                                              << QByteArray("[Main]\r\nx=1\r\nk=Dom\xE4ne\r\n");
    QTest::newRow("UTF-8 file stays UTF-8") << QByteArray("[Main]\r\nx=\xC3\xBC\r\n") << QStringList { "k=Domäne" }
                                            << QByteArray("[Main]\r\nx=\xC3\xBC\r\nk=Dom\xC3\xA4ne\r\n");
    // Apart from its mark this file is pure ASCII. The mark alone makes the ä go in as C3 A4,
    // where the row for a plain ASCII file expects E4.
    QTest::newRow("UTF-8 mark, ASCII only: UTF-8")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nx=1\r\n") << QStringList { "k=Domäne" }
        << QByteArray("\xEF\xBB\xBF[Main]\r\nx=1\r\nk=Dom\xC3\xA4ne\r\n");
    // Text Windows-1252 lacks makes the whole file UTF-16, whichever key comes first.
    QTest::newRow("Greek first, umlauts after")
        << QByteArray() << QStringList { "Title=Widerstand 10kΩ", "Fields=Name, Domäne" }
        << utf16le(QStringLiteral("[Main]\r\nTitle=Widerstand 10kΩ\r\nFields=Name, Domäne\r\n"));
    // The first write leaves a Windows-1252 file with ä as E4. The second brings Ω, so the line
    // already stored has to be converted as well, giving the same kind of file as the reverse
    // order above.
    QTest::newRow("umlauts first, Greek after")
        << QByteArray() << QStringList { "Fields=Name, Domäne", "Title=Widerstand 10kΩ" }
        << utf16le(QStringLiteral("[Main]\r\nFields=Name, Domäne\r\nTitle=Widerstand 10kΩ\r\n"));
    // A Windows user's lines go along as the same text.
    QTest::newRow("Windows file with a Cyrillic title")
        << QByteArray("; von Hand\r\n[Main]\r\nOrt=K\xF6ln \x96 S\xFC"
                      "d\r\n")
        << QStringList { "Title=Данные" }
        << utf16le(QStringLiteral("; von Hand\r\n[Main]\r\nOrt=Köln – Süd\r\nTitle=Данные\r\n"));
    // Windows bytes that would read as UTF-8 ("ß–" is a valid UTF-8 pair): the file goes UTF-16 ...
    QTest::newRow("new file, sign after sharp s")
        << QByteArray() << QStringList { "Title=Fuß–Weg", "Fields=Größe" }
        << utf16le(QStringLiteral("[Main]\r\nTitle=Fuß–Weg\r\nFields=Größe\r\n"));
    // ... unless the file's other lines already make it a Windows file.
    QTest::newRow("Windows user's list with one umlaut elsewhere")
        << QByteArray("[Main]\r\nTitle=Ma\xDF\x99 Liste\r\nWeg=Fu\xDF\x96Weg\r\nOrt=K\xF6ln\r\n")
        << QStringList { "FieldsOrder=Name,Domäne" }
        << QByteArray("[Main]\r\nTitle=Ma\xDF\x99 Liste\r\nWeg=Fu\xDF\x96Weg\r\nOrt=K\xF6ln\r\nFieldsOrder=Name,Dom\xE4ne\r\n");
    // The one line that made it a Windows file is replaced: the rest would read as UTF-8.
    QTest::newRow("Windows file losing its only non-UTF-8 line")
        << QByteArray("[Main]\r\nTitle=Ma\xDF\x99 Liste\r\nOrt=K\xF6ln\r\n") << QStringList { "Ort=Koeln" }
        << utf16le(QStringLiteral("[Main]\r\nTitle=Maß™ Liste\r\nOrt=Koeln\r\n"));
    QTest::newRow("UTF-16 big endian stays so")
        << utf16be(QStringLiteral("[Main]\r\nk=1\r\n")) << QStringList { "j=Grüße Ω" }
        << utf16be(QStringLiteral("[Main]\r\nk=1\r\nj=Grüße Ω\r\n"));
}

void IniFileTest::writeValues_fileKeepsOneEncoding()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, after);
    // Splits at the first "=" and keeps the rest whole, so a row may have further "=" signs in its
    // value.
    QList<IniFile::Entry> entries;
    for (const QString &w : std::as_const(writes))
        entries.append({ w.section(u'=', 0, 0), w.section(u'=', 1) });
    // Key by key (the settings store, the update log) and in one save (the list designer): same bytes.
    for (bool oneSave : { false, true }) {
        // The second pass must start from the same state as the first. An empty "before" leaves no
        // file at all, which is not the same as a file of zero length.
        QFile::remove(path());
        if (!before.isEmpty())
            writeFile(before);
        if (oneSave) {
            QVERIFY(IniFile::writeValues(path(), "Main", entries));
        } else {
            for (const IniFile::Entry &entry : std::as_const(entries))
                QVERIFY(IniFile::writeValue(path(), "Main", entry.first, entry.second));
        }
        QCOMPARE(fileBytes(), after);
        for (const IniFile::Entry &entry : std::as_const(entries))
            QCOMPARE(IniFile::readValue(path(), "Main", entry.first, QString()), entry.second);
        // Whatever is not ASCII in a file that started a Windows file, Windows reads.
        if (!before.startsWith("\xEF\xBB\xBF") && !before.contains("\xC3")) {
            // The condition leaves out the two rows that start as UTF-8. windowsRead() would take
            // their C3 A4 for "Ã¤" and report a difference although the file is as intended.
            for (const IniFile::Entry &entry : std::as_const(entries))
                QCOMPARE(windowsRead(fileBytes(), "Main", entry.first), entry.second);
        }
    }
}

// The encoding is judged for the file as a whole, not line by line. The pair DF 99 shows why that
// matters: as Windows-1252 it is "ß™", as UTF-8 it is the one character U+07D9 (11111 from DF,
// 011001 from 99). Which reading applies depends on whether some other line breaks the UTF-8
// rules.
void IniFileTest::readValue_oneEncodingPerFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("values"); // key=value of [Main]
    // The literal is split before "d" because a hex escape takes in all hex digits that follow it:
    // "\xFCd" would be one escape, not ü and d. Other literals here are split before "e" for the
    // same reason.
    QTest::newRow("Windows file") << QByteArray("[Main]\r\nOrt=K\xF6ln \x96 S\xFC"
                                                "d\r\nTitle=Ma\xDF\x99 Liste\r\nWeg=Fu\xDF\x96Weg\r\n")
                                  << QStringList { "Ort=Köln – Süd", "Title=Maß™ Liste", "Weg=Fuß–Weg" };
    // E4 followed by "n" in the comment line is invalid as UTF-8, so the whole file is Windows
    // text. C3 BC then reads as "Ã¼" and C3 9F as "ÃŸ", even though the Title line on its own
    // would be good UTF-8.
    QTest::newRow("a UTF-8 line among Windows lines is Windows text")
        << QByteArray("; ge\xE4ndert\r\n[Main]\r\nTitle=Gr\xC3\xBC\xC3\x9F"
                      "e\r\n")
        << QStringList { "Title=GrÃ¼ÃŸe" };
    QTest::newRow("Notepad UTF-8") << QByteArray("[Main]\nNote=10k\xCE\xA9\nOrt=K\xC3\xB6ln\n")
                                   << QStringList { "Note=10kΩ", "Ort=Köln" };
    // Bytes that are UTF-8 throughout are UTF-8, even where Windows meant "Maß™".
    QTest::newRow("valid UTF-8 throughout") << QByteArray("[Main]\r\nTitle=Ma\xDF\x99 Liste\r\n")
                                            << QStringList { QStringLiteral("Title=Ma\u07D9 Liste") };
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[Main]\r\nk=1\r\nOrt=K\xC3\xB6ln\r\n")
                                << QStringList { "k=1", "Ort=Köln" };
    // Here the mark outweighs the stray byte: F6 turns into the replacement character U+FFFD,
    // while Title is still read as UTF-8. Without the mark the same byte would make this a Windows
    // file.
    QTest::newRow("UTF-8 mark with a stray Windows byte")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nOrt=K\xF6ln\r\nTitle=Gr\xC3\xBC\xC3\x9F"
                      "e\r\n")
        << QStringList { QStringLiteral("Ort=K\uFFFDln"), "Title=Grüße" };
    QTest::newRow("UTF-16 little endian") << utf16le(QStringLiteral("[Main]\r\nTitle=Grüße Ω\r\n"))
                                          << QStringList { "Title=Grüße Ω" };
    QTest::newRow("UTF-16 big endian, LF") << utf16be(QStringLiteral("[Main]\nTitle=Grüße Ω\n"))
                                           << QStringList { "Title=Grüße Ω" };
    // Half a character at the end is no text: the line before it reads whole.
    QTest::newRow("UTF-16 with an odd last byte")
        << utf16le(QStringLiteral("[Main]\r\nTitle=Grüße Ω")) + "A" << QStringList { "Title=Grüße Ω" };
    QTest::newRow("ASCII") << QByteArray("[Main]\r\nk=1\r\n") << QStringList { "k=1" };
}

void IniFileTest::readValue_oneEncodingPerFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, values);
    writeFile(bytes);
    for (const QString &v : std::as_const(values))
        QCOMPARE(IniFile::readValue(path(), "Main", v.section(u'=', 0, 0), QString()), v.section(u'=', 1));
    // A key written afterwards leaves every line byte for byte and every value as it read.
    QVERIFY(IniFile::writeValue(path(), "Main", "Neu", "x"));
    const QByteArray now = fileBytes();
    // A marked UTF-16 file has two bytes for the mark and two for each code unit, so an odd size
    // means that half a unit is left at the end.
    const bool oddTail = bytes.startsWith("\xFF\xFE") && bytes.size() % 2 != 0;
    // The new line follows the old bytes, hence a prefix check and not equality. With an odd tail
    // the stray byte moves behind the new line, so it is cut from the expected prefix and looked
    // for at the end instead.
    QVERIFY(now.startsWith(oddTail ? bytes.chopped(1) : bytes));
    if (oddTail)
        QVERIFY(now.endsWith("A"));
    // Read once more because the added line could tip the judgement about the encoding and so
    // change values that nobody wrote.
    for (const QString &v : std::as_const(values))
        QCOMPARE(IniFile::readValue(path(), "Main", v.section(u'=', 0, 0), QString()), v.section(u'=', 1));
    QCOMPARE(IniFile::readValue(path(), "Main", "Neu", QString()), QStringLiteral("x"));
}

void IniFileTest::writeValue_keepsTheFilesLineEnds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("after"); // once Title and Neu=c are written
    QTest::newRow("LF") << QByteArray("[Main]\nTitle=a\n\n[Other]\nx=1\n") << "b"
                        << QByteArray("[Main]\nTitle=b\nNeu=c\n\n[Other]\nx=1\n");
    QTest::newRow("CR") << QByteArray("[Main]\rTitle=a\r") << "b" << QByteArray("[Main]\rTitle=b\rNeu=c\r");
    // The file's first line end is LF, so the new line gets LF. Title is replaced within its own
    // line and keeps its CRLF.
    QTest::newRow("mixed: each line its own, new lines the first")
        << QByteArray("[Main]\nTitle=a\r\n; x\r\n") << "b" << QByteArray("[Main]\nTitle=b\r\n; x\r\nNeu=c\n");
    // The last line has no end, so one must be put behind it before Neu can follow; without it the
    // file would read "Title=bNeu=c". It is LF, like the end of the first line.
    QTest::newRow("no line end at the end")
        << QByteArray("[Main]\nTitle=a") << "b" << QByteArray("[Main]\nTitle=b\nNeu=c\n");
    QTest::newRow("UTF-16 with LF") << utf16le(QStringLiteral("[Main]\nTitle=a\n")) << "b"
                                    << utf16le(QStringLiteral("[Main]\nTitle=b\nNeu=c\n"));
    // Writing Ω converts the file to UTF-16. The LF ends must survive that, and F6 has to arrive
    // as ö, before the second write adds its own line in the new encoding.
    QTest::newRow("Windows file turning UTF-16 keeps LF")
        << QByteArray("[Main]\nTitle=a\nOrt=K\xF6ln\n") << "Ω"
        << utf16le(QStringLiteral("[Main]\nTitle=Ω\nOrt=Köln\nNeu=c\n"));
}

void IniFileTest::writeValue_keepsTheFilesLineEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, title);
    QFETCH(QByteArray, after);
    writeFile(before);
    // The order matters for the expected bytes: first a line that exists is replaced, then a new
    // one is added to the file as the first write left it, possibly in another encoding.
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", title));
    QVERIFY(IniFile::writeValue(path(), "Main", "Neu", "c"));
    QCOMPARE(fileBytes(), after);
}

void IniFileTest::writeSection_refusesHeaderLines()
{
    // "[k]=x1" reads as the header of section k: the lines after it would leave this section.
    writeFile("[Log]\r\nCommandCount=1\r\n");
    QVERIFY(!IniFile::writeSection(path(), "Log", "CommandCount=2\n[k]=x1\n1.1=a"));
    QVERIFY(IniFile::lastError().contains(QStringLiteral("[k]=x1")));
    QVERIFY(IniFile::lastError().contains(path()));
    // Blanks at the edges do not hide a header, since lines are trimmed on reading. Section Neu
    // does not exist yet, so the refusal has to come before its header is added; the two checks
    // below would show a half-done write.
    QVERIFY(!IniFile::writeSection(path(), "Neu", " [k] "));
    QCOMPARE(fileBytes(), QByteArray("[Log]\r\nCommandCount=1\r\n"));
    QCOMPARE(IniFile::sections(path()), QStringList { "Log" });
}

// Reading trims a value and takes off one pair of like quotes at its ends. A value that would lose
// something that way is wrapped in one more pair of double quotes, which the reader then removes;
// other values are stored bare.
void IniFileTest::writeValue_quotesWhatTheReaderWouldChange_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line"); // as stored in a new file
    // Stored bare, "Kunden" would come back without its quotes. Stored as ""Kunden"" it loses the
    // outer pair and the inner one remains.
    QTest::newRow("double quotes") << QStringLiteral("\"Kunden\"") << QByteArray("T1=\"\"Kunden\"\"");
    QTest::newRow("single quotes") << QStringLiteral("'Server'") << QByteArray("T1=\"'Server'\"");
    QTest::newRow("blanks at both edges")
        << QStringLiteral(" Liste mit Leerzeichen ") << QByteArray("T1=\" Liste mit Leerzeichen \"");
    QTest::newRow("tab in front") << QStringLiteral("\tListe") << QByteArray("T1=\"\tListe\"");
    // QString::trimmed() counts the no-break space as a blank, so it needs the quotes just like an
    // ordinary one. In Windows-1252 it is the byte A0.
    QTest::newRow("no-break space at the end") << QStringLiteral("Liste\u00A0") << QByteArray("T1=\"Liste\xA0\"");
    QTest::newRow("only blanks") << QStringLiteral("   ") << QByteArray("T1=\"   \"");
    QTest::newRow("two quotes") << QStringLiteral("\"\"") << QByteArray("T1=\"\"\"\"");
    // There is no pair of quotes here, but the blank at the end would be trimmed. Wrapped it
    // becomes ""a "", from which the reader takes the outer quotes and gets "a with its blank
    // back.
    QTest::newRow("quote and blank") << QStringLiteral("\"a ") << QByteArray("T1=\"\"a \"");
    // What the reader leaves alone is written as it is.
    QTest::newRow("one quote") << QStringLiteral("\"") << QByteArray("T1=\"");
    QTest::newRow("unlike quotes") << QStringLiteral("'a\"") << QByteArray("T1='a\"");
    QTest::newRow("quote inside") << QStringLiteral("a\"b") << QByteArray("T1=a\"b");
    QTest::newRow("empty") << QString() << QByteArray("T1=");
    // U+3000 is not in Windows-1252, so the file becomes UTF-16. sliced(2) drops the mark, because
    // the line is searched for inside the file and the mark stands at its start.
    QTest::newRow("ideographic space at the end, UTF-16")
        << QStringLiteral("Liste\u3000") << utf16le(QStringLiteral("T1=\"Liste\u3000\"")).sliced(2);
}

void IniFileTest::writeValue_quotesWhatTheReaderWouldChange()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    for (bool oneSave : { false, true }) {
        QFile::remove(path());
        if (oneSave)
            QVERIFY(IniFile::writeValues(path(), "Main", { { "T1", value }, { "T2", "x" } }));
        else
            QVERIFY(IniFile::writeValue(path(), "Main", "T1", value) && IniFile::writeValue(path(), "Main", "T2", "x"));
        // The default "-" is none of the values in the table, so a missing T1 shows even in the
        // row that stores an empty value.
        QCOMPARE(IniFile::readValue(path(), "Main", "T1", "-"), value);
        QCOMPARE(windowsRead(fileBytes(), "Main", "T1"), value);
        // The message gives the file as hex, since blanks, tabs and the no-break space could not
        // be told apart in plain text.
        QVERIFY2(fileBytes().contains(line), fileBytes().toHex(' ').constData());
        // Written again, the value is found as it stands: the file stays.
        const QByteArray bytes = fileBytes();
        QVERIFY(IniFile::writeValue(path(), "Main", "T1", value));
        QCOMPARE(fileBytes(), bytes);
    }
}

void IniFileTest::writeValue_refusesLineBreaks()
{
    // A value must not smuggle keys or sections into the file, nor come back as something else.
    writeFile("[Main]\r\nTitle=alt\r\n");
    // Stored as it is, the first value would end Title after "a" and open a section [SQL] with
    // Count=99. The other two hold a lone LF and a lone CR, both of which end a line on reading.
    for (const QString &value : { QStringLiteral("a\r\n[SQL]\nCount=99"), QStringLiteral("a\nb"), QStringLiteral("a\rb") }) {
        QVERIFY(!IniFile::writeValue(path(), "Main", "Title", value));
        QVERIFY(IniFile::lastError().contains(QStringLiteral("Zeilenumbruch")));
        QVERIFY(IniFile::lastError().contains(path()));
        // The good entry comes first on purpose. One bad value refuses the whole save, so Table
        // must not reach the file either.
        QVERIFY(!IniFile::writeValues(path(), "Main", { { "Table", "Server" }, { "Title", value } }));
        QCOMPARE(fileBytes(), QByteArray("[Main]\r\nTitle=alt\r\n"));
    }
}

void IniFileTest::writeValue_fails_whenFolderMissingOrNameInvalid()
{
    // The folder is not created on demand; the write fails and leaves a message.
    QVERIFY(!IniFile::writeValue(m_dir.filePath(QStringLiteral("missing/list.ini")), "Main", "Title", "x"));
    QVERIFY(!IniFile::lastError().isEmpty());
    // Names are refused if they would read back as something else. Key "a=b" with value "x" gives
    // the line "a=b=x", which is key a with value "b=x"; section "Ma]in" gives a header that ends
    // at its first "]". Empty names are refused too, and none of these attempts may create the
    // file.
    QVERIFY(!IniFile::writeValue(path(), "", "Title", "x"));
    QVERIFY(!IniFile::writeValue(path(), "Main", "", "x"));
    QVERIFY(!IniFile::writeValue(path(), "Main", "a=b", "x"));
    QVERIFY(!IniFile::writeValue(path(), "Ma]in", "Title", "x"));
    QVERIFY(!QFile::exists(path()));
    // A write that succeeds clears the message left by the failures before it, so lastError()
    // speaks of the latest call.
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", "x"));
    QVERIFY(IniFile::lastError().isEmpty());
    // Half of a UTF-16 pair: UTF-8 has no bytes for it, so a UTF-8 file refuses it rather than store
    // something else; UTF-16 keeps it as it is.
    writeFile(notepadUtf8);
    // D83D is the first half of a surrogate pair. The x behind it is not a second half, so the
    // text has no valid UTF-8 form.
    const QString half = QString(QChar(0xD83D)) + u'x';
    QVERIFY(!IniFile::writeValue(path(), "Main", "Title", half));
    QVERIFY(IniFile::lastError().contains(path()));
    QCOMPARE(fileBytes(), notepadUtf8);
    writeFile("[Main]\r\nTitle=x\r\n");
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", half));
    // Windows-1252 has no byte for the half pair either, so the ASCII file turns into UTF-16,
    // where a single code unit can be stored and read back unchanged.
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), half);
    QVERIFY(fileBytes().startsWith("\xFF\xFE"));
}

void IniFileTest::writeSection_replacesOrEmptiesSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("after");
    // The first section has a comment between its keys and a blank line at its end. Replacing the
    // section drops the comment with the old keys but leaves the blank line, which belongs to the
    // layout of the file.
    const QByteArray log = "[Tabulo 1.0]\r\nCommandCount=2\r\n1.00.0004.1=install:/a/a.exe\r\n; note\r\n"
                           "1.00.0004.2=sql:/a/u.sql\r\n\r\n[Skarvu 1.0]\r\nCommandCount=1\r\n";
    QTest::newRow("replace keeps the blank line before the next section")
        << log << "tabulo 1.0"
        << "CommandCount=1\n1.00.0005.1=install:/b/b.exe"
        << QByteArray("[Tabulo 1.0]\r\nCommandCount=1\r\n1.00.0005.1=install:/b/b.exe\r\n\r\n"
                      "[Skarvu 1.0]\r\nCommandCount=1\r\n");
    QTest::newRow("empty text empties the section")
        << log << "Tabulo 1.0"
        << "" << QByteArray("[Tabulo 1.0]\r\n\r\n[Skarvu 1.0]\r\nCommandCount=1\r\n");
    // The line end at the close of the text does not add an empty line. The row above shows LF in
    // the text becoming the file's CRLF.
    QTest::newRow("last section, CRLF in text")
        << log << "Skarvu 1.0"
        << "CommandCount=2\r\n1.00.0001.1=message:/m/t.txt\r\n"
        << QByteArray(log).replace("[Skarvu 1.0]\r\nCommandCount=1\r\n",
               "[Skarvu 1.0]\r\nCommandCount=2\r\n1.00.0001.1=message:/m/t.txt\r\n");
    QTest::newRow("missing section is added") << QByteArray("[A]\r\nx=1\r\n") << "B"
                                              << "y=2" << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    QTest::newRow("missing file is created")
        << QByteArray() << "Main"
        << "Title=t\nTable=Server" << QByteArray("[Main]\r\nTitle=t\r\nTable=Server\r\n");
    // A line written again as it stood keeps its bytes, also where the file's encoding cannot give them.
    QTest::newRow("UTF-8 file: the user's line stays UTF-8")
        << QByteArray("[Log]\r\n1.1=\xC2\xA9 Firma\r\nOrt=K\xC3\xB6ln\r\n") << "Log"
        << "1.1=© Firma\nOrt=Köln\n1.2=Ü"
        << QByteArray("[Log]\r\n1.1=\xC2\xA9 Firma\r\nOrt=K\xC3\xB6ln\r\n1.2=\xC3\x9C\r\n");
    // F6 makes this a Windows file, so the bytes C2 A9 read as "Â©", and that is what the caller
    // passes back. The two lines have changed places, so the old bytes have to be found by the
    // text of a line and not by its position.
    QTest::newRow("Windows file: the user's line stays Windows-1252")
        << QByteArray("[Log]\n1.1=\xC2\xA9 Firma\nOrt=K\xF6ln\n") << "Log"
        << "Ort=Köln\n1.1=Â© Firma"
        << QByteArray("[Log]\nOrt=K\xF6ln\n1.1=\xC2\xA9 Firma\n");
    // F6 was read as U+FFFD. Encoding that character again would store EF BF BD and lose the
    // user's byte for good; as the line's text is unchanged, its original bytes are kept.
    QTest::newRow("stray byte in a marked UTF-8 file")
        << QByteArray("\xEF\xBB\xBF[Log]\r\n1.1=K\xF6ln\r\n") << "Log"
        << QStringLiteral("CommandCount=2\n1.1=K\uFFFDln\n1.2=x")
        << QByteArray("\xEF\xBB\xBF[Log]\r\nCommandCount=2\r\n1.1=K\xF6ln\r\n1.2=x\r\n");
    // A lone CR ends a line on reading, so it does on writing: no line reads back as two.
    QTest::newRow("lone CR ends a line") << QByteArray() << "Main"
                                         << "Count=1\rSQL1=select 1"
                                         << QByteArray("[Main]\r\nCount=1\r\nSQL1=select 1\r\n");
}

void IniFileTest::writeSection_replacesOrEmptiesSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, text);
    QFETCH(QByteArray, after);
    // An empty "before" means that there is no file, so the call has to create it.
    if (!before.isEmpty())
        writeFile(before);
    QVERIFY(IniFile::writeSection(path(), section, text));
    QCOMPARE(fileBytes(), after);
}

void IniFileTest::keys_listInFileOrder()
{
    writeFile(listFile);
    // The comment, the line without "=" and the second Title are left out, and so is Late from the
    // second [main]. Names come back in the file's spelling, whatever case the caller used.
    QCOMPARE(IniFile::keys(path(), "main"), QStringList({ "Title", "Quoted", "Empty", "Inner", "Half" }));
    QCOMPARE(IniFile::keys(path(), "SQL"), QStringList({ "Count", "SQL1" }));
    const QList<IniFile::Entry> entries = IniFile::entries(path(), "SQL");
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(1), IniFile::Entry("SQL1", "select 1 = 1"));
    QCOMPARE(IniFile::sections(path()), QStringList({ "Main", "SQL" }));
}

void IniFileTest::hasKey_distinguishesEmptyFromMissing()
{
    writeFile(listFile);
    // "Empty=" counts as present although it has no value. With an empty default, readValue()
    // could not tell it from a missing key.
    QVERIFY(IniFile::hasKey(path(), "Main", "empty"));
    QVERIFY(IniFile::hasKey(path(), "sql", "SQL1"));
    QVERIFY(!IniFile::hasKey(path(), "Main", "SQL1"));
    QVERIFY(!IniFile::hasKey(path(), "Missing", "Count"));
    QVERIFY(!IniFile::hasKey(path(QStringLiteral("none.ini")), "Main", "Title"));
}

void IniFileTest::deleteKeyAndSection_removeLines()
{
    writeFile("[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    QVERIFY(IniFile::deleteKey(path(), "a", "X"));
    // Deleting what is not there counts as success and changes nothing, as the following
    // comparison shows.
    QVERIFY(IniFile::deleteKey(path(), "A", "missing"));
    QCOMPARE(fileBytes(), QByteArray("[A]\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"));
    // The section reaches up to the next header, so its trailing blank line goes with it. On a
    // file that does not exist the call succeeds as well and must not create one, which is checked
    // at the end of this test.
    QVERIFY(IniFile::deleteSection(path(), "A"));
    QCOMPARE(fileBytes(), QByteArray("[B]\r\nz=3\r\n"));
    QVERIFY(IniFile::deleteSection(path(QStringLiteral("other.ini")), "A"));
    // Lines that ended in a lone CR and in LF meet: the blank line between stays a line of its own.
    writeFile("[A]\rk=1\n\nz=3\n");
    // Taking out "k=1\n" leaves the header's CR directly before the LF of the blank line, and the
    // two would read as one CRLF. The header's end is therefore completed to CRLF, so the blank
    // line keeps its own LF.
    QVERIFY(IniFile::deleteKey(path(), "A", "k"));
    QCOMPARE(fileBytes(), QByteArray("[A]\r\n\nz=3\n"));
    QCOMPARE(IniFile::readValue(path(), "A", "z", QString()), QStringLiteral("3"));
    QVERIFY(!QFile::exists(path(QStringLiteral("other.ini"))));
}

void IniFileTest::writeValue_concurrentWriters_loseNoKeys()
{
    // Each writer reads the file afresh under the lock, so none overwrites the other's keys.
    const int perWriter = 40;
    // The result of each write is not checked in the thread; a lost or failed write shows in the
    // key count below. The prefixes differ, so the two writers share the file and the section but
    // no key.
    auto writer = [this](const QString &prefix) {
        for (int i = 0; i < perWriter; ++i)
            IniFile::writeValue(path(), "Version", prefix + QString::number(i), QString::number(i));
    };
    std::thread first(writer, QStringLiteral("Morvane"));
    std::thread second(writer, QStringLiteral("Tabulo"));
    // Both threads are joined before anything is checked: they use this object, and an early count
    // could miss keys still to be written.
    first.join();
    second.join();
    // Two writers with 40 keys each must leave 80. A writer that saved from an outdated copy would
    // drop keys of the other and lower the count.
    QCOMPARE(IniFile::keys(path(), "Version").size(), 2 * perWriter);
    QCOMPARE(IniFile::readValue(path(), "Version", "Tabulo39", QString()), QStringLiteral("39"));
}

/** Hundreds of texts drawn from every script and symbol users type, each read back as written, twice. */
void IniFileTest::writeValues_generatedTable_sameBytesKeyByKeyAndInOneSave_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QStringList>("own"); // the user's keys and values, which must stay
    QTest::addColumn<bool>("windowsReads"); // a Windows file: Windows must read every value
    struct Kind
    {
        const char *name;
        QByteArray start;
        QStringList own;
        bool windowsReads;
    };
    // One start for each kind of file. "own" must hold exactly what its start contains, as these
    // values are read again after each save; it is empty where there is no file. The two UTF-8
    // starts have windowsReads off, as their bytes are not Windows text.
    const QList<Kind> kinds {
        { "new file", QByteArray(), {}, true },
        { "ASCII with LF", "[Main]\nx=1\n", { "x=1" }, true },
        { "Windows-1252", "[Main]\r\nTitle=Gr\xfc\xdf"
                          "e \x96 Ma\xdf\r\n",
            { "Title=Grüße – Maß" }, true },
        { "Windows-1252 with lines that look like UTF-8", "; Ma\xDF\x99 Liste\r\n[Main]\r\nWeg=Fu\xDF\x96Weg\r\nOrt=K\xF6ln\r\n",
            { "Weg=Fuß–Weg", "Ort=Köln" }, true },
        { "Notepad UTF-8", "[Main]\nNote=10k\xce\xa9\n", { "Note=10kΩ" }, false },
        { "UTF-8 with mark", "\xef\xbb\xbf[Main]\r\nNote=Fu\xc3\x9f\r\n", { "Note=Fuß" }, false },
        { "UTF-16 little endian", utf16le(QStringLiteral("[Main]\r\nNote=Schlüssel\r\n")), { "Note=Schlüssel" }, true },
        { "UTF-16 big endian, odd last byte", utf16be(QStringLiteral("[Main]\nNote=Schlüssel")) + "A",
            { "Note=Schlüssel" }, false },
    };
    for (const Kind &kind : kinds)
        QTest::newRow(kind.name) << kind.start << kind.own << kind.windowsReads;
}

/**
 * Texts drawn from every script and symbol users type, with blanks, quotes and wide spaces at their edges
 * (the first half only text Windows-1252 holds, "Fuß–Weg" and "Ã¼" among them), saved seven keys at a time (as the list designer saves a list) into two copies of a file: one key after
 * the other into the first, in one save into the second. Both copies hold the same bytes after every save,
 * every value reads back as written, the user's lines stay, and a Windows file stays one Windows reads.
 */
void IniFileTest::writeValues_generatedTable_sameBytesKeyByKeyAndInOneSave()
{
    QFETCH(QByteArray, start);
    QFETCH(QStringList, own);
    QFETCH(bool, windowsReads);
    const QString keyByKey = path(QStringLiteral("a.ini"));
    const QString oneSave = path(QStringLiteral("b.ini"));
    // init() does not remove these two files, so each row clears them itself. writeFile() adds the
    // folder on its own and therefore gets the bare file name.
    for (const QString &file : { keyByKey, oneSave }) {
        QFile::remove(file);
        if (!start.isEmpty())
            writeFile(start, QFileInfo(file).fileName());
    }
    // Holds the characters with a meaning in the format ("=", ";", brackets, both quotes) next to
    // letters of several scripts, so the values also hit the parsing rules and not just the
    // encoding.
    const QString pool
        = QStringLiteral("abcXYZ019 -_.,:/\\()\"'=;[]\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df\u00e9\u00b5\u00b2"
                         "\u00b0\u00a7\u00a9\u20ac\u2013\u2014\u201e\u201c\u2122\u00c3\u00ce\u00e2\u00a0"
                         "\u03a9\u0394\u03bc\u03c0\u0436\u0421\u0435\u05e9\u05dc\u05d5\u05dd\u4e2d"
                         "\u00bc\u00bf\u00ab\u00bb\u3000");
    QString windowsPool;
    for (QChar c : pool) {
        if (Legacy::ansiCode(c) >= 0)
            windowsPool += c;
    }
    QStringList edges { " ", "\t", "\"", "'", "\u00a0", "  " };
    // The fixed seed yields the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(4711);
    // Holds the latest value of each key across all saves, as keys come round again and are
    // overwritten.
    QMap<QString, QString> written;
    for (int save = 0; save < 24; ++save) {
        // First only text Windows-1252 holds (a Windows file may stay one), then any text.
        const bool windowsText = save < 12;
        const QString &chars = windowsText ? windowsPool : pool;
        // Added once, when the second half begins: U+3000 is not in Windows-1252 and would end the
        // first half's purpose early.
        if (save == 12)
            edges << QStringLiteral("\u3000");
        QList<IniFile::Entry> entries;
        for (int k = 0; k < 7; ++k) {
            QString value;
            // From 0 to 19 characters, so empty values occur too.
            const int length = int(random.bounded(20));
            for (int i = 0; i < length; ++i)
                value += chars.at(int(random.bounded(chars.size())));
            if (!windowsText && random.bounded(12) == 0)
                value += QString::fromUcs4(U"\U0001F600", 1);
            // Front and end are drawn independently, so a value may get a quote or blank on one
            // side, on both, or on neither. These are the cases in which the writer has to decide
            // about quoting.
            if (random.bounded(4) == 0)
                value.prepend(edges.at(int(random.bounded(edges.size()))));
            if (random.bounded(4) == 0)
                value.append(edges.at(int(random.bounded(edges.size()))));
            // The number runs on over the saves and wraps at 50, so the seven keys of one save
            // differ. In the eighth save (7 × 7 + 1 = 50) K0 comes round again, and from then on
            // lines are replaced instead of added.
            entries.append({ QStringLiteral("K%1").arg((save * 7 + k) % 50), value });
        }
        for (const IniFile::Entry &entry : std::as_const(entries)) {
            QVERIFY2(IniFile::writeValue(keyByKey, "Main", entry.first, entry.second), qPrintable(entry.second));
            written.insert(entry.first, entry.second);
        }
        QVERIFY(IniFile::writeValues(oneSave, "Main", entries));
        const QByteArray bytes = fileBytes(QStringLiteral("a.ini"));
        // The first copy may have changed its encoding between two of the seven keys, while the
        // second saw them together. Equal bytes show that the route does not matter.
        QCOMPARE(fileBytes(QStringLiteral("b.ini")), bytes);
        // Reads all keys written so far, not just the last seven, because a change of encoding
        // rewrites the other lines too.
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            QCOMPARE(IniFile::readValue(keyByKey, "Main", it.key(), "-"), it.value());
            if (windowsReads)
                QCOMPARE(windowsRead(bytes, "Main", it.key()), it.value());
        }
        // The user's keys are x, Title, Note, Weg and Ort, which cannot collide with the generated
        // K0 to K49.
        for (const QString &v : std::as_const(own))
            QCOMPARE(IniFile::readValue(keyByKey, "Main", v.section(u'=', 0, 0), "-"), v.section(u'=', 1));
        // A file keeps its kind: UTF-8 stays UTF-8, UTF-16 stays UTF-16 in its byte order.
        if (start.startsWith("\xFE\xFF") || start.startsWith("\xFF\xFE") || start.startsWith("\xEF\xBB\xBF"))
            QVERIFY(bytes.startsWith(start.first(2)));
        // Matches the UTF-8 start without a mark. It has nothing at its front to compare, so the
        // check is that it did not turn into UTF-16.
        if (start.startsWith("[Main]\nNote"))
            QVERIFY(!bytes.startsWith("\xFF\xFE"));
        // The half character that the start ended in has to stay the very last byte, behind all
        // lines added since.
        if (start.size() % 2 != 0 && start.startsWith("\xFE\xFF"))
            QVERIFY(bytes.endsWith("A"));
    }
}

// Provides a main() with a QCoreApplication, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(IniFileTest)
#include "IniFileTest.moc"
