/*
 * Cuts tree-node keys apart by looking for their separators afresh on each call, with no state
 * kept between calls. A missing separator gives a fallback value rather than an error, so callers
 * test the result.
 */
#include "NodeKey.h"

#include <QRegularExpression>

QString NodeKey::kind(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringLiteral("root") : key.left(colon).toLower();
}

QString NodeKey::field(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    // Searching from behind the colon makes "DNS_Zonen:DNSID=4" give "DNSID".
    const qsizetype equals = key.indexOf(QLatin1Char('='), colon + 1);
    return equals < 0 ? key.mid(colon + 1) : key.mid(colon + 1, equals - colon - 1);
}

QString NodeKey::id(const QString &key)
{
    const qsizetype equals = key.lastIndexOf(QLatin1Char('='));
    return equals < 0 ? QString() : key.mid(equals + 1);
}

QString NodeKey::idAfterFirstEquals(const QString &key)
{
    const qsizetype equals = key.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : key.mid(equals + 1);
}

QString NodeKey::layoutKey(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    return colon < 0 ? key : key.left(colon);
}

bool NodeKey::matches(const QString &key, const QString &pattern)
{
    const QStringList parts = pattern.split(QLatin1Char('*'));
    QString expression;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            expression += QStringLiteral(".*");
        // Escaping keeps regex signs in the pattern literal: "Server:ID=*" splits into
        // "Server:ID=" and an empty part, joined by ".*".
        expression += QRegularExpression::escape(parts.at(i));
    }
    // Anchoring demands that the whole key fit, not just a part of it.
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::DotMatchesEverythingOption)
        .match(key)
        .hasMatch();
}

bool NodeKey::isMachine(const QString &key)
{
    // Case counts here, unlike in kind(): "server:ID=5" is no machine.
    return key.startsWith(QLatin1String("Server:ID=")) || key.startsWith(QLatin1String("Arbeitstation:ID="));
}
