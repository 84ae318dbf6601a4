#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace cameraDrivers {

// Intrinsics of one camera stream with its pose relative to the depth camera.
struct CalibrationParameters {
    std::array<float, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // row-major
    std::array<float, 3> translation{};
    float fx = 0, fy = 0, cx = 0, cy = 0;
    float k1 = 0, k2 = 0, k3 = 0, p1 = 0, p2 = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool isValid() const { return width > 0 && height > 0 && fx > 0 && fy > 0 && cx > 0 && cy > 0; }

    // A copy for the image scaled to `newWidth` (or `newHeight`): s = new /
    // old in single precision, focal lengths times s, principal point
    // (c + 0.5) s - 0.5 in double, the other side trunc(old s + 0.5).
    // Distortion and pose unchanged. A record without that side is returned
    // as it is.
    CalibrationParameters scaledToWidth(int newWidth) const
    {
        if (width <= 0)
            return *this;
        const float s = float(newWidth) / float(width);
        CalibrationParameters out = scaledBy(s);
        out.width = newWidth;
        out.height = int(float(height) * s + 0.5f);
        return out;
    }
    CalibrationParameters scaledToHeight(int newHeight) const
    {
        if (height <= 0)
            return *this;
        const float s = float(newHeight) / float(height);
        CalibrationParameters out = scaledBy(s);
        out.height = newHeight;
        out.width = int(float(width) * s + 0.5f);
        return out;
    }

    // Same camera as `other` once `other` is scaled to this width: equal
    // heights, focal lengths and principal point within 0.01, distortion
    // within 1e-6.
    bool intrinsicsMatch(const CalibrationParameters& other) const
    {
        const CalibrationParameters o = other.scaledToWidth(width);
        auto near = [](float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; };
        return height == o.height && near(fx, o.fx, 0.01f) && near(fy, o.fy, 0.01f) && near(cx, o.cx, 0.01f) &&
               near(cy, o.cy, 0.01f) && near(k1, o.k1, 1e-6f) && near(k2, o.k2, 1e-6f) && near(k3, o.k3, 1e-6f) &&
               near(p1, o.p1, 1e-6f) && near(p2, o.p2, 1e-6f);
    }

private:
    CalibrationParameters scaledBy(float s) const
    {
        CalibrationParameters out = *this;
        out.fx = fx * s;
        out.fy = fy * s;
        out.cx = float((double(cx) + 0.5) * double(s) - 0.5);
        out.cy = float((double(cy) + 0.5) * double(s) - 0.5);
        return out;
    }
};

} // namespace cameraDrivers
