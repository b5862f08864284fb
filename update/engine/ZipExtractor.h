#pragma once

#include <QString>

/**
 * Unpacks a zip archive into a folder. Every entry must stay inside the folder: an archive with an
 * absolute name, a ".." step, a link entry or a name with a drive letter is refused as a whole before
 * anything is written. Files are written under a temporary name and renamed into place.
 */
class ZipExtractor
{
public:
    /** True when every entry was unpacked; else false with the reason in error. */
    static bool extractAll(const QString &archive, const QString &folder, QString *error);
};
