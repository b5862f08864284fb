#pragma once

#include "PelliconExport.h"

#include <QObject>

/** Enumerations shared by the controls of the library. */
namespace Pellicon {
Q_NAMESPACE_EXPORT(PELLICON_EXPORT)

/** Where a button places its picture. */
enum class vrImgPos : qint32 {
    vrStretch = 0,
    vrCenterLeft = 1,
    vrCenterCenter = 2,
    vrCenterRight = 3,
    vrTopLeft = 4,
    vrTopCenter = 5,
    vrTopRight = 6,
    vrBottomLeft = 7,
    vrBottomCenter = 8,
    vrBottomRight = 9,
    vrCenterPictureCaption = 10,
    vrCenterCaptionPicture = 11,
};
Q_ENUM_NS(vrImgPos)

/** Where a button places its caption; the picture positions without stretching. */
enum class vrCaptionPos : qint32 {
    vrCenterLeft = 1,
    vrCenterCenter = 2,
    vrCenterRight = 3,
    vrTopLeft = 4,
    vrTopCenter = 5,
    vrTopRight = 6,
    vrBottomLeft = 7,
    vrBottomCenter = 8,
    vrBottomRight = 9,
    vrCenterPictureCaption = 10,
    vrCenterCaptionPicture = 11,
};
Q_ENUM_NS(vrCaptionPos)

/** Flat or three-dimensional look. */
enum class vrAppearance : qint32 {
    vr2D = 0,
    vr3D = 1,
};
Q_ENUM_NS(vrAppearance)

} // namespace Pellicon
