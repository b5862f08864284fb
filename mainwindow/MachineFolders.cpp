/*
 * Lists the fixed folders shown beneath a machine or router in the tree, each with a key, a
 * caption and an image name. folders answers for one place at a time, and all joins the four
 * places in order. The table name, the mode and the place decide which folders appear; no data is
 * read to find out whether they have content.
 */
#include "MachineFolders.h"

namespace {

// Normalises the spelling, so "SERVER" and "server" both become "Server" and pass the
// case-sensitive comparisons below. An empty name stays empty.
QString tableName(const QString &table)
{
    return table.left(1).toUpper() + table.mid(1).toLower();
}

} // namespace

QList<MachineFolders::Folder> MachineFolders::folders(const QString &Table, const QString &Id, bool fullMode,
                                                      Place place)
{
    const QString table = tableName(Table);
    // Ends every key: table "Server" and Id "5" give "ServerID=5", so the BIOS folder's key is
    // "Bios:ServerID=5".
    const QString field = table + QStringLiteral("ID=") + Id;
    QList<Folder> list;
    const auto add = [&](const char *folderTable, const QString &text, const char *image) {
        list.append({ QString::fromUtf8(folderTable) + QLatin1Char(':') + field, text, QString::fromUtf8(image) });
    };
    // Routers ignore fullMode and get nothing for the two middle places.
    if (table == QLatin1String("Router")) {
        if (place == Place::First) {
            add("Bios", QStringLiteral("BIOS"), "bios");
            add("Routing", QStringLiteral("Routing"), "routing");
        } else if (place == Place::Last) {
            add("DFÜ", QStringLiteral("DFÜ"), "dfü");
            add("Eigenschaften", QStringLiteral("Eigenschaften"), "property");
        }
        return list;
    }
    // Any table other than Router or Server gets the folders of an ordinary machine.
    const bool server = table == QLatin1String("Server");
    switch (place) {
    case Place::First:
        break;
    case Place::AfterDrives:
        if (!fullMode)
            add("Freigaben", QStringLiteral("Freigaben"), "freigabe");
        break;
    case Place::AfterPrinters:
        add("Grafikkarten", QStringLiteral("Grafikkarten"), "monitor");
        break;
    case Place::Last:
        add("Dienste", QStringLiteral("Dienste"), "services");
        if (!fullMode) {
            if (server)
                add("Globale_Gruppen", QStringLiteral("Globale Gruppen"), "usergroup");
            add("Lokale_Gruppen", QStringLiteral("Lokale Gruppen"), "pcuser");
        }
        add("Benutzer", QStringLiteral("Benutzer"), fullMode ? "pcuser" : "user");
        // Only a server in full mode lists Software before DFÜ.
        if (fullMode && server) {
            add("Software", QStringLiteral("Software"), "software");
            add("DFÜ", QStringLiteral("DFÜ"), "dfü");
        } else {
            add("DFÜ", QStringLiteral("DFÜ"), "dfü");
            add("Software", QStringLiteral("Software"), "software");
        }
        add("Systemkomponente", QStringLiteral("Systemkomponente"), "system");
        add("Bios", QStringLiteral("BIOS"), "bios");
        add("Routing", QStringLiteral("Routing"), "routing");
        add("Umgebungsvariablen", QStringLiteral("Umgebungsvariablen"), "environ");
        add("Eigenschaften", QStringLiteral("Eigenschaften"), "property");
        break;
    }
    return list;
}

// The order of the places fixes the order of the result. A server yields 13 folders without
// fullMode and 10 with it.
QList<MachineFolders::Folder> MachineFolders::all(const QString &Table, const QString &Id, bool fullMode)
{
    QList<Folder> list;
    for (Place place : { Place::First, Place::AfterDrives, Place::AfterPrinters, Place::Last })
        list += folders(Table, Id, fullMode, place);
    return list;
}
