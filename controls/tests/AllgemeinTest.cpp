#include "Allgemein.h"
#include "PropertyPageHost.h"
#include "ValInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

/** A child control of the form, as the bound-control list names it. */
class FormControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)

public:
    explicit FormControl(const QString &name, QObject *parent = nullptr)
        : QObject(parent)
        , m_name(name)
    {
    }
    QString Name() const { return m_name; }

private:
    QString m_name;
};

/** A tabbed container offering every member the page reaches. */
class TabControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int TabCount MEMBER TabCount)
    Q_PROPERTY(int ActiveTab MEMBER ActiveTab)
    Q_PROPERTY(QString TabCaption MEMBER TabCaption)
    Q_PROPERTY(bool TabVisible MEMBER TabVisible)
    Q_PROPERTY(bool TabEnabled MEMBER TabEnabled)
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(QString TabBoundControl MEMBER TabBoundControl)
    Q_PROPERTY(int TabCaptionPosition MEMBER TabCaptionPosition)

public:
    // Hands the controls over as QObject pointers wrapped in variants. Being invokable, it can be
    // reached through the meta-object by name, without knowledge of this class.
    Q_INVOKABLE QVariantList GetAllControls() const
    {
        QVariantList list;
        for (QObject *control : controls)
            list.append(QVariant::fromValue(control));
        return list;
    }

    int TabCount = 5;
    int ActiveTab = 3;
    QString TabCaption = QStringLiteral("Netzwerk");
    bool TabVisible = true;
    bool TabEnabled = false;
    bool Enabled = true;
    QString TabBoundControl = QStringLiteral("fraNIC");
    // The page's list numbers its positions from 1, so 5 is the entry at index 4, vrTopCenter.
    int TabCaptionPosition = 5;
    // Bare pointers without ownership; the entries made in init() are children of the control and
    // are deleted with it.
    QList<QObject *> controls;
};

/** A control that offers only some of the members. */
class PartialControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int TabCount MEMBER TabCount)
    Q_PROPERTY(int ActiveTab MEMBER ActiveTab)

public:
    int TabCount = 4;
    int ActiveTab = 2;
};

// Plays the host of the page: the test sets the selection directly, and the last flag the page
// reported is kept for comparison.
class TestHost : public PropertyPageHost
{
public:
    QList<QObject *> SelectedControls() const override { return selected; }
    void setChanged(bool value) override { changed = value; }

    QList<QObject *> selected;
    // Begins as true so that a page reporting false after showing a selection can be told from one
    // that reports nothing.
    bool changed = true;
};

} // namespace

class AllgemeinTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selection_fillsEveryField();
    void selection_secondControlKeepsItsActiveTab();
    void tabCount_loweredBelowActiveTabCapsIt();
    void fieldEvents_writeAtOnceOrMarkChanged();
    void apply_writesEveryField();
    void apply_withoutCaptionPositionLeavesItUnchanged();
    void boundControls_filledOncePerPage();
    void missingMembers_areSkipped();

private:
    // Gives null when no child has this name and type, so the tests depend on the object names of
    // the page's fields.
    template <typename T> T *field(const char *name) const { return m_page->findChild<T *>(QString::fromLatin1(name)); }

    std::unique_ptr<TabControl> m_control;
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<Allgemein> m_page;
};

void AllgemeinTest::init()
{
    m_control = std::make_unique<TabControl>();
    // The order fixes the list indexes used later: fraNIC is 1, fraDHCP is 2 and txtName is 3,
    // behind an empty entry at 0.
    for (const char *name : { "fraNIC", "fraDHCP", "txtName" })
        m_control->controls.append(new FormControl(QString::fromLatin1(name), m_control.get()));
    m_host = std::make_unique<TestHost>();
    m_host->selected = { m_control.get() };
    m_page = std::make_unique<Allgemein>(m_host.get());
}

void AllgemeinTest::cleanup()
{
    // The page was given the host and the host points to the control, so they are taken down in
    // the reverse order of their creation.
    m_page.reset();
    m_host.reset();
    m_control.reset();
}

void AllgemeinTest::selection_fillsEveryField()
{
    m_page->SelectionChanged();

    QCOMPARE(field<QLineEdit>("txtTabCaption")->text(), QStringLiteral("Netzwerk"));
    auto *bound = field<QComboBox>("cmbBoundControl");
    // Three control names and the empty entry in front of them, which stands for no bound control.
    QCOMPARE(bound->count(), 4);
    QCOMPARE(bound->itemText(0), QString());
    QCOMPARE(bound->itemText(3), QStringLiteral("txtName"));
    QCOMPARE(bound->currentText(), QStringLiteral("fraNIC"));

    auto *positions = field<QComboBox>("cmbTabCaptionPos");
    QCOMPARE(positions->count(), 11);
    QCOMPARE(positions->itemText(0), QStringLiteral("vrCenterLeft"));
    // The data of an entry is its index plus one, from 1 to 11. The control stores this number,
    // not the index.
    QCOMPARE(positions->itemData(0).toInt(), 1);
    QCOMPARE(positions->itemText(10), QStringLiteral("vrCenterCaptionPicture"));
    QCOMPARE(positions->itemData(10).toInt(), 11);
    QCOMPARE(positions->currentText(), QStringLiteral("vrTopCenter"));

    QCOMPARE(field<ValInput>("viActiveTab")->Value(), 3);
    QCOMPARE(field<ValInput>("viTabCount")->Value(), 5);
    // The number of tabs is the upper bound of the active tab.
    QCOMPARE(field<ValInput>("viActiveTab")->ValueMax(), 5);
    QVERIFY(field<QCheckBox>("chkTabVisible")->isChecked());
    QVERIFY(!field<QCheckBox>("chkTabEnabled")->isChecked());
    QVERIFY(field<QCheckBox>("chkEnabled")->isChecked());
    QCOMPARE(field<QCheckBox>("chkTabVisible")->text(), QStringLiteral("TavVisible"));
    // Filling the fields triggers their change signals too; that must not count as an edit by the
    // user.
    QVERIFY(!m_page->Changed());
    QVERIFY(!m_host->changed);
    // Showing the values wrote nothing different back.
    QCOMPARE(m_control->ActiveTab, 3);
    QCOMPARE(m_control->TabCount, 5);
}

// The bound must be raised before the value is shown. The first control leaves a maximum of 3, and
// an active tab of 6 written while that still holds would be cut to 3 and could be written back to
// the second control.
void AllgemeinTest::selection_secondControlKeepsItsActiveTab()
{
    m_control->TabCount = 3;
    m_control->ActiveTab = 2;
    m_page->SelectionChanged();

    // A control with more tabs than the one shown before keeps its active tab.
    TabControl other;
    other.TabCount = 8;
    other.ActiveTab = 6;
    m_host->selected = { &other };
    m_page->SelectionChanged();
    QCOMPARE(other.ActiveTab, 6);
    QCOMPARE(other.TabCount, 8);
    QCOMPARE(field<ValInput>("viActiveTab")->Value(), 6);
    QCOMPARE(field<ValInput>("viActiveTab")->ValueMax(), 8);
}

void AllgemeinTest::tabCount_loweredBelowActiveTabCapsIt()
{
    m_page->SelectionChanged();
    // The control has 5 tabs with the third active. With 2 tabs left, both the bound and the value
    // of the active tab must come down to 2, in the field and in the control.
    field<ValInput>("viTabCount")->setValue(2);

    QCOMPARE(field<ValInput>("viActiveTab")->Value(), 2);
    QCOMPARE(field<ValInput>("viActiveTab")->ValueMax(), 2);
    QCOMPARE(m_control->TabCount, 2);
    QCOMPARE(m_control->ActiveTab, 2);

    // 9 is held to the new maximum, so the control never gets a tab it does not have.
    field<ValInput>("viActiveTab")->setValue(9);
    QCOMPARE(m_control->ActiveTab, 2);
}

void AllgemeinTest::fieldEvents_writeAtOnceOrMarkChanged()
{
    m_page->SelectionChanged();

    QTest::mouseClick(field<QCheckBox>("chkTabEnabled"), Qt::LeftButton);
    QVERIFY(m_control->TabEnabled);
    QTest::mouseClick(field<QCheckBox>("chkEnabled"), Qt::LeftButton);
    QVERIFY(!m_control->Enabled);
    auto *positions = field<QComboBox>("cmbTabCaptionPos");
    positions->setCurrentIndex(8);
    // setCurrentIndex() does not emit activated, which Qt reserves for a choice by the user, so
    // the test emits it by hand. Index 8 carries the value 9.
    emit positions->activated(8);
    QCOMPARE(m_control->TabCaptionPosition, 9);
    // What has been written at once leaves nothing to apply, so the page is still unchanged.
    QVERIFY(!m_page->Changed());

    // Caption and bound control wait for Apply.
    field<QLineEdit>("txtTabCaption")->setText(QStringLiteral("DHCP"));
    QCOMPARE(m_control->TabCaption, QStringLiteral("Netzwerk"));
    QVERIFY(m_page->Changed());
    QVERIFY(m_host->changed);
}

void AllgemeinTest::apply_writesEveryField()
{
    m_page->SelectionChanged();
    field<QLineEdit>("txtTabCaption")->setText(QStringLiteral("Bereiche"));
    auto *bound = field<QComboBox>("cmbBoundControl");
    // Index 2 is fraDHCP. As above, activated has to be emitted by hand to count as a choice.
    bound->setCurrentIndex(2);
    emit bound->activated(2);
    field<QCheckBox>("chkTabVisible")->setChecked(false);
    field<QComboBox>("cmbTabCaptionPos")->setCurrentIndex(0);
    QVERIFY(m_page->Changed());

    m_page->ApplyChanges();
    QCOMPARE(m_control->TabCaption, QStringLiteral("Bereiche"));
    QCOMPARE(m_control->TabBoundControl, QStringLiteral("fraDHCP"));
    QCOMPARE(m_control->ActiveTab, 3);
    QCOMPARE(m_control->TabCount, 5);
    QVERIFY(!m_control->TabVisible);
    QCOMPARE(m_control->TabCaptionPosition, 1);
    QVERIFY(!m_page->Changed());
    QVERIFY(!m_host->changed);
}

// A position outside 1 to 11 leaves the list without a selection, and Apply must then skip this
// property.
void AllgemeinTest::apply_withoutCaptionPositionLeavesItUnchanged()
{
    m_control->TabCaptionPosition = 0; // no entry of the list
    m_page->SelectionChanged();
    QCOMPARE(field<QComboBox>("cmbTabCaptionPos")->currentIndex(), -1);
    // The value is changed behind the page's back. Anything Apply wrote here, such as a 0 for the
    // missing selection, would replace the 77.
    m_control->TabCaptionPosition = 77;
    m_page->ApplyChanges();
    QCOMPARE(m_control->TabCaptionPosition, 77);
}

// The names are gathered at the first selection only. A control added later is missing from the
// list, so binding to it shows no selection until a new page is created.
void AllgemeinTest::boundControls_filledOncePerPage()
{
    m_page->SelectionChanged();
    m_control->controls.append(new FormControl(QStringLiteral("fraNeu"), m_control.get()));
    m_control->TabBoundControl = QStringLiteral("fraNeu");
    m_page->SelectionChanged();
    auto *bound = field<QComboBox>("cmbBoundControl");
    QCOMPARE(bound->count(), 4);
    QCOMPARE(bound->currentIndex(), -1);

    Allgemein fresh(m_host.get());
    fresh.SelectionChanged();
    QCOMPARE(fresh.findChild<QComboBox *>(QStringLiteral("cmbBoundControl"))->currentText(), QStringLiteral("fraNeu"));
}

// The page must cope with a control that has only ActiveTab and TabCount: it shows those two and
// passes over the rest when reading and when writing.
void AllgemeinTest::missingMembers_areSkipped()
{
    PartialControl partial;
    m_host->selected = { &partial };
    m_page->SelectionChanged();
    QCOMPARE(field<ValInput>("viActiveTab")->Value(), 2);
    QCOMPARE(field<ValInput>("viTabCount")->Value(), 4);
    // The bound-control list stops after its empty entry when reading has failed.
    QCOMPARE(field<QComboBox>("cmbBoundControl")->count(), 1);

    m_page->ApplyChanges();
    QCOMPARE(partial.TabCount, 4);
    QVERIFY(!partial.property("TabCaption").isValid());
    // QObject::setProperty() with an undeclared name would create a dynamic property, so an empty
    // list proves that the page did not write blindly.
    QVERIFY(partial.dynamicPropertyNames().isEmpty());

    // No selection at all: nothing to read or write.
    m_host->selected.clear();
    m_page->SelectionChanged();
    m_page->ApplyChanges();
}

QTEST_MAIN(AllgemeinTest)
#include "AllgemeinTest.moc"
