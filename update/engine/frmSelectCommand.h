#pragma once

#include "MorvaneExport.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

class QComboBox;
class QListWidget;
class QPushButton;
class cExecute;

/**
 * The history dialog "Ausgeführte Updates": lists the commands logged for a program's installed version
 * and writes back only the selected ones, so that the next update run carries the others out again.
 */
class MORVANE_EXPORT frmSelectCommand : public QDialog
{
    Q_OBJECT

public:
    explicit frmSelectCommand(QWidget *parent = nullptr);
    ~frmSelectCommand() override;

    /** The text the list shows for a logged command of a program; empty when it shows none. */
    static QString commandListText(const QString &command, const QString &program);

    QComboBox *cmbProgramms = nullptr;
    QListWidget *lstCommands = nullptr;
    QPushButton *cmdExecute = nullptr;

private:
    struct InstalledProgram
    {
        QString Title;
        QString Version;
    };

    void Form_Load();
    void cmbProgramms_Click();
    void cmdExecute_Click();

    std::unique_ptr<cExecute> m_engine;
    QList<InstalledProgram> m_installedPrograms;
    QStringList m_commands;
    InstalledProgram m_chosen;
};
