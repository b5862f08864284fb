#include "TidyHtmlExport.h"

#include <WriteFailure.h>

#include <QFile>
#include <QSaveFile>

namespace {

void replaceWhilePresent(QString &text, const QString &what, const QString &with)
{
    // A replacement can join the pieces of a new occurrence, so repeat until none is left. The
    // replacement never holds the searched text itself, so this ends.
    while (text.contains(what))
        text.replace(what, with);
}

QString closingBlock()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("<p>") + crlf + QStringLiteral("<HR noshade style=\"height:1\">") + crlf
        + QStringLiteral("<FONT FACE=\"Arial\" SIZE=2 COLOR=#000000 STYLE=\"font:9.8pt Arial\"")
        + QStringLiteral(">Erstellt mit Tabulo 1.01 von <a href=\"https://www.tabulo-dokumentation.de\">Tabulo</a></FONT>")
        + crlf + QStringLiteral("</p>") + crlf + QStringLiteral("</BODY>");
}

} // namespace

QString tidyHtmlText(QString text)
{
    replaceWhilePresent(text, QStringLiteral("<P>&nbsp;&nbsp;</P>"), QString());
    replaceWhilePresent(text, QStringLiteral("<P>&nbsp;</P>"), QString());
    replaceWhilePresent(text, QStringLiteral("<TABLE BORDER "), QStringLiteral("<TABLE BORDER=0 "));
    replaceWhilePresent(text, QStringLiteral("<HR>"), QString());
    text.replace(QStringLiteral("<TITLE>Document</TITLE>"), QStringLiteral("<TITLE>Dokumentation by Tabulo 1.01</TITLE>"));
    text.replace(QStringLiteral("</BODY>"), closingBlock());
    return text;
}

bool TidyHtmlExport(const QString &fileName, QString *error)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei '%1' konnte nicht gelesen werden.").arg(fileName);
        return false;
    }
    const QString text = QString::fromUtf8(in.readAll());
    in.close();
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(tidyHtmlText(text).toUtf8()) < 0 || !out.commit()) {
        if (error)
            *error = WriteFailure::message(fileName, out.errorString());
        out.cancelWriting();
        return false;
    }
    return true;
}
