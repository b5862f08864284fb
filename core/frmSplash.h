#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QTimer;

/** The splash window shown while the program connects to its database. */
class frmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit frmSplash(QWidget *parent = nullptr);

    /** Shows a start-up status in lblInfo and draws it at once. */
    void setInfo(const QString &text);
    QString info() const;

    /** The number of the animation frame shown, 1 to the number of frames (0 before the first tick). */
    int frameCounter() const { return m_frameCounter; }
    int frameCount() const { return ImageList1.size(); }

public Q_SLOTS:
    /** One tick of Timer1: shows the next frame of the animation, after the last one the first. */
    void advanceAnimation();

private:
    QLabel *lblProgName = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *lblInfo = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QList<QPixmap> ImageList1;
    QTimer *Timer1 = nullptr;
    qint32 m_frameCounter = 0;
};
