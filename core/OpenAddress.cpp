#include "OpenAddress.h"

#include <UiPrompts.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace modGeneral {

namespace {

// An opener still running after this long stays with the program it started: that one shows the address.
constexpr int openerPatienceMs = 8000;

AddressOpener &addressOpener()
{
    static AddressOpener opener;
    return opener;
}

QUrl addressUrl(const QString &address)
{
    // "http:", "mailto:", "file:" … name their own kind; anything else is a document or folder.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(address).hasMatch())
        return QUrl(address);
    QString path = address;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QUrl::fromLocalFile(path);
}

} // namespace

void setAddressOpener(AddressOpener opener)
{
    addressOpener() = std::move(opener);
}

void openWithDesktop(const QString &Address, OpenResult done)
{
    if (!done)
        done = [](bool) {};
    const QString address = Address.trimmed();
    if (address.isEmpty()) {
        done(false);
        return;
    }
    if (addressOpener()) {
        done(addressOpener()(Address));
        return;
    }
    // Qt's own opening reports success as soon as the opener has started; its exit code says whether a
    // program was found and showed the address. The opener runs on its own: the window never waits for
    // it, and one that stays with its program is left running when the program ends.
    auto *opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({addressUrl(address).toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // The first of failure, success and patience answers; the answer may show a message, during which
    // the others can arrive.
    auto pending = std::make_shared<OpenResult>(std::move(done));
    const auto answer = [pending](bool opened) {
        if (const OpenResult once = std::exchange(*pending, OpenResult()))
            once(opened);
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        answer(false);
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, answer](int exitCode, QProcess::ExitStatus status) {
        opener->deleteLater();
        answer(status == QProcess::NormalExit && exitCode == 0);
    });
    QTimer::singleShot(openerPatienceMs, opener, [answer] { answer(true); });
    opener->start();
}

void OpenAddress(QWidget *hWnd, const QString &Address)
{
    Q_UNUSED(hWnd);
    openWithDesktop(Address, [Address](bool opened) {
        if (!opened)
            UiPrompts::message(QStringLiteral("Die Adresse '") + Address + QStringLiteral("' konnte nicht geöffnet werden !"),
                               UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
    });
}

} // namespace modGeneral
