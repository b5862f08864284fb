#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/**
 * A small stand-in for the system registry that the about box consults. Linux has no such
 * store, so it starts empty; values are kept in memory for the run (tests put values in).
 * Key names are matched without regard to case, as the registry does.
 */
class Registry
{
public:
    static constexpr quint32 HKEY_CLASSES_ROOT = 0x80000000u;
    static constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
    static constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;

    static constexpr int REG_SZ = 1;
    static constexpr int REG_DWORD = 4;

    /** One stored value: its type and its raw bytes (a text value is UTF-8 ending in a NUL byte). */
    struct Value
    {
        int type = REG_SZ;
        QByteArray data;
    };

    /** True when the key exists under the root. */
    static bool keyExists(quint32 root, const QString &keyName);
    /** The value of name under the key, or nothing when key or value are missing. */
    static std::optional<Value> queryValue(quint32 root, const QString &keyName, const QString &valueName);

    static void setValue(quint32 root, const QString &keyName, const QString &valueName, const Value &value);
    static void setString(quint32 root, const QString &keyName, const QString &valueName, const QString &text);
    static void setDword(quint32 root, const QString &keyName, const QString &valueName, quint32 number);
    /** Forgets every key. */
    static void clear();
};
