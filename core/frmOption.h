#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

/** The options dialog: database login, logo, tree loading and print options. */
class frmOption : public QDialog
{
    Q_OBJECT

public:
    explicit frmOption(QWidget *parent = nullptr);

    /** The help topic of the tab shown: 1450 "Datenbank, Logo", 1600 "Drucken". */
    int helpContextId() const { return m_helpContextId; }
    /** True once a login field changed after loading. */
    bool loginChanged() const { return m_changed; }
    /** The colour value (0x00BBGGRR) a colour button shows. */
    quint32 colorValue(const QPushButton *button) const { return m_colors.value(button); }

    /** The help topics of the two tabs. */
    static constexpr int helpDatabase = 1450;
    static constexpr int helpPrint = 1600;

public Q_SLOTS:
    void cmdSave_Click();
    void cmdBrowse_Click();
    void cmdDelete_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadSettings();
    void txtServer_Change();
    void chooseColor(QPushButton *button);
    void setColor(QPushButton *button, quint32 value);
    void savePrintOptions();

    QTabWidget *SSTab1 = nullptr;
    QLineEdit *txtServer = nullptr;
    QLineEdit *txtDB = nullptr;
    QLineEdit *txtUser = nullptr;
    QLineEdit *txtPassword = nullptr;
    QLineEdit *txtLogo = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QPushButton *cmdDelete = nullptr;
    QCheckBox *chkQuickLoad = nullptr;
    QComboBox *cmbPrinter = nullptr;
    QComboBox *cmbOrientation = nullptr;
    QComboBox *cmbFontName = nullptr;
    QComboBox *cmbFontSize = nullptr;
    QComboBox *cmbPrintQuality = nullptr;
    QPushButton *cmdFontColor = nullptr;
    QPushButton *cmdBorderColor = nullptr;
    QPushButton *cmdBackColor1 = nullptr;
    QPushButton *cmdBackColor2 = nullptr;
    QCheckBox *chkDisableOptions = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdQuit = nullptr;

    QHash<const QPushButton *, quint32> m_colors;
    bool m_changed = false;
    int m_helpContextId = helpDatabase;
};
