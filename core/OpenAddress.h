#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace modGeneral {

/**
 * Opens a document, file or web address with the desktop's default program, without waiting for it.
 * A failure is shown as "Die Adresse '…' konnte nicht geöffnet werden !" as soon as it is known. A path
 * may use "\" as its separator.
 */
void OpenAddress(QWidget *hWnd, const QString &Address);

/** Receives whether the desktop showed an address. */
using OpenResult = std::function<void(bool opened)>;

/**
 * Asks the desktop's opener ("xdg-open") to show an address and returns at once; the window stays
 * responsive while the opener looks for a program. done runs once, later, on this thread: false as soon
 * as the opener is missing, failed, or found no program for the address (a desktop without a browser);
 * true when it ended with success or is still busy showing the address after a few seconds. An empty
 * address fails at once. A path may use "\". Honours the opener set by setAddressOpener.
 */
void openWithDesktop(const QString &Address, OpenResult done);

/** Replaces the desktop for tests: the opener gets the address as given and says whether it opened it.
 *  An empty function restores the desktop. */
using AddressOpener = std::function<bool(const QString &address)>;
void setAddressOpener(AddressOpener opener);

} // namespace modGeneral
