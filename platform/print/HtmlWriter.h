#pragma once

#include "FlowLog.h"

#include <QByteArray>
#include <QList>
#include <QString>

/**
 * Writes a document's flow as a web page (UTF-8): paragraphs, tables, rules, and pictures as PNG files
 * in a folder beside the page, referenced relatively (a page with its pictures inline opens slowly).
 */
class HtmlWriter
{
public:
    /** One picture file of the page: its name in the picture folder and its PNG bytes. */
    struct Picture
    {
        QString fileName;
        QByteArray png;
    };

    /** The page. pictureFolder is the folder's name relative to the page; the pictures it refers to
     *  are appended to pictures, each different picture once. */
    static QByteArray write(const FlowLog &flow, const QString &pictureFolder, QList<Picture> *pictures);
    /** Style of a table whose columns keep their widths: a long value without a blank breaks inside its cell
     *  instead of widening the table beyond the page. */
    static QString fixedColumns() { return QStringLiteral("table-layout:fixed;overflow-wrap:anywhere"); }
    /** The name of the picture folder of a page file: its name without suffix and "-Dateien". */
    static QString pictureFolderName(const QString &pageFile);
};
