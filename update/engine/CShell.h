#pragma once

#include <QString>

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

    /** Runs the file as the program (no arguments, the caller's environment and folder) and waits. */
    Outcome RunAndWait(const QString &program);
};
