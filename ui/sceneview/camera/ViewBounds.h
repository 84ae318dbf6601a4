#pragma once

#include <algorithm>

#include <TooN/TooN.h>

// An axis-aligned box of scene points in single precision, as the view's
// framing and the coordinate-system editor gather them.
struct ViewBounds
{
    TooN::Vector<3, float> minimum;
    TooN::Vector<3, float> maximum;

    void add(const TooN::Vector<3, float>& point)
    {
        for (int i = 0; i < 3; ++i) {
            minimum[i] = std::min(minimum[i], point[i]);
            maximum[i] = std::max(maximum[i], point[i]);
        }
    }
    bool empty() const { return minimum[0] > maximum[0]; }
};

// Inverted corners, so that the first point added becomes both corners.
inline ViewBounds makeEmptyBounds()
{
    return ViewBounds{TooN::makeVector(1e10f, 1e10f, 1e10f), TooN::makeVector(-1e10f, -1e10f, -1e10f)};
}
