#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

/**
 * The per-user settings store of Tabulo and the update suite: application, section and key, text
 * values. One ini file per application in the "tabulo" folder of the user's configuration folder,
 * readable by the user only, written atomically under a lock and read again before every write, so
 * two programs writing at once never lose each other's keys. Names are compared without regard to case.
 */
class SettingsStore
{
public:
    using Entry = std::pair<QString, QString>;

    /** Stored value, or defaultValue when the application, section or key is missing.
     *  A stored empty text is returned as "". */
    static QString get(const QString &app, const QString &section, const QString &key,
                       const QString &defaultValue = QString());
    /** Stores a value exactly as given. False when the file could not be written or the value holds a
     *  line break, which no line of the file can hold. */
    static bool save(const QString &app, const QString &section, const QString &key, const QString &value);
    /** All keys and values of a section in the order they were first stored. */
    static QList<Entry> listSection(const QString &app, const QString &section);
    /** Removes a key; true also when it was missing. */
    static bool remove(const QString &app, const QString &section, const QString &key);
    /** The folder holding the settings files; empty when the account has no home folder (HOME unset). */
    static QString folder();
    /** The settings file of an application; empty when there is no settings folder. */
    static QString filePath(const QString &app);
    /** Counts the saves and removals of this program, so a reader can keep a value until one happens. */
    static quint64 changeCount();
};
