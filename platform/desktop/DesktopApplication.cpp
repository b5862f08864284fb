/*
 * Sets up the QApplication in its constructor: Qt's German texts first, then the window icon, then
 * the Enter key handling.
 */
#include "DesktopApplication.h"

#include "FocusedButtonKeys.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>

DesktopApplication::DesktopApplication(int &argc, char **argv, QPixmap (*picture)())
    : QApplication(argc, argv)
{
    // installTranslator keeps only a pointer, so the translator is a member; when loading fails,
    // && skips installing it and the flag stays false.
    m_germanQtTexts = loadGermanQtTexts(m_qtTexts) && installTranslator(&m_qtTexts);
    if (!m_germanQtTexts)
        qWarning("Die deutschen Texte von Qt fehlen (Paket qt6-translations-l10n): Qt-Dialoge erscheinen englisch.");
    if (picture)
        setWindowIcon(QIcon(picture()));
    FocusedButtonKeys::install();
}

bool DesktopApplication::loadGermanQtTexts(QTranslator &translator)
{
    // The texts of every dialog and button the programs use come with Qt's base modules.
    return translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
