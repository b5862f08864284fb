#pragma once

#include <QString>

/**
 * The folders the programs work in. Everything the programs write lives below one base folder: the
 * environment variable TABULO_BASE_DIR when set, else "tabulo" in the user's data folder. Folders are
 * created on demand and returned without a trailing separator. A folder that would resolve to "/" or
 * to the home folder itself is refused: the function returns an empty text and lastError() says why.
 */
class PlatformFolders
{
public:
    /** The base folder (see above). */
    static QString baseFolder();
    /** The folder the running program was started from. */
    static QString programFolder();
    /** The user's data folder: the "(lokal)" database, the report folder "Rpt", "toolbar.chg". */
    static QString userDataFolder();
    /** Where "tables.sql" is found: base/system with TABULO_BASE_DIR, else <program>/../share/tabulo. */
    static QString systemFolder();
    /** Where the update log "qvUpdate.ini" lives. */
    static QString windowsFolder();
    /** A private folder (mode 0700) for this run, removed when the program ends. */
    static QString tempFolder();
    /** Why the last folder was refused or could not be created (empty when none was). */
    static QString lastError();
    /** A stored Windows-style path with "\" separators as a local path ("\" becomes "/"). */
    static QString fromWindowsPath(const QString &path);
    /** False when the account has no home folder of its own (HOME unset or "/"): no per-user folder is
     *  made below it then, for root neither. */
    static bool hasHomeFolder();
    /** True when a path would resolve to "/" or to the home folder itself. */
    static bool isRefusedPath(const QString &path);
};
