#include "ListDefinition.h"

#include <Globals.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray fileBytes(const QString &path)
{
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
    void write_titleBeyondWindows1252_leavesTheOtherLinesInWindows1252();
    void read_longValuesWhole();
    void create_refusesNamesOutsideReportFolder_data();
    void create_refusesNamesOutsideReportFolder();
    void createAndRemove();
    void orientationValue_data();
    void orientationValue();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ListDefinitionTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Rpt")));
    modGeneral::ReportPath = m_dir->path() + QStringLiteral("/Rpt/");
}

void ListDefinitionTest::writeAndRead_keepsKeysInOrder()
{
    const QString name = QStringLiteral("Server Liste");
    QCOMPARE(ListDefinition::create(name), QString());
    QCOMPARE(fileBytes(modGeneral::ReportPath + name), QByteArray("[Main]\r\n"));

    ListDefinition d;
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
    const ListDefinition back = ListDefinition::read(name);
    QCOMPARE(back.Title, d.Title);
    QCOMPARE(back.Table, d.Table);
    QCOMPARE(back.Fields, d.Fields);
    QCOMPARE(back.FieldsOrder, d.FieldsOrder);
    QCOMPARE(back.Orientation, QStringLiteral("0"));
    QCOMPARE(back.Sort, d.Sort);
    QCOMPARE(back.Layout, d.Layout);
    QVERIFY(fileBytes(modGeneral::ReportPath + name).startsWith("[Main]\r\nTitle=Alle Server\r\nTable=Server\r\n"));
    QCOMPARE(ListDefinition::names(), QStringList { name });
    QVERIFY(ListDefinition::exists(name));
}

void ListDefinitionTest::read_missingFileOrKeysGiveEmptyValues()
{
    const ListDefinition none = ListDefinition::read(QStringLiteral("Gibtsnicht"));
    QVERIFY(none.Title.isEmpty() && none.Table.isEmpty() && none.Fields.isEmpty() && none.Orientation.isEmpty()
        && none.Sort.isEmpty() && none.Layout.isEmpty() && none.FieldsOrder.isEmpty());
    QCOMPARE(ListDefinition::create(QStringLiteral("Leer")), QString());
    const ListDefinition empty = ListDefinition::read(QStringLiteral("Leer"));
    QVERIFY(empty.Table.isEmpty() && empty.Orientation.isEmpty());
    QCOMPARE(ListDefinition::orientationValue(empty.Orientation), qint16(0));
}

void ListDefinitionTest::read_fileMadeOnWindows()
{
    QFile file(modGeneral::ReportPath + QStringLiteral("Geräte"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Main]\r\nTitle=Ger\xE4te der Kunden\r\nTable=DF\xDC\r\nFields=Name, Telefon\r\n"
               "FieldsOrder=Name,Telefon,Benutzer\r\nOrientation=1\r\nSort=Name\r\nLayout=20%|>40%|40%\r\n");
    file.close();
    const ListDefinition d = ListDefinition::read(QStringLiteral("Geräte"));
    QCOMPARE(d.Title, QStringLiteral("Geräte der Kunden"));
    QCOMPARE(d.Table, QStringLiteral("DFÜ"));
    QCOMPARE(d.Fields, QStringLiteral("Name, Telefon"));
    QCOMPARE(d.Orientation, QStringLiteral("1"));
    QCOMPARE(d.Layout, QStringLiteral("20%|>40%|40%"));
}

void ListDefinitionTest::write_titleBeyondWindows1252_leavesTheOtherLinesInWindows1252()
{
    // "Ω" has no place in Windows-1252: the title line alone is UTF-8, and Windows reads every other line.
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
    d.write(name); // saved again, as the designer does after a change
    QCOMPARE(fileBytes(modGeneral::ReportPath + name),
        QByteArray("[Main]\r\nTitle=Server \xCE\xA9 \xC3\x9C" "bersicht\r\nTable=Server\r\nFields=Name, Dom\xE4ne\r\n"
                   "FieldsOrder=Name,Dom\xE4ne\r\nOrientation=0\r\nSort=Dom\xE4ne\r\nLayout=50%|50%\r\n"));
    const ListDefinition back = ListDefinition::read(name);
    QCOMPARE(back.Title, d.Title);
    QCOMPARE(back.Fields, d.Fields);
    QCOMPARE(back.Sort, d.Sort);
}

void ListDefinitionTest::read_longValuesWhole()
{
    QStringList fields;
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
    QCOMPARE(ListDefinition::create(name), QStringLiteral("Dateiname oder -nummer falsch"));
    QCOMPARE(ListDefinition::remove(name), QStringLiteral("Dateiname oder -nummer falsch"));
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
    QVERIFY(!ListDefinition::remove(QStringLiteral("A")).isEmpty());
}

void ListDefinitionTest::orientationValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("leading number") << "1 quer" << 1;
    QTest::newRow("half to even") << "2.5" << 2;
    QTest::newRow("no number") << "quer" << 0;
}

void ListDefinitionTest::orientationValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(ListDefinition::orientationValue(text)), value);
}

QTEST_GUILESS_MAIN(ListDefinitionTest)
#include "ListDefinitionTest.moc"
