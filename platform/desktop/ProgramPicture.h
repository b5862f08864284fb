#pragma once

#include <QPixmap>

/** Tabulo's picture, its icon and the picture of its splash and about box: a small network of three machines. */
QPixmap programPicture();

/** The update wizard's icon: the network of the programs with an arrow bringing something new down to it. */
QPixmap updatePicture();
