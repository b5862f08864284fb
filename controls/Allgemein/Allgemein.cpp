/*
 * Builds a form of tab settings and moves values between it and the first selected control through
 * that control's properties. SelectionChanged loads the fields and ends with the change mark
 * cleared. A click on a check box, a chosen caption position or a change in a number field is
 * written to the control at once, while the caption and the bound control only mark the page as
 * changed and wait for ApplyChanges. The number fields also report changes made by code, so the
 * order of loading matters.
 */
#include "Allgemein.h"

#include "PelliconEnums.h"
#include "PropertyPageHost.h"
#include "ValInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>

namespace {

QLabel *label(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(objectName);
    return result;
}

QCheckBox *checkBox(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *result = new QCheckBox(text, parent);
    result->setObjectName(objectName);
    return result;
}

} // namespace

Allgemein::Allgemein(PropertyPageHost *host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("Allgemein"));
    setWindowTitle(QStringLiteral("Allgemein"));
    setFont(QFont(QStringLiteral("Tahoma")));

    m_viTabCount = new ValInput(this);
    m_viTabCount->setObjectName(QStringLiteral("viTabCount"));
    m_viActiveTab = new ValInput(this);
    m_viActiveTab->setObjectName(QStringLiteral("viActiveTab"));
    for (ValInput *spin : { m_viTabCount, m_viActiveTab }) {
        spin->setValueMin(1);
        spin->setValueMax(100);
        spin->setAppearance(Pellicon::vrAppearance::vr3D);
    }
    m_txtTabCaption = new QLineEdit(this);
    m_txtTabCaption->setObjectName(QStringLiteral("txtTabCaption"));
    m_cmbBoundControl = new QComboBox(this);
    m_cmbBoundControl->setObjectName(QStringLiteral("cmbBoundControl"));
    m_cmbTabCaptionPos = new QComboBox(this);
    m_cmbTabCaptionPos->setObjectName(QStringLiteral("cmbTabCaptionPos"));
    m_chkTabVisible = checkBox(QStringLiteral("chkTabVisible"), QStringLiteral("TavVisible"), this);
    m_chkTabEnabled = checkBox(QStringLiteral("chkTabEnabled"), QStringLiteral("TabEnabled"), this);
    m_chkEnabled = checkBox(QStringLiteral("chkEnabled"), QStringLiteral("Enabled"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label(QStringLiteral("lblTabCount"), QStringLiteral("TabCount:"), this), 0, 0);
    grid->addWidget(m_viTabCount, 0, 1);
    grid->addWidget(label(QStringLiteral("lblActiveTab"), QStringLiteral("ActiveTab:"), this), 1, 0);
    grid->addWidget(m_viActiveTab, 1, 1);
    grid->addWidget(label(QStringLiteral("lblTabCaption"), QStringLiteral("TabCaption:"), this), 2, 0);
    grid->addWidget(m_txtTabCaption, 2, 1);
    grid->addWidget(label(QStringLiteral("lblTabBoundControl"), QStringLiteral("TabBoundControl:"), this), 3, 0);
    grid->addWidget(m_cmbBoundControl, 3, 1);
    grid->addWidget(label(QStringLiteral("Label1"), QStringLiteral("TabCaptionPosition:"), this), 4, 0);
    grid->addWidget(m_cmbTabCaptionPos, 4, 1);
    grid->addWidget(m_chkTabVisible, 5, 1);
    grid->addWidget(m_chkTabEnabled, 6, 1);
    grid->addWidget(m_chkEnabled, 7, 1);
    // The empty row below the fields takes the spare height, so the rows stay together at the top.
    grid->setRowStretch(8, 1);

    // clicked stays silent on setChecked, so loading the fields does not write them back. The same
    // goes for activated on the combo boxes when code sets their index.
    connect(m_chkTabVisible, &QCheckBox::clicked, this,
        [this] { writeMember("TabVisible", m_chkTabVisible->isChecked()); });
    connect(m_chkTabEnabled, &QCheckBox::clicked, this,
        [this] { writeMember("TabEnabled", m_chkTabEnabled->isChecked()); });
    connect(m_chkEnabled, &QCheckBox::clicked, this, [this] { writeMember("Enabled", m_chkEnabled->isChecked()); });
    connect(m_cmbTabCaptionPos, &QComboBox::activated, this, [this] {
        if (m_cmbTabCaptionPos->currentIndex() >= 0)
            writeMember("TabCaptionPosition", m_cmbTabCaptionPos->currentData());
    });
    connect(m_viActiveTab, &ValInput::Change, this, &Allgemein::viActiveTab_Change);
    connect(m_viTabCount, &ValInput::Change, this, &Allgemein::viTabCount_Change);
    // textChanged also fires for setText, so loading a different caption raises the change mark;
    // SelectionChanged clears it at its end.
    connect(m_txtTabCaption, &QLineEdit::textChanged, this, [this] { setChanged(true); });
    connect(m_cmbBoundControl, &QComboBox::activated, this, [this] { setChanged(true); });
}

Allgemein::~Allgemein() = default;

bool Allgemein::Changed() const
{
    return m_changed;
}

// Tells the host on every call, even when the mark stays as it was. A page without a host only
// keeps its own mark.
void Allgemein::setChanged(bool changed)
{
    m_changed = changed;
    if (m_host)
        m_host->setChanged(changed);
}

QObject *Allgemein::firstControl() const
{
    if (!m_host)
        return nullptr;
    const QList<QObject *> controls = m_host->SelectedControls();
    return controls.isEmpty() ? nullptr : controls.first();
}

// A missing control or property gives an invalid value and sets the flag. The flag is not reset
// here, so one flag can gather the outcome of several reads.
QVariant Allgemein::readMember(const char *name, bool *failed) const
{
    const QObject *control = firstControl();
    const QVariant value = control ? control->property(name) : QVariant();
    if (!value.isValid() && failed)
        *failed = true;
    return value;
}

void Allgemein::writeMember(const char *name, const QVariant &value) const
{
    QObject *control = firstControl();
    // Only members the control really offers are written; nothing is added to it.
    if (control && control->metaObject()->indexOfProperty(name) >= 0)
        control->setProperty(name, value);
}

void Allgemein::SelectionChanged()
{
    bool failed = false;

    const QVariant caption = readMember("TabCaption", &failed);
    if (caption.isValid())
        m_txtTabCaption->setText(caption.toString());

    m_cmbBoundControl->setCurrentIndex(-1);
    // The blank entry added first lets the user choose no control. It also keeps the count above
    // zero, so the list is filled once and later selections reuse it.
    if (m_cmbBoundControl->count() == 0) {
        m_cmbBoundControl->addItem(QString());
        QVariantList controls;
        QObject *control = firstControl();
        if (!failed
            && (!control
                || !QMetaObject::invokeMethod(control, "GetAllControls", Q_RETURN_ARG(QVariantList, controls))))
            failed = true;
        // The first entry that is no object or has no Name ends the filling; names added before it
        // stay.
        for (const QVariant &item : std::as_const(controls)) {
            if (failed)
                break;
            const QObject *candidate = item.value<QObject *>();
            const QVariant name = candidate ? candidate->property("Name") : QVariant();
            if (!name.isValid()) {
                failed = true;
                break;
            }
            m_cmbBoundControl->addItem(name.toString());
        }
    }
    // Adding to an empty combo box selects the new entry, so the choice is cleared again before
    // the bound control is looked up.
    m_cmbBoundControl->setCurrentIndex(-1);

    const QVariant bound = readMember("TabBoundControl", &failed);
    // findText gives -1 for a name that is not in the list, which leaves the box without a choice.
    if (bound.isValid())
        m_cmbBoundControl->setCurrentIndex(
            m_cmbBoundControl->findText(bound.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive));

    if (m_cmbTabCaptionPos->count() == 0) {
        const QMetaEnum positions = QMetaEnum::fromType<Pellicon::vrCaptionPos>();
        for (int i = 0; i < positions.keyCount(); ++i)
            m_cmbTabCaptionPos->addItem(QString::fromLatin1(positions.key(i)), positions.value(i));
        // A new list has no entry chosen until the control names one.
        m_cmbTabCaptionPos->setCurrentIndex(-1);
    }
    const QVariant position = readMember("TabCaptionPosition", &failed);
    if (position.isValid()) {
        // The items carry the enum numbers as data, so a position of 5 finds vrTopCenter whatever
        // its row. A number outside the enumeration leaves the choice alone.
        const int index = m_cmbTabCaptionPos->findData(position.toInt());
        if (index >= 0)
            m_cmbTabCaptionPos->setCurrentIndex(index);
    }

    // The active tab's bound must come from the control's own tab count before the active tab is
    // shown, or a bound left from the previous control would clamp it and write the clamped value back.
    const QVariant count = readMember("TabCount", &failed);
    // A count of 5 makes 5 the highest active tab. A count of 0 leaves the bound alone, because
    // the field needs its maximum at or above its minimum of 1: otherwise each limit would replace
    // the text set by the other.
    if (count.isValid() && count.toInt() >= m_viActiveTab->ValueMin())
        m_viActiveTab->setValueMax(count.toInt());

    const QVariant activeTab = readMember("ActiveTab", &failed);
    if (activeTab.isValid())
        m_viActiveTab->setValue(activeTab.toInt());

    const QVariant tabEnabled = readMember("TabEnabled", &failed);
    if (tabEnabled.isValid())
        m_chkTabEnabled->setChecked(tabEnabled.toBool());
    const QVariant tabVisible = readMember("TabVisible", &failed);
    if (tabVisible.isValid())
        m_chkTabVisible->setChecked(tabVisible.toBool());
    const QVariant enabled = readMember("Enabled", &failed);
    if (enabled.isValid())
        m_chkEnabled->setChecked(enabled.toBool());

    // Comes after the active tab, because a changed count runs viTabCount_Change. If the field
    // still held tab 7 of the previous control, a count of 4 would write 4 as the new control's
    // active tab.
    if (count.isValid())
        m_viTabCount->setValue(count.toInt());

    setChanged(false);
}

void Allgemein::ApplyChanges()
{
    writeMember("TabCaption", m_txtTabCaption->text());
    writeMember("TabBoundControl", m_cmbBoundControl->currentText());
    writeMember("ActiveTab", m_viActiveTab->Value());
    writeMember("TabEnabled", m_chkTabEnabled->isChecked());
    writeMember("TabVisible", m_chkTabVisible->isChecked());
    writeMember("Enabled", m_chkEnabled->isChecked());
    writeMember("TabCount", m_viTabCount->Value());
    // With no row chosen there is no data to write, so the control keeps its position.
    if (m_cmbTabCaptionPos->currentIndex() >= 0)
        writeMember("TabCaptionPosition", m_cmbTabCaptionPos->currentData());
    setChanged(false);
}

void Allgemein::viActiveTab_Change()
{
    writeMember("ActiveTab", m_viActiveTab->Value());
}

// Lowers the active tab before its bound, since setValueMax does not touch the value. With active
// tab 7 and a new count of 4, the field is set to 4, which writes ActiveTab through
// viActiveTab_Change, and only then does the control receive the smaller TabCount.
void Allgemein::viTabCount_Change()
{
    if (m_viActiveTab->Value() > m_viTabCount->Value())
        m_viActiveTab->setValue(m_viTabCount->Value());
    m_viActiveTab->setValueMax(m_viTabCount->Value());
    writeMember("TabCount", m_viTabCount->Value());
}
