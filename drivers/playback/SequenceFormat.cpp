/*
 * Converts rotations between matrix and quaternion form and decides which frame names a sequence
 * folder may hold. The two conversions undo each other up to rounding, provided the quaternion has
 * unit length. The functions keep no state, so they can be called in any order and from several
 * threads.
 */
#include "drivers/playback/SequenceFormat.h"

#include <cmath>

namespace playback::detail {

TooN::Vector<4, double> quaternionFromRotation(const TooN::SO3<double>& rotation)
{
    // Shepperd's method: divide by the largest of the four candidates so the
    // result stays accurate for every rotation. Returned as (x, y, z, w), w >= 0.
    const TooN::Matrix<3, 3, double>& m = rotation.get_matrix();
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    double x, y, z, w;
    // Here s equals 4w and the root is taken of a number above 1, so no division is by a small
    // value. The identity has trace 3, which gives s = 4, w = 1 and x = y = z = 0.
    if (trace > 0) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        w = 0.25 * s;
        x = (m(2, 1) - m(1, 2)) / s;
        y = (m(0, 2) - m(2, 0)) / s;
        z = (m(1, 0) - m(0, 1)) / s;
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2));
        w = (m(2, 1) - m(1, 2)) / s;
        x = 0.25 * s;
        y = (m(0, 1) + m(1, 0)) / s;
        z = (m(0, 2) + m(2, 0)) / s;
    } else if (m(1, 1) > m(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2));
        w = (m(0, 2) - m(2, 0)) / s;
        x = (m(0, 1) + m(1, 0)) / s;
        y = 0.25 * s;
        z = (m(1, 2) + m(2, 1)) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1));
        w = (m(1, 0) - m(0, 1)) / s;
        x = (m(0, 2) + m(2, 0)) / s;
        y = (m(1, 2) + m(2, 1)) / s;
        z = 0.25 * s;
    }
    // q and -q are the same rotation, so all four signs must flip together.
    if (w < 0) {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    return TooN::makeVector(x, y, z, w);
}

TooN::SO3<double> rotationFromQuaternion(double x, double y, double z, double w)
{
    TooN::Matrix<3, 3, double> m;
    m(0, 0) = 1 - 2 * (y * y + z * z);
    m(0, 1) = 2 * (x * y - z * w);
    m(0, 2) = 2 * (x * z + y * w);
    m(1, 0) = 2 * (x * y + z * w);
    m(1, 1) = 1 - 2 * (x * x + z * z);
    m(1, 2) = 2 * (y * z - x * w);
    m(2, 0) = 2 * (x * z - y * w);
    m(2, 1) = 2 * (y * z + x * w);
    m(2, 2) = 1 - 2 * (x * x + y * y);
    // The SO3 constructor orthonormalises, absorbing rounding in the input.
    return TooN::SO3<double>(m);
}

std::string checkFrameName(std::string_view name)
{
    if (name.empty())
        return "empty name";
    if (name.front() == '/' || name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos)
        return "name must be a relative path with '/' separators";
    std::size_t start = 0;
    // The bound is <= so that a trailing '/' is caught: for "rgb/" start becomes 4, equal to the
    // size, and the empty last part is refused. For "rgb/0.png" start ends at 10, past the size of
    // 9.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            return "name leaves the sequence folder";
        if (part.empty() || part == ".")
            return "name has an empty or '.' component";
        start = end + 1;
    }
    return {};
}

} // namespace playback::detail
