/*
 * Saves, reads, creates and removes list definitions as real files and compares them byte for byte
 * where the encoding matters. A list is a text file with one [Main] section, named after the list,
 * in the folder modGeneral::ReportPath. That path is global, and init points it at a new temporary
 * folder before each test, so a test finds no lists but its own. Most tests take the same way:
 * create the file, fill a ListDefinition, write it and read it back. create, write and remove
 * answer with an empty text on success and an error message otherwise.
 */
#include "ListDefinition.h"

#include <Globals.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

/** A file as Notepad saves it in "Unicode": UTF-16 little endian with its mark. */
QByteArray utf16le(const QString &text)
{
    // The encoder writes no mark unless told to, so the two bytes FF FE are put in front by hand.
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened gives the same empty result as an empty one, so the comparisons
    // expect bytes that are not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ListDefinitionTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writeAndRead_keepsKeysInOrder();
    void read_missingFileOrKeysGiveEmptyValues();
    void read_fileMadeOnWindows();
    void write_titleBeyondWindows1252_makesTheWholeListUtf16();
    void write_listFileKeepsItsEncoding_data();
    void write_listFileKeepsItsEncoding();
    void read_longValuesWhole();
    void create_refusesNamesOutsideReportFolder_data();
    void create_refusesNamesOutsideReportFolder();
    void createAndRemove();
    void orientationValue_data();
    void orientationValue();

private:
    // Assigning a new folder deletes the old one with all its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ListDefinitionTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The lists go one level below the temporary folder, so a name such as "../Ausbruch" would
    // land inside it, where the test can look for it.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Rpt")));
    // The slash at the end is needed, because a list's name is appended to the path as it stands.
    modGeneral::ReportPath = m_dir->path() + QStringLiteral("/Rpt/");
}

void ListDefinitionTest::writeAndRead_keepsKeysInOrder()
{
    const QString name = QStringLiteral("Server Liste");
    QCOMPARE(ListDefinition::create(name), QString());
    // A new list holds the section line and no keys; write adds those.
    QCOMPARE(fileBytes(modGeneral::ReportPath + name), QByteArray("[Main]\r\n"));

    ListDefinition d;
    // An empty value is still written as a line, "Title=", so the key keeps its place for a later
    // save.
    d.Title = QString();
    d.Table = QStringLiteral("Server");
    d.Fields = QStringLiteral("Name, Domäne");
    d.FieldsOrder = QStringLiteral("Name,IP-Adresse,Domäne");
    d.Orientation = QStringLiteral("1");
    d.Sort = QStringLiteral("Name");
    d.Layout = QStringLiteral("10%|>45%|45%");
    d.write(name);
    // A new list file is written in the Windows code page, as the lists made on Windows are.
    QCOMPARE(fileBytes(modGeneral::ReportPath + name),
        QByteArray("[Main]\r\nTitle=\r\nTable=Server\r\nFields=Name, Dom\xE4ne\r\n"
                   "FieldsOrder=Name,IP-Adresse,Dom\xE4ne\r\nOrientation=1\r\nSort=Name\r\n"
                   "Layout=10%|>45%|45%\r\n"));

    // A later save rewrites the values in place.
    d.Title = QStringLiteral("Alle Server");
    d.Orientation = QStringLiteral("0");
    d.write(name);
    // Read from the file again, so the values compared are those that were stored and not those in
    // memory.
    const ListDefinition back = ListDefinition::read(name);
    QCOMPARE(back.Title, d.Title);
    QCOMPARE(back.Table, d.Table);
    QCOMPARE(back.Fields, d.Fields);
    QCOMPARE(back.FieldsOrder, d.FieldsOrder);
    QCOMPARE(back.Orientation, QStringLiteral("0"));
    QCOMPARE(back.Sort, d.Sort);
    QCOMPARE(back.Layout, d.Layout);
    // Title is longer now but still comes first: the save replaced its value and did not add a
    // second line at the end.
    QVERIFY(fileBytes(modGeneral::ReportPath + name).startsWith("[Main]\r\nTitle=Alle Server\r\nTable=Server\r\n"));
    QCOMPARE(ListDefinition::names(), QStringList { name });
    QVERIFY(ListDefinition::exists(name));
}

void ListDefinitionTest::read_missingFileOrKeysGiveEmptyValues()
{
    // A missing list is no error for read: all its values are simply empty.
    const ListDefinition none = ListDefinition::read(QStringLiteral("Gibtsnicht"));
    QVERIFY(none.Title.isEmpty() && none.Table.isEmpty() && none.Fields.isEmpty() && none.Orientation.isEmpty()
        && none.Sort.isEmpty() && none.Layout.isEmpty() && none.FieldsOrder.isEmpty());
    QCOMPARE(ListDefinition::create(QStringLiteral("Leer")), QString());
    // Here the file exists with its section line alone, which has to look the same as no file.
    const ListDefinition empty = ListDefinition::read(QStringLiteral("Leer"));
    QVERIFY(empty.Table.isEmpty() && empty.Orientation.isEmpty());
    // An empty orientation counts as 0.
    QCOMPARE(ListDefinition::orientationValue(empty.Orientation), qint16(0));
}

void ListDefinitionTest::read_fileMadeOnWindows()
{
    QFile file(modGeneral::ReportPath + QStringLiteral("Geräte"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes are those of Windows-1252, one for each umlaut: E4 is ä and DC is Ü. Read as UTF-8
    // they would be invalid.
    file.write("[Main]\r\nTitle=Ger\xE4te der Kunden\r\nTable=DF\xDC\r\nFields=Name, Telefon\r\n"
               "FieldsOrder=Name,Telefon,Benutzer\r\nOrientation=1\r\nSort=Name\r\nLayout=20%|>40%|40%\r\n");
    // Closed before reading, since the written bytes may still be in the buffer.
    file.close();
    const ListDefinition d = ListDefinition::read(QStringLiteral("Geräte"));
    QCOMPARE(d.Title, QStringLiteral("Geräte der Kunden"));
    QCOMPARE(d.Table, QStringLiteral("DFÜ"));
    QCOMPARE(d.Fields, QStringLiteral("Name, Telefon"));
    QCOMPARE(d.Orientation, QStringLiteral("1"));
    QCOMPARE(d.Layout, QStringLiteral("20%|>40%|40%"));
}

void ListDefinitionTest::write_titleBeyondWindows1252_makesTheWholeListUtf16()
{
    // "Ω" has no place in Windows-1252: the whole list becomes UTF-16, which Windows reads as well.
    const QString name = QStringLiteral("Server Übersicht");
    QCOMPARE(ListDefinition::create(name), QString());
    ListDefinition d;
    d.Title = QStringLiteral("Server Ω Übersicht");
    d.Table = QStringLiteral("Server");
    d.Fields = QStringLiteral("Name, Domäne");
    d.FieldsOrder = QStringLiteral("Name,Domäne");
    d.Orientation = QStringLiteral("0");
    d.Sort = QStringLiteral("Domäne");
    d.Layout = QStringLiteral("50%|50%");
    d.write(name);
    // The second save meets a file that is already UTF-16. It has to recognise it, keep a single
    // mark and replace the values without doubling a key.
    d.write(name); // saved again, as the designer does after a change
    QCOMPARE(fileBytes(modGeneral::ReportPath + name),
        utf16le(QStringLiteral("[Main]\r\nTitle=Server Ω Übersicht\r\nTable=Server\r\nFields=Name, Domäne\r\n"
                               "FieldsOrder=Name,Domäne\r\nOrientation=0\r\nSort=Domäne\r\nLayout=50%|50%\r\n")));
    const ListDefinition back = ListDefinition::read(name);
    QCOMPARE(back.Title, d.Title);
    QCOMPARE(back.Fields, d.Fields);
    QCOMPARE(back.Sort, d.Sort);
}

void ListDefinitionTest::write_listFileKeepsItsEncoding_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: a new list
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("saved"); // the file after the two saves
    // The keys after Title as they stand after the second save, in Windows-1252 here and as text
    // for the other encodings below. Sort is Domäne because the test changes it between the saves.
    const QByteArray windows = "Table=Server\r\nFields=Name, Dom\xE4ne\r\nFieldsOrder=Name,Dom\xE4ne\r\n"
                               "Orientation=0\r\nSort=Dom\xE4ne\r\nLayout=50%|50%\r\n";
    const QString text = QStringLiteral("Table=Server\r\nFields=Name, Domäne\r\nFieldsOrder=Name,Domäne\r\n"
                                        "Orientation=0\r\nSort=Domäne\r\nLayout=50%|50%\r\n");
    const QByteArray utf8 = text.toUtf8();
    const QByteArray made = "[Main]\r\n";
    // Builds the expected file for the rows that end up in UTF-16: mark, section, title, then the
    // remaining keys.
    auto unicode = [&](const QString &title) {
        return utf16le(QStringLiteral("[Main]\r\nTitle=") + title + QStringLiteral("\r\n") + text);
    };
    QTest::newRow("€ and ü") << QByteArray() << QStringLiteral("€ für Büros")
                             << made + "Title=\x80 f\xFCr B\xFCros\r\n" + windows;
    // Characters Windows-1252 lacks, wherever they stand: the whole list in UTF-16.
    QTest::newRow("Greek beside Latin") << QByteArray() << QStringLiteral("Widerstand 10kΩ")
                                        << unicode(QStringLiteral("Widerstand 10kΩ"));
    QTest::newRow("Greek before Latin") << QByteArray() << QStringLiteral("ΔT-Wert") << unicode(QStringLiteral("ΔT-Wert"));
    QTest::newRow("Hebrew beside Latin") << QByteArray() << QStringLiteral("שלוםServer")
                                         << unicode(QStringLiteral("שלוםServer"));
    QTest::newRow("pi, square and sharp s") << QByteArray() << QStringLiteral("πr² Fuß") << unicode(QStringLiteral("πr² Fuß"));
    QTest::newRow("中") << QByteArray() << QStringLiteral("中") << unicode(QStringLiteral("中"));
    QTest::newRow("emoji") << QByteArray() << QStringLiteral("😀") << unicode(QStringLiteral("😀"));
    // A title Windows-1252 holds whose bytes, alone in the new list, would read as other UTF-8 text: the
    // title is saved first, so the list is UTF-16 from then on.
    QTest::newRow("Fuß–Weg") << QByteArray() << QStringLiteral("Fuß–Weg") << unicode(QStringLiteral("Fuß–Weg"));
    // In Windows-1252 "ß™" is the bytes DF 99, which also form one valid UTF-8 character, so the
    // bytes alone do not tell the encoding.
    QTest::newRow("x ß™ y") << QByteArray() << QStringLiteral("x ß™ y") << unicode(QStringLiteral("x ß™ y"));
    // The bytes C3 BC 20 CE A9 would come back as "ü Ω" if the file were taken for UTF-8.
    QTest::newRow("mojibake") << QByteArray() << QStringLiteral("Ã¼ Î©") << unicode(QStringLiteral("Ã¼ Î©"));
    // In a list a Windows user wrote the same title stays in the code page.
    const QByteArray windowsList = "[Main]\r\nNotiz=f\xFCr K\xF6ln\r\n";
    // The FC and F6 in the Notiz line cannot be UTF-8, so this file is known to be in the code
    // page before the title is added. The unknown key Notiz has to survive, with the new keys
    // after it.
    QTest::newRow("Windows list, Fuß–Weg") << windowsList << QStringLiteral("Fuß–Weg")
                                           << windowsList + "Title=Fu\xDF\x96Weg\r\n" + windows;
    // The change of encoding covers the whole file, including the line the program did not write.
    QTest::newRow("Windows list, Greek") << windowsList << QStringLiteral("Widerstand 10kΩ")
                                         << utf16le(QStringLiteral("[Main]\r\nNotiz=für Köln\r\nTitle=Widerstand 10kΩ\r\n")
                                                + text);
    // Notepad's UTF-8 lists stay UTF-8.
    const QByteArray notepad = "[Main]\r\nNotiz=10k\xCE\xA9\r\n";
    QTest::newRow("Notepad UTF-8") << notepad << QStringLiteral("Fuß") << notepad + "Title=Fu\xC3\x9F\r\n" + utf8;
    // The mark EF BB BF is kept, and it stays single after two saves.
    QTest::newRow("Notepad UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[Main]\r\n") << QStringLiteral("Fuß–Weg")
                                             << "\xEF\xBB\xBF[Main]\r\nTitle=Fu\xC3\x9F\xE2\x80\x93Weg\r\n" + utf8;
    // Apart from the mark this file is plain ASCII, so the mark alone tells that Domäne has to be
    // saved as UTF-8.
    QTest::newRow("Notepad UTF-8 with mark, ASCII title")
        << QByteArray("\xEF\xBB\xBF[Main]\r\n") << QStringLiteral("Liste")
        << "\xEF\xBB\xBF[Main]\r\nTitle=Liste\r\n" + utf8;
    // Titles the reader would trim or take quotes off are stored between quotes.
    QTest::newRow("quoted title") << QByteArray() << QStringLiteral("\"Kunden\"")
                                  << made + "Title=\"\"Kunden\"\"\r\n" + windows;
    // Stored bare, the title would lose its own single quotes on reading; the double quotes around
    // it are taken off instead.
    QTest::newRow("title in single quotes") << QByteArray() << QStringLiteral("'Server'")
                                            << made + "Title=\"'Server'\"\r\n" + windows;
    QTest::newRow("blanks at the edges") << QByteArray() << QStringLiteral(" Liste mit Leerzeichen ")
                                         << made + "Title=\" Liste mit Leerzeichen \"\r\n" + windows;
    // A0 is the no-break space in Windows-1252. It would be trimmed like a blank, so it needs the
    // quotes too.
    QTest::newRow("no-break space at the end") << QByteArray() << QStringLiteral("Liste\u00A0")
                                               << made + "Title=\"Liste\xA0\"\r\n" + windows;
    // Both rules meet: the space at the end needs quotes, and Windows-1252 lacks the character, so
    // the list becomes UTF-16.
    QTest::newRow("ideographic space at the end")
        << QByteArray() << QStringLiteral("Liste\u3000") << unicode(QStringLiteral("\"Liste\u3000\""));
}

void ListDefinitionTest::write_listFileKeepsItsEncoding()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, title);
    QFETCH(QByteArray, saved);
    const QString name = QStringLiteral("Liste");
    // An empty before stands for a list made by the program; otherwise the given bytes are put in
    // place as somebody else's file.
    if (before.isEmpty()) {
        QCOMPARE(ListDefinition::create(name), QString());
    } else {
        QFile file(ListDefinition::path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    ListDefinition d;
    d.Title = title;
    d.Table = QStringLiteral("Server");
    d.Fields = QStringLiteral("Name, Domäne");
    d.FieldsOrder = QStringLiteral("Name,Domäne");
    d.Orientation = QStringLiteral("0");
    // Differs from the expected bytes on purpose: the second save has to change it to Domäne.
    d.Sort = QStringLiteral("Name");
    d.Layout = QStringLiteral("50%|50%");
    QCOMPARE(d.write(name), QString());
    // Saved again after a change, as the designer does: the file is read back before it is written.
    QCOMPARE(ListDefinition::read(name).Title, title);
    d.Sort = QStringLiteral("Domäne");
    QCOMPARE(d.write(name), QString());
    // Compared after both saves, so a file that changes its encoding or doubles its mark at the
    // second one fails here.
    QCOMPARE(fileBytes(ListDefinition::path(name)), saved);
    const ListDefinition back = ListDefinition::read(name);
    QCOMPARE(back.Title, title);
    QCOMPARE(back.Fields, d.Fields);
    QCOMPARE(back.Sort, d.Sort);
}

void ListDefinitionTest::read_longValuesWhole()
{
    QStringList fields;
    // Feld0 to Feld59 make 350 characters and the 59 separators another 118, together 468, well
    // above the 254 checked below.
    for (int i = 0; i < 60; ++i)
        fields << QStringLiteral("Feld") + QString::number(i);
    ListDefinition d;
    d.Fields = fields.join(QStringLiteral(", "));
    QVERIFY(d.Fields.size() > 254);
    QCOMPARE(ListDefinition::create(QStringLiteral("Lang")), QString());
    d.write(QStringLiteral("Lang"));
    QCOMPARE(ListDefinition::read(QStringLiteral("Lang")).Fields, d.Fields);
}

void ListDefinitionTest::create_refusesNamesOutsideReportFolder_data()
{
    // These names hold a path separator, a colon or the parent folder and so would leave the
    // report folder or not be a plain file name.
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../Ausbruch";
    QTest::newRow("sub folder") << "a/b";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("backslash") << "..\\x";
    QTest::newRow("colon") << "C:Liste";
}

void ListDefinitionTest::create_refusesNamesOutsideReportFolder()
{
    QFETCH(QString, name);
    // The name is refused with the same message for creating and for removing, so remove cannot
    // reach a file outside either.
    QCOMPARE(ListDefinition::create(name), QStringLiteral("Dateiname oder -nummer falsch"));
    QCOMPARE(ListDefinition::remove(name), QStringLiteral("Dateiname oder -nummer falsch"));
    // Where "../Ausbruch" would end up, seen from the folder Rpt.
    QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/Ausbruch")));
    QVERIFY(ListDefinition::names().isEmpty());
}

void ListDefinitionTest::createAndRemove()
{
    QCOMPARE(ListDefinition::create(QStringLiteral("A")), QString());
    QCOMPARE(ListDefinition::create(QStringLiteral("B")), QString());
    QCOMPARE(ListDefinition::names(), (QStringList { "A", "B" }));
    QCOMPARE(ListDefinition::remove(QStringLiteral("A")), QString());
    QCOMPARE(ListDefinition::names(), QStringList { "B" });
    // Removing a list that is already gone gives an error message, not silent success.
    QVERIFY(!ListDefinition::remove(QStringLiteral("A")).isEmpty());
}

void ListDefinitionTest::orientationValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("1") << "1" << 1;
    // The number at the start counts and the rest is ignored, so "1 quer" gives 1, while a text
    // without a number gives 0.
    QTest::newRow("leading number") << "1 quer" << 1;
    // 2.5 lies midway between 2 and 3 and goes to the even 2; rounding halves up would give 3.
    QTest::newRow("half to even") << "2.5" << 2;
    QTest::newRow("no number") << "quer" << 0;
}

void ListDefinitionTest::orientationValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // The result is a qint16 and QCOMPARE wants both sides of one type, hence the conversion.
    QCOMPARE(int(ListDefinition::orientationValue(text)), value);
}

// List files need no window, so a main function without the GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(ListDefinitionTest)
#include "ListDefinitionTest.moc"
