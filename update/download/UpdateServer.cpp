/*
 * Loads the update connection data from one settings section, with a built-in default for each
 * entry, and writes it back under the same keys.
 */
#include "UpdateServer.h"

#include <SettingsStore.h>

namespace {
const QString app = QStringLiteral("Quorvel");
const QString section = QStringLiteral("Update");
} // namespace

UpdateServer UpdateServer::fromSettings()
{
    UpdateServer server;
    server.host = SettingsStore::get(app, section, QStringLiteral("Host"), QStringLiteral("update.quorvel.de"));
    bool ok = false;
    const int port = SettingsStore::get(app, section, QStringLiteral("Port"), QStringLiteral("21")).toInt(&ok);
    // Text that is no number clears ok, and "70000" parses but fails the range check; both end up
    // as 21.
    server.port = ok && port > 0 && port < 65536 ? port : 21;
    server.user = SettingsStore::get(app, section, QStringLiteral("User"), QStringLiteral("Skarvu"));
    server.password = SettingsStore::get(app, section, QStringLiteral("Password"), QStringLiteral("hRt52Kvn"));
    return server;
}

void UpdateServer::save(const UpdateServer &server)
{
    SettingsStore::save(app, section, QStringLiteral("Host"), server.host);
    // Written as decimal text, which fromSettings() parses again and checks for range.
    SettingsStore::save(app, section, QStringLiteral("Port"), QString::number(server.port));
    SettingsStore::save(app, section, QStringLiteral("User"), server.user);
    SettingsStore::save(app, section, QStringLiteral("Password"), server.password);
}
