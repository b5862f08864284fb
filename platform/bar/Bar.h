#pragma once

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "BarBand.h"
#include "BarTool.h"

class QMainWindow;
class QWidget;

/**
 * The main window's tool and menu bar: a collection of tools by name and the bands that show
 * them, realised as the menu bar, tool bars, popup menus and status bar of a QMainWindow. Every
 * chosen tool raises toolClick with the chosen entry. The area the bands leave free is the
 * client area, reported in twips of the window.
 */
class Bar : public QObject
{
    Q_OBJECT
public:
    explicit Bar(QMainWindow *window);
    ~Bar() override;

    QMainWindow *window() const { return m_window; }

    /** Adds a tool to the collection; an id already known joins that identity. */
    BarTool *addTool(int id, const QString &name);
    /** The first tool of the collection with this name (case-sensitive); nullptr when none. */
    BarTool *tool(const QString &name) const;
    QList<BarTool *> tools() const { return m_tools; }

    BarBand *addBand(const QString &name, const QString &caption, BandType type);
    BarBand *band(const QString &name) const;
    QList<BarBand *> bands() const { return m_bands; }
    void removeBand(const QString &name);

    /** The widget of the free area; the window's own controls live in it. */
    QWidget *clientArea() const { return m_clientArea; }
    /** The free area in twips of the window. */
    double clientLeft() const;
    double clientTop() const;
    double clientWidth() const;
    double clientHeight() const;

    /** Writes the user's changes to the bands (position, visibility) to a file; false when it fails, with
     *  the reason in German in error. */
    bool saveLayoutChanges(const QString &path, QString *error = nullptr) const;
    /** Applies changes written by saveLayoutChanges; false when the file is missing or not ours. */
    bool loadLayoutChanges(const QString &path);
    /** Ends a customisation by the user: raises customizeEnd telling whether the bands changed. */
    void endCustomization();

    /** Lets tests answer popup menus: called instead of showing the menu. */
    using PopupHandler = std::function<void(BarBand *band)>;
    static void setPopupHandler(PopupHandler handler);

    bool identityEnabled(int id) const;
    void setIdentityEnabled(int id, bool enabled);
    QIcon identityPicture(int id) const;
    void setIdentityPicture(int id, const QIcon &picture);

signals:
    void toolClick(BarTool *tool);
    void customizeEnd(bool changed);
    void clientAreaChanged(double left, double top, double width, double height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class BarBand;
    struct Identity
    {
        bool enabled = true;
        QIcon picture;
    };
    Identity &identity(int id);
    void bandsChanged();
    static PopupHandler &popupHandler();

    QMainWindow *m_window;
    QPointer<QWidget> m_clientArea;
    QList<BarTool *> m_tools;
    QList<BarBand *> m_bands;
    QHash<int, Identity> m_identities;
    QByteArray m_knownState;
    bool m_restoring = false;
    bool m_checkPending = false;
};
