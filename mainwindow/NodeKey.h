#pragma once

#include <QString>

/**
 * The key of a tree node: "root", or Table ":" Field "=" Value. It names the rows a node
 * stands for: one object (Field "ID") or one parent's children (Field the parent-key column).
 */
class NodeKey
{
public:
    /** The table before the first ":", lower-cased; "root" for a key without ":". */
    static QString kind(const QString &key);
    /** The text between the first ":" and the next "="; empty for a key without ":". */
    static QString field(const QString &key);
    /** The text after the last "=". */
    static QString id(const QString &key);
    /** The text after the first "=" (the same as id() for every well-formed key). */
    static QString idAfterFirstEquals(const QString &key);
    /** The table before the first ":" as spelt; the whole key when it has no ":". */
    static QString layoutKey(const QString &key);
    /** Case-sensitive match against a pattern where "*" stands for any run of characters ("Server:ID=*"). */
    static bool matches(const QString &key, const QString &pattern);
    /** True for the key of one server or one workstation. */
    static bool isMachine(const QString &key);
};
