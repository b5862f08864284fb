#pragma once

#include <QString>

/** One update work item, made by ReadProgrammIni from one command of an update description. */
struct ToDo
{
    QString Action; ///< the verb, with its bracketed target where it has one
    QString DownLoadPath; ///< the remote folder of the file, ending in "/"; empty when none
    QString File; ///< the file on the server; the text of message, askyesno and nextversion
    QString ProgrammName; ///< the title of the program the command belongs to
    quint64 updateId = 0; ///< the log entry this item completes
};

/** One update log entry: the command as read, for the program and installed version it was listed for. */
struct Update
{
    QString Programm;
    QString Version;
    QString Command;
    quint64 id = 0;
    bool applied = false; ///< set once the command's verb completed; only such entries are logged
};
