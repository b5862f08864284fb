#pragma once

#include "PelliconEnums.h"
#include "PelliconExport.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

class PropertyBag;
class QTimer;

/**
 * A push button that draws its whole face: a picture, a caption with an access key, an optional
 * one-pixel frame, a focus frame and an edge drawn raised while the mouse hovers and sunken while
 * it is pressed. Positions are worked out in twips and turned into pixels only when painted.
 */
class PELLICON_EXPORT ActiveButton : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("BackColor",
        "Gibt die Hintergrundfarbe zurück, die verwendet wird, um Text und Grafik in einem Objekt anzuzeigen, oder "
        "legt diese fest.")
    Q_CLASSINFO("Enabled",
        "Gibt einen Wert zurück, der bestimmt, ob ein Objekt auf vom Benutzer erzeugte Ereignisse reagieren kann, oder "
        "legt diesen fest.")
    Q_CLASSINFO("Font", "Gibt ein Font-Objekt zurück.")
    Q_CLASSINFO("ForeColor",
        "Gibt die Vordergrundfarbe zurück, die zum Anzeigen von Text und Grafiken in einem Objekt verwendet wird, oder "
        "legt diese fest.")
    Q_CLASSINFO("HyperLink", "Gibt ein Hyperlink-Objekt zurück, das für Browser-Navigation verwendet wird.")
    Q_CLASSINFO(
        "Picture", "Gibt eine Grafik zurück, die in einem Steuerelement angezeigt werden soll, oder legt diese fest.")
    Q_CLASSINFO("MousePointer",
        "Gibt den Typ des Mauszeigers zurück, der angezeigt wird, wenn dieser sich über einem Teil eines Objekts "
        "befindet, oder legt diesen fest.")
    Q_CLASSINFO("MouseIcon", "Legt ein benutzerdefiniertes Maussymbol fest.")
    Q_CLASSINFO("MouseDown", "Tritt auf, wenn der Benutzer die Maustaste drückt, während ein Objekt den Fokus hat.")
    Q_CLASSINFO("MouseUp", "Tritt auf, wenn der Benutzer die Maustaste losläßt, während ein Objekt den Fokus hat.")
    Q_CLASSINFO("Click", "Tritt auf, wenn der Benutzer eine Maustaste über einem Objekt drückt und wieder losläßt.")
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledState)
    Q_PROPERTY(QFont Font READ Font WRITE setFontProperty)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool ShowBorder READ ShowBorder WRITE setShowBorder)
    Q_PROPERTY(quint32 BorderColor READ BorderColor WRITE setBorderColor)
    Q_PROPERTY(QPixmap Picture READ Picture WRITE setPicture)
    Q_PROPERTY(bool ShowFocus READ ShowFocus WRITE setShowFocus)
    Q_PROPERTY(Pellicon::vrCaptionPos CaptionPosition READ CaptionPosition WRITE setCaptionPosition)
    Q_PROPERTY(Pellicon::vrImgPos PicturePosition READ PicturePosition WRITE setPicturePosition)
    Q_PROPERTY(qint16 MousePointer READ MousePointer WRITE setMousePointer)
    Q_PROPERTY(QPixmap MouseIcon READ MouseIcon WRITE setMouseIcon)
    Q_PROPERTY(Pellicon::vrAppearance Appearance READ Appearance WRITE setAppearance)

public:
    static constexpr quint32 DefaultBorderColor = 0xE0E0E0;
    static inline const QString NoCaptionMarker = QStringLiteral("~~~~~~NoCaption~~~~~~");

    explicit ActiveButton(QWidget *parent = nullptr);
    ~ActiveButton() override;

    quint32 BackColor() const;
    void setBackColor(quint32 color);
    bool Enabled() const;
    void setEnabledState(bool enabled);
    QFont Font() const;
    void setFontProperty(const QFont &font);
    quint32 ForeColor() const;
    void setForeColor(quint32 color);
    QString Caption() const;
    void setCaption(const QString &caption);
    bool ShowBorder() const;
    void setShowBorder(bool show);
    quint32 BorderColor() const;
    void setBorderColor(quint32 color);
    QPixmap Picture() const;
    void setPicture(const QPixmap &picture);
    bool ShowFocus() const;
    void setShowFocus(bool show);
    Pellicon::vrCaptionPos CaptionPosition() const;
    Pellicon::vrImgPos PicturePosition() const;
    void setCaptionPosition(Pellicon::vrCaptionPos position);
    void setPicturePosition(Pellicon::vrImgPos position);
    qint16 MousePointer() const;
    void setMousePointer(qint16 pointer);
    QPixmap MouseIcon() const;
    void setMouseIcon(const QPixmap &icon);
    Pellicon::vrAppearance Appearance() const;
    void setAppearance(Pellicon::vrAppearance appearance);

    /** Where the caption goes, in twips; positions it does not know leave x and Y as they are. */
    void SetXY(double &x, double &Y);
    void DrawFocus();
    void DrawFace();
    void DrawSunken();
    void DrawRaised();
    void LayoutPicture(const QPixmap &NewPicture);

    /** A new control on a form: ambient font, its own name as caption, every other default. */
    void InitProperties();
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag);

    /** The access keys the face set last: the access character in upper and lower case. */
    QString accessKeys() const;
    /** Position and size of the picture element, in twips. */
    QRect imgBGGeometry() const;
    bool imgBGStretch() const;
    bool isRaised() const;
    int pressRedrawCount() const;
    bool hoverTimerActive() const;
    /** The drawn face, one pixel per screen pixel. */
    const QImage &surface() const;
    /** Twips per pixel across and down. */
    double twipsPerPixelX() const;
    double twipsPerPixelY() const;

public slots:
    /** One tick of the hover timer: ends the hover once the cursor has left the button. */
    void tmrDown_Timer();

signals:
    void MouseDown(qint16 Button, qint16 Shift, float x, float Y);
    void MouseUp(qint16 Button, qint16 Shift, float x, float Y);
    void Click();
    /** The host is told of every property change by the property's name. */
    void propertyChanged(const QString &name);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    double scaleWidth() const;
    double scaleHeight() const;
    QSizeF captionSize() const;
    void box(double x1, double y1, double x2, double y2, const QColor &color);
    void print(double x, double y, const QString &text, const QColor &color);
    void dashes(double x1, double y1, double x2, double y2, const QColor &color);
    void clickAction();
    void syncImgBG();
    void setAccessKeys(const QString &keys);
    void ensureSurface();

    quint32 m_backColor;
    quint32 m_foreColor;
    quint32 m_borderColor = DefaultBorderColor;
    qint32 m_appearance = 0;
    qint32 m_picturePosition = 0;
    qint32 m_captionPosition = 2;
    qint16 m_mousePointer = 0;
    bool m_showFocus = true;
    bool m_showBorder = true;
    bool m_hasFocus = false;
    bool m_isRaised = false;
    int m_pressRedrawCount = 0;
    QString m_caption;
    QString m_accessKeys;
    int m_shortcutId = 0;
    QColor m_textColor;
    QPixmap m_picture;
    QPixmap m_mouseIcon;
    QRect m_imgGeometry;
    bool m_imgStretch = false;
    QWidget *m_imgBG = nullptr;
    QTimer *m_tmrDown = nullptr;
    QImage m_surface;
};
