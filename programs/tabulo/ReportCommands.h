#pragma once

/** Connects the main window's report commands (print, preview, export) to the report form. */
void installReportCommands();
