/*
 * Fetches files one at a time over FTP, using libcurl's multi interface. A request starts with
 * prepare(), which resets the curl handle; the caller then adds its own options, and perform()
 * drives the transfer while Qt events keep running, then has classify() turn curl's result into
 * failure and errorText. ProcessLumvex() lists the folder, picks a name from the listing,
 * downloads into a temporary file and renames it. The curl callbacks receive the Private object as
 * their user pointer and emit the owner's signals from there. Because slots can run in the middle
 * of a transfer, busy keeps them from starting a second request on the same handle.
 */
#include "cDownLoad.h"

#include "InstalledPrograms.h"
#include "UpdateServer.h"

#include <LegacyRuntime.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <cctype>

#include <cerrno>
#include <cstdio>

namespace {

// Limits connecting, waiting for a reply and a stalled transfer alike. curl_easy_setopt() is
// variadic and reads these options as long, so the type matters.
constexpr long timeoutSeconds = 30;

/** A name that may stand for a file of its own folder: no separators, not "." or "..". */
bool isPlainName(const QString &name)
{
    // Names from callers and names from server listings both pass through here. The empty name is
    // turned down too, which drops the empty piece that follows a listing's last line break.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// Does no work: its address is what counts, which the constructor hands to
// InstalledPrograms::folderOf().
void anchor() { }

/** Why the system refused a file operation, in German (the system's own texts are English). */
QString systemErrorText(int error)
{
    // Takes an errno value. A full disk has no case here because saveFailureText() tests
    // isDiskFull() first; a value without a case keeps its number, so 24 gives "Systemfehler 24".
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("das Verzeichnis ist nicht vorhanden");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case EFBIG:
        return QStringLiteral("die Datei ist zu groß für den Datenträger");
    default:
        return QStringLiteral("Systemfehler ") + QString::number(error);
    }
}

// Turns Doppelt.txt and DOPPELT.TXT into "'Doppelt.txt', 'DOPPELT.TXT'" for the message about
// ambiguous names in pick().
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << u'\'' + name + u'\'';
    return quoted.join(QStringLiteral(", "));
}

} // namespace

// The curl handles and the state of the current request, owned by cDownLoad through d. The
// callbacks are static because curl calls plain functions; they get back to the object through
// their self argument.
class cDownLoad::Private
{
public:
    explicit Private(cDownLoad *owner)
        : q(owner)
    {
    }

    ~Private() { closeConnection(); }

    /** The handle with its options reset for a new request on url (the live connection is kept). */
    CURL *prepare(const QByteArray &url);
    CURLcode perform();
    void classify(CURLcode code);
    /** Why a request failed, in German, with the server's reply code when it answered with an error. */
    QString failureDetail(CURLcode code) const;
    /** Lists a remote folder (the names only) into names. */
    CURLcode list(const QStringList &folder, QStringList *names);
    /** The entry of names that stands for wanted: the same name, else the one name that differs from it
     *  only in case. Empty when there is none; false with the failure set when several differ only in case. */
    bool pick(const QStringList &names, const QString &wanted, const QString &where, QString *match);
    /** The folder as the server spells it, looked up part by part without regard to case. False with the
     *  failure set when a part is missing or ambiguous. */
    bool resolveFolder(QStringList *folder);
    QByteArray urlFor(const QStringList &folder, const QString &file) const;
    void closeConnection();

    // The three data callbacks return the number of bytes they took. A different count makes curl
    // end the request with CURLE_WRITE_ERROR.
    static size_t onReply(char *data, size_t size, size_t count, void *self);
    static size_t onListing(char *data, size_t size, size_t count, void *self);
    static size_t onFileData(char *data, size_t size, size_t count, void *self);
    // A result other than 0 ends the request with CURLE_ABORTED_BY_CALLBACK.
    static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);

    cDownLoad *q;
    // The account in use. It is read again by Connect(), and by ProcessLumvex() when no connection
    // stands, so changed settings do not redirect a live connection.
    UpdateServer server;
    // Null before the first prepare() and after closeConnection(); in between, one handle serves
    // request after request.
    CURL *curl = nullptr;
    CURLM *multi = nullptr;
    // Set by a successful request and cleared by a connection failure or a close. A missing file
    // leaves it as it was, since the server did answer.
    bool connected = false;
    // True while perform() is in its loop, and so also in slots that run from there.
    bool busy = false;
    // Asks the running transfer to stop; both onProgress() and the loop in perform() look at it.
    bool abort = false;
    // Set by Disconnect() during a transfer, when the handles are still in use and cannot be freed
    // yet.
    bool closeAfterTransfer = false;
    // While logging in, the replies after the login's answer are the client's own housekeeping.
    bool inConnect = false;
    // Tells Connect() whether the server itself has already announced the outcome of the login.
    bool loginAnswered = false;
    cDownLoad::Failure failure = cDownLoad::Failure::None;
    QString errorText;
    QString fetched;
    // Bytes of a reply line whose line break has not arrived yet.
    QByteArray replyBuffer;
    QByteArray listing;
    // Not owned: points to the temporary file of ProcessLumvex() while its download runs. It is
    // null during login and listing, which keeps onProgress() from reporting those as downloads.
    QFile *target = nullptr;
    int writeErrno = 0; // why the last write of the target failed
    // The values last reported. -1 cannot occur as a real value, so the first report of a file
    // always goes out.
    qint64 shownProgress = -1;
    qint64 shownSize = -1;
};

CURL *cDownLoad::Private::prepare(const QByteArray &url)
{
    // The reset keeps options of the previous request, such as NOBODY from Connect() or
    // DIRLISTONLY from list(), out of the next one. Callers must therefore set their own options
    // after this call.
    if (!curl)
        curl = curl_easy_init();
    else
        curl_easy_reset(curl);
    if (!curl)
        return nullptr;
    // Half a line left over from an aborted request would otherwise be joined to the first reply
    // of this one.
    replyBuffer.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // curl copies string options, so the temporary byte arrays may die at the end of the
    // statement.
    curl_easy_setopt(curl, CURLOPT_USERNAME, server.user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, server.password.toUtf8().constData());
    // Keeps curl from using signals for its time-outs, which would concern the whole process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeoutSeconds);
    // Together with the next option this ends a transfer that stays below 1 byte a second for 30
    // seconds. The total time has no limit, so a large file on a slow line can still finish.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
    // Asks for binary transfer; text mode would convert line ends and damage programs and
    // databases.
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Private::onReply);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    // curl leaves the progress callback uncalled unless this is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Private::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    return curl;
}

// Runs the request set up by prepare() to its end and returns curl's code, with failure and
// errorText already set. It needs a non-null handle and must not be entered again while busy,
// although slots of the caller may run before it returns.
CURLcode cDownLoad::Private::perform()
{
    busy = true;
    abort = false;
    CURLcode code = CURLE_OK;
    // Made once and kept between requests, because the next request finds its open connection in
    // it.
    if (!multi)
        multi = curl_multi_init();
    if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK) {
        code = CURLE_OUT_OF_MEMORY;
    } else {
        // The transfer runs beside the window's events: the window paints, shows progress, and the user can
        // stop the transfer (abort, Disconnect) at any time; a silent server never freezes the program.
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        for (;;) {
            int running = 0;
            curl_multi_perform(multi, &running);
            bool done = false;
            int left = 0;
            // The result is copied out at once, since a message is no longer valid after its
            // handle leaves the multi handle.
            while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                    code = message->data.result;
                    done = true;
                }
            }
            if (done)
                break;
            // Tested after done, so a transfer that finished in the same round keeps its real
            // result. The test here also catches a stop asked for by an event handler before curl
            // calls onProgress() again.
            if (abort) {
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // Waits for network activity, but at most 20 ms, so the loop neither spins nor holds
            // up the events for long.
            curl_multi_poll(multi, nullptr, 0, 20, nullptr);
            // On a fast transfer the poll returns at once, and the 15 ms keep event handling from
            // running in each round. With a silent server the 20 ms wait is longer than that, so
            // events are handled after practically every wait.
            if (QCoreApplication::instance() && sinceEvents.elapsed() >= 15) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
        }
        // The easy handle is taken out but not freed: failureDetail() still reads the reply code
        // from it, and the next prepare() reuses it.
        curl_multi_remove_handle(multi, curl);
    }
    busy = false;
    // Comes before the postponed close, which frees the handle classify() reads from. Closing last
    // also leaves connected false when the transfer had succeeded before the stop took effect.
    classify(code);
    if (closeAfterTransfer) {
        closeAfterTransfer = false;
        closeConnection();
    }
    return code;
}

// Describes the request that has just ended. It reads the reply code from the curl handle, so it
// must run before the next prepare() or closeConnection().
QString cDownLoad::Private::failureDetail(CURLcode code) const
{
    QString text;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        text = QStringLiteral("der Rechnername '") + server.host + QStringLiteral("' ist nicht bekannt");
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        text = QStringLiteral("der Name des Proxy-Rechners ist nicht bekannt");
        break;
    case CURLE_COULDNT_CONNECT:
        text = QStringLiteral("der Rechner ") + server.host + u':' + QString::number(server.port)
            + QStringLiteral(" nimmt keine Verbindung an");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        text = QStringLiteral("der Server hat nicht rechtzeitig geantwortet");
        break;
    case CURLE_LOGIN_DENIED:
        text = QStringLiteral("die Anmeldung wurde abgelehnt");
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
        text = QStringLiteral("der Zugriff wurde verweigert");
        break;
    // A 550 to RETR says no more than that: the file may be missing or withheld.
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        text = QStringLiteral("der Server sendet die Datei nicht");
        break;
    case CURLE_PARTIAL_FILE:
        text = QStringLiteral("die Datei kam nicht vollständig an");
        break;
    case CURLE_GOT_NOTHING:
        text = QStringLiteral("der Server hat nichts gesendet");
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        text = QStringLiteral("die Verbindung wurde unterbrochen");
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
        text = QStringLiteral("der Server hat unverständlich geantwortet");
        break;
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        text = QStringLiteral("die Datenverbindung zum Server kam nicht zustande");
        break;
    case CURLE_FTP_COULDNT_SET_TYPE:
        text = QStringLiteral("der Server nimmt die Übertragungsart nicht an");
        break;
    case CURLE_QUOTE_ERROR:
        text = QStringLiteral("der Server hat einen Befehl abgelehnt");
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        text = QStringLiteral("die Übertragung wurde abgebrochen");
        break;
    case CURLE_OUT_OF_MEMORY:
        text = QStringLiteral("der Arbeitsspeicher reicht nicht aus");
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        text = QStringLiteral("die Adresse des Update-Servers ist ungültig");
        break;
    default:
        text = QStringLiteral("Fehler ") + QString::number(int(code)) + QStringLiteral(" der FTP-Übertragung");
        break;
    }
    // The server's own code tells an administrator what the server refused (550: no such file or no right).
    long reply = 0;
    // Without a reply the code is 0, and codes below 400 are no refusals; neither would explain a
    // failure. A refused file gives "der Server sendet die Datei nicht, Antwort des Servers: 550".
    if (curl && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply >= 400)
        text += QStringLiteral(", Antwort des Servers: ") + QString::number(reply);
    return text;
}

// Sorts curl's codes into the Failure values. Only success and the default case touch connected.
void cDownLoad::Private::classify(CURLcode code)
{
    const QString detail = failureDetail(code);
    switch (code) {
    case CURLE_OK:
        failure = cDownLoad::Failure::None;
        errorText.clear();
        connected = true;
        return;
    // The server answered, so the connection still counts as up. ProcessLumvex() changes NotFound
    // to Refused when the name did stand in a listing.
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
    // A data callback took fewer bytes than it was given. The text names the temporary file here;
    // ProcessLumvex() replaces it with one that names the final file.
    case CURLE_WRITE_ERROR:
        failure = cDownLoad::Failure::Refused;
        errorText = target ? cDownLoad::saveFailureText(target->fileName(), writeErrno)
                           : QStringLiteral("Die Datei konnte nicht gespeichert werden.");
        return;
    // A refused login ends here as well, so a wrong password counts as Connection.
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

// May be called repeatedly, as null handles are skipped. It must not run while perform() is in its
// loop; Disconnect() sees to that.
void cDownLoad::Private::closeConnection()
{
    if (curl) {
        curl_easy_cleanup(curl);
        curl = nullptr;
    }
    if (multi) {
        // The connections live in the multi handle; cleaning it up sends QUIT on them.
        curl_multi_cleanup(multi);
        multi = nullptr;
    }
    connected = false;
}

// Returns curl's code instead of a bool, because ProcessLumvex() treats a denied folder
// differently from other errors. On failure names is empty.
CURLcode cDownLoad::Private::list(const QStringList &folder, QStringList *names)
{
    names->clear();
    if (!prepare(urlFor(folder, QString())))
        return CURLE_OUT_OF_MEMORY;
    listing.clear();
    // Asks for bare names (NLST) instead of a detailed listing, whose layout differs between
    // servers.
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::onListing);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    const CURLcode code = perform();
    if (code != CURLE_OK)
        return code;
    // "SETUP.EXE\r\ndaten.mdb\r\n" splits into two names with a trailing "\r" and one empty piece;
    // the "\r" is chopped and the empty piece falls out at isPlainName().
    for (QByteArray line : listing.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        // A name that could reach outside the download folder is never taken.
        const QString name = QString::fromUtf8(line);
        if (isPlainName(name))
            names->append(name);
    }
    return code;
}

bool cDownLoad::Private::pick(const QStringList &names, const QString &wanted, const QString &where, QString *match)
{
    match->clear();
    // An exact match wins even when other spellings are listed, so a name written in full can
    // always be reached.
    if (names.contains(wanted)) {
        *match = wanted;
        return true;
    }
    // The authors of the descriptions work on Windows, where a name does not depend on case.
    QStringList candidates;
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            candidates << name;
    }
    // With no exact match there is no ground to prefer one spelling, so the call fails and names
    // the candidates.
    if (candidates.size() > 1) {
        failure = cDownLoad::Failure::Refused;
        errorText = QStringLiteral("Auf dem Update-Server passen in '") + where
            + QStringLiteral("' mehrere Einträge, die sich nur in der Groß-/Kleinschreibung unterscheiden, auf '")
            + wanted + QStringLiteral("': ") + quotedList(candidates) + u'.';
        return false;
    }
    // No candidate is not an error here: match stays empty and the caller decides what that means.
    if (!candidates.isEmpty())
        *match = candidates.constFirst();
    return true;
}

// For "FENNOT TEST/SUB" it lists the root and finds "Fennot Test", then lists that and finds
// "Sub". This costs one listing for each part. The caller's list changes only when all parts were
// found.
bool cDownLoad::Private::resolveFolder(QStringList *folder)
{
    QStringList resolved;
    for (const QString &part : std::as_const(*folder)) {
        QStringList names;
        if (list(resolved, &names) != CURLE_OK)
            return false;
        QString match;
        // While resolved is still empty this is "/", the server's root.
        const QString where = u'/' + resolved.join(u'/');
        if (!pick(names, part, where, &match))
            return false;
        if (match.isEmpty()) {
            failure = cDownLoad::Failure::NotFound;
            errorText = QStringLiteral("Das Verzeichnis '") + part + QStringLiteral("' liegt nicht in '") + where
                + QStringLiteral("' auf dem Update-Server.");
            return false;
        }
        resolved << match;
    }
    *folder = resolved;
    return true;
}

// Cuts the server's replies into lines and reports the final line of each reply through
// StatusChange. The chunks "220-Hi\r\n220 Re" and "ady\r\n" give one report, "220 Ready", once its
// line break has come.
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
        // The flag marks this line as the login's success; it does not tell whether the connection
        // is up. A later "226 ..." is reported with false.
        const bool loggedIn = Legacy::like(text, QStringLiteral("230*"));
        // A 331 asks for the password and decides nothing yet, so only 230, 4xx and 5xx count as
        // the answer.
        if (p->inConnect && (loggedIn || line.at(0) == '4' || line.at(0) == '5'))
            p->loginAnswered = true;
        Q_EMIT p->q->StatusChange(loggedIn, text);
    }
    return bytes;
}

// A chunk can end in the middle of a name, so the bytes are merely collected; list() splits them
// after the transfer.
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
    if (!p->target)
        return 0;
    // Cleared first, so that a failed write that sets no errno leaves 0, which saveFailureText()
    // takes as unknown.
    errno = 0;
    if (p->target->write(data, bytes) != bytes) {
        p->writeErrno = errno;
        return 0;
    }
    return size_t(bytes);
}

int cDownLoad::Private::onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto *p = static_cast<Private *>(self);
    if (p->abort)
        return 1;
    if (p->target) {
        // Until the size is known the report is 0 of 0. At 65536 of 3145745 bytes it is exactly
        // that pair. curl calls this often without news, so equal pairs are not repeated.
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
    // A local static is initialised once per process, so further objects do not repeat curl's
    // global set-up.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(curlReady);
    InstalledPrograms::record(
        QString::fromLatin1(title), InstalledPrograms::folderOf(reinterpret_cast<void *>(&anchor)));
}

// Defined here because the unique_ptr needs the complete Private type to delete it.
cDownLoad::~cDownLoad() = default;

// Logs in by a request on the root folder that transfers no data. The settings are read on each
// call that is not turned away as busy.
bool cDownLoad::Connect()
{
    d->failure = Failure::None;
    d->errorText.clear();
    // A running transfer uses the account and the handle, so neither may be replaced now.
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
    // Whatever ended the login, even an abort, counts as a connection failure here; errorText
    // keeps its more exact wording.
    if (code != CURLE_OK && d->failure != Failure::Connection) {
        d->failure = Failure::Connection;
        d->connected = false;
    }
    return d->connected;
}

// During a transfer this returns before the connection is gone: perform() sees the flags, stops
// and closes it.
void cDownLoad::Disconnect()
{
    if (d->busy) {
        d->abort = true;
        d->closeAfterTransfer = true;
        return;
    }
    d->closeConnection();
}

// Nothing local is touched before a listed name has matched. Result 1 has two meanings that
// lastFetchedFile() tells apart: a path after a download, empty when nothing matched. Connect()
// need not come first, because the listing request logs in by itself.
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
    // Empty parts are skipped, so "/a//b/" gives a and b, and an empty SubDirectory leaves the
    // list empty, which means the root.
    for (const QString &part : QString(SubDirectory).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        if (!isPlainName(part))
            return refuse(QStringLiteral("Das Verzeichnis '") + SubDirectory + QStringLiteral("' ist nicht zulässig."));
        folder << part;
    }
    if (!d->curl || !d->connected)
        d->server = UpdateServer::fromSettings();

    Q_EMIT DownloadAction(QStringLiteral("Dateiliste einlesen ..."));
    QStringList names;
    CURLcode code = d->list(folder, &names);
    // curl reports this code when the server refuses to change into the folder. Trying the written
    // name first saves the listings of resolveFolder() in the usual case; the root has no parent
    // to search.
    if (code == CURLE_REMOTE_ACCESS_DENIED && !folder.isEmpty()) {
        // A folder the server does not have under the written name is looked up without regard to case;
        // only a folder missing from its parent's listing means that there is nothing.
        if (!d->resolveFolder(&folder))
            return 0;
        code = d->list(folder, &names);
        // The folder has just been seen in a listing, so a second denial is a refusal and replaces
        // the NotFound set by classify().
        if (code == CURLE_REMOTE_ACCESS_DENIED) {
            d->failure = Failure::Refused;
            d->errorText = QStringLiteral("Der Update-Server verweigert das Verzeichnis '/") + folder.join(u'/')
                + QStringLiteral("'.");
        }
    }
    if (code != CURLE_OK)
        return 0;

    QString found;
    if (isPattern(RemoteFile)) {
        // Both sides are upper-cased, ranges included: "[a-c]ig.bin" becomes "[A-C]IG.BIN" and
        // matches "BIG.BIN". The first hit in the server's order is taken.
        const QString wanted = RemoteFile.toUpper();
        for (const QString &name : std::as_const(names)) {
            if (Legacy::like(name.toUpper(), wanted)) {
                found = name;
                break;
            }
        }
    } else if (!d->pick(names, RemoteFile, u'/' + folder.join(u'/'), &found)) {
        return 0;
    }
    if (found.isEmpty())
        return 1;

    // Tested without the slash at the end, because a path ending in "/" names what a link points
    // to and not the link itself.
    const QString localFolder = LocalPath.chopped(1);
    const QFileInfo folderInfo(localFolder);
    if (folderInfo.isSymLink())
        return refuse(QStringLiteral("Das Verzeichnis '") + localFolder + QStringLiteral("' ist ein Verweis."));
    // Creates one level, open to the owner alone; a missing parent makes it fail.
    if (!folderInfo.isDir() && !QDir().mkdir(localFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return refuse(
            QStringLiteral("Das Verzeichnis '") + localFolder + QStringLiteral("' konnte nicht angelegt werden."));

    Q_EMIT DownloadAction(QStringLiteral("Datei ") + found + QStringLiteral(" herunterladen ..."));
    const QString finalPath = LocalPath + found;
    // A stale file (or a planted link) of that name goes first, so that only this call's file can stand there.
    const QFileInfo stale(finalPath);
    // exists() follows links and is false for a dangling one, hence the second test.
    if ((stale.exists() || stale.isSymLink()) && !QFile::remove(finalPath))
        return refuse(QStringLiteral("Die Datei '") + finalPath + QStringLiteral("' konnte nicht gelöscht werden."));

    // Lies in the target folder so that the rename stays within one file system. It deletes itself
    // on the early returns below.
    QTemporaryFile part(LocalPath + QStringLiteral(".fennot-XXXXXX"));
    if (!part.open())
        return refuse(QStringLiteral("Die Datei '") + finalPath + QStringLiteral("' konnte nicht angelegt werden."));
    CURL *curl = d->prepare(d->urlFor(folder, found));
    if (!curl)
        return refuse(QStringLiteral("Die FTP-Verbindung konnte nicht angelegt werden."));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Private::onFileData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, d.get());
    // Set before perform() for onFileData() and cleared after it, because classify() still uses it
    // and part must not be pointed to once it is gone.
    d->target = &part;
    d->writeErrno = 0;
    d->shownProgress = -1;
    d->shownSize = -1;
    code = d->perform();
    d->target = nullptr;
    if (code == CURLE_WRITE_ERROR)
        d->errorText = saveFailureText(finalPath, d->writeErrno);
    if (code != CURLE_OK) {
        // The file stands in the listing: a server that will not send it is an error, never "no such file".
        if (d->failure == Failure::NotFound) {
            d->failure = Failure::Refused;
            d->errorText = QStringLiteral("Der Update-Server verweigert die Datei '") + found + QStringLiteral("' (")
                + d->failureDetail(code) + QStringLiteral(").");
        }
        return 0;
    }
    // Writes are buffered, so a full disk may show up only when the rest is flushed.
    errno = 0;
    if (!part.flush())
        return refuse(saveFailureText(finalPath, errno));
    // Makes sure that the last report is the full size. If the server gave no size, a 5-byte file
    // was reported as 0 of 0 and now gets 5 of 5.
    const qint64 size = part.size();
    if (d->shownProgress != size || d->shownSize != size)
        Q_EMIT DownloadProgress(size, size);
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(finalPath).constData()) != 0)
        return refuse(QStringLiteral("Die Datei '") + finalPath + QStringLiteral("' konnte nicht gespeichert werden."));
    // Switched off only after the rename has succeeded, so that a failed rename still removes the
    // temporary file.
    part.setAutoRemove(false);
    d->fetched = finalPath;
    return 1;
}

// With error 0 and space left on the disk, the text ends after "gespeichert werden" without a
// reason in brackets.
QString cDownLoad::saveFailureText(const QString &file, int error)
{
    const QString folder = QFileInfo(file).absolutePath();
    // A full disk is named as such: the user can free it and run the update again.
    if (isDiskFull(folder, error))
        return QStringLiteral("Die Datei '") + file + QStringLiteral("' konnte nicht gespeichert werden: ")
            + diskFullText(folder);
    return QStringLiteral("Die Datei '") + file + QStringLiteral("' konnte nicht gespeichert werden")
        + (error != 0 ? QStringLiteral(" (") + systemErrorText(error) + u')' : QString()) + u'.';
}

bool cDownLoad::isDiskFull(const QString &folder, int error)
{
    // An exhausted quota counts as a full disk. Otherwise the free space decides: below 65536
    // bytes the disk is taken as full, even when error is 0.
    if (error == ENOSPC || error == EDQUOT)
        return true;
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() < 64 * 1024;
}

QString cDownLoad::diskFullText(const QString &folder)
{
    return QStringLiteral("der Datenträger von '") + folder + QStringLiteral("' ist voll.");
}

// A plain file name that contains "#" or "[" counts as a pattern too, and then skips the exact
// comparison of pick().
bool cDownLoad::isPattern(const QString &name)
{
    return name.contains(u'?') || name.contains(u'*') || name.contains(u'#') || name.contains(u'[');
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

// Unlike Disconnect() it does not ask for the connection to be closed. Without a transfer it does
// nothing.
void cDownLoad::abortTransfer()
{
    if (d->busy)
        d->abort = true;
}

bool cDownLoad::isBusy() const
{
    return d->busy;
}
