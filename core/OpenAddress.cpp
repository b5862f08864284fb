#include "OpenAddress.h"

#include <UiPrompts.h>

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace modGeneral {

namespace {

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

void OpenAddress(QWidget *hWnd, const QString &Address)
{
    Q_UNUSED(hWnd);
    const QString address = Address.trimmed();
    bool opened = false;
    if (!address.isEmpty())
        opened = addressOpener() ? addressOpener()(Address) : QDesktopServices::openUrl(addressUrl(address));
    if (!opened)
        UiPrompts::message(QStringLiteral("Die Adresse '") + Address + QStringLiteral("' konnte nicht geöffnet werden !"),
                           UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
}

} // namespace modGeneral
