#pragma once

#include "PelliconEnums.h"
#include "PelliconExport.h"

#include <QWidget>

class ActiveButton;
class ActiveTimer;
class PropertyBag;
class QLineEdit;

/**
 * Spin box for a whole number between a lower and an upper bound: a text field with an up and a
 * down button at its right edge. Holding a button repeats the step, every 300 ms at first and
 * every 50 ms after the tenth repetition. Typing is limited to digits, one "." and one "-", and
 * the number is held within its bounds whenever the text changes.
 */
class PELLICON_EXPORT ValInput : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledState)
    Q_PROPERTY(QFont Font READ Font WRITE setFontProperty)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(qint32 ValueMax READ ValueMax WRITE setValueMax)
    Q_PROPERTY(qint32 ValueMin READ ValueMin WRITE setValueMin)
    Q_PROPERTY(qint32 Step READ Step WRITE setStep)
    Q_PROPERTY(qint32 Value READ Value WRITE setValue)
    Q_PROPERTY(Pellicon::vrAppearance Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(qint32 TextAlignment READ TextAlignment WRITE setTextAlignment)

public:
    /** Width of the step buttons, in twips. */
    static constexpr int ButtonWidth = 195;
    static const QString UpTimerName;
    static const QString DownTimerName;

    explicit ValInput(QWidget *parent = nullptr);
    ~ValInput() override;

    quint32 BackColor() const;
    void setBackColor(quint32 color);
    bool Enabled() const;
    void setEnabledState(bool enabled);
    QFont Font() const;
    void setFontProperty(const QFont &font);
    quint32 ForeColor() const;
    void setForeColor(quint32 color);
    qint32 ValueMax() const;
    void setValueMax(qint32 value);
    qint32 ValueMin() const;
    void setValueMin(qint32 value);
    qint32 Step() const;
    void setStep(qint32 step);
    qint32 Value() const;
    void setValue(qint32 value);
    Pellicon::vrAppearance Appearance() const;
    void setAppearance(Pellicon::vrAppearance appearance);
    /** 0 left, 1 right, 2 centre. */
    qint32 TextAlignment() const;
    void setTextAlignment(qint32 alignment);

    /** A new control on a form: ambient font and the default bounds, step and value. */
    void InitProperties();
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag);

    /** The control's own window handle, on which its repeat timers run. */
    qint32 hWnd() const;

signals:
    void Change();
    void Resize();
    /** A typed character; 0 when it was refused. The host may change it. */
    void Keypress(qint16 &KeyAscii);
    /** The host is told of every property change by the property's name. */
    void propertyChanged(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void txtField_Change();
    void txtField_KeyPress(qint16 &keyAscii);
    void cmdUp_MouseDown();
    void cmdDown_MouseDown();
    void cmdButton_MouseUp();
    void tmrCount_OnTimer(const QString &timerName, qint32 timerId);
    void applyAppearance();
    void setText(const QString &text);

    QLineEdit *m_txtField = nullptr;
    ActiveButton *m_cmdUp = nullptr;
    ActiveButton *m_cmdDown = nullptr;
    ActiveTimer *m_tmrCount = nullptr;
    qint32 m_appearance = 0;
    qint32 m_value = 1;
    qint32 m_valueMax = 100;
    qint32 m_valueMin = 0;
    qint32 m_step = 1;
    qint32 m_repeatCount = 0;
    quint32 m_backColor;
    quint32 m_foreColor;
    bool m_autoRedraw = false;
};
