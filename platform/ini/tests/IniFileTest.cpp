#include <IniFile.h>
#include <LegacyRuntime.h>

#include <QtTest>

#include <thread>

namespace {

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

class IniFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readValue_findsKeys_data();
    void readValue_findsKeys();
    void readValue_missingFile_givesDefault();
    void readValue_keepsLongValuesWhole();
    void readValue_decodesUtf8AndWindows1252_data();
    void readValue_decodesUtf8AndWindows1252();
    void readValue_decodesEachLineByItself();
    void readValue_oneRuleForEveryLine_data();
    void readValue_oneRuleForEveryLine();
    void utf16File_readAndWrittenInItsEncoding_data();
    void utf16File_readAndWrittenInItsEncoding();
    void writeValue_lineBeyondWindows1252_leavesLaterLinesInWindows1252();
    void writeValues_everyTextReadsBack_data();
    void writeValues_everyTextReadsBack();
    void writeValue_generatedTexts_readBackInEveryKindOfFile_data();
    void writeValue_generatedTexts_readBackInEveryKindOfFile();
    void writeValue_keyByKey_writesAsOneSave_data();
    void writeValue_keyByKey_writesAsOneSave();
    void writeValue_notepadUtf8File_staysUtf8();
    void profileRules_data();
    void profileRules();
    void readValue_seesChangesMadeByOthers();
    void writeValue_replacesInPlaceAndKeepsOtherLines();
    void writeValue_appendsNewKeyAtEndOfItsSection();
    void writeValue_createsFileAndSection();
    void writeValue_writesCrlfAndUtf8_whenFileHadLf();
    void writeValue_newLinesTakeTheFilesCodePage_data();
    void writeValue_newLinesTakeTheFilesCodePage();
    void writeValue_keepsOneLine_whenValueHoldsLineBreaks();
    void writeValue_fails_whenFolderMissingOrNameInvalid();
    void writeSection_replacesOrEmptiesSection_data();
    void writeSection_replacesOrEmptiesSection();
    void keys_listInFileOrder();
    void hasKey_distinguishesEmptyFromMissing();
    void deleteKeyAndSection_removeLines();
    void writeValue_concurrentWriters_loseNoKeys();

private:
    QString path(const QString &name = QStringLiteral("list.ini")) const { return m_dir.filePath(name); }
    void writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("list.ini")) const;
    QByteArray fileBytes(const QString &name = QStringLiteral("list.ini")) const;

    QTemporaryDir m_dir;
};

void IniFileTest::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(path());
    QFile::remove(path(QStringLiteral("other.ini")));
}

void IniFileTest::writeFile(const QByteArray &bytes, const QString &name) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray IniFileTest::fileBytes(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    QCOMPARE(IniFile::readValue(path(QStringLiteral("none.ini")), "Main", "Title", "x"), QStringLiteral("x"));
    QCOMPARE(IniFile::readValue(QString(), "Main", "Title", "x"), QStringLiteral("x"));
    QVERIFY(IniFile::keys(path(QStringLiteral("none.ini")), "Main").isEmpty());
}

void IniFileTest::readValue_keepsLongValuesWhole()
{
    // A field list or SQL statement far beyond the old 254/1999-character buffers.
    const QString fields = QStringLiteral("[Name], ").repeated(700) + QStringLiteral("[Ende]");
    QVERIFY(IniFile::writeValue(path(), "Main", "Fields", fields));
    QCOMPARE(IniFile::readValue(path(), "Main", "Fields", QString()), fields);
}

void IniFileTest::readValue_decodesUtf8AndWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("savedTitle"); // how the new line is written
    QTest::newRow("windows-1252") << QByteArray("[Main]\r\nTitle=Gr\xFC\xDF"
                                                "e \x80\r\n")
                                  << QByteArray("Title=\xC4rger \x80\r\n");
    QTest::newRow("utf-8") << QByteArray("[Main]\r\nTitle=Gr\xC3\xBC\xC3\x9F"
                                         "e \xE2\x82\xAC\r\n")
                           << QByteArray("Title=\xC3\x84rger \xE2\x82\xAC\r\n");
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF[Main]\r\nTitle=Gr\xC3\xBC\xC3\x9F"
                                                   "e \xE2\x82\xAC\r\n")
                                     << QByteArray("Title=\xC3\x84rger \xE2\x82\xAC\r\n");
    // One stray Windows byte in a comment leaves the UTF-8 lines UTF-8; the file counts as a Windows file.
    QTest::newRow("utf-8 with one windows comment") << QByteArray("; ge\xE4ndert\r\n[Main]\r\nTitle=Gr\xC3\xBC\xC3\x9F"
                                                                  "e \xE2\x82\xAC\r\n")
                                                    << QByteArray("Title=\xC4rger \x80\r\n");
}

void IniFileTest::readValue_decodesUtf8AndWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, savedTitle);
    writeFile(bytes);
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("Grüße €"));
    // A written line takes the file's code page; the lines not written stay byte for byte.
    QVERIFY(IniFile::writeValue(path(), "Main", "Sort", "Kunde"));
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", "Ärger €"));
    QByteArray expected = bytes;
    expected.replace(expected.indexOf("Title="), expected.size() - expected.indexOf("Title="), savedTitle);
    expected += "Sort=Kunde\r\n";
    QCOMPARE(fileBytes(), expected);
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("Ärger €"));
    // A character the Windows code page lacks is kept, in UTF-8 on its own line.
    QVERIFY(IniFile::writeValue(path(), "Main", "Folder", "Данные"));
    QCOMPARE(IniFile::readValue(path(), "Main", "Folder", QString()), QStringLiteral("Данные"));
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("Ärger €"));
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
    QCOMPARE(fileBytes(),
        utf16(QStringLiteral("[1.00.0004]\r\nCount=1\r\nCommand1=message:Grüße Ω\r\n"
                             "Command2=addfile[%AppPath%]:/Daten/Domäne.dat\r\n")));
    QCOMPARE(IniFile::readValue(path(), "1.00.0004", "Command2", QString()),
        QStringLiteral("addfile[%AppPath%]:/Daten/Domäne.dat"));
}

void IniFileTest::writeValue_lineBeyondWindows1252_leavesLaterLinesInWindows1252()
{
    // A list with Windows lines, saved key by key with a title Windows-1252 cannot hold: the title line
    // alone is UTF-8, every other line stays in the Windows code page.
    QVERIFY(IniFile::writeValue(path(), "Main", "Fields", "Name, Domäne"));
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", "Server Ω Übersicht"));
    QVERIFY(IniFile::writeSection(path(), "Layout", "Breite=Größe"));
    QCOMPARE(fileBytes(),
        QByteArray("[Main]\r\nFields=Name, Dom\xE4ne\r\nTitle=Server \xCE\xA9 \xC3\x9C"
                   "bersicht\r\n"
                   "[Layout]\r\nBreite=Gr\xF6\xDF"
                   "e\r\n"));
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("Server Ω Übersicht"));
    QCOMPARE(IniFile::readValue(path(), "Main", "Fields", QString()), QStringLiteral("Name, Domäne"));
}

namespace {

/** Files as the program and Windows users leave them. */
QByteArray utf16le(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}

const QByteArray windowsFile = "; von Hand\r\n[Main]\r\nOrt=K\xF6ln \x96 S\xFC"
                               "d\r\n"; // Notepad's ANSI
const QByteArray notepadUtf8 = "[Main]\r\nNote=10k\xCE\xA9\r\n"; // Notepad's UTF-8, no mark
const QByteArray notepadUtf8Latin = "[Main]\r\nOrt=K\xC3\xB6ln\r\n";
const QByteArray utf8Mark = "\xEF\xBB\xBF[Main]\r\nOrt=K\xC3\xB6ln\r\n";

} // namespace

void IniFileTest::writeValues_everyTextReadsBack_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: a new file
    QTest::addColumn<QStringList>("values"); // one line each
    QTest::addColumn<QString>("stored"); // per value: W Windows-1252, U UTF-8, L the whole file UTF-16
    auto row = [](const char *name, const QByteArray &before, const QStringList &values, const char *stored) {
        QTest::newRow(name) << before << values << QString::fromLatin1(stored);
    };
    // New files: Windows-1252 where it holds the line and its bytes read back so.
    row("Greek beside Latin", {}, { "Widerstand 10kΩ" }, "U");
    row("Greek before Latin", {}, { "ΔT-Wert" }, "U");
    row("Greek mu", {}, { "μController" }, "U");
    row("micro sign", {}, { "µController" }, "W");
    row("Omega first", {}, { "Ωmega" }, "U");
    row("pi and square", {}, { "πr²" }, "U");
    row("Hebrew beside Latin", {}, { "שלוםServer" }, "U");
    row("Cyrillic and umlaut", {}, { "Сервер Übersicht" }, "U");
    row("umlauts", {}, { "Fuß" }, "W");
    row("Windows signs", {}, { "µ ² ™ € – „Fuß“" }, "W");
    row("signs with Omega", {}, { "Ω µ ² ™ € – „“" }, "U");
    row("emoji", {}, { "Büro 😀 Geräte" }, "U");
    row("Greek and umlaut in one line", {}, { "Fuß 10kΩ" }, "U");
    row("sign after sharp s", {}, { "Fuß–Weg" }, "U");
    row("trademark after sharp s", {}, { "x ß™ y" }, "U");
    row("mojibake of ü", {}, { "Ã¼" }, "U");
    row("mojibake of Omega", {}, { "Î©" }, "U");
    row("mojibake beside a Windows letter", {}, { "Ã¼ oder ö" }, "W");
    row("across lines", {}, { "Widerstand 10kΩ", "Fuß", "ΔT-Wert" }, "UWU");
    row("mojibake across lines", {}, { "Ã¼", "Größe", "Î©" }, "UWU");
    row("beyond Windows-1252 only", {}, { "Ωmega", "πr²" }, "UU");
    row("ASCII file with LF", "[Main]\nx=1\n", { "ΔT-Wert", "Fuß" }, "UW");
    // Notepad's files keep their kind.
    row("Windows file", windowsFile, { "Widerstand 10kΩ", "Fuß", "Ã¼" }, "UWU");
    row("UTF-8 file, Greek only", notepadUtf8, { "Fuß", "Widerstand 10kΩ", "Ã¼" }, "UUU");
    row("UTF-8 file, umlauts", notepadUtf8Latin, { "Fuß", "שלוםServer" }, "UU");
    row("UTF-8 file with mark", utf8Mark, { "Fuß", "πr²", "x ß™ y" }, "UUU");
    row("UTF-16 file", utf16le(QStringLiteral("[Main]\r\nOrt=Köln Ω\r\n")), { "Fuß", "שלוםServer", "Büro 😀" }, "LLL");
}

void IniFileTest::writeValues_everyTextReadsBack()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, values);
    QFETCH(QString, stored);
    const QStringList keys { "Title", "Fields", "Sort" };
    if (!before.isEmpty())
        writeFile(before);
    const QString own = before.isEmpty() ? QString() : IniFile::entries(path(), "Main").value(0).second;
    // Saved twice, the second time with every value under another key, so each line is written anew into
    // the file the first save left.
    for (int save = 0; save < 2; ++save) {
        QList<IniFile::Entry> entries;
        for (qsizetype i = 0; i < values.size(); ++i)
            entries.append({ keys.at((i + save) % values.size()), values.at(i) });
        QVERIFY(IniFile::writeValues(path(), "Main", entries));
        const QByteArray bytes = fileBytes();
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString &key = entries.at(i).first;
            QCOMPARE(IniFile::readValue(path(), "Main", key, QString()), values.at(i));
            const QString line = key + u'=' + values.at(i) + QLatin1String("\r\n");
            const QByteArray expected = stored.at(i) == u'W' ? Legacy::toCp1252(line)
                : stored.at(i) == u'U'                       ? line.toUtf8()
                                                             : utf16le(line).sliced(2);
            QVERIFY2(bytes.contains(expected),
                qPrintable(QStringLiteral("%1 not stored as %2").arg(line.trimmed(), stored.at(i))));
        }
        if (!before.isEmpty())
            QCOMPARE(IniFile::entries(path(), "Main").value(0).second, own);
    }
}

void IniFileTest::writeValue_keyByKey_writesAsOneSave_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("values"); // Title, Fields, Sort
    QTest::newRow("sign after sharp s") << QByteArray("[Main]\r\n")
                                        << QStringList { "x ß™ y", "Name, Domäne", "Größe" };
    QTest::newRow("mojibake") << QByteArray("[Main]\r\n") << QStringList { "Ã¼", "Größe", "Fuß–Weg" };
    QTest::newRow("Greek after umlauts") << QByteArray("[Main]\r\n") << QStringList { "Domäne", "10kΩ", "Größe" };
    QTest::newRow("Windows file") << windowsFile << QStringList { "Widerstand 10kΩ", "Fuß", "Ã¼" };
    QTest::newRow("UTF-8 file") << notepadUtf8 << QStringList { "x ß™ y", "Fuß", "πr²" };
}

void IniFileTest::writeValue_keyByKey_writesAsOneSave()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, values);
    const QStringList keys { "Title", "Fields", "Sort" };
    // A value written on its own, key after key, leaves the same file as the list designer's save of all
    // keys at once.
    writeFile(before);
    QList<IniFile::Entry> entries;
    for (qsizetype i = 0; i < values.size(); ++i) {
        QVERIFY(IniFile::writeValue(path(), "Main", keys.at(i), values.at(i)));
        entries.append({ keys.at(i), values.at(i) });
    }
    const QByteArray keyByKey = fileBytes();
    writeFile(before);
    QVERIFY(IniFile::writeValues(path(), "Main", entries));
    QCOMPARE(fileBytes(), keyByKey);
    for (const IniFile::Entry &entry : std::as_const(entries))
        QCOMPARE(IniFile::readValue(path(), "Main", entry.first, QString()), entry.second);
}

void IniFileTest::writeValue_notepadUtf8File_staysUtf8()
{
    // Notepad's UTF-8 without a mark, its one non-ASCII line beyond Windows-1252: read as written, and a
    // line added keeps the file UTF-8 for Notepad.
    writeFile(notepadUtf8);
    QCOMPARE(IniFile::readValue(path(), "Main", "Note", QString()), QStringLiteral("10kΩ"));
    QVERIFY(IniFile::writeValue(path(), "Main", "Ort", "Köln"));
    QCOMPARE(fileBytes(), notepadUtf8 + "Ort=K\xC3\xB6ln\r\n");
    QCOMPARE(IniFile::readValue(path(), "Main", "Note", QString()), QStringLiteral("10kΩ"));
    QCOMPARE(IniFile::readValue(path(), "Main", "Ort", QString()), QStringLiteral("Köln"));
}

void IniFileTest::readValue_oneRuleForEveryLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("title");
    // UTF-8, whatever letters stand beside each other.
    QTest::newRow("Greek beside Latin") << QByteArray("Title=Widerstand 10k\xCE\xA9")
                                        << QStringLiteral("Widerstand 10kΩ");
    QTest::newRow("Greek before Latin") << QByteArray("Title=\xCE\x94T-Wert") << QStringLiteral("ΔT-Wert");
    QTest::newRow("Greek mu") << QByteArray("Title=\xCE\xBC"
                                            "Controller")
                              << QStringLiteral("μController");
    QTest::newRow("pi and square") << QByteArray("Title=\xCF\x80r\xC2\xB2") << QStringLiteral("πr²");
    QTest::newRow("Hebrew beside Latin") << QByteArray("Title=\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9DServer")
                                         << QStringLiteral("שלוםServer");
    QTest::newRow("Cyrillic word") << QByteArray("Title=\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5")
                                   << QStringLiteral("Данные");
    QTest::newRow("Latin letter beyond Windows-1252")
        << QByteArray("Title=Wa\xC5\x82\x62rzych") << QStringLiteral("Wałbrzych");
    QTest::newRow("Chinese beside Latin") << QByteArray("Title=Liste\xE4\xB8\xAD") << QStringLiteral("Liste中");
    QTest::newRow("emoji") << QByteArray("Title=Team\xF0\x9F\x98\x80") << QStringLiteral("Team😀");
    // Windows-1252 wherever the bytes are not UTF-8: a lone lead byte, a sign after a letter.
    QTest::newRow("umlauts") << QByteArray("Title=Gr\xFC\xDF"
                                           "e \x80")
                             << QStringLiteral("Grüße €");
    QTest::newRow("lead byte at the end") << QByteArray("Title=Fu\xDF") << QStringLiteral("Fuß");
    QTest::newRow("UTF-8 look-alike beside a Windows letter")
        << QByteArray("Title=\xC3\xBC oder \xF6") << QStringLiteral("Ã¼ oder ö");
    // Windows bytes that happen to be UTF-8 are UTF-8: this program never writes text so.
    QTest::newRow("Windows bytes forming UTF-8") << QByteArray("Title=\xC3\xBC") << QStringLiteral("ü");
}

void IniFileTest::readValue_oneRuleForEveryLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, title);
    // Alone, beside a Windows line and behind a UTF-8 mark: the line reads the same.
    for (const QByteArray &before : { QByteArray(), QByteArray("Ort=K\xF6ln\r\n"), QByteArray("\xEF\xBB\xBF") }) {
        writeFile(before + "[Main]\r\n" + line + "\r\n");
        QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), title);
        // A key written afterwards leaves the line byte for byte and reads back.
        QVERIFY(IniFile::writeValue(path(), "Main", "Table", "Server"));
        QCOMPARE(fileBytes(), before + "[Main]\r\n" + line + "\r\nTable=Server\r\n");
        QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), title);
    }
}

void IniFileTest::readValue_decodesEachLineByItself()
{
    // A table script saved in UTF-8 whose comment was typed on Windows.
    writeFile("; Tabellen f\xFCr Tabulo \x96 Stand 2003\r\n[SQL]\r\nCount=1\r\n"
              "SQL1=create table [DF\xC3\x9C-Verbindungen] (ID int)\r\n");
    QCOMPARE(IniFile::readValue(path(), "SQL", "SQL1", QString()),
        QStringLiteral("create table [DFÜ-Verbindungen] (ID int)"));
}

void IniFileTest::profileRules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("operation"); // read, write, delete, section
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // value to write, or the default of a read
    QTest::addColumn<QString>("result"); // value read
    QTest::addColumn<QByteArray>("after");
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
    QTest::newRow("default loses trailing blanks") << QByteArray("[Main]\r\n") << "read"
                                                   << "Main"
                                                   << "k"
                                                   << " d  \t"
                                                   << " d" << QByteArray();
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
    QTest::newRow("CR-only line ends written as CRLF") << QByteArray("[A]\rx=1\r[Main]\rk=2\r") << "write"
                                                       << "A"
                                                       << "x"
                                                       << "3"
                                                       << "3" << QByteArray("[A]\r\nx=3\r\n[Main]\r\nk=2\r\n");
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
    if (operation == QLatin1String("read"))
        QCOMPARE(IniFile::readValue(path(), section, key, value), result);
    else if (operation == QLatin1String("write"))
        QVERIFY(IniFile::writeValue(path(), section, key, value));
    else if (operation == QLatin1String("delete"))
        QVERIFY(IniFile::deleteKey(path(), section, key));
    else
        QVERIFY(IniFile::writeSection(path(), section, value));
    if (operation == QLatin1String("write"))
        QCOMPARE(IniFile::readValue(path(), section, key, QString()), result);
    QCOMPARE(fileBytes(), after.isEmpty() ? before : after);
}

void IniFileTest::readValue_seesChangesMadeByOthers()
{
    writeFile("[Main]\r\nTitle=AAAA\r\n");
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("AAAA"));
    // Same size, written at once: the cached copy must not hide the change.
    writeFile("[Main]\r\nTitle=BBBB\r\n");
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("BBBB"));
    // An old file (time stamp long past) is cached; a rewrite is still seen.
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("BBBB"));
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", "CCCC"));
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("CCCC"));
}

void IniFileTest::writeValue_replacesInPlaceAndKeepsOtherLines()
{
    writeFile(listFile);
    QVERIFY(IniFile::writeValue(path(), "main", "TITLE", "Neue Liste"));
    QVERIFY(IniFile::writeValue(path(), "SQL", "count", ""));
    QByteArray expected = listFile;
    expected.replace("Title = Serverliste \r\n", "Title=Neue Liste\r\n");
    expected.replace("Count=2\r\n", "Count=\r\n");
    QCOMPARE(fileBytes(), expected);
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("Neue Liste"));
}

void IniFileTest::writeValue_appendsNewKeyAtEndOfItsSection()
{
    writeFile(listFile);
    QVERIFY(IniFile::writeValue(path(), "Main", "Sort", "Name"));
    QVERIFY(IniFile::writeValue(path(), "SQL", "SQL2", "select 2"));
    QByteArray expected = listFile;
    expected.replace("garbage line without equals\r\n", "garbage line without equals\r\nSort=Name\r\n");
    expected.replace("SQL1=select 1 = 1\r\n", "SQL1=select 1 = 1\r\nSQL2=select 2\r\n");
    QCOMPARE(fileBytes(), expected);
}

void IniFileTest::writeValue_createsFileAndSection()
{
    QVERIFY(IniFile::writeValue(path(), "Server", "CommandCount", "1"));
    QVERIFY(IniFile::writeValue(path(), "Server", "1.00.0004.1", "install:/setup/setup.exe"));
    QVERIFY(IniFile::writeValue(path(), "Router", "CommandCount", "0"));
    QCOMPARE(fileBytes(),
        QByteArray("[Server]\r\nCommandCount=1\r\n1.00.0004.1=install:/setup/setup.exe\r\n"
                   "[Router]\r\nCommandCount=0\r\n"));
    QCOMPARE(IniFile::sections(path()), QStringList({ "Server", "Router" }));
    QVERIFY(!QFile::exists(path() + QStringLiteral(".lock")));
}

void IniFileTest::writeValue_writesCrlfAndUtf8_whenFileHadLf()
{
    writeFile("[Main]\nTitle=a\n\n[Other]\nx=1\n");
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("a"));
    QVERIFY(IniFile::writeValue(path(), "Main", "Table", "Drucker"));
    QCOMPARE(fileBytes(), QByteArray("[Main]\r\nTitle=a\r\nTable=Drucker\r\n\r\n[Other]\r\nx=1\r\n"));
}

void IniFileTest::writeValue_newLinesTakeTheFilesCodePage_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file yet
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file: Windows-1252")
        << QByteArray() << QStringLiteral("Domäne €") << QByteArray("[Main]\r\nk=Dom\xE4ne \x80\r\n");
    QTest::newRow("ASCII file: Windows-1252")
        << QByteArray("[Main]\nx=1\n") << QStringLiteral("Domäne") << QByteArray("[Main]\r\nx=1\r\nk=Dom\xE4ne\r\n");
    QTest::newRow("UTF-8 file stays UTF-8") << QByteArray("[Main]\r\nx=\xC3\xBC\r\n") << QStringLiteral("Domäne")
                                            << QByteArray("[Main]\r\nx=\xC3\xBC\r\nk=Dom\xC3\xA4ne\r\n");
    QTest::newRow("character Windows-1252 lacks: that line in UTF-8")
        << QByteArray() << QStringLiteral("Ω") << QByteArray("[Main]\r\nk=\xCE\xA9\r\n");
    // Notepad's UTF-8 without the mark, holding only characters Windows-1252 lacks: a UTF-8 file.
    QTest::newRow("UTF-8 file holding only such characters stays UTF-8")
        << QByteArray("[Main]\r\nTitle=Server \xCE\xA9 \xC3\x9C"
                      "bersicht\r\n")
        << QStringLiteral("Domäne")
        << QByteArray("[Main]\r\nTitle=Server \xCE\xA9 \xC3\x9C"
                      "bersicht\r\nk=Dom\xC3\xA4ne\r\n");
    // Text Windows-1252 holds whose Windows bytes would read as other UTF-8 text is written in UTF-8, and
    // such a line leaves the file a Windows file.
    QTest::newRow("Windows text whose bytes form UTF-8")
        << QByteArray() << QStringLiteral("Fuß–Weg") << QByteArray("[Main]\r\nk=Fu\xC3\x9F\xE2\x80\x93Weg\r\n");
    QTest::newRow("file with such a line stays Windows-1252")
        << QByteArray("[Main]\r\nTitle=Ma\xC3\x9F\xE2\x84\xA2 Liste\r\n") << QStringLiteral("Domäne")
        << QByteArray("[Main]\r\nTitle=Ma\xC3\x9F\xE2\x84\xA2 Liste\r\nk=Dom\xE4ne\r\n");
    // Notepad's "UTF-8 with BOM" holding only ASCII: the mark says UTF-8.
    QTest::newRow("UTF-8 mark, ASCII only: UTF-8")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nx=1\r\n") << QStringLiteral("Domäne")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nx=1\r\nk=Dom\xC3\xA4ne\r\n");
}

void IniFileTest::writeValue_newLinesTakeTheFilesCodePage()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (!before.isEmpty())
        writeFile(before);
    QVERIFY(IniFile::writeValue(path(), "Main", "k", value));
    QCOMPARE(fileBytes(), after);
    QCOMPARE(IniFile::readValue(path(), "Main", "k", QString()), value);
}

void IniFileTest::writeValue_keepsOneLine_whenValueHoldsLineBreaks()
{
    // A value must not smuggle keys or sections into the file.
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", "a\r\n[SQL]\nCount=99"));
    QCOMPARE(IniFile::sections(path()), QStringList({ "Main" }));
    QCOMPARE(IniFile::readValue(path(), "Main", "Title", QString()), QStringLiteral("a [SQL] Count=99"));
    QVERIFY(!IniFile::hasKey(path(), "SQL", "Count"));
}

void IniFileTest::writeValue_fails_whenFolderMissingOrNameInvalid()
{
    QVERIFY(!IniFile::writeValue(m_dir.filePath(QStringLiteral("missing/list.ini")), "Main", "Title", "x"));
    QVERIFY(!IniFile::lastError().isEmpty());
    QVERIFY(!IniFile::writeValue(path(), "", "Title", "x"));
    QVERIFY(!IniFile::writeValue(path(), "Main", "", "x"));
    QVERIFY(!IniFile::writeValue(path(), "Main", "a=b", "x"));
    QVERIFY(!IniFile::writeValue(path(), "Ma]in", "Title", "x"));
    QVERIFY(!QFile::exists(path()));
    QVERIFY(IniFile::writeValue(path(), "Main", "Title", "x"));
    QVERIFY(IniFile::lastError().isEmpty());
    // Text no encoding keeps (half of a UTF-16 pair) is refused, not stored as something else.
    QVERIFY(!IniFile::writeValue(path(), "Main", "Title", QString(QChar(0xD83D)) + u'x'));
    QVERIFY(!IniFile::lastError().isEmpty());
    QCOMPARE(fileBytes(), QByteArray("[Main]\r\nTitle=x\r\n"));
}

void IniFileTest::writeSection_replacesOrEmptiesSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("after");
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
    if (!before.isEmpty())
        writeFile(before);
    QVERIFY(IniFile::writeSection(path(), section, text));
    QCOMPARE(fileBytes(), after);
}

void IniFileTest::keys_listInFileOrder()
{
    writeFile(listFile);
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
    QVERIFY(IniFile::deleteKey(path(), "A", "missing"));
    QCOMPARE(fileBytes(), QByteArray("[A]\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"));
    QVERIFY(IniFile::deleteSection(path(), "A"));
    QCOMPARE(fileBytes(), QByteArray("[B]\r\nz=3\r\n"));
    QVERIFY(IniFile::deleteSection(path(QStringLiteral("other.ini")), "A"));
    QVERIFY(!QFile::exists(path(QStringLiteral("other.ini"))));
}

void IniFileTest::writeValue_concurrentWriters_loseNoKeys()
{
    // Each writer reads the file afresh under the lock, so none overwrites the other's keys.
    const int perWriter = 40;
    auto writer = [this](const QString &prefix) {
        for (int i = 0; i < perWriter; ++i)
            IniFile::writeValue(path(), "Version", prefix + QString::number(i), QString::number(i));
    };
    std::thread first(writer, QStringLiteral("Morvane"));
    std::thread second(writer, QStringLiteral("Tabulo"));
    first.join();
    second.join();
    QCOMPARE(IniFile::keys(path(), "Version").size(), 2 * perWriter);
    QCOMPARE(IniFile::readValue(path(), "Version", "Tabulo39", QString()), QStringLiteral("39"));
}

void IniFileTest::writeValue_generatedTexts_readBackInEveryKindOfFile_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("utf16");
    QTest::newRow("new file") << QByteArray() << false;
    QTest::newRow("Windows-1252 CRLF") << QByteArray("[Main]\r\nTitle=Gr\xfc\xdfe \x96 Ma\xdf\r\n") << false;
    QTest::newRow("Notepad UTF-8") << QByteArray("[Main]\nNote=10k\xce\xa9\n") << false;
    QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbf[Main]\r\nNote=Fu\xc3\x9f\r\n") << false;
    QTest::newRow("UTF-16") << QByteArray() << true;
}

/** Hundreds of texts drawn from every script and symbol users type, each read back as written, twice. */
void IniFileTest::writeValue_generatedTexts_readBackInEveryKindOfFile()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, utf16);
    if (utf16) {
        const QString text = QStringLiteral("[Main]\r\nNote=Schl\u00fcssel\r\n");
        start = QByteArray("\xff\xfe")
            + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * int(sizeof(char16_t)));
    }
    if (!start.isEmpty())
        writeFile(start);
    const QString pool
        = QStringLiteral("abcXYZ019 -_.,:/\\()\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df\u00e9\u00b5\u00b2"
                         "\u00b0\u00a7\u00a9\u20ac\u2013\u2014\u201e\u201c\u2122\u00c3\u00ce\u00e2"
                         "\u03a9\u0394\u03bc\u03c0\u0436\u0421\u0435\u05e9\u05dc\u05d5\u05dd\u4e2d"
                         "\u00bc\u00bf\u00ab\u00bb");
    QRandomGenerator random(4711);
    QMap<QString, QString> written;
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 300; ++n) {
            QString value;
            const int length = 1 + int(random.bounded(24));
            for (int i = 0; i < length; ++i)
                value += pool.at(int(random.bounded(pool.size())));
            if (random.bounded(10) == 0)
                value += QString::fromUcs4(U"\U0001F600", 1);
            value = value.trimmed();
            if (value.isEmpty())
                continue;
            const QString key = QStringLiteral("K%1").arg(n);
            QVERIFY2(IniFile::writeValue(path(), QStringLiteral("Main"), key, value), qPrintable(value));
            written.insert(key, value);
        }
    }
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        QCOMPARE(IniFile::readValue(path(), QStringLiteral("Main"), it.key(), QString()), it.value());
}

QTEST_GUILESS_MAIN(IniFileTest)
#include "IniFileTest.moc"
