#include "UnattendedRun.h"

#include <ScriptedPrompts.h>
#include <Startup.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

UnattendedRun::UnattendedRun()
{
    if (qEnvironmentVariable("TABULO_UNATTENDED") != QLatin1String("1"))
        return;
    m_prompts = std::make_unique<ScriptedPrompts>();
    modGeneral::setOptionsDialogRunner([] {});
    // Events run already while the program starts: the window is closed once it is shown.
    auto *watch = new QTimer(qApp);
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, qApp, [watch] {
        QWidget *window = modGeneral::mainWindow();
        if (!window || !window->isVisible())
            return;
        watch->stop();
        window->close();
    });
    watch->start();
}

UnattendedRun::~UnattendedRun()
{
    if (!m_prompts)
        return;
    for (const ScriptedPrompts::Prompt &prompt : m_prompts->prompts())
        std::fprintf(stderr, "Meldung [%s]: %s\n", qUtf8Printable(prompt.title), qUtf8Printable(prompt.text));
}
