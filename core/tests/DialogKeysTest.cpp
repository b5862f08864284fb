/*
 * Shows each dialog or message box for real, moves the keyboard focus to one of its buttons and
 * sends that button an Enter key, then judges from the result which button was pressed. The Enter
 * handling is installed once for the whole run in initTestCase, so the test functions depend on it
 * without naming it. Prompts and program starts are replaced by recorders, which lets the tests
 * count effects instead of looking at the screen. Replacements reach into global state, so cleanup
 * resets them after each row.
 */
#include "ProgramFixture.h"

#include <FocusedButtonKeys.h>
#include <ScriptedPrompts.h>
#include <UiPrompts.h>
#include <frmAbout.h>
#include <frmOption.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Enter on the focused button, in the dialogs of the program's start and of its help menu, and in its
// message boxes: the button with the focus is pressed, whichever button is the dialog's default.

class DialogKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void options_enterPressesTheFocusedButton_data();
    void options_enterPressesTheFocusedButton();
    void about_enterPressesTheFocusedButton();
    void messageBox_enterPressesTheFocusedButtonNotTheDefault();
};

void DialogKeysTest::initTestCase()
{
    // As every program of the suite does at its start (DesktopApplication).
    FocusedButtonKeys::install();
    QVERIFY(FocusedButtonKeys::isInstalled());
    qputenv("USER", "anna");
    QVERIFY(ProgramFixture::provideTableScript());
}

void DialogKeysTest::cleanup()
{
    // The starter set by the about test captures a local list by reference, so it must be dropped
    // before another test could call it.
    frmAbout::setProgramStarter({});
    ProgramFixture::reset();
}

void DialogKeysTest::options_enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    // Qt tells the main Enter key (Key_Return) from the one on the number pad (Key_Enter), so both
    // are tried on a button that closes the dialog and on one that leaves it open.
    QTest::newRow("Abbrechen, Enter") << "cmdQuit" << int(Qt::Key_Return);
    QTest::newRow("Abbrechen, number pad") << "cmdQuit" << int(Qt::Key_Enter);
    QTest::newRow("a colour, Enter") << "cmdFontColor" << int(Qt::Key_Return);
    QTest::newRow("a colour, number pad") << "cmdBackColor2" << int(Qt::Key_Enter);
}

void DialogKeysTest::options_enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    ScriptedPrompts prompts;
    // Prepared before the key is sent, because a colour button asks for its colour while the key
    // press is still being handled.
    prompts.answerColor(QColor(Qt::red));
    frmOption dialog;
    dialog.show();
    // A widget reports hasFocus() only while its window is the active one, so the checks below
    // would fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *pressed = dialog.findChild<QPushButton *>(button);
    QVERIFY(pressed);
    pressed->setFocus(Qt::TabFocusReason);
    QVERIFY(pressed->hasFocus());

    // A real number pad key arrives with the keypad modifier, so the simulated one carries it too.
    QTest::keyClick(pressed, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (button == QLatin1String("cmdQuit")) {
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(prompts.prompts().isEmpty());
    } else {
        // The colour is chosen, nothing saved, the dialog stays.
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts().first().kind, ScriptedPrompts::Kind::Color);
        // Red sits in the lowest byte of this value: pure red is 0x0000FF here, where Qt's own RGB
        // order would give 0xFF0000.
        QCOMPARE(dialog.colorValue(pressed), quint32(0x0000FF));
        QVERIFY(dialog.isVisible());
    }
}

void DialogKeysTest::about_enterPressesTheFocusedButton()
{
    QStringList started;
    frmAbout::setProgramStarter([&started](const QString &program) {
        started << program;
        return true;
    });
    ScriptedPrompts prompts;
    frmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    // "System Info..." is not the default button: with the focus, Enter presses it and not "OK".
    auto *sysInfo = about.findChild<QPushButton *>(QStringLiteral("cmdSysInfo"));
    auto *ok = about.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QVERIFY(sysInfo && ok);
    sysInfo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sysInfo, Qt::Key_Return);
    QVERIFY(about.isVisible());
    // The press may end in a started program or in a message, depending on the machine, so the sum
    // is compared. Had "OK" been pressed instead, the sum would be 0 and the dialog closed.
    QCOMPARE(started.size() + prompts.prompts().size(), 1);
    ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ok, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!about.isVisible());
}

void DialogKeysTest::messageBox_enterPressesTheFocusedButtonNotTheDefault()
{
    // A delete question's default is "Nein"; the user tabs to "Ja" and presses Enter.
    UiPrompts::setBackend(nullptr);
    QString focused;
    // Queued before the question is asked, because message() blocks until the box is answered; the
    // timer fires inside the event loop of the open box.
    QTimer::singleShot(0, this, [&focused] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton *button : box->buttons()) {
            // Found by its text, since the order of the buttons in a box depends on the platform's
            // style.
            if (button->text() == UiPrompts::buttonText(UiPrompts::Result::Yes)) {
                button->setFocus(Qt::TabFocusReason);
                focused = button->text();
                QTest::keyClick(button, Qt::Key_Return);
                return;
            }
        }
        // Closes the box when no button matched, so the test fails at the comparisons below
        // instead of hanging in the modal loop.
        box->reject();
    });
    const UiPrompts::Result answer
        = UiPrompts::message(QStringLiteral("Kunde 'Dorn OHG' mit sämtlichen Daten aus der Datenbank löschen?"),
                             UiPrompts::Buttons::YesNo, UiPrompts::Icon::Question, QString(),
                             UiPrompts::DefaultButton::Second);
    QCOMPARE(focused, UiPrompts::buttonText(UiPrompts::Result::Yes));
    QCOMPARE(answer, UiPrompts::Result::Yes);
}

QTEST_MAIN(DialogKeysTest)
#include "DialogKeysTest.moc"
