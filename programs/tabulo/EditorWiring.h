#pragma once

/** Lets the main window's new and edit commands open the record editors. */
void wireRecordEditors();
