// Times what a user of the main window waits for on a large inventory: the tree filling customer by
// customer in quick and in full mode, the first click on a machine (its parts are read then), finding
// a node by its key, and clicking between two software folders of 5,000 rows each until the grid has
// painted them with their stored layout. After each phase the peak memory of the process is printed.
//
// Runs on SQLite in a temporary folder, or on PostgreSQL when TABULO_TEST_PG holds a login
// ("host=... port=... user=... password=..."); the database is created and dropped again. Settings go
// to a temporary folder, so the user's own profile is never touched.

#include "BenchSize.h"
#include "InventoryGenerator.h"

#include <ActiveTimer.h>
#include <Globals.h>
#include <Startup.h>
#include <qvWinSock.h>
#include <GridModel.h>
#include <GridView.h>
#include <SettingsAccess.h>
#include <TestDatabase.h>
#include <TreeImages.h>
#include <TreeView.h>
#include <db/Recordset.h>
#include <frmMain.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <QSqlRecord>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace modGeneral;

namespace {

/** No phase may take longer than this; a phase that does is reported and the run ends. */
constexpr int phaseLimitMs = 30 * 60 * 1000;

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

/** Processor time of the process so far, user and system, in milliseconds. */
double cpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

/** A line of /proc/self/status ("VmHWM", "VmRSS") in MiB. */
double statusMiB(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void printMemory(const char *phase)
{
    std::printf("  %-58s peak %7.1f MiB, now %7.1f MiB\n", phase, statusMiB("VmHWM"), statusMiB("VmRSS"));
}

struct Spread
{
    double median = 0;
    double max = 0;
    double total = 0;
};

Spread spread(QList<double> times)
{
    Spread s;
    if (times.isEmpty())
        return s;
    std::sort(times.begin(), times.end());
    s.median = times.at(times.size() / 2);
    s.max = times.last();
    for (double t : std::as_const(times))
        s.total += t;
    return s;
}

void printTimes(const QString &what, const QList<double> &times)
{
    const Spread s = spread(times);
    std::printf("  %-58s median %9.2f ms, max %9.2f ms (%lld runs)\n", qPrintable(what), s.median, s.max,
        qsizetype(times.size()));
}

/**
 * Shows a window and lets it come up on the screen and paint itself once (a window system answers the
 * request to show a window only after a round trip), so that no figure includes the window's own first
 * paint. Bounded: a window that never comes up is measured as it is.
 */
void showAndPaint(QWidget *window)
{
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000 && !(window->windowHandle() && window->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

/** The whole main window over the global connection, shown as the user sees it. */
struct Window
{
    Window()
        : form(new frmMain)
    {
        form->resize(1200, 800);
        showAndPaint(form);
    }
    ~Window() { delete form; }
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    frmMain *form;
};

/** Figures of one rebuild of the tree. */
struct TreeFill
{
    double customersShown = 0; // LoadTreeView returned: every customer's node is there
    double queueEmpty = 0; // the last customer's event has run
    double allFilled = 0; // every customer's subtree is complete
    double cpu = 0; // processor time until then
    int maxNesting = 0; // customer events running inside one another at most
    int nodes = 0;
    bool finished = false;
};

/**
 * Rebuilds the tree as the refresh command does and lets the program run until every customer is
 * filled: a customer's subtree is complete once its own properties node, added last, is there.
 */
TreeFill fillTree(frmMain *form, const QStringList &customerKeys)
{
    TreeFill fill;
    QStringList lastNodes;
    for (const QString &key : customerKeys)
        lastNodes << QStringLiteral("Eigenschaften:KundenID=") + key.mid(key.indexOf(QLatin1Char('=')) + 1);
    qsizetype checked = 0;
    const auto allFilled = [&] {
        while (checked < lastNodes.size() && form->FindNode(lastNodes.at(checked)))
            ++checked;
        return checked == lastNodes.size();
    };

    QEventLoop loop;
    QElapsedTimer timer;
    // Every customer is filled inside one event, and events nest: the fill is over when the outermost
    // event returns with every customer complete.
    int depth = 0;
    ActiveTimer *events = form->tmrLayout;
    QObject::disconnect(events, &ActiveTimer::OnEvent, form, &frmMain::tmrLayout_OnEvent);
    const QMetaObject::Connection before = QObject::connect(
        events, &ActiveTimer::OnEvent, form, [&] { fill.maxNesting = std::max(fill.maxNesting, ++depth); });
    QObject::connect(events, &ActiveTimer::OnEvent, form, &frmMain::tmrLayout_OnEvent);
    const QMetaObject::Connection after = QObject::connect(events, &ActiveTimer::OnEvent, form, [&] {
        --depth;
        if (fill.queueEmpty == 0 && form->PendingCustomerKeys.isEmpty())
            fill.queueEmpty = milliseconds(timer);
        if (depth == 0 && allFilled())
            loop.quit();
    });

    const double cpuBefore = cpuMilliseconds();
    timer.start();
    form->LoadTreeView();
    fill.customersShown = milliseconds(timer);
    if (!allFilled()) {
        QTimer::singleShot(phaseLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    fill.allFilled = milliseconds(timer);
    fill.cpu = cpuMilliseconds() - cpuBefore;
    fill.finished = allFilled();
    if (fill.queueEmpty == 0)
        fill.queueEmpty = fill.allFilled;
    fill.nodes = form->tvMain->nodeCount();
    QObject::disconnect(before);
    QObject::disconnect(after);
    return fill;
}

/**
 * Fills the tree as often as the floor is filled and gives each fill: the first one finds a fresh heap
 * and pays for touching its pages, the rebuilds ("Datenbank neu einlesen") reuse them, as the floor's
 * fills after the first do.
 */
QList<TreeFill> fillTreeRepeatedly(frmMain *form, const QStringList &customerKeys, int times)
{
    QList<TreeFill> fills;
    for (int i = 0; i < times; ++i)
        fills << fillTree(form, customerKeys);
    return fills;
}

/** The fill whose time is the median of them. */
TreeFill medianFill(QList<TreeFill> fills)
{
    std::sort(fills.begin(), fills.end(),
        [](const TreeFill &a, const TreeFill &b) { return a.allFilled < b.allFilled; });
    return fills.at(fills.size() / 2);
}

void printRuns(const QList<TreeFill> &fills)
{
    QStringList times;
    for (const TreeFill &fill : fills)
        times << QString::number(fill.allFilled, 'f', 1);
    std::printf("    %-56s %s ms\n", "each fill (the first, then rebuilds)", qPrintable(times.join(QStringLiteral(" / "))));
}

void printFill(const char *mode, const TreeFill &fill)
{
    std::printf("  tree, %s mode (%d nodes)%s\n", mode, fill.nodes, fill.finished ? "" : "  NOT FINISHED");
    std::printf("    %-56s %10.1f ms\n", "LoadTreeView returned (customers shown)", fill.customersShown);
    std::printf("    %-56s %10.1f ms\n", "last customer's event ran (PendingCustomerKeys empty)", fill.queueEmpty);
    std::printf("    %-56s %10.1f ms (processor %.1f ms)\n", "every customer filled", fill.allFilled, fill.cpu);
    std::printf("    %-56s %10d\n", "customer events nested at most", fill.maxNesting);
}

/** The fills of one mode: the first, the median one, and whether every one completed. */
struct Fills
{
    TreeFill first;
    TreeFill median;
    bool finished = true;
};

/** Fills the tree runs times in a mode and prints the first fill, every fill's time and the memory. */
Fills fillAndPrint(frmMain *form, const QStringList &customerKeys, const char *mode, int runs)
{
    const QList<TreeFill> fills = fillTreeRepeatedly(form, customerKeys, runs);
    Fills result { fills.first(), medianFill(fills) };
    printFill(mode, result.first);
    printRuns(fills);
    printMemory(qPrintable(QStringLiteral("memory after the %1 fills").arg(QString::fromLatin1(mode))));
    for (const TreeFill &fill : fills)
        result.finished = result.finished && fill.finished;
    return result;
}

/**
 * A click on a node as the user makes it, until the window has painted the result; handled receives the
 * time until the click was handled (parts read and added, grid bound), before the window paints.
 */
double click(frmMain *form, const QString &key, double *handled = nullptr)
{
    TreeNode *node = form->tvMain->findNode(key);
    if (!node) {
        std::fprintf(stderr, "No node %s\n", qPrintable(key));
        std::exit(1);
    }
    QElapsedTimer timer;
    timer.start();
    form->tvMain->setCurrentItem(node);
    if (handled)
        *handled = milliseconds(timer);
    QCoreApplication::processEvents();
    return milliseconds(timer);
}

/** How long a user looks at the window before the next click; the event loop runs meanwhile, idle. */
constexpr int humanPauseMs = 300;

/** Lets the program sit idle as between two clicks of a user: its event loop runs and nothing happens. */
void idlePause()
{
    QEventLoop loop;
    QTimer::singleShot(humanPauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

/** Machines clicked at a user's pace, each for the first time; they are not among the back-to-back ones. */
constexpr int firstPacedServer = 11;
const int pacedClicks = BenchSize::sized(20, 2);

/**
 * The floor: a bare QTreeWidget of the same size, filled with the same nodes (texts and pictures) from
 * the same listings, read with prepared QSqlQuery statements and added in whole batches, with no keys,
 * no customer queue and no events in between; painted once at the end.
 */
class BareTree
{
public:
    explicit BareTree(const QSqlDatabase &db)
        : m_db(db)
        , m_images(TreeImages::imageList())
    {
        m_tree.setHeaderHidden(true);
        m_tree.setUniformRowHeights(true);
        m_tree.setIconSize(QSize(16, 16));
        m_tree.resize(400, 760);
        showAndPaint(&m_tree);
    }

    /** Rebuilds the tree in quick or full mode; returns the milliseconds until it is painted. */
    double fill(bool full)
    {
        QElapsedTimer timer;
        timer.start();
        m_tree.clear();
        m_machines.clear();
        auto *root = item(QStringLiteral("Netzwerke"), "router");
        m_tree.addTopLevelItem(root);
        root->setExpanded(true);
        QList<QPair<int, QTreeWidgetItem *>> customers;
        QList<QTreeWidgetItem *> customerItems;
        QSqlQuery q = query(QStringLiteral("SELECT \"id\", \"Kunde\" FROM \"Kunden\" ORDER BY \"Kunde\""));
        q.exec();
        while (q.next()) {
            customerItems << item(q.value(1).toString(), "user");
            customers.append({ q.value(0).toInt(), customerItems.last() });
        }
        root->addChildren(customerItems);
        for (const auto &[id, customer] : std::as_const(customers)) {
            QList<QTreeWidgetItem *> children;
            machines(QStringLiteral("Server"), id, full, children);
            machines(QStringLiteral("Arbeitstation"), id, full, children);
            QSqlQuery &routers = prepared(QStringLiteral(
                "SELECT \"id\", \"Name\" FROM \"Router\" WHERE \"KundenID\" = ? ORDER BY \"Name\""));
            routers.bindValue(0, id);
            routers.exec();
            QList<QPair<int, QTreeWidgetItem *>> routerItems;
            while (routers.next()) {
                children << item(routers.value(1).toString(), "router");
                routerItems.append({ routers.value(0).toInt(), children.last() });
            }
            for (const auto &[r, router] : std::as_const(routerItems)) {
                router->addChild(item(QStringLiteral("BIOS"), "bios"));
                router->addChild(item(QStringLiteral("Routing"), "routing"));
                listing(QStringLiteral("SELECT \"id\", \"Name\" FROM \"NIC\" WHERE \"RouterID\" = ? ORDER BY \"Name\""),
                    r, router, "nic", true);
                router->addChild(item(QStringLiteral("DFÜ"), "dfü"));
                router->addChild(item(QStringLiteral("Eigenschaften"), "property"));
            }
            children << item(QStringLiteral("Eigenschaften"), "property");
            customer->addChildren(children);
        }
        QCoreApplication::processEvents();
        return milliseconds(timer);
    }

    /** A first click on a machine of the quick tree: its parts, the selection, its grid rows and a paint. */
    double click(const QString &table, int id, double *handled)
    {
        QTreeWidgetItem *machine = m_machines.value(table + QString::number(id));
        if (!machine) {
            std::fprintf(stderr, "No bare machine %s %d\n", qPrintable(table), id);
            std::exit(1);
        }
        QElapsedTimer timer;
        timer.start();
        QList<QTreeWidgetItem *> parts;
        components(table, id, false, parts);
        machine->addChildren(parts);
        m_tree.setCurrentItem(machine);
        QSqlQuery &grid = prepared(QStringLiteral("SELECT * FROM \"") + table + QStringLiteral("\" WHERE \"id\" = ?"));
        grid.bindValue(0, id);
        grid.exec();
        while (grid.next()) {
            for (int c = 0; c < grid.record().count(); ++c)
                grid.value(c);
        }
        *handled = milliseconds(timer);
        QCoreApplication::processEvents();
        return milliseconds(timer);
    }

    int nodes() const
    {
        int count = 0;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&m_tree)); *it; ++it)
            ++count;
        return count;
    }

private:
    QTreeWidgetItem *item(const QString &text, const char *image)
    {
        auto *node = new QTreeWidgetItem(QStringList { text });
        node->setIcon(0, m_images.value(QString::fromUtf8(image)));
        return node;
    }

    QSqlQuery query(const QString &sql)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
            std::exit(1);
        }
        return q;
    }

    QSqlQuery &prepared(const QString &sql)
    {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end())
            it = m_prepared.insert(sql, std::make_shared<QSqlQuery>(query(sql)));
        return **it;
    }

    /** One node per row under parent (text in column 1), each with its properties child when asked. */
    void listing(const QString &sql, int key, QTreeWidgetItem *parent, const char *image, bool properties,
        QList<QTreeWidgetItem *> *into = nullptr, QList<int> *ids = nullptr)
    {
        QSqlQuery &q = prepared(sql);
        q.bindValue(0, key);
        q.exec();
        while (q.next()) {
            QTreeWidgetItem *node = item(q.value(1).toString(), image);
            if (properties)
                node->addChild(item(QStringLiteral("Eigenschaften"), "property"));
            if (into)
                into->append(node);
            else
                parent->addChild(node);
            if (ids)
                ids->append(q.value(0).toInt());
        }
    }

    void machines(const QString &table, int customer, bool full, QList<QTreeWidgetItem *> &into)
    {
        QSqlQuery &q = prepared(QStringLiteral("SELECT \"id\", \"Name\", \"Domäne\" FROM \"") + table
            + QStringLiteral("\" WHERE \"KundenID\" = ? ORDER BY \"Name\""));
        q.bindValue(0, customer);
        q.exec();
        QList<QPair<int, QTreeWidgetItem *>> found;
        while (q.next()) {
            const QString domain = q.value(2).toString();
            QTreeWidgetItem *machine = item(
                domain.isEmpty() ? q.value(1).toString() : q.value(1).toString() + QLatin1Char('.') + domain,
                table == QLatin1String("Server") ? "server" : "computer");
            into << machine;
            found.append({ q.value(0).toInt(), machine });
            m_machines.insert(table + q.value(0).toString(), machine);
        }
        if (!full)
            return;
        for (const auto &[id, machine] : std::as_const(found)) {
            QList<QTreeWidgetItem *> parts;
            components(table, id, true, parts);
            machine->addChildren(parts);
        }
    }

    /** A machine's parts in the order the program shows them. */
    void components(const QString &table, int m, bool full, QList<QTreeWidgetItem *> &parts)
    {
        const QString mk = QLatin1Char('"') + table + QStringLiteral("ID\" = ?");
        const auto folder = [&](const char *text, const char *image) { parts << item(QString::fromUtf8(text), image); };
        QSqlQuery &drives = prepared(QStringLiteral("SELECT \"id\", \"Bezeichnung\", \"Typ\" FROM \"Laufwerke\" WHERE ")
            + mk + QStringLiteral(" ORDER BY \"Zuordnung\""));
        drives.bindValue(0, m);
        drives.exec();
        while (drives.next()) {
            QTreeWidgetItem *drive = item(drives.value(1).toString(), "unknown");
            drive->setIcon(0, m_images.value(drives.value(2).toString(), m_images.value(QStringLiteral("unknown"))));
            drive->addChild(item(QStringLiteral("Eigenschaften"), "property"));
            parts << drive;
        }
        if (!full)
            folder("Freigaben", "freigabe");
        listing(QStringLiteral("SELECT \"id\", \"Zuordnung\" FROM \"Netzwerk-Laufwerke\" WHERE ") + mk
                + QStringLiteral(" ORDER BY \"Zuordnung\""),
            m, nullptr, "Netzlaufwerk", true, &parts);
        QList<QTreeWidgetItem *> printers;
        QList<int> printerIds;
        listing(QStringLiteral("SELECT \"id\", \"Name\" FROM \"Drucker\" WHERE ") + mk + QStringLiteral(" ORDER BY \"Name\""),
            m, nullptr, "printer", false, &printers, &printerIds);
        for (int i = 0; i < printers.size(); ++i) {
            listing(QStringLiteral("SELECT \"id\", \"Name\" FROM \"NIC\" WHERE \"DruckerID\" = ? ORDER BY \"Name\""),
                printerIds.at(i), printers.at(i), "nic", true);
            printers.at(i)->addChild(item(QStringLiteral("Eigenschaften"), "property"));
        }
        parts << printers;
        folder("Grafikkarten", "monitor");
        listing(QStringLiteral("SELECT \"id\", \"Name\" FROM \"NIC\" WHERE ") + mk + QStringLiteral(" ORDER BY \"Name\""), m,
            nullptr, "nic", true, &parts);
        for (const char *service : { "DNS", "DHCP" }) {
            const bool dns = qstrcmp(service, "DNS") == 0;
            QSqlQuery &q = prepared(QStringLiteral("SELECT \"id\" FROM \"") + QString::fromLatin1(service)
                + QStringLiteral("\" WHERE ") + mk);
            q.bindValue(0, m);
            q.exec();
            if (!q.next())
                continue;
            const int id = q.value(0).toInt();
            QTreeWidgetItem *node = item(QString::fromLatin1(service), dns ? "dns" : "dhcp");
            if (dns)
                listing(QStringLiteral("SELECT \"id\", \"Name\" FROM \"DNS_Zonen\" WHERE \"DNSID\" = ?"), id, node,
                    "folder", true);
            else
                listing(QStringLiteral("SELECT \"id\", \"Subnet\" FROM \"DHCP_Bereiche\" WHERE \"DHCPID\" = ?"), id,
                    node, "iprange", false);
            node->addChild(item(QStringLiteral("Eigenschaften"), "property"));
            parts << node;
        }
        folder("Dienste", "services");
        if (!full) {
            if (table == QLatin1String("Server"))
                folder("Globale Gruppen", "usergroup");
            folder("Lokale Gruppen", "pcuser");
        }
        folder("Benutzer", full ? "pcuser" : "user");
        folder("DFÜ", "dfü");
        folder("Software", "software");
        for (const auto &[text, image] : { std::pair { "Systemkomponente", "system" }, { "BIOS", "bios" },
                 { "Routing", "routing" }, { "Umgebungsvariablen", "environ" }, { "Eigenschaften", "property" } })
            folder(text, image);
    }

    QSqlDatabase m_db;
    QHash<QString, QIcon> m_images;
    QTreeWidget m_tree;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    QHash<QString, QTreeWidgetItem *> m_machines;
};

/** Adds software rows to a machine until its list holds rows entries. */
void fillSoftware(Db::Connection &c, int workstation, int rows)
{
    Db::Recordset count;
    count.open(QStringLiteral("Select count(*) from Software where ArbeitstationID = %1").arg(workstation), c);
    const int have = count.value(0).toInt();
    count.close();
    c.beginTransaction();
    for (int i = have; i < rows; ++i)
        c.execute(QStringLiteral("insert into [Software] ([ArbeitstationID], [Produkt], [Version], [Hersteller]) "
                                 "values (?, ?, ?, ?)"),
            { workstation, QStringLiteral("Programm %1").arg(i + 1), QStringLiteral("%1.%2").arg(1 + i % 9).arg(i % 13),
                QStringLiteral("Hersteller %1").arg(i % 40) });
    c.commitTransaction();
}

} // namespace

/** The machine's monotonic clock in milliseconds: one clock for this process and the ones it starts. */
double monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

/** The arguments that make the program start as the user starts it, or show a bare window (see startUp). */
constexpr char startUpArgument[] = "--start-up";
constexpr char bareWindowArgument[] = "--bare-window";

/**
 * The program's start in a fresh process, as its own main() runs it, up to the main window shown and
 * painted, on the login stored in the settings. Prints the machine's clock at each step, one a line
 * ("step milliseconds"), for the starting process to set against the moment it started this one.
 */
int runStartUp(int argc, char **argv)
{
    std::printf("main %.3f\n", monotonicMs());
    QApplication app(argc, argv);
    std::printf("application %.3f\n", monotonicMs());
    TreeImages::useIconTheme();
    // A server other than SQLite's is taken as it is stored, as for a hosted one (no look-up of "Tabulo").
    if (const QString hosted = qEnvironmentVariable("TABULO_BENCH_HOSTED"); !hosted.isEmpty())
        modGeneral::setHostedServerNames({ hosted });
    modGeneral::setMainWindowFactory([] {
        std::printf("database opened and checked %.3f\n", monotonicMs());
        auto window = std::make_unique<frmMain>();
        std::printf("window made %.3f\n", monotonicMs());
        window->Form_Load();
        std::printf("window loaded %.3f\n", monotonicMs());
        return window.release();
    });
    if (!modGeneral::Main(QCoreApplication::arguments()))
        return 1;
    QWidget *window = modGeneral::mainWindow();
    if (!window)
        return 1;
    std::printf("shown %.3f\n", monotonicMs());
    showAndPaint(window);
    std::printf("painted %.3f\n", monotonicMs());
    std::fflush(stdout);
    // Quits at once: the figures are out, and the window's closing is no part of its start.
    std::_Exit(0);
}

/** The floor of the start: a bare Qt main window of the program's size, shown and painted once. */
int runBareWindow(int argc, char **argv)
{
    std::printf("main %.3f\n", monotonicMs());
    QApplication app(argc, argv);
    std::printf("application %.3f\n", monotonicMs());
    QMainWindow window;
    window.resize(1200, 800);
    std::printf("shown %.3f\n", monotonicMs());
    showAndPaint(&window);
    std::printf("painted %.3f\n", monotonicMs());
    std::fflush(stdout);
    std::_Exit(0);
}

/** One start in a fresh process: each step's milliseconds after the process was asked to start. */
QList<QPair<QString, double>> timedStart(const char *argument)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const double started = monotonicMs();
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(argument) });
    QList<QPair<QString, double>> steps;
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "The start (%s) failed: %s\n", argument, child.readAllStandardError().constData());
        return steps;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.lastIndexOf(' ');
        if (space > 0)
            steps.append({ QString::fromUtf8(line.left(space)), line.mid(space + 1).toDouble() - started });
    }
    return steps;
}

/** The milliseconds of a step of a start; 0 when the start did not reach it. */
double stepMs(const QList<QPair<QString, double>> &steps, const QString &name)
{
    for (const auto &[step, ms] : steps) {
        if (step == name)
            return ms;
    }
    return 0;
}

/** Starts the program and the bare window alternately, runs times each, and prints the medians. */
void printStartUps(int runs)
{
    QHash<QString, QList<double>> program;
    QStringList order;
    QList<double> bare;
    for (int i = 0; i < runs; ++i) {
        const auto steps = timedStart(startUpArgument);
        for (const auto &[step, ms] : steps) {
            if (!order.contains(step))
                order << step;
            program[step] << ms;
        }
        bare << stepMs(timedStart(bareWindowArgument), QStringLiteral("painted"));
    }
    std::printf("  start-up, each in a fresh process (%d runs each, medians, from the request to start)\n", runs);
    double before = 0;
    for (const QString &step : std::as_const(order)) {
        const double ms = spread(program.value(step)).median;
        std::printf("    %-56s %10.1f ms (+%.1f)\n", qPrintable(step), ms, ms - before);
        before = ms;
    }
    const double programMs = spread(program.value(QStringLiteral("painted"))).median;
    const double bareMs = spread(bare).median;
    std::printf("  %-58s %10.1f %10.1f   x%.2f\n", "start-up until the main window has painted", programMs, bareMs,
        bareMs > 0 ? programMs / bareMs : 0.0);
}

/**
 * Taking a large customer's nodes out of the tree, as after its deletion: 8,000 machines, 600 of them
 * opened with eight parts each (12,802 nodes with the root and the customer), from the program's tree
 * against a bare QTreeWidget of the same shape. Both windows are shown, the customer closed.
 */
void printCustomerRemoval()
{
    constexpr int machines = 8000;
    constexpr int opened = 600;
    constexpr int parts = 8;
    const QHash<QString, QIcon> images = TreeImages::imageList();
    double program = 0;
    {
        TreeView tree;
        tree.setImageList(images);
        tree.resize(400, 760);
        tree.addNode(QString(), TreeRelation::First, QStringLiteral("root"), QStringLiteral("Netzwerke"),
            QStringLiteral("router"));
        tree.node(QStringLiteral("root"))->setExpanded(true);
        tree.beginBatch();
        tree.addNode(QStringLiteral("root"), TreeRelation::Child, QStringLiteral("Kunden:ID=1"), QStringLiteral("Kunde"),
            QStringLiteral("user"));
        for (int m = 1; m <= machines; ++m) {
            const QString key = QStringLiteral("Server:ID=%1").arg(m);
            tree.addNode(QStringLiteral("Kunden:ID=1"), TreeRelation::Child, key, key, QStringLiteral("server"));
            for (int p = 0; m <= opened && p < parts; ++p)
                tree.addNode(key, TreeRelation::Child, QStringLiteral("Laufwerke:ID=%1").arg(m * parts + p),
                    QStringLiteral("C:"), QStringLiteral("Festplatte"));
        }
        tree.endBatch();
        showAndPaint(&tree);
        QElapsedTimer timer;
        timer.start();
        tree.removeNode(QStringLiteral("Kunden:ID=1"));
        QCoreApplication::processEvents();
        program = milliseconds(timer);
    }
    double floor = 0;
    {
        QTreeWidget tree;
        tree.setHeaderHidden(true);
        tree.resize(400, 760);
        auto *root = new QTreeWidgetItem(QStringList { QStringLiteral("Netzwerke") });
        root->setIcon(0, images.value(QStringLiteral("router")));
        tree.addTopLevelItem(root);
        root->setExpanded(true);
        auto *customer = new QTreeWidgetItem(QStringList { QStringLiteral("Kunde") });
        customer->setIcon(0, images.value(QStringLiteral("user")));
        QList<QTreeWidgetItem *> children;
        for (int m = 1; m <= machines; ++m) {
            auto *machine = new QTreeWidgetItem(QStringList { QStringLiteral("Server:ID=%1").arg(m) });
            machine->setIcon(0, images.value(QStringLiteral("server")));
            for (int p = 0; m <= opened && p < parts; ++p) {
                auto *part = new QTreeWidgetItem(QStringList { QStringLiteral("C:") });
                part->setIcon(0, images.value(QStringLiteral("Festplatte")));
                machine->addChild(part);
            }
            children << machine;
        }
        customer->addChildren(children);
        root->addChild(customer);
        showAndPaint(&tree);
        QElapsedTimer timer;
        timer.start();
        delete customer;
        QCoreApplication::processEvents();
        floor = milliseconds(timer);
    }
    std::printf("  %-58s %10.2f %10.2f   x%.2f\n", "taking a customer's 12,802 nodes out of the tree", program, floor,
        program / floor);
}

/** The argument that makes the program fill only the floor once, in a fresh process (see firstFloorFill). */
constexpr char firstFloorArgument[] = "--first-floor";

/**
 * The floor's first fill in a fresh process, as the program's first fill runs in one: its heap, fonts and
 * pictures are as cold as the program's were. The login comes in TABULO_BENCH_FLOOR_LOGIN, one field a line.
 */
int runFirstFloor(const QString &mode)
{
    const QStringList login = qEnvironmentVariable("TABULO_BENCH_FLOOR_LOGIN").split(QLatin1Char('\n'));
    if (login.size() != 4)
        return 1;
    Db::Connection c;
    try {
        c.open(login.at(0), login.at(1), login.at(2), login.at(3));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    TreeImages::useIconTheme();
    BareTree bare(c.sqlDatabase());
    std::printf("%.3f\n", bare.fill(mode == QLatin1String("full")));
    return 0;
}

/** Runs the floor's first fill of a mode in a fresh process; 0 when that fails. */
double firstFloorFill(const TestDatabase &database, const QString &mode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TABULO_BENCH_FLOOR_LOGIN"),
        QStringList { database.server(), database.databaseName(), database.user(), database.password() }.join(
            QLatin1Char('\n')));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(firstFloorArgument), mode });
    if (!child.waitForFinished(phaseLimitMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "The floor's first %s fill failed: %s\n", qPrintable(mode),
            child.readAllStandardError().constData());
        return 0;
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The starts measured run in processes of their own, before anything else of this one.
    if (argc > 1 && qstrcmp(argv[1], startUpArgument) == 0)
        return runStartUp(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], bareWindowArgument) == 0)
        return runBareWindow(argc, argv);
    QTemporaryDir profile;
    if (!profile.isValid()) {
        std::fprintf(stderr, "No temporary folder for the settings\n");
        return 1;
    }
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TABULO_BASE_DIR" })
        qputenv(name, (profile.path() + QLatin1Char('/') + QString::fromLatin1(name)).toLocal8Bit());
    QApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], firstFloorArgument) == 0)
        return runFirstFloor(QString::fromLatin1(argv[2]));

    const bool postgres = !qEnvironmentVariable("TABULO_TEST_PG").trimmed().isEmpty();
    const QString engine = postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
    TestDatabase database(engine);
    if (!database.isReady()) {
        std::fprintf(stderr, "No database: %s\n", qPrintable(database.errorText()));
        return 1;
    }
    Db::Connection c = database.connection();

    std::printf("Tabulo main window benchmark on %s\n", qPrintable(engine));
    TreeImages::useIconTheme();
    QElapsedTimer timer;
    timer.start();
    // "bench_mainwindow 10" fills ten times the inventory (quick mode only).
    const int scale = qMax(1, argc > 1 ? QByteArray(argv[1]).toInt() : 1);
    InventoryShape shape;
    if (BenchSize::smallest()) {
        shape.customers = 10;
        shape.machines = 400;
        shape.largestCustomerMachines = 40;
    }
    shape.customers *= scale;
    shape.machines *= scale;
    const InventoryFacts facts = InventoryGenerator(shape).generate(c);
    // Workstations 1 and 2 belong to the largest customer; their software lists become the long folders.
    const int softwareRows = BenchSize::sized(5000, 50);
    const QList<int> longLists { 1, 2 };
    for (int workstation : longLists)
        fillSoftware(c, workstation, softwareRows);
    // The planner learns of the longer lists, as after the generator's own rows.
    QSqlQuery analyze(c.sqlDatabase());
    if (!analyze.exec(QStringLiteral("ANALYZE"))) {
        std::fprintf(stderr, "ANALYZE: %s\n", qPrintable(analyze.lastError().text()));
        return 1;
    }
    std::printf("  inventory: %lld rows, %d customers, %d servers, %d workstations, %d routers; %.1f s\n",
        facts.totalRows + 2 * softwareRows, int(facts.rowsPerTable.value(QStringLiteral("Kunden"))), facts.servers,
        facts.workstations, facts.routers, milliseconds(timer) / 1000.0);
    std::printf("  workstations %d and %d: %d software rows each\n\n", longLists.at(0), longLists.at(1), softwareRows);

    {
        // The program starts on this inventory as its user starts it: from the login in its settings.
        QString server = database.server();
        QString catalog = database.databaseName();
        if (!postgres) {
            // SQLite's database "Tabulo" in a folder of its own: the start looks for that one.
            server = profile.path() + QStringLiteral("/start-up");
            catalog = QStringLiteral("Tabulo");
            QSqlQuery copy(c.sqlDatabase());
            if (!QDir().mkpath(server)
                || !copy.exec(QStringLiteral("VACUUM INTO '%1/Tabulo.sqlite'").arg(server))) {
                std::fprintf(stderr, "No copy of the inventory to start on: %s\n", qPrintable(copy.lastError().text()));
                return 1;
            }
        } else {
            qputenv("TABULO_BENCH_HOSTED", server.toUtf8());
        }
        const QString key = QString::fromLatin1(qvWinSock::SettingsKey);
        const QList<QPair<const char *, QString>> login { { "Server", server }, { "Catalog", catalog },
            { "User", database.user() }, { "Password", database.password() } };
        for (const auto &[name, value] : login)
            SaveSettingValue(QString::fromLatin1(name), qvWinSock::ScrambleSetting(value, key));
        SaveSettingValue(QStringLiteral("QuickLoad"), QStringLiteral("1"));
        printStartUps(BenchSize::sized(5, 1));
        std::printf("\n");
    }

    DbConnection = c;
    DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    QStringList customerKeys;
    {
        Db::Recordset customers;
        customers.open(QStringLiteral("Select id from Kunden ORDER BY Kunde"), c);
        for (customers.moveFirst(); !customers.eof(); customers.moveNext())
            customerKeys << QStringLiteral("Kunden:ID=") + customers.value(0).toString();
    }
    printMemory("memory after generating the inventory");

    int exitCode = 0;
    // Each tree is filled as often as the floor's, so that both sides' median is a fill on pages the
    // process has touched before; the first fill is printed as well.
    const int fillRuns = BenchSize::sized(3, 1);
    TreeFill quick;
    TreeFill quickFirst;
    TreeFill full;
    TreeFill fullFirst;
    QList<double> servers;
    QList<double> serversHandled;
    QList<double> pacedServers;
    QList<double> pacedServersHandled;
    {
        SaveSettingValue(QStringLiteral("QuickLoad"), QStringLiteral("1"));
        Window window;
        frmMain *form = window.form;
        const Fills quickFills = fillAndPrint(form, customerKeys, "quick", fillRuns);
        quickFirst = quickFills.first;
        quick = quickFills.median;
        if (!quickFills.finished)
            exitCode = 1;

        // First clicks: each machine's parts are read and added now.
        QList<double> workstations;
        for (int i = 1; i <= 10; ++i) {
            double handled = 0;
            servers << click(form, QStringLiteral("Server:ID=%1").arg(i), &handled);
            serversHandled << handled;
        }
        for (int i = 1; i <= 10; ++i)
            workstations << click(form, QStringLiteral("Arbeitstation:ID=%1").arg(i));
        QList<double> again;
        for (int i = 1; i <= 10; ++i)
            again << click(form, QStringLiteral("Server:ID=%1").arg(i));
        // As a user clicks: after a pause in which the window sat idle.
        for (int i = firstPacedServer; i < firstPacedServer + pacedClicks; ++i) {
            idlePause();
            double handled = 0;
            pacedServers << click(form, QStringLiteral("Server:ID=%1").arg(i), &handled);
            pacedServersHandled << handled;
        }
        std::printf("\n");
        printTimes(QStringLiteral("first click on a server (parts added)"), servers);
        printTimes(QStringLiteral("first click on a server after %1 ms idle").arg(humanPauseMs), pacedServers);
        printTimes(QStringLiteral("first click on a workstation (parts added)"), workstations);
        printTimes(QStringLiteral("second click on a server"), again);
        printMemory("memory after the machine clicks");

        const int lookups = BenchSize::sized(1000, 20);
        QStringList keys;
        for (int i = 0; i < lookups; ++i) {
            keys << (i % 2 == 0 ? QStringLiteral("Arbeitstation:ID=%1").arg(1 + (i * 7) % facts.workstations)
                                : QStringLiteral("Laufwerke:ID=%1").arg(1 + i)); // mostly not loaded: missing
        }
        int found = 0;
        timer.restart();
        for (const QString &key : std::as_const(keys))
            found += form->FindNode(key) ? 1 : 0;
        const double findTotal = milliseconds(timer);
        std::printf("  %-58s %9.3f us per call (%d of %d found)\n", "FindNode, quick tree",
            findTotal * 1000.0 / lookups, found, lookups);

        // The long folders: the first click, a stored layout for software, then switching between them.
        const QString first = QStringLiteral("Software:ArbeitstationID=%1").arg(longLists.at(0));
        const QString second = QStringLiteral("Software:ArbeitstationID=%1").arg(longLists.at(1));
        const double firstFolder = click(form, first);
        GridView *grid = form->gridView;
        if (grid->model()->rowCount() != softwareRows) {
            std::fprintf(stderr, "The grid shows %d rows, not %d\n", grid->model()->rowCount(), softwareRows);
            return 1;
        }
        grid->setColumnWidth(grid->columnIndex(QStringLiteral("Produkt")), 3000);
        grid->moveColumn(grid->columnIndex(QStringLiteral("Version")), 0);
        form->SaveGridLayout(first);
        const QString layout = grid->layoutText();
        QList<double> switches;
        for (int i = 0; i < 10; ++i)
            switches << click(form, i % 2 == 0 ? second : first);
        if (grid->model()->rowCount() != softwareRows || grid->layoutText() != layout) {
            std::fprintf(stderr, "The grid lost its rows or its layout\n");
            return 1;
        }
        std::printf("  %-58s %9.2f ms\n", "first click on a folder of 5,000 rows", firstFolder);
        printTimes(QStringLiteral("switching between two folders of 5,000 rows"), switches);
        printMemory("memory after the folder switches");
        std::printf("\n");
    }
    printMemory("memory after closing the quick window");

    if (scale == 1) {
        SaveSettingValue(QStringLiteral("QuickLoad"), QStringLiteral("0"));
        Window window;
        frmMain *form = window.form;
        const Fills fullFills = fillAndPrint(form, customerKeys, "full", fillRuns);
        fullFirst = fullFills.first;
        full = fullFills.median;
        if (!fullFills.finished)
            exitCode = 1;

        const int lookups = BenchSize::sized(1000, 20);
        QStringList keys;
        for (int i = 0; i < lookups; ++i) {
            keys << (i % 2 == 0 ? QStringLiteral("Arbeitstation:ID=%1").arg(1 + (i * 7) % facts.workstations)
                                : QStringLiteral("Laufwerke:ID=%1").arg(1 + i * 13));
        }
        int found = 0;
        timer.restart();
        for (const QString &key : std::as_const(keys))
            found += form->FindNode(key) ? 1 : 0;
        const double findTotal = milliseconds(timer);
        std::printf("  %-58s %9.3f us per call (%d of %d found)\n", "FindNode, full tree", findTotal * 1000.0 / lookups,
            found, lookups);
    }

    GridRecordset.close();

    // The floor, after the program's own figures so that its memory does not count there.
    std::printf("\n  %-58s %10s %10s   %s\n", "", "program", "floor", "program/floor");
    {
        BareTree bare(c.sqlDatabase());
        QList<double> quickFloor;
        for (int i = 0; i < fillRuns; ++i)
            quickFloor << bare.fill(false);
        const int bareQuickNodes = bare.nodes();
        QList<double> clickFloor;
        QList<double> clickFloorHandled;
        for (int i = 1; i <= 10; ++i) {
            double handled = 0;
            clickFloor << bare.click(QStringLiteral("Server"), i, &handled);
            clickFloorHandled << handled;
        }
        QList<double> pacedFloor;
        QList<double> pacedFloorHandled;
        for (int i = firstPacedServer; i < firstPacedServer + pacedClicks; ++i) {
            idlePause();
            double handled = 0;
            pacedFloor << bare.click(QStringLiteral("Server"), i, &handled);
            pacedFloorHandled << handled;
        }
        const double quickMs = spread(quickFloor).median;
        std::printf("  %-58s %10.1f %10.1f   x%.2f\n",
            qPrintable(QStringLiteral("quick fill, median (%1 / %2 nodes)").arg(quick.nodes).arg(bareQuickNodes)),
            quick.allFilled, quickMs, quick.allFilled / quickMs);
        std::printf("  %-58s %10.1f %10.1f   x%.2f\n", "quick fill, the program's first against the floor's median",
            quickFirst.allFilled, quickMs, quickFirst.allFilled / quickMs);
        if (const double cold = firstFloorFill(database, QStringLiteral("quick")); cold > 0)
            std::printf("  %-58s %10.1f %10.1f   x%.2f\n", "quick fill, first against first (each in a fresh process)",
                quickFirst.allFilled, cold, quickFirst.allFilled / cold);
        const double clickMs = spread(clickFloor).median;
        std::printf("  %-58s %10.2f %10.2f   x%.2f\n", "first click, back to back, until painted (median)",
            spread(servers).median, clickMs, spread(servers).median / clickMs);
        const double handledMs = spread(clickFloorHandled).median;
        std::printf("  %-58s %10.2f %10.2f   x%.2f\n", "first click, back to back, handled before painting",
            spread(serversHandled).median, handledMs, spread(serversHandled).median / handledMs);
        const double pacedMs = spread(pacedFloor).median;
        const double pacedHandledMs = spread(pacedFloorHandled).median;
        std::printf("  %-58s %10.2f %10.2f   x%.2f\n",
            qPrintable(QStringLiteral("first click after %1 ms idle, until painted (median)").arg(humanPauseMs)),
            spread(pacedServers).median, pacedMs, spread(pacedServers).median / pacedMs);
        std::printf("  %-58s %10.2f %10.2f   x%.2f\n",
            qPrintable(QStringLiteral("first click after %1 ms idle, handled before painting").arg(humanPauseMs)),
            spread(pacedServersHandled).median, pacedHandledMs, spread(pacedServersHandled).median / pacedHandledMs);
        if (scale == 1) {
            QList<double> fullFloor;
            for (int i = 0; i < fillRuns; ++i)
                fullFloor << bare.fill(true);
            const double fullMs = spread(fullFloor).median;
            std::printf("  %-58s %10.1f %10.1f   x%.2f\n",
                qPrintable(QStringLiteral("full fill, median (%1 / %2 nodes)").arg(full.nodes).arg(bare.nodes())),
                full.allFilled, fullMs, full.allFilled / fullMs);
            std::printf("  %-58s %10.1f %10.1f   x%.2f\n", "full fill, the program's first against the floor's median",
                fullFirst.allFilled, fullMs, fullFirst.allFilled / fullMs);
            if (const double cold = firstFloorFill(database, QStringLiteral("full")); cold > 0)
                std::printf("  %-58s %10.1f %10.1f   x%.2f\n", "full fill, first against first (each in a fresh process)",
                    fullFirst.allFilled, cold, fullFirst.allFilled / cold);
        }
    }
    printCustomerRemoval();
    DbCommand = Db::Command();
    DbConnection = Db::Connection();
    return exitCode;
}
