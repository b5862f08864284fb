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

/** Replaces the desktop for tests: the opener gets the address as given and says whether it opened it.
 *  An empty function restores the desktop. */
using AddressOpener = std::function<bool(const QString &address)>;
void setAddressOpener(AddressOpener opener);

} // namespace modGeneral
