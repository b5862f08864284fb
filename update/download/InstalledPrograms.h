#pragma once

#include "FennotExport.h"

#include <QList>
#include <QString>

#include <utility>

/**
 * The installed-programs record that Tabulo and the update suite share: settings application "Quorvel",
 * section "Path" (title = folder) and section "Version" (title = version text).
 */
class FENNOT_EXPORT InstalledPrograms
{
public:
    using Entry = std::pair<QString, QString>;

    /** Records a program or component under its title with its folder and this build's version text. */
    static void record(const QString &title, const QString &folder);
    /** The folder of the shared library or program that holds address. */
    static QString folderOf(const void *address);
    /** The recorded folder of a title, empty when none is recorded. */
    static QString path(const QString &title);
    /** The recorded version text of a title, empty when none is recorded. */
    static QString version(const QString &title);
    /** Stores a new version text for a title; false when the settings could not be written. */
    static bool setVersion(const QString &title, const QString &version);
    /** Every title with its version text, in the order the settings store lists them. */
    static QList<Entry> versions();
    /** This build's version text ("1.01.0090": always with "." whatever the locale). */
    static QString buildVersion();
};
