#pragma once

#include <QString>

/**
 * The tidy-up of an exported web page: empty paragraphs and upper-case rules go, tables lose their
 * borders, the page title names the program and a credit line closes the body. Pure text work.
 */
QString tidyHtmlText(QString text);

/** tidyHtmlText on an exported page as the web page writer makes it (UTF-8). */
QByteArray tidyHtmlPage(const QByteArray &page);

/**
 * Rewrites the exported file in place with tidyHtmlText. The new text is written beside the file and
 * then put in its place, so a failed write leaves the export as it was. False (with a German message
 * in *error) when the file cannot be read or written.
 */
bool TidyHtmlExport(const QString &fileName, QString *error = nullptr);
