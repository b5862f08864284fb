#include "OpenAddress.h"

#include <UiPrompts.h>

#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace modGeneral {

namespace {

constexpr int openerWaitMs = 8000;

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

bool openWithDesktop(const QString &Address)
{
    const QString address = Address.trimmed();
    if (address.isEmpty())
        return false;
    if (addressOpener())
        return addressOpener()(Address);
    // Qt's own opening reports success as soon as the opener has started; its exit code says
    // whether a program was found and showed the address.
    auto *opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({addressUrl(address).toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted(5000)) {
        delete opener;
        return false;
    }
    if (!opener->waitForFinished(openerWaitMs)) {
        // Some openers stay with the program they started: that one is showing the address.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return true;
    }
    const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    delete opener;
    return opened;
}

void OpenAddress(QWidget *hWnd, const QString &Address)
{
    Q_UNUSED(hWnd);
    const bool opened = openWithDesktop(Address);
    if (!opened)
        UiPrompts::message(QStringLiteral("Die Adresse '") + Address + QStringLiteral("' konnte nicht geöffnet werden !"),
                           UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
}

} // namespace modGeneral
