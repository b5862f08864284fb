#pragma once

#include "PelliconExport.h"

#include <QWidget>

class PropertyPageHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class ValInput;

/**
 * Property page "Allgemein" for tabbed container controls: shows the tab settings of the first
 * selected control and writes them back. It reaches the control only by member name (Qt
 * properties and an invokable GetAllControls), so any control offering those members can be
 * edited; a member the control lacks is skipped.
 */
class PELLICON_EXPORT Allgemein : public QWidget
{
    Q_OBJECT

public:
    explicit Allgemein(PropertyPageHost *host, QWidget *parent = nullptr);
    ~Allgemein() override;

    /** The host's selection changed: fill the fields from the first selected control. */
    void SelectionChanged();
    /** The host's Apply or OK: write every field to the first selected control. */
    void ApplyChanges();

    bool Changed() const;

private:
    void setChanged(bool changed);
    QObject *firstControl() const;
    QVariant readMember(const char *name, bool *failed) const;
    void writeMember(const char *name, const QVariant &value) const;
    void viTabCount_Change();
    void viActiveTab_Change();

    PropertyPageHost *m_host;
    bool m_changed = false;
    ValInput *m_viTabCount = nullptr;
    ValInput *m_viActiveTab = nullptr;
    QLineEdit *m_txtTabCaption = nullptr;
    QComboBox *m_cmbBoundControl = nullptr;
    QComboBox *m_cmbTabCaptionPos = nullptr;
    QCheckBox *m_chkTabVisible = nullptr;
    QCheckBox *m_chkTabEnabled = nullptr;
    QCheckBox *m_chkEnabled = nullptr;
};
