#pragma once

/**
 * Puts the list designer ("btRptAssistant") and the user lists of the reports menu ("btRptItem") into
 * the commands of the main window.
 */
void installListCommands();
