#pragma once

#include <memory>

class ScriptedPrompts;

/**
 * A run without a user, for the check that the program starts and ends cleanly: with the environment
 * variable TABULO_UNATTENDED set to 1 every question gets its safe answer (OK, Cancel, No), the options
 * dialog is not shown, and the main window is closed as soon as it is shown, through its own closing
 * code. The questions asked are written to the error output when the run ends.
 */
class UnattendedRun
{
public:
    UnattendedRun();
    ~UnattendedRun();
    UnattendedRun(const UnattendedRun &) = delete;
    UnattendedRun &operator=(const UnattendedRun &) = delete;

    bool isActive() const { return m_prompts != nullptr; }

private:
    std::unique_ptr<ScriptedPrompts> m_prompts;
};
