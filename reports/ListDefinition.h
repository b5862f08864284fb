#pragma once

#include <QString>
#include <QStringList>

/**
 * One user-defined list as its file in the report folder holds it: section "Main" with the keys
 * Title, Table, Fields, FieldsOrder, Orientation, Sort and Layout. The file name is the list's name;
 * every file of the report folder counts as a list. A missing file or key reads as an empty value.
 */
struct ListDefinition
{
    QString Title;
    QString Table;
    /** The printed fields in column order, joined by ", ". */
    QString Fields;
    /** Every field of the designer's field list, ticked or not, joined by ",". */
    QString FieldsOrder;
    /** "0" portrait, "1" landscape; empty when the file does not say. */
    QString Orientation;
    QString Sort;
    /** One width entry per printed column ("Total" first), joined by "|", as in "10%|>45%|45%". */
    QString Layout;

    /** The tables a list can be made of, in the order the designer offers them. */
    static const QStringList &tableNames();

    /** The file of a list in the report folder. */
    static QString path(const QString &name);
    /** Every entry of the report folder, sorted by name. */
    static QStringList names();
    static bool exists(const QString &name);

    /** Reads all seven keys; what the file lacks stays empty. */
    static ListDefinition read(const QString &name);
    /** Writes the seven keys in their fixed order (values already there are replaced in place), all of
     *  them or, when the file cannot be written, none. Returns the reason of a failure; empty on success. */
    QString write(const QString &name) const;

    /** Creates a new, empty list file holding only "[Main]". Returns the reason when it could not be
     *  created (a name the file system refuses, a file that cannot be written); empty on success. */
    static QString create(const QString &name);
    /** Deletes the list file; returns the reason when that failed, empty on success. */
    static QString remove(const QString &name);

    /** The orientation the list command prints with: the leading number of the text, rounded to a
     *  whole number (0 when there is none). */
    static qint16 orientationValue(const QString &text);
};
