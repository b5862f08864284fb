#pragma once

#include <QPixmap>

/** The program's picture on the splash and in the about box: a small network of three machines. */
QPixmap programPicture();
