#include "DesktopApplication.h"
#include "FocusedButtonKeys.h"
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
    void enter_pressesTheFocusedButton();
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

void DesktopApplicationTest::enter_pressesTheFocusedButton()
{
    QVERIFY(FocusedButtonKeys::isInstalled());
    // A dialog whose buttons are no default buttons (as the record editors' are), and its default button.
    QDialog dialog;
    auto *save = new QPushButton(QStringLiteral("&Aktualisieren"), &dialog);
    auto *close = new QPushButton(QStringLiteral("S&chliessen"), &dialog);
    save->setAutoDefault(false);
    close->setAutoDefault(false);
    close->setDefault(true);
    save->move(0, 0);
    close->move(0, 40);
    int saved = 0;
    int closed = 0;
    connect(save, &QPushButton::clicked, &dialog, [&saved] { ++saved; });
    connect(close, &QPushButton::clicked, &dialog, [&closed] { ++closed; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    save->setFocus(Qt::TabFocusReason);

    QTest::keyClick(save, Qt::Key_Return);
    QCOMPARE(saved, 1);
    QTest::keyClick(save, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(saved, 2);
    // A held key presses once; Enter with Ctrl, Alt or Shift is the window's.
    QTest::simulateEvent(save, true, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCOMPARE(saved, 2);
    QTest::keyClick(save, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(saved, 2);
    // The default button is not pressed while another has the focus; with the focus it is.
    QCOMPARE(closed, 0);
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Return);
    QCOMPARE(closed, 1);
    QCOMPARE(saved, 2);

    // A window that is no dialog (the update wizard's): Qt's buttons there ignore Enter of their own.
    QWidget window;
    auto *start = new QPushButton(QStringLiteral("&Starten"), &window);
    int started = 0;
    connect(start, &QPushButton::clicked, &window, [&started] { ++started; });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(started, 1);
}

int main(int argc, char *argv[])
{
    DesktopApplication app(argc, argv, programPicture);
    DesktopApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopApplicationTest.moc"
