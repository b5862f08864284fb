#pragma once

#include "UpdateRecords.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QLockFile;
class QStackedWidget;
class StatusPicture;
class cDownLoad;
class cExecute;

/**
 * The update wizard "Quorvel Lumvex 1.0": logs in to the update server, and on "S&tart" brings every
 * program of the installed-programs record up to date through the update engine, starting over after a
 * version step (at most maxCycles times). A failed run, an unreachable server or a refused login is shown
 * as such, never as "Kein Update notwendig" or as success. Transfers keep the window live: it paints, shows
 * progress and can be closed at any time. Each run downloads into a folder of its own below the base
 * folder's "Lumvex"; the folder of a run that was killed is removed at the next start.
 */
class frmLumvex : public QWidget
{
    Q_OBJECT

public:
    /** The title under which the wizard records itself; every message box of the wizard carries it. */
    static constexpr const char *title = "Lumvex 1.0";
    /** How many update cycles one run makes at most before it tells the user and stops. */
    static constexpr int maxCycles = 10;

    explicit frmLumvex(QWidget *parent = nullptr);
    ~frmLumvex() override;

    /** Records the wizard, shows the window, checks the connection and logs in. False when the program
     *  must end at once (the user gave up on a missing internet connection, or closed the window while
     *  the wizard logged in). */
    bool Form_Load();

    /** The page on view: "fraWellcom", "fraExecute", "fraNoUpdate", "fraEnd" or "fraError". */
    QString currentPage() const;

    cDownLoad *DownLoader() const { return m_downLoader.get(); }
    cExecute *Trevask() const { return m_trevask.get(); }

    QLabel *lblWelcom3 = nullptr;
    QLabel *lblWatIDo = nullptr;
    QLabel *lblAction = nullptr;
    QLabel *lblError = nullptr;
    QLabel *lblErrorHeading = nullptr;
    QListWidget *lstToDo = nullptr;
    StatusPicture *picStatus = nullptr;
    QPushButton *cmdExecute = nullptr;
    QPushButton *cmdExit = nullptr;
    QPushButton *cmdSelctCommand = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void cmdExecute_Click();
    void cmdSelctCommand_Click();
    void RunUpdateCycle();
    void FillToDoList();
    void DeleteDownloadedInis();
    void showPage(QWidget *page);
    void showError(const QString &heading, const QStringList &lines);
    bool IsOnline() const;
    /** Makes this run's download folder, after removing the folders of runs that were killed. */
    QString makeRunFolder();

    void DownLoader_StatusChange(bool Connected, const QString &Message);
    void DownLoader_DownloadProgress(qint64 Progress, qint64 Size);
    void showAction(const QString &Action);
    void Trevask_WatIDo(const QString &IDo);

    QStackedWidget *m_pages = nullptr;
    QWidget *fraWellcom = nullptr;
    QWidget *fraExecute = nullptr;
    QWidget *fraNoUpdate = nullptr;
    QWidget *fraEnd = nullptr;
    QWidget *fraError = nullptr;

    std::unique_ptr<cDownLoad> m_downLoader;
    std::unique_ptr<cExecute> m_trevask;
    std::unique_ptr<QLockFile> m_runLock;
    QString m_runFolder;

    bool UpdateIdle = true;
    bool StartPending = true;
    bool RestartPending = false;
    bool m_abandoned = false;
    bool m_connecting = false;
    bool m_loginConfirmed = false;
    QString TempPath;
    QStringList DownloadedInis;
    QList<ToDo> ToDoCollection;
    QStringList m_errors;
};
