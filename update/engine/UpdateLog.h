#pragma once

#include "MorvaneExport.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

/**
 * The local update log "qvUpdate.ini" in the Windows folder of the folder layer: a section per program
 * title with "CommandCount" and, per applied command, the key version + "." + running number holding
 * the command text. The running number counts across all versions of a program.
 * The log is a Windows file and is written through the ini layer as Windows wrote it: a new log in
 * Windows-1252 with CRLF line ends; once it must hold a character that Windows-1252 lacks, the whole log
 * becomes UTF-16 with its mark, which Windows reads as well (a log that already holds UTF-8 text keeps it).
 */
class MORVANE_EXPORT UpdateLog
{
public:
    /** Counts above this are taken as this: a damaged log never makes a loop of billions. */
    static constexpr qint64 maxCount = 100000;

    /** The log file; empty when the Windows folder is refused. */
    static QString filePath();
    /** "CommandCount" of a program, read as a number and rounded (missing is 0), capped at maxCount. */
    static qint64 commandCount(const QString &program);
    /** The value of one key of a program's section (empty when missing). */
    static QString value(const QString &program, const QString &key);
    /** True when command is logged for program under exactly this version (case-sensitive), under any
     *  running number: the entries count, not "CommandCount". */
    static bool isCommandApplied(const QString &program, const QString &version, const QString &command);
    /** Logs one command under the next running number, entry and count in one write of the file. False
     *  when the log could not be written. */
    static bool append(const QString &program, const QString &version, const QString &command);
    /** Replaces a program's section by these commands of one version, numbered from 1 in order. */
    static bool rewrite(const QString &program, const QString &version, const QStringList &commands);

    /** For tests: called after each write of the log, so a test can end the program there as a kill or a
     *  power cut would. An empty function takes the hook away. */
    static void setWriteHook(std::function<void()> hook);
};
