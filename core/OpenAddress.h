#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace modGeneral {

/**
 * Opens a document, file or web address with the desktop's default program. A failure is shown as
 * "Die Adresse '…' konnte nicht geöffnet werden !". A path may use "\" as its separator.
 */
void OpenAddress(QWidget *hWnd, const QString &Address);

/**
 * Asks the desktop's opener ("xdg-open") to show an address and says whether it did: true when the
 * opener ended with success, or is still busy showing it after a few seconds; false when it is missing,
 * failed, or found no program for the address (a desktop without a browser). A path may use "\".
 * Honours the opener set by setAddressOpener.
 */
bool openWithDesktop(const QString &Address);

/** Replaces the desktop for tests: the opener gets the address as given and says whether it opened it.
 *  An empty function restores the desktop. */
using AddressOpener = std::function<bool(const QString &address)>;
void setAddressOpener(AddressOpener opener);

} // namespace modGeneral
