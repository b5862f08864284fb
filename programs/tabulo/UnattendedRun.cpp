#include "UnattendedRun.h"

#include <ScriptedPrompts.h>
#include <Startup.h>
#include <UiPrompts.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <optional>

UnattendedRun::UnattendedRun()
{
    if (qEnvironmentVariable("TABULO_UNATTENDED") != QLatin1String("1"))
        return;
    m_prompts = std::make_unique<ScriptedPrompts>();
    // Every question gets its safe answer; the questions are told once, when the run ends.
    m_prompts->setWarnUnanswered(false);
    // The login is entered in the options dialog, which a run without a user does not show: a start without
    // a stored login ends, and says why (a stored login that failed has told its reason already).
    modGeneral::setOptionsDialogRunner([] {
        const std::optional<modGeneral::DatabaseLogin> login = modGeneral::StoredLogin();
        if (!login || login->Server.trimmed().isEmpty())
            UiPrompts::message(QStringLiteral("Es ist keine Anmeldung an einer Datenbank gespeichert. Ohne Benutzer "
                                              "(TABULO_UNATTENDED=1) wird der Dialog \"Optionen\", in dem sie "
                                              "eingegeben wird, nicht gezeigt: Das Programm endet."),
                UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
    });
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
