/*
 * Resolves a stored font name to an installed family by trying the name itself, then a substitute
 * of equal widths, then Qt's own match, each checked against the installed families.
 */
#include "FontSubstitute.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QStringList>

namespace {

// Ignores case but returns the database's own spelling, so "ARIAL" gives "Arial" where that is
// installed; empty when nothing matches.
QString installedSpelling(const QStringList &families, const QString &family)
{
    for (const QString &installed : families) {
        if (installed.compare(family, Qt::CaseInsensitive) == 0)
            return installed;
    }
    return QString();
}

} // namespace

QString installedFontFamily(const QString &family)
{
    const QString name = family.trimmed();
    if (name.isEmpty())
        return QString();
    const QStringList families = QFontDatabase::families();
    if (const QString installed = installedSpelling(families, name); !installed.isEmpty())
        return installed;
    // Same widths as the Windows fonts, so printed pages break as they did there.
    static const QHash<QString, QString> metricCompatible = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
    };
    // A name without an entry yields an empty string, which matches no family, so the search goes
    // on below.
    if (const QString substitute = installedSpelling(families, metricCompatible.value(name.toLower()));
        !substitute.isEmpty())
        return substitute;
    // QFontInfo names the family Qt really picked, not the one requested.
    return installedSpelling(families, QFontInfo(QFont(name)).family());
}
