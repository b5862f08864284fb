#pragma once

#include <QString>

/** Scrambling of the settings that are kept unreadable at a glance (the database login, the print options). */
namespace qvWinSock {

/** The program's fixed settings key. */
inline constexpr char SettingsKey[] = "6147-k";

/** Scrambles Text into upper-case hexadecimal digits with Key; an empty Key returns Text unchanged.
 *  A character outside Windows-1252 takes the room of two (two codes above the code page), so every
 *  text comes back whole; a text within Windows-1252 scrambles as it always did. A key made only of NUL characters cannot
 *  scramble: the result is empty and *ok = false. */
QString ScrambleSetting(const QString &Text, const QString &Key, bool *ok = nullptr);

/** The inverse of ScrambleSetting. A text that is not the scrambled form of some text under Key
 *  gives an empty result and *ok = false; an empty Key returns HexText unchanged. */
QString UnscrambleSetting(const QString &HexText, const QString &Key, bool *ok = nullptr);

} // namespace qvWinSock
