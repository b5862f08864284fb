#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class Bar;
class BarBand;

/** What a tool is and how a band shows it. */
enum class ToolKind { Button, DropDown, Separator, StatusText };

/**
 * One tool of the bar: an entry of the bar's tool collection or of a band. Entries that share
 * an identity (the plain and drop-down variant of a command, and every band entry of it) share
 * their enabled state and picture; caption, help text, category, kind and sub-band belong to
 * the entry.
 */
class BarTool : public QObject
{
    Q_OBJECT
public:
    int id() const { return m_id; }
    QString name() const { return m_name; }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    /** The help text and the slot (1 or 2) it is kept in. */
    QString helpText() const { return m_helpText; }
    int helpSlot() const { return m_helpSlot; }
    void setHelpText(const QString &text, int slot = 1);
    QString category() const { return m_category; }
    void setCategory(const QString &category);
    ToolKind kind() const { return m_kind; }
    void setKind(ToolKind kind);
    /** The name of the band this tool opens, or empty. */
    QString subBand() const { return m_subBand; }
    void setSubBand(const QString &band);

    /** Enabled state and picture of the whole identity. */
    bool enabled() const;
    void setEnabled(bool enabled);
    QIcon picture() const;
    void setPicture(const QIcon &picture);

    /** The band holding this entry; nullptr for a tool of the collection. */
    BarBand *band() const { return m_band; }
    Bar *bar() const { return m_bar; }

    /** Chooses the tool as the user would: the bar raises its tool click with this tool. */
    void click();

signals:
    /** Caption, help text, kind or sub-band of this entry changed. */
    void changed();

private:
    friend class Bar;
    friend class BarBand;
    BarTool(Bar *bar, BarBand *band, int id, const QString &name, QObject *parent);
    void copyTextsFrom(const BarTool &other);

    Bar *m_bar;
    BarBand *m_band;
    int m_id;
    QString m_name;
    QString m_caption;
    QString m_helpText;
    int m_helpSlot = 1;
    QString m_category;
    ToolKind m_kind = ToolKind::Button;
    QString m_subBand;
};
