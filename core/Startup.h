#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class frmSplash;

namespace Db {
class Connection;
}

/** Start-up of the main program: folders, the installed-programs record, the database and the hand-over. */
namespace modGeneral {

/**
 * Creates the main window and returns it without showing it; creating it loads the tree and the
 * grid. The program sets it before calling Main. The main window is a top-level widget named
 * "frmMain" with a slot or invokable method LoadTreeView() that rebuilds its tree.
 */
using MainWindowFactory = std::function<QWidget *()>;
void setMainWindowFactory(MainWindowFactory factory);

/** The main window that Main created, or null before that and once it has been deleted. */
QWidget *mainWindow();

/**
 * Rebuilds the main window's tree when the main window is loaded (after a login change).
 * Returns false when there is no main window or it has no LoadTreeView().
 */
bool LoadMainWindowTree();

/**
 * Runs the options dialog modally (loaded, made topmost, shown). Tests replace it with a fake; an
 * empty runner restores the real dialog.
 */
using OptionsDialogRunner = std::function<void()>;
void setOptionsDialogRunner(OptionsDialogRunner runner);
void ShowOptionsDialog();

/**
 * The start procedure. Arguments are the program's command line as QCoreApplication::arguments()
 * gives it (the program itself first). Returns true once the main window is shown; false when
 * the program is to end (a main window that fails to load ends it with a critical message).
 */
bool Main(const QStringList &arguments);

/** Sets the working folder and AppDir and writes the installed-programs record. */
void InitAppPath(const QStringList &arguments);

/** True when the shared connection is open; opens it from the stored login when it is not. */
bool OpenDatabase();

/** A database login as the options dialog and the settings hold it. */
struct DatabaseLogin
{
    QString Server;
    QString Catalog;
    QString User;
    QString Password;
};

/** The stored login, unscrambled; nothing when a stored value is not a scrambled text. */
std::optional<DatabaseLogin> StoredLogin();

/**
 * Has the database checked (created when missing) and opens a new connection with the login,
 * leaving DbConnection alone. The catalog is "Tabulo" except on a hosted server. Failures show
 * their message (a refused login, or a failed check with its result) and give a closed handle.
 */
Db::Connection ConnectDatabase(const DatabaseLogin &login);

/** Makes the form a window that stays on top, keeping its position and size. */
void SetFormTopmost(QWidget *Frm);

/** True when the database's version text matches the program's own version. */
bool IsVersionCompatible(const QString &DbVersion);

/** True when "/debug" occurs anywhere in the arguments after the program (case-sensitive). */
bool hasDebugSwitch(const QStringList &arguments);

/** The development folder used with "/debug": TABULO_DEV_DIR, or else the source tree of this build. */
QString developmentFolder();

/** The report folder for a program folder: the folder followed by "Rpt" and a separator. */
QString reportFolderFor(const QString &folder);

/** The program's version text as the installed-programs record and the splash show it (1.01.0090). */
QString programVersionText();

/** The splash form while start-up shows it; null otherwise. */
frmSplash *splashForm();

/**
 * The server names of the hosted database service. For such a server the stored catalog is used
 * and the database is not checked; the options dialog lets the user edit the database name only
 * for such a server. Matched exactly, with case. Empty unless configured.
 */
QStringList hostedServerNames();
void setHostedServerNames(const QStringList &names);
bool IsHostedServer(const QString &Server);

/** The support address named in the message about a failed database check. */
QString supportAddress();

/** The server name that means the per-user embedded database. */
inline constexpr const char *localServerName = "(lokal)";

} // namespace modGeneral
