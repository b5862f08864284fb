#pragma once

#include <QString>

#include <functional>

/** The status text of the main window with its stack of running operations. */
namespace modGeneral {

/**
 * Shows " " + Text + " ..." in the main window's status field, or ends the current text
 * when Text is empty. Texts beginning with "Dokumentation " are shown without deepening
 * the stack.
 */
void SetStatus(const QString &Text);

/**
 * Where the status text is drawn. The main window installs a sink that sets the caption of
 * its status tool and redraws at once. Without a sink the text goes nowhere.
 */
using StatusSink = std::function<void(const QString &caption)>;
void setStatusSink(StatusSink sink);

/** The caption shown last (for tests and the main window's first paint). */
QString currentStatusCaption();
/** The number of texts on the stack. */
int statusDepth();

} // namespace modGeneral
