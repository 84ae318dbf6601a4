/*
 * Supplies the parts for estimating a small shift and a constant offset between two images.
 * centralDifferenceGradient gives unhalved differences, resampleShiftedWithMask moves an image or
 * its gradient by a fractional shift and marks the pixels it could not compute, and
 * shiftGaussNewtonStep solves for an update over the unmarked pixels. The mask links the last two:
 * marked pixels are never written, so they must not be read.
 */
#include "sensors/calibration/processing/ShiftEstimation.h"

#include <cmath>

namespace calibration_ops {

// Stores s(x + 1) - s(x - 1), which is twice the slope; shiftGaussNewtonStep applies the missing
// 0.5. Differing sizes return false with the destination untouched, and an empty image counts as
// success.
bool centralDifferenceGradient(const CVD::SubImage<double>& source, CVD::SubImage<Gradient>& destination)
{
    if (source.size() != destination.size())
        return false;
    const int w = source.size().x, h = source.size().y;
    if (w < 1 || h < 1)
        return true;
    // Images under 3 pixels have no interior: their differences are 0.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            destination[CVD::ImageRef(x, y)] = TooN::makeVector(0.0, 0.0);
        for (int x = 1; x + 1 < w; ++x)
            destination[CVD::ImageRef(x, y)][0] =
                source[CVD::ImageRef(x + 1, y)] - source[CVD::ImageRef(x - 1, y)];
        // Border pixels lack a neighbour on one side and take the difference of the pixel next to
        // them, which exists only from a width of 3 on.
        if (w >= 3) {
            destination[CVD::ImageRef(w - 1, y)][0] = destination[CVD::ImageRef(w - 2, y)][0];
            destination[CVD::ImageRef(0, y)][0] = destination[CVD::ImageRef(1, y)][0];
        }
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 1; y + 1 < h; ++y)
            destination[CVD::ImageRef(x, y)][1] =
                source[CVD::ImageRef(x, y + 1)] - source[CVD::ImageRef(x, y - 1)];
        if (h >= 3) {
            destination[CVD::ImageRef(x, 0)][1] = destination[CVD::ImageRef(x, 1)][1];
            destination[CVD::ImageRef(x, h - 1)][1] = destination[CVD::ImageRef(x, h - 2)][1];
        }
    }
    return true;
}

namespace {

// Floor of a translation as the resampling defines it: a whole negative
// value goes one further down (-1 -> -2, fraction 1).
int integerPart(float shift)
{
    return shift >= 0.0f ? static_cast<int>(shift) : static_cast<int>(shift - 1.0f);
}

template <typename T>
void resampleShifted(const CVD::SubImage<T>& source, float sx, float sy, CVD::SubImage<T>& destination,
                     CVD::SubImage<unsigned char>& mask)
{
    // Destination (x, y) samples the source at (x + sx, y + sy). A shift of -0.25 splits into -1
    // and 0.75.
    const int fx = integerPart(sx), fy = integerPart(sy);
    const double ax = static_cast<float>(sx - static_cast<float>(fx));
    const double ay = static_cast<float>(sy - static_cast<float>(fy));
    const int w = source.size().x, h = source.size().y;
    for (int y = 0; y < destination.size().y; ++y) {
        for (int x = 0; x < destination.size().x; ++x) {
            const int px = fx + x, py = fy + y;
            // The blend also reads px + 1 and py + 1, so the last source column and row cannot be
            // a base. With a width of 5 and a shift of 1.25, x = 0 ... 2 are computed and x = 3
            // and 4 are masked.
            if (py < 0 || px < 0 || py >= h - 1 || px >= w - 1) {
                mask[CVD::ImageRef(x, y)] = 1;
                continue;
            }
            mask[CVD::ImageRef(x, y)] = 0;
            const T& s00 = source[CVD::ImageRef(px, py)];
            const T& s10 = source[CVD::ImageRef(px + 1, py)];
            const T& s01 = source[CVD::ImageRef(px, py + 1)];
            const T& s11 = source[CVD::ImageRef(px + 1, py + 1)];
            destination[CVD::ImageRef(x, y)] =
                ((1 - ax) * s01 + ax * s11) * ay + (ax * s10 + (1 - ax) * s00) * (1 - ay);
        }
    }
}

} // namespace

void resampleShiftedWithMask(const CVD::SubImage<double>& source, float sx, float sy,
                             CVD::SubImage<double>& destination, CVD::SubImage<unsigned char>& mask)
{
    resampleShifted(source, sx, sy, destination, mask);
}

void resampleShiftedWithMask(const CVD::SubImage<Gradient>& source, float sx, float sy,
                             CVD::SubImage<Gradient>& destination, CVD::SubImage<unsigned char>& mask)
{
    resampleShifted(source, sx, sy, destination, mask);
}

// Fits b - a as offset + gx dx + gy dy by least squares. The incoming offset is used for this step
// and for meanSquare; the one returned is the mean of b - a, meant for the next call. The other
// images must cover the size of a.
bool shiftGaussNewtonStep(const CVD::SubImage<double>& a, const CVD::SubImage<double>& b,
                          const CVD::SubImage<unsigned char>& mask, const CVD::SubImage<Gradient>& gradient,
                          double damping, double& offset, double& dx, double& dy, double& meanSquare)
{
    dx = dy = 0.0;
    double n = 0, sumR = 0, sxx = 0, syy = 0, sxy = 0, sxr = 0, syr = 0, srr = 0;
    for (int y = 0; y < a.size().y; ++y) {
        for (int x = 0; x < a.size().x; ++x) {
            const CVD::ImageRef p(x, y);
            if (mask[p] != 0)
                continue;
            const double gx = 0.5 * gradient[p][0], gy = 0.5 * gradient[p][1];
            const double r = b[p] - a[p];
            const double rOffset = r - offset;
            n += 1;
            sumR += r;
            sxx += gx * gx;
            syy += gy * gy;
            sxy += gx * gy;
            sxr += gx * rOffset;
            syr += gy * rOffset;
            srr += rOffset * rOffset;
        }
    }
    // Without an unmasked pixel, or without any slope along one axis, the shift cannot be
    // determined. dx and dy are then 0, while offset and meanSquare keep their old values.
    if (sxx == 0.0 || syy == 0.0 || n == 0.0)
        return false;
    offset = sumR / n;
    meanSquare = srr / n;
    // Scaling only the diagonal shortens the step and keeps the determinant away from 0 when
    // damping is above 1. For sxx = syy = sxy = 2 the determinant is 0 with damping 1, but 9 - 4 =
    // 5 with 1.5.
    sxx *= damping;
    syy *= damping;
    const double det = sxx * syy - sxy * sxy;
    // Cramer's rule for the symmetric 2 x 2 system with the right-hand side (sxr, syr).
    dx = (syy * sxr - syr * sxy) / det;
    dy = (sxx * syr - sxr * sxy) / det;
    return true;
}

} // namespace calibration_ops
