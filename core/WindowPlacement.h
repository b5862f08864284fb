#pragma once

class QWidget;

/** Saving and restoring the placement of a window under its object name. */
namespace modGeneral {

/**
 * Stores the window state (0 normal, 2 maximised) under name + "_WindowState" and, for a normal
 * window, its bounds in twips under name + "_Top", "_Left", "_Width", "_Height". A minimised
 * window stores nothing; a maximised one only its state, so its last normal bounds stay stored.
 * The twips count the screen's own pixels, so a placement keeps its part of the screen whatever the
 * desktop's scale. A value the window still has as RestoreFormPosition gave it keeps its stored twips, so
 * that a window the user left alone keeps its bounds across restarts at other scales.
 */
void SaveFormPosition(QWidget *Frm);

/**
 * Restores what SaveFormPosition stored; centres the window when nothing is stored or when the
 * stored bounds lie on no screen. The window lies wholly on the screen, its frame included: a window
 * not shown yet is fitted again once the window manager has framed it.
 */
void RestoreFormPosition(QWidget *Frm);

/**
 * Places a window not shown yet over another one: at least as large as the other window's frame and
 * centred on it, so that nothing of the other window shows beside it.
 */
void CoverForm(QWidget *Frm, const QWidget *Other);

/** Centres the window on its screen (the whole screen, not the work area). */
void CenterForm(QWidget *Frm);

/**
 * The screen's own pixels per pixel of the window (2 on a desktop at twice the scale). A stored placement
 * or splitter position counts the screen's pixels: a value in twips is multiplied by this before it is
 * stored and divided by it when it is read, so that it keeps its part of the screen at any scale.
 */
double screenPixelRatio(const QWidget *Frm);

/** Twips per pixel of the window's screen, horizontally and vertically (15 at 96 dots per inch). */
double twipsPerPixelX(const QWidget *Frm = nullptr);
double twipsPerPixelY(const QWidget *Frm = nullptr);

} // namespace modGeneral
