#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

/** The about box: title, version, legal notice, and the system information tool. */
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

    /** Starts the system information tool, or says that there is none. */
    void StartSysInfo();

    /**
     * Reads value SubKeyRef of key KeyName under the root KeyRoot into KeyVal: a text as it is, a
     * 32-bit number as "&h" and the hexadecimal codes of its bytes, last byte first. False, with
     * KeyVal empty, when the key or the value is missing.
     */
    static bool GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

    /** "Version " with the minor version in two digits and the revision in three (Version 1.01.090). */
    static QString versionCaption(int major, int minor, int revision);

    /** The system information tools looked for on the search path, first found wins. */
    static QStringList systemInfoTools();

    /** Starts a program without waiting; true when it started. Tests replace it; empty restores the default. */
    using ProgramStarter = std::function<bool(const QString &program)>;
    static void setProgramStarter(ProgramStarter starter);

private:
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
};
