#pragma once

#include "MorvaneExport.h"

#include <QString>

/**
 * Where the targets of update commands lead: the placeholders "%AppPath%" (the program's folder in the
 * installed-programs record), "%System%", "%Windows%" and "%Root%" (folders of the folder layer), with an
 * optional sub-folder after the bracket ("\" and "/" both separate). A target that names no placeholder,
 * whose placeholder has no usable folder, or whose sub-folder steps upwards is refused: nothing an update
 * description says can lead outside the placeholder's folder. The authors of the descriptions work on
 * Windows, where names do not depend on case: sub-folders and files are found among the existing entries
 * of their folder without regard to case.
 */
class MORVANE_EXPORT UpdateTarget
{
public:
    /** The folder of a placeholder written without brackets, empty when it has none (or it would be "/"). */
    static QString placeholderFolder(const QString &placeholder, const QString &program);
    /** The folder a bracketed target names, ending in "/"; empty with *error set when it is refused.
     *  *root receives the placeholder's folder. */
    static QString resolve(const QString &target, const QString &program, QString *error, QString *root = nullptr);
    /** Why a bracketed target cannot lead anywhere whatever the folders hold (no placeholder written as
     *  above at its start, a sub-folder that is no plain name), empty when it can. */
    static QString formError(const QString &target);
    /** The name under which name stands in folder, found without regard to case as Windows finds it: the
     *  one existing entry that matches, else name itself (a new entry). Empty with *error set when several
     *  entries match (they differ only in case), naming them. */
    static QString entryName(const QString &folder, const QString &name, QString *error);
    /** A name that stays in its folder: not empty, no "/" or "\", not "." or "..". */
    static bool isPlainName(const QString &name);
    /** The file a fetched file stands for: an archive (a name ending in ".zip") for the file it holds, its
     *  name with every ".zip" removed; any other name itself. */
    static QString unpackedName(const QString &file);
    /** True when no folder below root down to (and including) folder is a symbolic link. */
    static bool noLinkBelow(const QString &root, const QString &folder);
    /** Creates the folders below root down to folder, refusing links on the way. */
    static bool makeFolders(const QString &root, const QString &folder);
};
