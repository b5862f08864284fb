/*
 * Checks the prompts from both sides: with a script installed, what is recorded and answered, and
 * with the Qt dialogs, what really appears on screen. The dialog calls block, so a test first arms
 * onNextDialog(), then asks its question; the armed action runs inside the dialog's own event
 * loop, reads what it shows and closes it. What the action stored is compared once the call has
 * returned. A ScriptedPrompts object is local to its test, so the Qt dialogs are in use again for
 * the next one.
 */
#include <PromptBackend.h>
#include <ScriptedPrompts.h>
#include <UiPrompts.h>
#include <WidgetPrompts.h>

#include <QtTest>
#include <QtWidgets>

#include <functional>

// Qt Test runs each private slot as a test, and a slot with the ending _data supplies the rows for
// the test of the same name. The helper is no slot, so it is not run by itself.
class UiPromptsTest : public QObject
{
    Q_OBJECT

private slots:
    void scripted_returnsPreparedAnswersAndRecordsPrompts();
    void scripted_unansweredPrompt_givesSafeDefault_data();
    void scripted_unansweredPrompt_givesSafeDefault();
    void scripted_answerOfOtherKind_isKeptForItsOwnPrompt();
    void scripted_restoresPreviousBackend();
    void widgets_messageBox_showsGermanButtons_data();
    void widgets_messageBox_showsGermanButtons();
    void widgets_messageBox_enterPressesTheDefaultButton();
    void widgets_inputBox_returnsTextOrNothing();
    void widgets_saveFile_returnsFileAndFilterIndex();
    void fileDialogs_startInTheDocumentsFolderNeverTheProgramsFolder_data();
    void fileDialogs_startInTheDocumentsFolderNeverTheProgramsFolder();
    void shownText_closingMarkStaysWithItsWord();
    void qtNameFilters_convertsFilterText_data();
    void qtNameFilters_convertsFilterText();

private:
    /** Runs action on the next modal dialog as soon as it shows (bounded wait). */
    void onNextDialog(std::function<void(QWidget *)> action);
};

// Call it before the question that opens the dialog, once for each dialog. The action may capture
// locals by reference, because the blocking question keeps them alive until the dialog has closed.
void UiPromptsTest::onNextDialog(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer(this);
    // Lives on the heap because the lambda holds only a copy of the pointer; whichever branch ends
    // the waiting deletes it, so exactly one of them may run.
    auto *deadline = new QElapsedTimer;
    deadline->start();
    connect(timer, &QTimer::timeout, this, [timer, deadline, action] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog && dialog->isVisible()) {
            // Stopped before the action, which may process events itself: another tick would run
            // the action again and use the deleted deadline. The timer is removed with
            // deleteLater() because this code runs from its own signal.
            timer->stop();
            timer->deleteLater();
            delete deadline;
            action(dialog);
        } else if (deadline->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete deadline;
            // Only reports that the five seconds are over; whether the test fails is left to the
            // comparisons that follow the question.
            qWarning("no dialog appeared");
        }
    });
    // Looks every 10 ms. The first tick can come only when an event loop runs, which is normally
    // that of the dialog.
    timer->start(10);
}

void UiPromptsTest::scripted_returnsPreparedAnswersAndRecordsPrompts()
{
    // From here on the static functions of UiPrompts reach this object, without being handed it.
    ScriptedPrompts prompts;
    // The answers are queued in the order of the questions below: message, input, save, colour,
    // print. Two of them swapped would leave the front answer waiting and the questions
    // unanswered.
    prompts.answerMessage(UiPrompts::Result::Yes);
    prompts.answerInput(QStringLiteral("Neue Liste"));
    // The values are accepted, fileName and filterIndex, in the order FileAnswer declares them.
    prompts.answerSaveFile({true, QStringLiteral("/tmp/doku.htm"), 2});
    prompts.answerColor(QColor(Qt::red));
    prompts.answerPrint(true);

    QCOMPARE(UiPrompts::message("Wirklich löschen?", UiPrompts::Buttons::YesNo, UiPrompts::Icon::Question, "Löschen"),
             UiPrompts::Result::Yes);
    QCOMPARE(UiPrompts::input("Name der Liste:", "Liste", "Liste1"), std::optional<QString>("Neue Liste"));
    UiPrompts::FileRequest request;
    request.title = QStringLiteral("Netzwerkdokumentation exportieren");
    request.filter = QStringLiteral("Word Dokumente (*.rtf)|*.rtf|Internet Seiten (*.htm)|*.htm;*.html");
    const UiPrompts::FileAnswer file = UiPrompts::saveFile(request);
    QVERIFY(file.accepted);
    QCOMPARE(file.fileName, QStringLiteral("/tmp/doku.htm"));
    QCOMPARE(file.filterIndex, 2);
    QCOMPARE(UiPrompts::color(Qt::white), std::optional<QColor>(QColor(Qt::red)));
    // A null printer is fine here, as the script does not touch it; the Qt dialogs would answer
    // false.
    QVERIFY(UiPrompts::print(nullptr));

    QCOMPARE(prompts.prompts().size(), 5);
    const ScriptedPrompts::Prompt &first = prompts.prompts().at(0);
    QCOMPARE(first.text, QStringLiteral("Wirklich löschen?"));
    QCOMPARE(first.title, QStringLiteral("Löschen"));
    QCOMPARE(first.icon, UiPrompts::Icon::Question);
    QCOMPARE(first.buttons, UiPrompts::Buttons::YesNo);
    // Index 1 is the input box, the second question asked; index 2 is the save dialog.
    QCOMPARE(prompts.prompts().at(1).defaultText, QStringLiteral("Liste1"));
    QCOMPARE(prompts.prompts().at(2).kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(prompts.prompts().at(2).fileRequest.filter, request.filter);
    // Together these two show that the script fitted exactly: no question went without an answer
    // and no answer was left over.
    QVERIFY(prompts.unanswered().isEmpty());
    QCOMPARE(prompts.pendingAnswers(), 0);
}

// One row for each button set, with the result expected when nothing was prepared. Only the lone
// OK is answered with agreement.
void UiPromptsTest::scripted_unansweredPrompt_givesSafeDefault_data()
{
    QTest::addColumn<UiPrompts::Buttons>("buttons");
    QTest::addColumn<UiPrompts::Result>("expected");
    QTest::newRow("OK") << UiPrompts::Buttons::Ok << UiPrompts::Result::Ok;
    QTest::newRow("OK/Abbrechen") << UiPrompts::Buttons::OkCancel << UiPrompts::Result::Cancel;
    QTest::newRow("Ja/Nein") << UiPrompts::Buttons::YesNo << UiPrompts::Result::No;
    QTest::newRow("Ja/Nein/Abbrechen") << UiPrompts::Buttons::YesNoCancel << UiPrompts::Result::Cancel;
}

void UiPromptsTest::scripted_unansweredPrompt_givesSafeDefault()
{
    QFETCH(UiPrompts::Buttons, buttons);
    QFETCH(UiPrompts::Result, expected);
    ScriptedPrompts prompts;
    // Must stand before the question. It keeps the expected warning out of the log and also fails
    // the test if that warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unanswered message box"));
    QCOMPARE(UiPrompts::message("Frage", buttons, UiPrompts::Icon::Critical), expected);
    QCOMPARE(prompts.unanswered().size(), 1);
    QCOMPARE(prompts.unanswered().at(0).text, QStringLiteral("Frage"));
    QCOMPARE(prompts.unanswered().at(0).icon, UiPrompts::Icon::Critical);
}

// A message answer stays at the front while four questions of other kinds pass by, each refused
// with its own default and a warning.
void UiPromptsTest::scripted_answerOfOtherKind_isKeptForItsOwnPrompt()
{
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unanswered input box"));
    QCOMPARE(UiPrompts::input("Name:"), std::nullopt);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unanswered open-file dialog"));
    QVERIFY(!UiPrompts::openFile({}).accepted);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unanswered colour dialog"));
    QCOMPARE(UiPrompts::color(Qt::blue), std::nullopt);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unanswered print dialog"));
    QVERIFY(!UiPrompts::print(nullptr));
    QCOMPARE(prompts.unanswered().size(), 4);
    // OK proves that the queued answer was used, since an unanswered OK/Cancel box would give
    // Cancel. The count of unanswered questions stays at 4 for the same reason.
    QCOMPARE(UiPrompts::message("Fertig", UiPrompts::Buttons::OkCancel), UiPrompts::Result::Ok);
    QCOMPARE(prompts.unanswered().size(), 4);
}

// Nests two scripts and follows the backend back out: inner, then outer, then the one from the
// start.
void UiPromptsTest::scripted_restoresPreviousBackend()
{
    PromptBackend *original = UiPrompts::backend();
    // With no backend installed UiPrompts hands out its one static WidgetPrompts object, so
    // comparing addresses at the end is enough.
    QVERIFY(dynamic_cast<WidgetPrompts *>(original));
    {
        ScriptedPrompts outer;
        {
            ScriptedPrompts inner;
            QCOMPARE(UiPrompts::backend(), &inner);
        }
        QCOMPARE(UiPrompts::backend(), &outer);
    }
    QCOMPARE(UiPrompts::backend(), original);
}

// click holds the caption of the button to press; "<escape>" is no caption but tells the test to
// press the Escape key instead.
void UiPromptsTest::widgets_messageBox_showsGermanButtons_data()
{
    QTest::addColumn<UiPrompts::Buttons>("buttons");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("click");
    QTest::addColumn<UiPrompts::Result>("expected");
    QTest::newRow("OK") << UiPrompts::Buttons::Ok << QStringList {"OK"} << "OK" << UiPrompts::Result::Ok;
    QTest::newRow("OK/Abbrechen") << UiPrompts::Buttons::OkCancel << QStringList {"OK", "Abbrechen"} << "Abbrechen"
                                  << UiPrompts::Result::Cancel;
    QTest::newRow("Ja/Nein") << UiPrompts::Buttons::YesNo << QStringList {"Ja", "Nein"} << "Ja"
                             << UiPrompts::Result::Yes;
    QTest::newRow("Ja/Nein/Abbrechen") << UiPrompts::Buttons::YesNoCancel << QStringList {"Ja", "Nein", "Abbrechen"}
                                       << "Nein" << UiPrompts::Result::No;
    // A Yes/No box has no cancel button, so Escape has to count as "Nein".
    QTest::newRow("escape") << UiPrompts::Buttons::YesNo << QStringList {"Ja", "Nein"} << "<escape>"
                            << UiPrompts::Result::No;
}

// Reads title, text, icon and captions from the open box, answers it as the row says and compares
// everything afterwards.
void UiPromptsTest::widgets_messageBox_showsGermanButtons()
{
    QFETCH(UiPrompts::Buttons, buttons);
    QFETCH(QStringList, texts);
    QFETCH(QString, click);
    QFETCH(UiPrompts::Result, expected);
    // Filled by the action while message() below is blocked, and therefore declared outside it.
    QStringList shown;
    QString shownText;
    QString shownTitle;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    onNextDialog([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return;
        shownText = box->text();
        shownTitle = box->windowTitle();
        shownIcon = box->icon();
        for (QAbstractButton *button : box->buttons())
            shown.append(button->text());
        if (click == QLatin1String("<escape>")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == click)
                button->click();
        }
    });
    // The text has a space before its mark on purpose: the box must show it as a non-breaking
    // space, which shownText() puts in.
    const UiPrompts::Result result = UiPrompts::message("Die Datei fehlt !", buttons, UiPrompts::Icon::Exclamation,
                                                        "Tabulo");
    QCOMPARE(result, expected);
    // Both lists are sorted because the box may list its buttons in an order that depends on the
    // style; only the set of captions is tested.
    shown.sort();
    texts.sort();
    QCOMPARE(shown, texts);
    QCOMPARE(shownText, QStringLiteral("Die Datei fehlt\u00A0!"));
    QCOMPARE(shownTitle, QStringLiteral("Tabulo"));
    QCOMPARE(shownIcon, QMessageBox::Warning);
}

// Runs the same Yes/No question twice, changing only the default button, so that a different
// answer can come from nothing else.
void UiPromptsTest::widgets_messageBox_enterPressesTheDefaultButton()
{
    // A question whose default is its second button: Enter answers "Nein"; by default Enter answers "Ja".
    for (const auto &[choice, expected] : { std::pair(UiPrompts::DefaultButton::Second, UiPrompts::Result::No),
                                            std::pair(UiPrompts::DefaultButton::First, UiPrompts::Result::Yes) }) {
        QString defaultText;
        // Armed anew in each pass, since one call serves a single dialog.
        onNextDialog([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box)
                return;
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(UiPrompts::message("Server 'SRV1' mit sämtlichen Daten aus der Datenbank löschen?",
                                    UiPrompts::Buttons::YesNo, UiPrompts::Icon::Question, QString(), choice),
                 expected);
        // Checks the caption as well as the result: the button marked as default must be the one
        // that Enter pressed.
        QCOMPARE(defaultText, UiPrompts::buttonText(expected));
    }
}

// First confirms a changed text, then cancels the same question.
void UiPromptsTest::widgets_inputBox_returnsTextOrNothing()
{
    QStringList buttonTexts;
    onNextDialog([&](QWidget *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (!input)
            return;
        for (QPushButton *button : input->findChildren<QPushButton *>())
            buttonTexts.append(button->text());
        // Replaces the start text "x", so the answer shows that the edited text is returned and
        // not the default.
        input->setTextValue(QStringLiteral("Druckerliste"));
        input->accept();
    });
    QCOMPARE(UiPrompts::input("Name:", "Liste", "x"), std::optional<QString>("Druckerliste"));
    buttonTexts.sort();
    QCOMPARE(buttonTexts, QStringList({"Abbrechen", "OK"}));

    onNextDialog([](QWidget *dialog) {
        if (auto *input = qobject_cast<QInputDialog *>(dialog))
            input->reject();
    });
    // A cancel gives no value at all, not the start text "x".
    QCOMPARE(UiPrompts::input("Name:", "Liste", "x"), std::nullopt);
}

// Chooses the second filter and a new file in a temporary folder, then expects both back in the
// answer.
void UiPromptsTest::widgets_saveFile_returnsFileAndFilterIndex()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList filters;
    onNextDialog([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        if (!files)
            return;
        filters = files->nameFilters();
        // Index 1 in Qt's list is the second filter, which must come back as filterIndex 2.
        files->selectNameFilter(filters.value(1));
        files->selectFile(dir.filePath(QStringLiteral("doku.htm")));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // cast changes only the access and the file dialog's own accept() still runs.
        static_cast<QDialog *>(files)->accept();
    });
    UiPrompts::FileRequest request;
    request.title = QStringLiteral("Netzwerkdokumentation exportieren");
    request.filter = QStringLiteral("Word Dokumente (*.rtf)|*.rtf|Internet Seiten (*.htm)|*.htm;*.html");
    request.directory = dir.path();
    // The leading dot is allowed. The chosen name already ends in ".htm", so this extension must
    // not be added to it.
    request.defaultExtension = QStringLiteral(".rtf");
    const UiPrompts::FileAnswer answer = UiPrompts::saveFile(request);
    QCOMPARE(filters, QStringList({"Word Dokumente (*.rtf)", "Internet Seiten (*.htm *.html)"}));
    QVERIFY(answer.accepted);
    QCOMPARE(answer.filterIndex, 2);
    QCOMPARE(answer.fileName, dir.filePath(QStringLiteral("doku.htm")));

    onNextDialog([](QWidget *dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(dialog))
            files->reject();
    });
    // Asks again with the same request; cancelling must give an answer that is not accepted.
    QVERIFY(!UiPrompts::saveFile(request).accepted);
}

// The words in the directory, fileName and start columns stand for folders that exist only once
// the test has made its temporary home, so they are replaced by paths there.
void UiPromptsTest::fileDialogs_startInTheDocumentsFolderNeverTheProgramsFolder_data()
{
    QTest::addColumn<bool>("documentsThere"); // the folder the desktop names as documents folder exists
    QTest::addColumn<QString>("directory"); // the request's; "program": the program's folder, "current": the working folder
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("start"); // "documents", "home", "own": the request's folder kept
    QTest::newRow("logo, first time") << true << "" << "" << "documents";
    QTest::newRow("no documents folder") << false << "" << "" << "home";
    QTest::newRow("export into the program's folder") << true << "program" << "" << "documents";
    QTest::newRow("the folder the program runs in") << true << "current" << "" << "documents";
    QTest::newRow("a folder chosen before") << true << "own" << "doku.rtf" << "own";
    // A file with an absolute path is enough: the request must pass unchanged, with its directory
    // still empty, though no documents folder exists.
    QTest::newRow("a file with its folder") << false << "" << "own" << "own";
}

// Builds a temporary home with its own desktop settings, then checks the start folder in the
// requests the backend receives and, for the documents rows, in the real dialog.
void UiPromptsTest::fileDialogs_startInTheDocumentsFolderNeverTheProgramsFolder()
{
    QFETCH(bool, documentsThere);
    QFETCH(QString, directory);
    QFETCH(QString, fileName);
    QFETCH(QString, start);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldCurrent = QDir::currentPath();
    // Runs on each way out, including the return a failed QVERIFY makes. Being declared after
    // home, it is destroyed first, so the process leaves the temporary folder before that is
    // deleted.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        QDir::setCurrent(oldCurrent);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // QStandardPaths reads the documents folder from this file in the configuration folder, so
    // both variables must already point into the temporary home.
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    dirs.close();
    const QString documents = home.filePath(QStringLiteral("Dokumente"));
    if (documentsThere)
        QVERIFY(QDir().mkpath(documents));
    const QString own = home.filePath(QStringLiteral("Berichte"));
    QVERIFY(QDir().mkpath(own));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("work"))));
    // A working folder of its own, different from home, documents and the program's folder, so
    // that each row tests one condition alone.
    QDir::setCurrent(home.filePath(QStringLiteral("work")));

    UiPrompts::FileRequest request;
    request.title = QStringLiteral("Logo für Dokummentation");
    // The added slash makes the text differ from the program's path, so the row passes only if
    // folders are compared by their canonical paths.
    if (directory == QLatin1String("program"))
        request.directory = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    else if (directory == QLatin1String("current"))
        request.directory = QDir::currentPath();
    else if (directory == QLatin1String("own"))
        request.directory = own;
    request.fileName = fileName == QLatin1String("own") ? own + QStringLiteral("/logo.bmp") : fileName;
    // In the "own" rows the request's directory is expected back as it was. For the file with its
    // folder that is an empty text, and both canonical paths below are then empty and equal.
    const QString expected = start == QLatin1String("documents") ? documents
        : start == QLatin1String("home")                         ? home.path()
                                                                 : request.directory;

    // Records the requests after UiPrompts has set the start folder, as this happens before the
    // backend is called. No answers are prepared: both dialogs count as cancelled and only their
    // requests matter.
    ScriptedPrompts prompts;
    UiPrompts::openFile(request);
    UiPrompts::saveFile(request);
    QCOMPARE(prompts.prompts().size(), 2);
    for (const ScriptedPrompts::Prompt &asked : prompts.prompts()) {
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(asked.fileRequest.directory).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
        QCOMPARE(asked.fileRequest.fileName, request.fileName);
    }
    if (start != QLatin1String("documents"))
        return;

    // The real dialog shows that folder.
    QString shown;
    onNextDialog([&shown](QWidget *dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            shown = files->directory().canonicalPath();
            files->reject();
        }
    });
    // Returns to the Qt dialogs while the script still exists. Its destructor then finds that it
    // is no longer the current backend and changes nothing.
    UiPrompts::setBackend(nullptr);
    QVERIFY(!UiPrompts::openFile(request).accepted);
    QCOMPARE(shown, QFileInfo(documents).canonicalFilePath());
}

// Tests the replacement as text first, then lays the message out to show what it does to the line
// break.
void UiPromptsTest::shownText_closingMarkStaysWithItsWord()
{
    const QString text = QStringLiteral("Die Adresse 'https://www.tabulo-dokumentation.de' konnte nicht geöffnet werden !");
    const QString shown = WidgetPrompts::shownText(text);
    QCOMPARE(shown.size(), text.size());
    // Only the space before "?" changes: the one after it is followed by "J", and "!" has no space
    // in front.
    QCOMPARE(WidgetPrompts::shownText(QStringLiteral("Fortfahren ? Ja!")), QStringLiteral("Fortfahren\u00A0? Ja!"));

    // Laid out where the line ends just after "werden", the mark goes to the next line with its word.
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    // Wide enough for the text without its last two characters, the space and the mark. The 1
    // added is slack against rounding.
    const qreal width = metrics.horizontalAdvance(text.left(text.size() - 2)) + 1;
    // Breaks the text at word boundaries to the given width and returns what stands on the last
    // line.
    const auto lastLine = [&](const QString &laidOut) {
        QTextLayout layout(laidOut, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QString last;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before start and length are read, because it decides how much
            // text the line takes.
            line.setLineWidth(width);
            last = laidOut.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return last;
    };
    QCOMPARE(lastLine(text), QStringLiteral("!")); // the fault the box showed
    // The non-breaking space ties the mark to "werden", so both move down together.
    QVERIFY2(lastLine(shown).endsWith(QStringLiteral("werden\u00A0!")), qPrintable(lastLine(shown)));
}

// Covers names with and without patterns in brackets, and the two inputs that form no complete
// pair.
void UiPromptsTest::qtNameFilters_convertsFilterText_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("export") << "Word Dokumente (*.rtf)|*.rtf|Internet Seiten (*.htm)|*.htm;*.html"
                            << QStringList {"Word Dokumente (*.rtf)", "Internet Seiten (*.htm *.html)"};
    QTest::newRow("logo") << "Unterstützte Formate|*.bmp;*.gif;*.jpg"
                          << QStringList {"Unterstützte Formate (*.bmp *.gif *.jpg)"};
    // Splitting an empty text gives one empty part, a name without patterns, and so no filter.
    QTest::newRow("empty") << "" << QStringList {};
    QTest::newRow("name without patterns") << "Alle" << QStringList {};
}

void UiPromptsTest::qtNameFilters_convertsFilterText()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(WidgetPrompts::qtNameFilters(filter), expected);
}

// Creates a QApplication, which the dialogs and fonts need, because QtWidgets is included above.
// The moc file is included after it since the class with Q_OBJECT is defined in this source and
// not in a header.
QTEST_MAIN(UiPromptsTest)
#include "UiPromptsTest.moc"
