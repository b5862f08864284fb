#include "cDownLoad.h"

#include "InstalledPrograms.h"
#include "UpdateServer.h"

#include <LegacyRuntime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <cctype>

#include <cstdio>

namespace {

constexpr long timeoutSeconds = 30;

/** A name that may stand for a file of its own folder: no separators, not "." or "..". */
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
        && name != QLatin1String("..");
}

void anchor() { }

} // namespace

class cDownLoad::Private
{
public:
    explicit Private(cDownLoad *owner)
        : q(owner)
    {
    }

    ~Private()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }

    /** The handle with its options reset for a new request on url (the live connection is kept). */
    CURL *prepare(const QByteArray &url);
    CURLcode perform();
    void classify(CURLcode code);
    QByteArray urlFor(const QStringList &folder, const QString &file) const;
    void closeConnection();

    static size_t onReply(char *data, size_t size, size_t count, void *self);
    static size_t onListing(char *data, size_t size, size_t count, void *self);
    static size_t onFileData(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);

    cDownLoad *q;
    UpdateServer server;
    CURL *curl = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool connected = false;
    bool busy = false;
    bool abort = false;
    bool closeAfterTransfer = false;
    // While logging in, the replies after the login's answer are the client's own housekeeping.
    bool inConnect = false;
    bool loginAnswered = false;
    cDownLoad::Failure failure = cDownLoad::Failure::None;
    QString errorText;
    QString fetched;
    QByteArray replyBuffer;
    QByteArray listing;
    QFile *target = nullptr;
    qint64 shownProgress = -1;
    qint64 shownSize = -1;
};

CURL *cDownLoad::Private::prepare(const QByteArray &url)
{
    if (!curl)
        curl = curl_easy_init();
    else
        curl_easy_reset(curl);
    if (!curl)
        return nullptr;
    errorBuffer[0] = 0;
    replyBuffer.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, server.user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, server.password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Private::onReply);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Private::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    return curl;
}

CURLcode cDownLoad::Private::perform()
{
    busy = true;
    abort = false;
    const CURLcode code = curl_easy_perform(curl);
    busy = false;
    classify(code);
    if (closeAfterTransfer) {
        closeAfterTransfer = false;
        closeConnection();
    }
    return code;
}

void cDownLoad::Private::classify(CURLcode code)
{
    const QString detail
        = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    switch (code) {
    case CURLE_OK:
        failure = cDownLoad::Failure::None;
        errorText.clear();
        connected = true;
        return;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        failure = cDownLoad::Failure::NotFound;
        errorText = QStringLiteral("Der Update-Server kennt die Datei oder das Verzeichnis nicht (") + detail
            + QStringLiteral(").");
        return;
    case CURLE_ABORTED_BY_CALLBACK:
        failure = cDownLoad::Failure::Aborted;
        errorText = QStringLiteral("Die Übertragung wurde abgebrochen.");
        return;
    case CURLE_WRITE_ERROR:
        failure = cDownLoad::Failure::Refused;
        errorText = QStringLiteral("Die Datei konnte nicht gespeichert werden.");
        return;
    default:
        failure = cDownLoad::Failure::Connection;
        errorText
            = QStringLiteral("Die Verbindung zum Update-Server ist fehlgeschlagen (") + detail + QStringLiteral(").");
        connected = false;
        return;
    }
}

QByteArray cDownLoad::Private::urlFor(const QStringList &folder, const QString &file) const
{
    QByteArray url = "ftp://" + QUrl::toAce(server.host);
    if (url.size() == 6) // not a domain name: an address or a name toAce() does not take
        url += server.host.toUtf8();
    url += ':' + QByteArray::number(server.port) + '/';
    for (const QString &part : folder)
        url += QUrl::toPercentEncoding(part) + '/';
    url += QUrl::toPercentEncoding(file);
    return url;
}

void cDownLoad::Private::closeConnection()
{
    if (curl) {
        // Cleaning up the handle sends QUIT on the connection it keeps.
        curl_easy_cleanup(curl);
        curl = nullptr;
    }
    connected = false;
}

size_t cDownLoad::Private::onReply(char *data, size_t size, size_t count, void *self)
{
    auto *p = static_cast<Private *>(self);
    const size_t bytes = size * count;
    p->replyBuffer.append(data, qsizetype(bytes));
    qsizetype end;
    while ((end = p->replyBuffer.indexOf('\n')) >= 0) {
        QByteArray line = p->replyBuffer.left(end);
        p->replyBuffer.remove(0, end + 1);
        while (line.endsWith('\r'))
            line.chop(1);
        // Only the last line of a reply ("230 ...", not "230-...") ends it.
        const bool replyEnd = line.size() >= 4 && line.at(3) == ' ' && std::isdigit(uchar(line.at(0)));
        if (!replyEnd || (p->inConnect && p->loginAnswered))
            continue;
        const QString text = QString::fromUtf8(line);
        const bool loggedIn = Legacy::like(text, QStringLiteral("230*"));
        if (p->inConnect && (loggedIn || line.at(0) == '4' || line.at(0) == '5'))
            p->loginAnswered = true;
        Q_EMIT p->q->StatusChange(loggedIn, text);
    }
    return bytes;
}

size_t cDownLoad::Private::onListing(char *data, size_t size, size_t count, void *self)
{
    auto *p = static_cast<Private *>(self);
    p->listing.append(data, qsizetype(size * count));
    return size * count;
}

size_t cDownLoad::Private::onFileData(char *data, size_t size, size_t count, void *self)
{
    auto *p = static_cast<Private *>(self);
    const qint64 bytes = qint64(size * count);
    if (!p->target || p->target->write(data, bytes) != bytes)
        return 0;
    return size_t(bytes);
}

int cDownLoad::Private::onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto *p = static_cast<Private *>(self);
    if (p->abort)
        return 1;
    if (p->target) {
        const qint64 size = dlTotal > 0 ? qint64(dlTotal) : 0;
        const qint64 progress = size > 0 ? qint64(dlNow) : 0;
        if (progress != p->shownProgress || size != p->shownSize) {
            p->shownProgress = progress;
            p->shownSize = size;
            Q_EMIT p->q->DownloadProgress(progress, size);
        }
    }
    // The listener may have asked to stop while it handled the report.
    return p->abort ? 1 : 0;
}

cDownLoad::cDownLoad(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(curlReady);
    InstalledPrograms::record(
        QString::fromLatin1(title), InstalledPrograms::folderOf(reinterpret_cast<void *>(&anchor)));
}

cDownLoad::~cDownLoad() = default;

bool cDownLoad::Connect()
{
    d->failure = Failure::None;
    d->errorText.clear();
    if (d->busy)
        return d->connected;
    d->server = UpdateServer::fromSettings();
    Q_EMIT DownloadAction(QStringLiteral("Verbinden ..."));
    CURL *curl = d->prepare(d->urlFor({}, QString()));
    if (!curl) {
        d->failure = Failure::Connection;
        d->errorText = QStringLiteral("Die FTP-Verbindung konnte nicht angelegt werden.");
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    d->inConnect = true;
    d->loginAnswered = false;
    const CURLcode code = d->perform();
    d->inConnect = false;
    if (code != CURLE_OK && !d->loginAnswered) {
        // No reply of the server tells what went wrong: say it ourselves.
        Q_EMIT StatusChange(false, d->errorText);
    }
    if (code != CURLE_OK && d->failure != Failure::Connection) {
        d->failure = Failure::Connection;
        d->connected = false;
    }
    return d->connected;
}

void cDownLoad::Disconnect()
{
    if (d->busy) {
        d->abort = true;
        d->closeAfterTransfer = true;
        return;
    }
    d->closeConnection();
}

qint32 cDownLoad::ProcessLumvex(const QString &RemoteFile, QString &LocalPath, const QString &SubDirectory)
{
    d->fetched.clear();
    d->failure = Failure::None;
    d->errorText.clear();

    LocalPath.replace(u'\\', u'/');
    if (!LocalPath.endsWith(u'/'))
        LocalPath += u'/';

    auto refuse = [this](const QString &why) {
        d->failure = Failure::Refused;
        d->errorText = why;
        return 0;
    };
    if (d->busy)
        return refuse(QStringLiteral("Es läuft bereits eine Übertragung."));
    if (!isPlainName(RemoteFile))
        return refuse(QStringLiteral("Der Dateiname '") + RemoteFile + QStringLiteral("' ist nicht zulässig."));
    QStringList folder;
    for (const QString &part : QString(SubDirectory).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        if (!isPlainName(part))
            return refuse(QStringLiteral("Das Verzeichnis '") + SubDirectory + QStringLiteral("' ist nicht zulässig."));
        folder << part;
    }
    if (!d->curl || !d->connected)
        d->server = UpdateServer::fromSettings();

    Q_EMIT DownloadAction(QStringLiteral("Dateiliste einlesen ..."));
    CURL *curl = d->prepare(d->urlFor(folder, QString()));
    if (!curl)
        return refuse(QStringLiteral("Die FTP-Verbindung konnte nicht angelegt werden."));
    d->listing.clear();
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::onListing);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, d.get());
    if (d->perform() != CURLE_OK)
        return 0;

    const QString wanted = RemoteFile.toUpper();
    QString found;
    for (QByteArray line : d->listing.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        const QString name = QString::fromUtf8(line);
        // A name that could reach outside the download folder is never taken.
        if (isPlainName(name) && Legacy::like(name.toUpper(), wanted)) {
            found = name;
            break;
        }
    }
    if (found.isEmpty())
        return 1;

    const QString localFolder = LocalPath.chopped(1);
    const QFileInfo folderInfo(localFolder);
    if (folderInfo.isSymLink())
        return refuse(QStringLiteral("Das Verzeichnis '") + localFolder + QStringLiteral("' ist ein Verweis."));
    if (!folderInfo.isDir() && !QDir().mkdir(localFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return refuse(
            QStringLiteral("Das Verzeichnis '") + localFolder + QStringLiteral("' konnte nicht angelegt werden."));

    Q_EMIT DownloadAction(QStringLiteral("Datei ") + found + QStringLiteral(" herunterladen ..."));
    const QString finalPath = LocalPath + found;
    // A stale file (or a planted link) of that name goes first, so that only this call's file can stand there.
    const QFileInfo stale(finalPath);
    if ((stale.exists() || stale.isSymLink()) && !QFile::remove(finalPath))
        return refuse(QStringLiteral("Die Datei '") + finalPath + QStringLiteral("' konnte nicht gelöscht werden."));

    QTemporaryFile part(LocalPath + QStringLiteral(".fennot-XXXXXX"));
    if (!part.open())
        return refuse(QStringLiteral("Die Datei '") + finalPath + QStringLiteral("' konnte nicht angelegt werden."));
    curl = d->prepare(d->urlFor(folder, found));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::onFileData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, d.get());
    d->target = &part;
    d->shownProgress = -1;
    d->shownSize = -1;
    const CURLcode code = d->perform();
    d->target = nullptr;
    if (code != CURLE_OK)
        return 0;
    if (!part.flush())
        return refuse(QStringLiteral("Die Datei '") + finalPath + QStringLiteral("' konnte nicht gespeichert werden."));
    const qint64 size = part.size();
    if (d->shownProgress != size || d->shownSize != size)
        Q_EMIT DownloadProgress(size, size);
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(finalPath).constData()) != 0)
        return refuse(QStringLiteral("Die Datei '") + finalPath + QStringLiteral("' konnte nicht gespeichert werden."));
    part.setAutoRemove(false);
    d->fetched = finalPath;
    return 1;
}

bool cDownLoad::isConnected() const
{
    return d->connected;
}

cDownLoad::Failure cDownLoad::lastFailure() const
{
    return d->failure;
}

QString cDownLoad::lastErrorText() const
{
    return d->errorText;
}

QString cDownLoad::lastFetchedFile() const
{
    return d->fetched;
}

void cDownLoad::abortTransfer()
{
    if (d->busy)
        d->abort = true;
}

bool cDownLoad::isBusy() const
{
    return d->busy;
}
