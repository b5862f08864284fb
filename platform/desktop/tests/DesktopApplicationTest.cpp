#include "DesktopApplication.h"
#include "ProgramPicture.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

/** Every program of the suite runs as a German desktop program with its icon on every window. */
class DesktopApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qtTexts_areGerman_data();
    void qtTexts_areGerman();
    void windows_carryTheProgramIcon();
};

void DesktopApplicationTest::qtTexts_areGerman_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("german");
    QTest::newRow("cancel button") << "buttons" << "Cancel" << "Abbrechen";
    QTest::newRow("save button") << "buttons" << "Save" << "Speichern";
    QTest::newRow("close button") << "buttons" << "Close" << "Schließen";
    QTest::newRow("file dialog: folder") << "file" << "lookInLabel" << "Suchen in:";
    QTest::newRow("file dialog: file name") << "file" << "fileNameLabel" << "Datei&name:";
    QTest::newRow("file dialog: save") << "file" << "accept" << "S&peichern";
    QTest::newRow("print dialog") << "print" << "title" << "Drucken";
}

void DesktopApplicationTest::qtTexts_areGerman()
{
    QFETCH(QString, dialog);
    QFETCH(QString, text);
    QFETCH(QString, german);
    QVERIFY2(static_cast<DesktopApplication *>(qApp)->hasGermanQtTexts(),
             "Qt's German texts are missing: install qt6-translations-l10n (scripts/setup-debian.sh)");

    QString shown;
    if (dialog == QLatin1String("buttons")) {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save
                             | QDialogButtonBox::Close);
        const QHash<QString, QDialogButtonBox::StandardButton> buttons { { "Cancel", QDialogButtonBox::Cancel },
            { "Save", QDialogButtonBox::Save }, { "Close", QDialogButtonBox::Close } };
        shown = box.button(buttons.value(text))->text();
    } else if (dialog == QLatin1String("file")) {
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        if (text == QLatin1String("accept"))
            shown = files.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->text();
        else
            shown = files.findChild<QLabel *>(text)->text();
    } else {
        QPrinter printer;
        QPrintDialog print(&printer);
        shown = print.windowTitle();
    }
    QCOMPARE(shown, german);
}

void DesktopApplicationTest::windows_carryTheProgramIcon()
{
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixmap(64, 64).toImage(), programPicture().toImage());
    // Windows made without an icon of their own show it, and so do the window manager and the task bar.
    QDialog dialog;
    QCOMPARE(dialog.windowIcon().cacheKey(), icon.cacheKey());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowHandle()->icon().cacheKey(), icon.cacheKey());
}

int main(int argc, char *argv[])
{
    DesktopApplication app(argc, argv, programPicture);
    DesktopApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopApplicationTest.moc"
