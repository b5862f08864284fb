#include "FakeHost.h"

#include <DesktopSession.h>
#include <EditorForms.h>
#include <RecordBinding.h>
#include <RecordEditor.h>
#include <TestDatabase.h>
#include <db/Recordset.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QVariant scalar(Db::Connection c, const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, c);
    return rs.bof() && rs.eof() ? QVariant() : rs.value(0);
}

/** The file dialogs and message boxes a user met, and what the message boxes said. */
struct Met
{
    int fileDialogs = 0;
    QStringList messages;
};

} // namespace

/**
 * The editors' choosers (the logo file dialog, the record-type menu) used as a user does, on a desktop with
 * a window manager: real key presses and mouse clicks, and the window manager deciding which window is
 * active when a dialog closes.
 */
class RecordEditorDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void returnAfterLogoChooser_savesOrNamesTheMissingName_data();
    void returnAfterLogoChooser_savesOrNamesTheMissingName();
    void zoneRecord_returnNeverReopensTheTypeMenu_data();
    void zoneRecord_returnNeverReopensTheTypeMenu();

private:
    /** Makes the editor of a form over the stand-in of the main window, as the dispatcher does. */
    RecordEditor &makeEditor(const QString &form);
    /** Shows the editor modally, as the dispatcher does, and runs the user's steps in its modal loop once the
     *  window manager has activated it; the editor is closed afterwards if the steps left it open. */
    void exec(const std::function<void()> &steps);
    void clickInto(QWidget *box, const QString &text);

    std::unique_ptr<TestDatabase> m_db;
    FakeHost m_host;
    Db::Recordset m_rs;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<RecordEditor> m_editor;
};

void RecordEditorDesktopTest::init()
{
    DESKTOP_SESSION_OR_SKIP();
}

void RecordEditorDesktopTest::cleanup()
{
    m_editor.reset();
    m_main.reset();
    m_rs.close();
    m_db.reset();
    m_host = FakeHost();
    QApplication::closeAllWindows();
}

RecordEditor &RecordEditorDesktopTest::makeEditor(const QString &form)
{
    m_main = std::make_unique<QWidget>();
    m_main->setWindowTitle(QStringLiteral("Tabulo"));
    m_main->resize(900, 700);
    m_main->show();
    m_host.addNode(QStringLiteral("root"));
    m_editor = std::make_unique<RecordEditor>(*EditorForms::find(form), m_host, m_main.get());
    return *m_editor;
}

void RecordEditorDesktopTest::exec(const std::function<void()> &steps)
{
    QTimer::singleShot(0, m_editor.get(), [this, steps] {
        if (QTest::qWaitForWindowActive(m_editor.get(), 10000))
            steps();
        else
            QTest::qFail("The window manager did not activate the editor", __FILE__, __LINE__);
        if (m_editor->isVisible())
            m_editor->reject();
    });
    m_editor->exec();
}

void RecordEditorDesktopTest::clickInto(QWidget *box, const QString &text)
{
    DesktopSession::click(box);
    QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 5000);
    DesktopSession::keys({ QStringLiteral("ctrl+a"), QStringLiteral("BackSpace") });
    if (!text.isEmpty())
        DesktopSession::type(text);
    QTRY_COMPARE_WITH_TIMEOUT(m_editor->fieldText(box->property("txtFieldsIndex").toInt()), text, 5000);
}

void RecordEditorDesktopTest::returnAfterLogoChooser_savesOrNamesTheMissingName_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("name"); // the customer's name as the user leaves it
    QTest::addColumn<bool>("choose"); // a file chosen, or the dialog left with Escape

    for (const QString &engine : TestDatabase::engines()) {
        for (const bool edit : { false, true }) {
            for (const char *name : { "Neumann KG", "" }) {
                for (const bool choose : { true, false }) {
                    QTest::addRow("%s %s %s %s", qPrintable(engine), edit ? "edit" : "new", *name ? "named" : "unnamed",
                        choose ? "chosen" : "escaped")
                        << engine << edit << QString::fromUtf8(name) << choose;
                }
            }
        }
    }
}

void RecordEditorDesktopTest::returnAfterLogoChooser_savesOrNamesTheMissingName()
{
    QFETCH(QString, engine);
    QFETCH(bool, edit);
    QFETCH(QString, name);
    QFETCH(bool, choose);

    m_db = std::make_unique<TestDatabase>(engine);
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    Db::Connection c = m_db->connection();
    QTemporaryDir files;
    const QString logo = QDir(files.path()).filePath(QStringLiteral("logo.bmp"));
    QFile picture(logo);
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("BM");
    picture.close();

    makeEditor(QStringLiteral("frmKunden"));
    if (edit) {
        c.execute(QStringLiteral("insert into Kunden (Kunde, LogoDatei) values ('Adler GmbH', '/alt/logo.bmp')"));
        m_rs.open(QStringLiteral("Select * from Kunden"), c);
        const QString key = QStringLiteral("Kunden:ID=") + m_rs.value(QStringLiteral("id")).toString();
        m_host.addNode(key, QStringLiteral("root"));
        m_host.selected = key;
        m_editor->EditMode = true;
        m_editor->setRecordset(&m_rs);
    } else {
        m_host.selected = QStringLiteral("root");
        m_rs.open(QStringLiteral("Select * from Kunden where id=-1"), c);
        m_editor->setRecordset(&m_rs);
        m_editor->datPrimaryRS().addNew();
    }

    Met met;
    const auto saved = [&c] {
        return scalar(c, QStringLiteral("select count(*) from Kunden where Kunde = 'Neumann KG'")).toInt() > 0;
    };
    exec([&] {
        clickInto(m_editor->txtFields(1), name);
        DesktopSession::Watch watch;
        watch.onDialog([&met, &logo, choose](QWidget *dialog) {
            if (qobject_cast<QFileDialog *>(dialog)) {
                ++met.fileDialogs;
                if (met.fileDialogs == 1 && choose) {
                    DesktopSession::type(logo);
                    DesktopSession::keys({ QStringLiteral("Return") });
                } else {
                    DesktopSession::keys({ QStringLiteral("Escape") });
                }
            } else if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                met.messages << box->text();
                DesktopSession::keys({ QStringLiteral("Return") });
            }
        });

        // The logo frame is on the second page; the user clicks its tab, then "..".
        QTabBar *tabs = m_editor->SSTab1()->tabBar();
        DesktopSession::click(tabs, tabs->tabRect(1).center());
        QTRY_COMPARE_WITH_TIMEOUT(m_editor->SSTab1()->currentIndex(), 1, 5000);
        DesktopSession::click(m_editor->findChild<QPushButton *>(QStringLiteral("cmdBrowse")));
        // The dialog has closed and the window manager has given the editor back the focus.
        QTRY_VERIFY_WITH_TIMEOUT(met.fileDialogs == 1 && QApplication::activeWindow() == m_editor.get(), 10000);
        auto *path = m_editor->findChild<QLineEdit *>(QStringLiteral("txtLogo"));
        QCOMPARE(path->text(), choose ? logo : edit ? QStringLiteral("/alt/logo.bmp") : QString());

        DesktopSession::keys({ QStringLiteral("Return") });
        QTRY_VERIFY_WITH_TIMEOUT(
            met.fileDialogs > 1 || !met.messages.isEmpty() || saved() || !m_editor->isVisible(), 5000);
        QCOMPARE(met.fileDialogs, 1); // Return never opens the dialog again
        if (name.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(m_editor->txtFields(1)->hasFocus(), 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_editor->isVisible(), !edit, 5000); // an edit closes after its save
    });

    QCOMPARE(met.fileDialogs, 1);
    if (name.isEmpty()) {
        QCOMPARE(met.messages, QStringList { QStringLiteral("Der Name ist zur Speicherung zwingend!") });
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from Kunden")).toInt(), edit ? 1 : 0);
        if (edit)
            QCOMPARE(scalar(c, QStringLiteral("select Kunde from Kunden")).toString(), QStringLiteral("Adler GmbH"));
        return;
    }
    QCOMPARE(met.messages.join(u'|'), QString());
    QCOMPARE(scalar(c, QStringLiteral("select count(*) from Kunden")).toInt(), 1);
    QVERIFY(saved());
    const QString stored = scalar(c, QStringLiteral("select LogoDatei from Kunden")).toString();
    QCOMPARE(stored, choose ? logo : edit ? QStringLiteral("/alt/logo.bmp") : QString());
}

void RecordEditorDesktopTest::zoneRecord_returnNeverReopensTheTypeMenu_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("choose"); // a type chosen from the menu, or the menu left with Escape
    for (const QString &engine : TestDatabase::engines()) {
        QTest::addRow("%s type chosen", qPrintable(engine)) << engine << true;
        QTest::addRow("%s menu escaped", qPrintable(engine)) << engine << false;
    }
}

void RecordEditorDesktopTest::zoneRecord_returnNeverReopensTheTypeMenu()
{
    QFETCH(QString, engine);
    QFETCH(bool, choose);

    m_db = std::make_unique<TestDatabase>(engine);
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    Db::Connection c = m_db->connection();
    c.execute(QStringLiteral("insert into Kunden (Kunde) values ('Adler GmbH')"));
    c.execute(QStringLiteral("insert into Server (KundenID, Name) select max(id), 'srv1' from Kunden"));
    c.execute(QStringLiteral("insert into DNS (ServerID) select max(id) from Server"));
    c.execute(QStringLiteral("insert into DNS_Zonen (DNSID, Name) select max(id), 'intern' from DNS"));
    const QString zone = scalar(c, QStringLiteral("select max(id) from DNS_Zonen")).toString();
    m_host.addNode(QStringLiteral("DNS_Zoneninfo:ZonenID=") + zone, QStringLiteral("root"));
    m_host.selected = QStringLiteral("DNS_Zoneninfo:ZonenID=") + zone;

    makeEditor(QStringLiteral("frmZoneninfo"));
    m_rs.open(QStringLiteral("Select * from DNS_Zoneninfo where id=-1"), c);
    m_editor->setRecordset(&m_rs);
    m_editor->datPrimaryRS().addNew();
    m_editor->setFieldText(0, zone);

    Met met;
    const auto saved = [&c] { return scalar(c, QStringLiteral("select count(*) from DNS_Zoneninfo")).toInt(); };
    exec([&] {
        DesktopSession::Watch watch;
        watch.onDialog([&met](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                met.messages << box->text();
                DesktopSession::keys({ QStringLiteral("Return") });
            }
        });

        // The type first, from the menu at "..", then the data, then the name: an order a user may take.
        DesktopSession::click(m_editor->findChild<QPushButton *>(QStringLiteral("cmdTyp")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (choose) {
            QAction *exchanger = menu->findChild<QAction *>(QStringLiteral("mnu11"));
            DesktopSession::click(menu, menu->actionGeometry(exchanger).center());
        } else {
            DesktopSession::keys({ QStringLiteral("Escape") });
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 5000);
        QCOMPARE(m_editor->fieldText(2), choose ? QStringLiteral("Mail-Exchanger") : QString());
        if (choose) {
            clickInto(m_editor->txtFields(3), QStringLiteral("mail.intern"));
            clickInto(m_editor->txtFields(1), QStringLiteral("@"));
        }

        // Return moves on towards the save, past a chooser already used, and the last Return saves or names
        // what is missing.
        for (int press = 0; press < 2 && met.messages.isEmpty() && saved() == 0; ++press) {
            DesktopSession::keys({ QStringLiteral("Return") });
            QTest::qWait(300);
            if (QApplication::activePopupWidget()) {
                DesktopSession::keys({ QStringLiteral("Escape") });
                QFAIL("Return opened the record-type menu again");
            }
        }
        if (choose)
            QTRY_COMPARE_WITH_TIMEOUT(saved(), 1, 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(met.messages.size(), 1, 5000);
    });

    if (choose) {
        QCOMPARE(met.messages, QStringList());
        QCOMPARE(saved(), 1);
        QCOMPARE(
            scalar(c, QStringLiteral("select Typ from DNS_Zoneninfo")).toString(), QStringLiteral("Mail-Exchanger"));
        QCOMPARE(
            scalar(c, QStringLiteral("select Daten from DNS_Zoneninfo")).toString(), QStringLiteral("mail.intern"));
        QCOMPARE(scalar(c, QStringLiteral("select Name from DNS_Zoneninfo")).toString(), QStringLiteral("@"));
    } else {
        QCOMPARE(met.messages, QStringList { QStringLiteral("Der Zonen-Typ ist zur Speicherung zwingend!") });
        QCOMPARE(saved(), 0);
    }
}

int main(int argc, char *argv[])
{
    DesktopSession::start();
    // Keys as on GNOME and the desktops akin to it, where Return presses the button that has the focus: the
    // editors behave alike on every desktop, and this one shows a button that keeps the focus wrongly.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    // Qt's own file dialog, the one every desktop shows alike, not one of the desktop's.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    int result = 0;
    {
        QApplication app(argc, argv);
        RecordEditorDesktopTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    DesktopSession::stop();
    return result;
}

#include "RecordEditorDesktopTest.moc"
