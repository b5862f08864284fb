#pragma once

#include "FennotExport.h"

#include <QString>

/**
 * The update server account. Read from the suite's settings (application "Quorvel", section "Update",
 * keys "Host", "Port", "User", "Password"); missing values take the maker's server and account.
 */
struct FENNOT_EXPORT UpdateServer
{
    QString host;
    int port = 21;
    QString user;
    QString password;

    static UpdateServer fromSettings();
    /** Stores an account in the settings (the wizard's tests and an administrator's set-up use it). */
    static void save(const UpdateServer &server);
};
