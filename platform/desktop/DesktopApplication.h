#pragma once

#include <QApplication>
#include <QPixmap>
#include <QTranslator>

/**
 * The application object of every program of the suite. Qt's own dialogs and buttons (file, print
 * and colour dialogs, the standard buttons) speak German as the programs do, whatever the desktop's
 * language, and every window carries the program's icon, so the window manager and the task bar
 * show it. Enter presses the push button that has the focus (FocusedButtonKeys).
 */
class DesktopApplication : public QApplication
{
public:
    /** picture draws the program's icon; it is called once the application exists. */
    DesktopApplication(int &argc, char **argv, QPixmap (*picture)());

    /** Whether Qt's German texts were found and are in use. */
    bool hasGermanQtTexts() const { return m_germanQtTexts; }

    /** Loads Qt's German texts from Qt's translations folder into translator; false when they are
     *  not installed. */
    static bool loadGermanQtTexts(QTranslator &translator);

private:
    QTranslator m_qtTexts;
    bool m_germanQtTexts = false;
};
