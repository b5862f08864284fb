/*
 * Holds one tool or band entry. Its texts, kind and linked band are its own, while enabled state
 * and picture are read from and written to the bar under the id, so all tools with that id share
 * them. Setters of an entry's own displayed values emit changed, which the owning band answers by
 * refreshing the entry.
 */
#include "BarTool.h"

#include "Bar.h"

BarTool::BarTool(Bar *bar, BarBand *band, int id, const QString &name, QObject *parent)
    : QObject(parent)
    , m_bar(bar)
    , m_band(band)
    , m_id(id)
    , m_name(name)
{
}

void BarTool::copyTextsFrom(const BarTool &other)
{
    // Emits no signal, so the caller must refresh whatever shows these values.
    m_caption = other.m_caption;
    m_helpText = other.m_helpText;
    m_helpSlot = other.m_helpSlot;
    m_category = other.m_category;
    m_kind = other.m_kind;
    m_subBand = other.m_subBand;
}

void BarTool::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit changed();
}

void BarTool::setHelpText(const QString &text, int slot)
{
    m_helpText = text;
    // Any slot other than 2 is stored as 1.
    m_helpSlot = slot == 2 ? 2 : 1;
    emit changed();
}

void BarTool::setCategory(const QString &category)
{
    m_category = category;
}

void BarTool::setKind(ToolKind kind)
{
    m_kind = kind;
    emit changed();
}

void BarTool::setSubBand(const QString &band)
{
    m_subBand = band;
    emit changed();
}

bool BarTool::enabled() const
{
    return m_bar->identityEnabled(m_id);
}

void BarTool::setEnabled(bool enabled)
{
    m_bar->setIdentityEnabled(m_id, enabled);
}

QIcon BarTool::picture() const
{
    return m_bar->identityPicture(m_id);
}

void BarTool::setPicture(const QIcon &picture)
{
    m_bar->setIdentityPicture(m_id, picture);
}

void BarTool::click()
{
    emit m_bar->toolClick(this);
}
