#include "frmLumvex.h"

#include "StatusPicture.h"

#include <InstalledPrograms.h>
#include <PlatformFolders.h>
#include <UiPrompts.h>
#include <cDownLoad.h>
#include <cExecute.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QLockFile>
#include <QNetworkInformation>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString startCaption = QStringLiteral("S&tart");
const QString endCaption = QStringLiteral("&Beenden");

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QLabel *paragraph(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QWidget *page(const QString &name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    auto *layout = new QVBoxLayout(widget);
    layout->setAlignment(Qt::AlignTop);
    return widget;
}

/** The picture beside the pages: a band in the programs' blue with the wizard's name. */
QPixmap sidePicture()
{
    QPixmap pixmap(150, 320);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, pixmap.height());
    gradient.setColorAt(0, QColor(0, 40, 120));
    gradient.setColorAt(1, QColor(70, 130, 200));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(16);
    painter.setFont(font);
    painter.drawText(pixmap.rect().adjusted(0, 20, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Lumvex"));
    return pixmap;
}

/** An engine error as the user reads it: what failed, then why. The comment's leading name of the
 *  engine's routine ("DownloadAndInstalltd.files: ") means nothing to the user and is left out. */
QString errorLine(const QString &description, const QString &comment)
{
    static const QRegularExpression routine(QStringLiteral("^[A-Za-z][A-Za-z.]*: "));
    const QString what = QString(comment).remove(routine);
    return what.isEmpty() ? description : what + QStringLiteral(": ") + description;
}

} // namespace

frmLumvex::frmLumvex(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLumvex"));
    setWindowTitle(QStringLiteral("Quorvel Lumvex 1.0"));

    m_pages = new QStackedWidget(this);
    fraWellcom = page(QStringLiteral("fraWellcom"), m_pages);
    fraWellcom->layout()->addWidget(heading(QStringLiteral("Willkommen beim Quorvel-Lumvex 1.0"), fraWellcom));
    fraWellcom->layout()->addWidget(paragraph(
        QStringLiteral("Lumvex überprüft, die Verfügbarkeit von Updates zu Ihren Quorvel-Produkten."), fraWellcom));
    lblWelcom3 = paragraph(QStringLiteral("Mit Update-Server verbinden ..."), fraWellcom);
    lblWelcom3->setObjectName(QStringLiteral("lblWelcom3"));
    fraWellcom->layout()->addWidget(lblWelcom3);
    cmdSelctCommand = new QPushButton(QStringLiteral("Ausgeführte &Updates"), fraWellcom);
    cmdSelctCommand->setObjectName(QStringLiteral("cmdSelctCommand"));
    static_cast<QVBoxLayout *>(fraWellcom->layout())->addStretch();
    fraWellcom->layout()->addWidget(cmdSelctCommand);

    fraExecute = page(QStringLiteral("fraExecute"), m_pages);
    fraExecute->layout()->addWidget(heading(QStringLiteral("Quorvel-Lumvex wird ausgeführt"), fraExecute));
    lblWatIDo = paragraph(QStringLiteral("Verfügbare Updates:"), fraExecute);
    lblWatIDo->setObjectName(QStringLiteral("lblWatIDo"));
    fraExecute->layout()->addWidget(lblWatIDo);
    lstToDo = new QListWidget(fraExecute);
    lstToDo->setObjectName(QStringLiteral("lstToDo"));
    fraExecute->layout()->addWidget(lstToDo);
    picStatus = new StatusPicture(fraExecute);
    fraExecute->layout()->addWidget(picStatus);
    lblAction = paragraph(QStringLiteral("Bereit.."), fraExecute);
    lblAction->setObjectName(QStringLiteral("lblAction"));
    fraExecute->layout()->addWidget(lblAction);

    fraNoUpdate = page(QStringLiteral("fraNoUpdate"), m_pages);
    fraNoUpdate->layout()->addWidget(heading(QStringLiteral("Kein Update notwendig"), fraNoUpdate));
    fraNoUpdate->layout()->addWidget(paragraph(
        QStringLiteral("Alle Quorvel-Produkte welche auf Ihrem System installiert sind, sind auf dem neuesten Stand. "
                       "Prüfen Sie bei einem späteren Zeitpunk, ob neue Updates vorhanden sind."),
        fraNoUpdate));

    fraEnd = page(QStringLiteral("fraEnd"), m_pages);
    fraEnd->layout()->addWidget(heading(QStringLiteral("Update wurde erfolgreich ausgeführt"), fraEnd));
    fraEnd->layout()->addWidget(paragraph(
        QStringLiteral("Um die Aktuallisierung der Software auf dem lokalen PC zu vervollständigen, müssen die "
                       "einzelnen Anwendungen neu gestartet werden."),
        fraEnd));

    fraError = page(QStringLiteral("fraError"), m_pages);
    lblErrorHeading = heading(QString(), fraError);
    lblErrorHeading->setObjectName(QStringLiteral("lblErrorHeading"));
    fraError->layout()->addWidget(lblErrorHeading);
    // However many errors a run collects, they scroll inside the page; the window keeps its size.
    auto *errorScroll = new QScrollArea(fraError);
    errorScroll->setObjectName(QStringLiteral("scrError"));
    errorScroll->setWidgetResizable(true);
    errorScroll->setFrameShape(QFrame::NoFrame);
    lblError = paragraph(QString(), errorScroll);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblError->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    errorScroll->setWidget(lblError);
    fraError->layout()->addWidget(errorScroll);
    static_cast<QVBoxLayout *>(fraError->layout())->setStretchFactor(errorScroll, 1);

    for (QWidget *widget : { fraWellcom, fraExecute, fraNoUpdate, fraEnd, fraError })
        m_pages->addWidget(widget);

    cmdExecute = new QPushButton(startCaption, this);
    cmdExecute->setObjectName(QStringLiteral("cmdExecute"));
    cmdExecute->setEnabled(false);
    cmdExit = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));

    auto *picture = new QLabel(this);
    picture->setPixmap(sidePicture());
    picture->setAlignment(Qt::AlignTop);
    auto *content = new QHBoxLayout;
    content->addWidget(picture);
    content->addWidget(m_pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExecute);
    buttons->addWidget(cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addLayout(buttons);
    resize(620, 400);

    connect(cmdExecute, &QPushButton::clicked, this, &frmLumvex::cmdExecute_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSelctCommand, &QPushButton::clicked, this, &frmLumvex::cmdSelctCommand_Click);
    showPage(fraWellcom);
}

frmLumvex::~frmLumvex()
{
    // The engine lets go of the download engine before it goes.
    if (m_trevask)
        m_trevask->setDownLoader(nullptr);
    if (!m_runFolder.isEmpty())
        QDir(m_runFolder).removeRecursively();
}

QString frmLumvex::makeRunFolder()
{
    const QString base = PlatformFolders::baseFolder();
    if (base.isEmpty())
        return QString();
    const QString runs = base + QStringLiteral("/Lumvex");
    if (!QDir().mkpath(runs))
        return QString();
    // A run folder whose lock no living wizard holds is left from a run that was killed.
    const QStringList folders = QDir(runs).entryList({ QStringLiteral("run-*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : folders) {
        QLockFile stale(runs + u'/' + name + QStringLiteral(".lock"));
        // Only a lock whose process is gone counts as left behind, however long a wizard has been running.
        stale.setStaleLockTime(std::numeric_limits<int>::max());
        if (stale.tryLock(0)) {
            QDir(runs + u'/' + name).removeRecursively();
            stale.unlock();
        }
    }
    // The lock comes before the folder, so that no other wizard ever takes this one for a killed run's.
    const QString name = QStringLiteral("run-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    m_runLock = std::make_unique<QLockFile>(runs + u'/' + name + QStringLiteral(".lock"));
    if (!m_runLock->tryLock(0)
        || !QDir().mkdir(runs + u'/' + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_runLock.reset();
        return QString();
    }
    m_runFolder = runs + u'/' + name;
    return m_runFolder + u'/';
}

bool frmLumvex::Form_Load()
{
    showPage(fraWellcom);
    InstalledPrograms::record(QString::fromLatin1(title), QCoreApplication::applicationDirPath());
    StartPending = true;
    UpdateIdle = true;
    show();

    if (!IsOnline()) {
        const UiPrompts::Result answer = UiPrompts::message(
            QStringLiteral("Lumvex hat festgestellt das keine Verbindung zum Internet besteht.\r\n\r\n"
                           "Wählen Sie OK um jetzt ein Internetverbindung herzustellen, oder\r\n"
                           "Abrechen um Lumvex zu beenden."),
            UiPrompts::Buttons::OkCancel, UiPrompts::Icon::Question, QString::fromLatin1(title));
        if (answer != UiPrompts::Result::Ok)
            return false;
        // This system has no dial-up service of its own to call.
        UiPrompts::message(QStringLiteral("Lumvex kann unter diesem System keine Wählverbindung herstellen."),
            UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation, QString::fromLatin1(title));
        if (!IsOnline()) {
            UiPrompts::message(QStringLiteral("Lumvex konnte keine Verbindung zum Internet herstellen.\r\n\r\n"
                                              "Versuchen Sie die Internetverbindung manuel herzustellen\r\n"
                                              "und Lumvex neu zu starten."),
                UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation, QString::fromLatin1(title));
            return false;
        }
    }

    m_downLoader = std::make_unique<cDownLoad>();
    m_trevask = std::make_unique<cExecute>();
    m_trevask->setDownLoader(m_downLoader.get());
    connect(m_downLoader.get(), &cDownLoad::StatusChange, this, &frmLumvex::DownLoader_StatusChange);
    connect(m_downLoader.get(), &cDownLoad::DownloadProgress, this, &frmLumvex::DownLoader_DownloadProgress);
    connect(m_downLoader.get(), &cDownLoad::DownloadAction, this, &frmLumvex::showAction);
    connect(m_trevask.get(), &cExecute::Action, this, &frmLumvex::showAction);
    connect(m_trevask.get(), &cExecute::WatIDo, this, &frmLumvex::Trevask_WatIDo);
    connect(m_trevask.get(), &cExecute::UpdateNeedet, this, [this] { RestartPending = true; });
    connect(m_trevask.get(), &cExecute::morvaneError, this,
        [this](int, const QString &description, const QString &comment, const QString &) {
            m_errors << errorLine(description, comment);
        });
    // FileInUse is not shown: a file that could not be replaced is told by morvaneError with its cause (a
    // full disk, a folder in its place), and "in use" would not be true of it.
    // A long step (a database script) shows its progress in the bar, as a download does.
    connect(m_trevask.get(), &cExecute::StepProgress, this, &frmLumvex::DownLoader_DownloadProgress);

    // A private folder for this run's downloads, removed when the wizard ends.
    TempPath = makeRunFolder();

    // "S&tart" waits until the login has ended; the window stays live meanwhile and may be closed.
    m_connecting = true;
    m_loginConfirmed = false;
    const bool connected = m_downLoader->Connect();
    m_connecting = false;
    if (!isVisible())
        return false;
    cmdExecute->setEnabled(connected && m_loginConfirmed);
    return true;
}

QString frmLumvex::currentPage() const
{
    return m_pages->currentWidget()->objectName();
}

bool frmLumvex::IsOnline() const
{
    // Where the system reports its network state, "offline" is believed; otherwise the login decides.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void frmLumvex::showPage(QWidget *pageWidget)
{
    m_pages->setCurrentWidget(pageWidget);
}

void frmLumvex::showError(const QString &headingText, const QStringList &lines)
{
    lblErrorHeading->setText(headingText);
    // Every failure is listed, also two that read alike (two items refused for the same reason).
    lblError->setText(lines.join(u'\n'));
    showPage(fraError);
}

void frmLumvex::cmdExecute_Click()
{
    if (!UpdateIdle)
        return;
    StartPending = false;
    UpdateIdle = false;
    if (cmdExecute->text() != startCaption) {
        UpdateIdle = true;
        close();
        return;
    }
    showPage(fraExecute);
    cmdExecute->setEnabled(false);
    RunUpdateCycle();
    if (m_abandoned) {
        UpdateIdle = true;
        close();
    }
}

void frmLumvex::cmdSelctCommand_Click()
{
    if (m_trevask)
        m_trevask->SelctCommand();
}

void frmLumvex::RunUpdateCycle()
{
    m_errors.clear();
    bool runFailed = false;
    bool anyWork = false;
    bool descriptionsFailed = false;
    auto finish = [this](QWidget *finalPage) {
        if (finalPage)
            showPage(finalPage);
        cmdExecute->setText(endCaption);
        cmdExecute->setEnabled(true);
        cmdExit->setEnabled(false);
        DeleteDownloadedInis();
        UpdateIdle = true;
    };

    for (int cycle = 1;; ++cycle) {
        lstToDo->clear();
        const QList<InstalledPrograms::Entry> programs = InstalledPrograms::versions();
        DownloadedInis.clear();
        for (qsizetype i = 0; i < programs.size(); ++i) {
            lblWatIDo->setText(
                QStringLiteral("Update-Dateien zu ") + programs.at(i).first + QStringLiteral(" werden ermittelt."));
            DownloadedInis.append(m_trevask->DataDownload(
                programs.at(i).first, programs.at(i).first + QStringLiteral(".ini"), programs.at(i).second, TempPath));
            if (m_abandoned)
                return;
            if (m_trevask->serverUnreachable()) {
                finish(nullptr);
                showError(QStringLiteral("Keine Verbindung zum Update-Server"),
                    { m_downLoader->lastErrorText(),
                        QStringLiteral("Die Updates konnten nicht ermittelt werden. Prüfen Sie die Verbindung und "
                                       "starten Sie Lumvex neu.") });
                return;
            }
            // A description the server lists but refuses is an error of the run, never "no update".
            descriptionsFailed = descriptionsFailed || m_trevask->descriptionFailed();
        }
        for (const QString &downloaded : std::as_const(DownloadedInis)) {
            for (const InstalledPrograms::Entry &program : programs) {
                if (program.first + QStringLiteral(".ini") == downloaded) {
                    m_trevask->ReadProgrammIni(program.first, TempPath, program.second, ToDoCollection);
                    // A description that could not be read is an error of the run, never "no update".
                    descriptionsFailed = descriptionsFailed || m_trevask->readFailed();
                }
            }
        }
        FillToDoList();

        if (ToDoCollection.isEmpty()) {
            // After a version step that left nothing to do, the run did update: that is no "no update".
            if (descriptionsFailed) {
                m_downLoader->Disconnect();
                finish(nullptr);
                showError(QStringLiteral("Die Updates konnten nicht vollständig ermittelt werden"), m_errors);
            } else if (!anyWork) {
                finish(fraNoUpdate);
            } else {
                m_downLoader->Disconnect();
                finish(fraEnd);
            }
            break;
        }
        anyWork = true;
        const QList<InstalledPrograms::Entry> before = InstalledPrograms::versions();
        const qint32 result = m_trevask->DownloadAndInstallFiles(ToDoCollection, TempPath);
        if (m_abandoned) {
            // What completed before the user stopped the run (an installer that ran to its end) is logged,
            // so that the next run does not do it again.
            m_trevask->AddUpdates();
            return;
        }
        // Only the commands whose verb completed are logged, also after a failed item.
        m_trevask->AddUpdates();
        if (result == -1 || descriptionsFailed)
            runFailed = true;
        const bool versionMoved = InstalledPrograms::versions() != before;
        if (RestartPending && versionMoved && cycle < maxCycles) {
            RestartPending = false;
            ToDoCollection.clear();
            continue;
        }
        if (RestartPending && versionMoved) {
            UiPrompts::message(QStringLiteral("Lumvex hat nach ") + QString::number(maxCycles)
                    + QStringLiteral(
                        " Durchläufen aufgehört. Starten Sie Lumvex erneut, um die weiteren Updates auszuführen."),
                UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation, QString::fromLatin1(title));
        }
        RestartPending = false;
        ToDoCollection.clear();
        m_downLoader->Disconnect();
        if (runFailed) {
            finish(nullptr);
            showError(QStringLiteral("Update wurde nicht vollständig ausgeführt"),
                m_errors.isEmpty() ? QStringList { QStringLiteral("Das Update wurde abgebrochen.") } : m_errors);
        } else {
            finish(fraEnd);
        }
        break;
    }
}

void frmLumvex::FillToDoList()
{
    for (const ToDo &item : std::as_const(ToDoCollection)) {
        if (lstToDo->findItems(item.ProgrammName, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            lstToDo->addItem(item.ProgrammName);
    }
}

void frmLumvex::DeleteDownloadedInis()
{
    if (TempPath.isEmpty())
        return;
    for (const QString &name : std::as_const(DownloadedInis)) {
        if (!name.isEmpty() && !name.contains(u'/'))
            QFile::remove(TempPath + name);
    }
}

void frmLumvex::closeEvent(QCloseEvent *event)
{
    if (m_abandoned && UpdateIdle) {
        event->accept();
        return;
    }
    // Stopping is under way: the window closes when the current step has ended.
    if (m_abandoned) {
        event->ignore();
        return;
    }
    if (UpdateIdle) {
        if (StartPending && m_downLoader)
            m_downLoader->Disconnect();
        event->accept();
        return;
    }
    // "Nein" is the default: Return pressed during a download must not end the run.
    if (UiPrompts::message(QStringLiteral("Lumvex ist noch aktiv, dennoch beenden?"), UiPrompts::Buttons::YesNo,
            UiPrompts::Icon::Question, QString::fromLatin1(title), UiPrompts::DefaultButton::Second)
        != UiPrompts::Result::Yes) {
        event->ignore();
        return;
    }
    // The running cycle unwinds first (a transfer stops at its next progress report, an unpacking at its
    // next entry, an installer when it ends); then the window closes.
    m_abandoned = true;
    cmdExit->setEnabled(false);
    showAction(QStringLiteral("Lumvex wird nach dem laufenden Schritt beendet ..."));
    if (m_trevask)
        m_trevask->stopRun();
    m_downLoader->Disconnect();
    DeleteDownloadedInis();
    event->ignore();
}

void frmLumvex::DownLoader_StatusChange(bool Connected, const QString &Message)
{
    // During a run the button stays as the run leaves it; while logging in it waits for the login's end.
    if (m_connecting)
        m_loginConfirmed = Connected;
    else if (UpdateIdle && StartPending)
        cmdExecute->setEnabled(Connected);
    if (Connected)
        lblWelcom3->setText(QStringLiteral("Wählen Sie 'Start' um die Verfügbarkeit der Updates zu ermitteln und deren "
                                           "Installation(en) zu verarbeiten."));
    else if (StartPending)
        lblWelcom3->setText(Message);
}

void frmLumvex::DownLoader_DownloadProgress(qint64 Progress, qint64 Size)
{
    picStatus->setMaxValue(Size);
    picStatus->setValue(Progress);
}

void frmLumvex::showAction(const QString &Action)
{
    lblAction->setText(Action);
    lblAction->repaint();
}

void frmLumvex::Trevask_WatIDo(const QString &IDo)
{
    lblWatIDo->setText(IDo);
    lblWatIDo->repaint();
    const qsizetype fuer = IDo.lastIndexOf(QStringLiteral("für"));
    const qsizetype werden = IDo.indexOf(QStringLiteral("werden"));
    if (fuer < 0 || werden < 0)
        return;
    const QString name = IDo.mid(fuer + 4, werden - 1 - (fuer + 4));
    const QList<QListWidgetItem *> found = lstToDo->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty())
        lstToDo->setCurrentItem(found.first());
}
