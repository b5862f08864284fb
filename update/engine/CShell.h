#pragma once

#include <QString>

#include <functional>

/** Starts a program without a shell and waits until it has ended. */
class CShell
{
public:
    struct Outcome
    {
        bool started = false;
        int exitCode = 0;
        bool crashed = false;
        QString error;
    };

    /** Runs the file as the program (no arguments, the caller's environment and folder) and waits;
     *  whileWaiting, when given, is called every few milliseconds meanwhile (to keep a window live).
     *  beforeStart, when given, runs inside the new process before the program starts in it (between fork
     *  and exec: it may make only async-signal-safe calls and must not allocate). */
    Outcome RunAndWait(const QString &program, const std::function<void()> &whileWaiting = {},
        const std::function<void()> &beforeStart = {});
};
