#pragma once

// How far a view camera stands back to frame a box: the vantage points and the
// dimensioning floor's bird's-eye view both place the camera so that a box
// (extents along the camera's x, y and viewing axes) fills the view.

#include <QSize>
#include <QSizeF>

#include <TooN/TooN.h>

#include <algorithm>
#include <cmath>

namespace sceneview {

// sin of half the horizontal field of view, and the view's height over width.
struct ViewOpening {
    double sigma = 0.5;
    double heightOverWidth = 1.0;
};

// The opening of a view of `hfovDeg` degrees across; its size is the drawn
// view's, or the item's until a view has been drawn.
inline ViewOpening viewOpening(double hfovDeg, QSize drawnSize, QSizeF itemSize)
{
    const QSizeF size = drawnSize.isEmpty() ? itemSize : QSizeF(drawnSize);
    ViewOpening opening;
    const float halfRadians = float(hfovDeg / 2.0) * float(M_PI / 180.0);
    opening.sigma = std::sin(halfRadians);
    if (size.width() > 0 && size.height() > 0)
        opening.heightOverWidth = size.height() / size.width();
    return opening;
}

// The distance from the box's centre at which both its width and its height
// fit the opening, plus half its depth (the camera stands outside the box).
inline double framingDistance(const TooN::Vector<3, float>& extent, const ViewOpening& opening)
{
    return std::max(double(extent[0]) / (2.0 * opening.sigma),
                    double(extent[1]) / (2.0 * opening.sigma * opening.heightOverWidth)) +
           double(extent[2]) / 2.0;
}

} // namespace sceneview
