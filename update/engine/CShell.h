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
     *  whileWaiting, when given, is called every few milliseconds meanwhile (to keep a window live);
     *  started, when given, is called with the process id as soon as the program runs. */
    Outcome RunAndWait(const QString &program, const std::function<void()> &whileWaiting = {},
        const std::function<void(qint64)> &started = {});
};
