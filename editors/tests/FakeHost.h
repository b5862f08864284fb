/*
 * Implements the host interface in memory, so that a test can pass it to the code under test and
 * then inspect what was asked of the tree. Nodes live in the parents map, and the calls that click
 * or change a node check that map through need before they append a line to calls. A test
 * therefore has to add a node before code may click or change it, while EnsureVisible,
 * AddMachineFolders and ShowHelpTopic are logged without that check.
 */
#pragma once

#include <EditorHost.h>

#include <QHash>
#include <QStringList>

#include <stdexcept>

/** A tree of keys that records what the editors ask of the main window. */
class FakeHost : public EditorHost
{
public:
    /** Existing nodes: key → parent key. */
    QHash<QString, QString> parents;
    QHash<QString, QString> texts;
    QString selected;
    /** Every call, in order: "click:key", "click:key|table=id", "text:key=text", "image:key=image", "add:parent|key|text|image|field",
     *  "folders:key", "visible:key", "help:topic". */
    QStringList calls;
    /** Tree operations that change the tree throw, as a refused node does. */
    bool failTree = false;

    /* Puts a node in the tree without logging it, so set-up leaves calls untouched. The parent is
       not checked and may be missing from the map. */
    void addNode(const QString &key, const QString &parent = QString())
    {
        parents.insert(key, parent);
    }

    bool FindNode(const QString &Key) override { return parents.contains(Key); }
    QString SelectedKey() override { return selected; }
    QString ParentKey(const QString &Key) override { return parents.value(Key); }
    void NodeClick(const QString &Key) override
    {
        need(Key);
        calls << QStringLiteral("click:") + Key;
    }
    void NodeClickChoosing(const QString &Key, const QString &Table, const QString &Id) override
    {
        need(Key);
        calls << QStringLiteral("click:") + Key + QLatin1Char('|') + Table + QLatin1Char('=') + Id;
    }
    void SetNodeText(const QString &Key, const QString &Text) override
    {
        need(Key);
        texts.insert(Key, Text);
        calls << QStringLiteral("text:") + Key + QLatin1Char('=') + Text;
    }
    void SetNodeImage(const QString &Key, const QString &Image) override
    {
        need(Key);
        calls << QStringLiteral("image:") + Key + QLatin1Char('=') + Image;
    }
    void TreeViewAddItem(const QString &Relative, const QString &Key, const QString &Text, const QString &Image,
                         const QString &PropertyField) override
    {
        /* Both checks run before the maps and the log change, so a refused add leaves no trace. */
        if (failTree)
            throw std::runtime_error("Element nicht gefunden");
        need(Relative);
        /* A key that is already present is not refused: its old parent and text are replaced. */
        parents.insert(Key, Relative);
        texts.insert(Key, Text);
        calls << QStringLiteral("add:") + QStringList { Relative, Key, Text, Image, PropertyField }.join(QLatin1Char('|'));
    }
    void EnsureVisible(const QString &Key) override { calls << QStringLiteral("visible:") + Key; }
    void AddMachineFolders(const QString &MachineKey) override { calls << QStringLiteral("folders:") + MachineKey; }
    void ShowHelpTopic(int Topic) override { calls << QStringLiteral("help:") + QString::number(Topic); }

private:
    void need(const QString &key) const
    {
        if (!parents.contains(key))
            throw std::runtime_error("Element nicht gefunden");
    }
};
