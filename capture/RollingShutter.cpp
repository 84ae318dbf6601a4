/*
 * Corrects camera rays for rotation that happens while a rolling-shutter frame is read out. Frame
 * timing becomes absolute line times, the IMU history gives a rotation at those times, and rays
 * are turned to the pose at the middle of the frame. The history stays locked for the whole warp,
 * and both ends of the frame are looked up before any output is written. A separate step needs no
 * history: it spreads the difference between corrected and uncorrected grids over an image map.
 */
#include "capture/RollingShutter.h"

#include <algorithm>
#include <cstring>

#include "capture/DepthToColourRegistration.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "drivers/ImuHistory.h"
#include "sensors/SensorUID.h"

namespace {

using Matrix3 = TooN::Matrix<3, 3, double>;
using Matrix3f = TooN::Matrix<3, 3, float>;

Matrix3f toFloat(const Matrix3& m)
{
    Matrix3f out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out(r, c) = float(m(r, c));
    return out;
}

// Treats the ray as (x, y, 1) and divides by the rotated third component, so the result lies on
// the plane z = 1 again. An identity Q returns the ray unchanged.
inline RayMapPixel rotateRay(const Matrix3f& Q, const RayMapPixel& ray)
{
    const float x = ray[0];
    const float y = ray[1];
    const float w = Q(2, 0) * x + Q(2, 1) * y + Q(2, 2);
    return RayMapPixel{{(Q(0, 0) * x + Q(0, 1) * y + Q(0, 2)) / w, (Q(1, 0) * x + Q(1, 1) * y + Q(1, 2)) / w}};
}

// Strides count pixels, not bytes, as they are added to RayMapPixel pointers. Both grids must be
// equally wide.
void copyRow(const CVD::SubImage<RayMapPixel>& from, CVD::SubImage<RayMapPixel>& to, int row)
{
    std::memcpy(to.data() + std::ptrdiff_t(row) * to.stride(), from.data() + std::ptrdiff_t(row) * from.stride(),
                std::size_t(to.size().x) * sizeof(RayMapPixel));
}

// Row i exposed at first + trunc(i * perRow + 0.5), rotated to the reference.
// A row the history cannot answer ends the pass; it and the rows after it
// keep their uncorrected rays.
bool rotateRaysPerRow(const CVD::SubImage<RayMapPixel>& rays, sensors::ImuHistory& history, const Matrix3& T,
                      const Matrix3& reference, std::int64_t first, double perRow, CVD::SubImage<RayMapPixel>& out)
{
    const CVD::ImageRef size = rays.size();
    for (int i = 0; i < size.y; ++i) {
        Matrix3 Ri = TooN::Zeros;
        // Adding 0.5 before the cut rounds to the nearest microsecond: 40000 us over 480 rows make
        // perRow 83.33, so row 2 falls at first + 167.
        if (!rotationAtTime(history, first + std::int64_t(double(i) * perRow + 0.5), Ri)) {
            for (int rest = i; rest < size.y; ++rest)
                copyRow(rays, out, rest);
            return false;
        }
        // reference.T() * Ri is the turn between the reference time and this row's time; T on both
        // sides expresses it in camera axes. A row exposed at the reference time gets the
        // identity.
        const Matrix3f Q = toFloat(T * (reference.T() * Ri) * T.T());
        const RayMapPixel* in = rays.data() + std::ptrdiff_t(i) * rays.stride();
        RayMapPixel* o = out.data() + std::ptrdiff_t(i) * out.stride();
        for (int j = 0; j < size.x; ++j)
            o[j] = rotateRay(Q, in[j]);
    }
    return true;
}

void rotateRaysPerColumn(const CVD::SubImage<RayMapPixel>& rays, const std::vector<Matrix3f>& columns,
                         CVD::SubImage<RayMapPixel>& out)
{
    const CVD::ImageRef size = rays.size();
    for (int i = 0; i < size.y; ++i) {
        const RayMapPixel* in = rays.data() + std::ptrdiff_t(i) * rays.stride();
        RayMapPixel* o = out.data() + std::ptrdiff_t(i) * out.stride();
        for (int j = 0; j < size.x; ++j)
            o[j] = rotateRay(columns[std::size_t(j)], in[j]);
    }
}

// Status of a look-up, 0 when the history answered.
int lookUp(sensors::ImuHistory& history, std::int64_t time, Matrix3& out)
{
    sensors::ImuInterpolationCache cache;
    std::array<double, 9> rotation{};
    const int status = history.rotationAt(time, cache, rotation);
    // out is written only on success, from a row-major array: element (1, 2) comes from index 5.
    if (status == 0)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out(r, c) = rotation[std::size_t(r * 3 + c)];
    return status;
}

} // namespace

RollingShutterTiming rollingShutterTiming(int sensorUid, int streamType, std::int64_t reportedExposure, int frameRate)
{
    RollingShutterTiming timing;
    if (sensorUid == kSensorRealsenseL515 && streamType == 4) {
        // With no exposure the first line's time equals the frame start, which the lead of 1.5
        // puts 43500 us before the timestamp.
        timing.exposure = 0;
        timing.readout = 29000;
        timing.leadFactor = 1.5f;
        timing.perColumn = true;
        return timing;
    }
    timing.exposure = reportedExposure > 400 ? reportedExposure : 20000;
    // Integer division: 30 frames per second give 40000 us, the same value a zero or negative rate
    // falls back to.
    timing.readout = frameRate > 0 ? 1200000 / frameRate : 40000;
    return timing;
}

RollingShutterTimes rollingShutterTimes(std::int64_t ts, const RollingShutterTiming& timing, std::int64_t newest)
{
    const std::int64_t total = timing.exposure + timing.readout;
    RollingShutterTimes times;
    // With exposure 20000, readout 40000 and lead 1, the start is ts - 60000, the first line ts -
    // 50000, the middle ts - 30000 and the last ts - 10000.
    times.start = ts - std::int64_t(float(total) * timing.leadFactor);
    times.first = times.start + timing.exposure / 2;
    times.last = times.first + timing.readout;
    times.middle = times.first + timing.readout / 2;
    // All four times move together, so the line spacing stays intact. With last = 1000 and newest
    // = 1005 the shift is 5 and last becomes 995.
    if (times.last + 10 > newest) {
        const std::int64_t shift = times.last + 10 - newest;
        times.start -= shift;
        times.first -= shift;
        times.last -= shift;
        times.middle -= shift;
    }
    return times;
}

int warpRaysForRollingShutter(const CVD::SubImage<RayMapPixel>& rays, sensors::ImuHistory* history, const Matrix3& T,
                              std::int64_t ts, const RollingShutterTiming& timing, CVD::SubImage<RayMapPixel>& output,
                              std::int64_t& midTime)
{
    if (history == nullptr) {
        Tlog::line() << "warpRaysForRollingShutter: no IMU history" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Rolling-shutter correction without an IMU history", rolling_shutter_lines::kNoHistory);
    }
    if (rays.size() != output.size()) {
        Tlog::line() << "warpRaysForRollingShutter: ray grids of different sizes" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Rolling-shutter ray grids of different sizes", rolling_shutter_lines::kRaySizes);
    }
    // Locked only after the argument checks, so an error raised there leaves no lock behind. The
    // guard below releases it on each return and on an exception.
    history->lock();
    struct Unlock {
        sensors::ImuHistory* h;
        ~Unlock() { h->unlock(); }
    } unlock{history};
    if (history->samples().empty())
        return 10;
    const RollingShutterTimes times = rollingShutterTimes(ts, timing, history->samples().back().timestampUs);
    // The look-ups at both ends only test that the history covers the frame; their rotations are
    // discarded. R, from the middle, is the pose that rows are turned to. A failure here returns
    // with output and midTime untouched.
    Matrix3 probe = TooN::Identity;
    Matrix3 R = TooN::Identity;
    if (const int status = lookUp(*history, times.first, probe))
        return status;
    if (const int status = lookUp(*history, times.middle, R))
        return status;
    if (const int status = lookUp(*history, times.last, probe))
        return status;

    const CVD::ImageRef size = rays.size();
    if (timing.perColumn) {
        const double k = double(timing.exposure + timing.readout) / double(size.x);
        // Column mode replaces R with the rotation at the middle column. For 640 columns, no
        // exposure and a 29000 us readout, k is 45.3125 and that time is start + 14500.
        if (const int status = lookUp(*history, times.start + std::int64_t(double(size.x / 2) * k), R))
            return status;
        std::vector<Matrix3f> columns;
        columns.reserve(std::size_t(size.x));
        // Filled from the highest n down, so image column 0 gets the latest time. All matrices are
        // ready before a ray is written, so a failed look-up leaves output untouched.
        for (int n = size.x - 1; n >= 0; --n) {
            Matrix3 Rn = TooN::Identity;
            if (const int status = lookUp(*history, times.start + std::int64_t(double(n) * k + 0.5), Rn))
                return status;
            columns.push_back(toFloat(T * (R.T() * Rn) * T.T()));
        }
        rotateRaysPerColumn(rays, columns, output);
    } else if (!rotateRaysPerRow(rays, *history, T, R, times.first, double(timing.readout) / double(size.y), output)) {
        // A row pass that ended early is only logged: the call still returns 0 and sets midTime.
        Tlog::line() << "xxxD" << std::endl;
    }
    midTime = times.middle;
    return 0;
}

void splatRayCorrection(const CVD::SubImage<RayMapPixel>& corrected, const CVD::SubImage<RayMapPixel>& uncorrected,
                        const CVD::SubImage<RayMapPixel>& baseMap, const float pinhole[4], int shift,
                        CVD::SubImage<RayMapPixel>& displacement, CVD::SubImage<float>& weights,
                        CVD::SubImage<RayMapPixel>& map)
{
    if (displacement.size() != weights.size() || corrected.size() != uncorrected.size() || baseMap.size() != map.size())
        GS_RAISE_INTERNAL_ERROR("Rolling-shutter splat images of different sizes", rolling_shutter_lines::kSplatSizes);
    if (shift < 0)
        GS_RAISE_INTERNAL_ERROR("Negative rolling-shutter splat shift", rolling_shutter_lines::kNegativeShift);
    // The intrinsics must be in units of the weights grid, not of the output map, since u and v
    // index its cells directly.
    const float fx = pinhole[0], fy = pinhole[1], cx = pinhole[2], cy = pinhole[3];
    weights.zero();
    displacement.zero();
    map.zero();
    const CVD::ImageRef cells = weights.size();
    for (int i = 0; i < corrected.size().y; ++i) {
        for (int j = 0; j < corrected.size().x; ++j) {
            const RayMapPixel& c = corrected[CVD::ImageRef(j, i)];
            const RayMapPixel& o = uncorrected[CVD::ImageRef(j, i)];
            const float u = fx * c[0] + cx;
            const float v = fy * c[1] + cy;
            // The negated comparisons also reject NaN. The upper limit keeps ci + 1 and cj + 1
            // inside the grid: with 80 cells, u is at most 78.9999 and ci + 1 at most 79.
            if (!(u >= 0.0f) || !(v >= 0.0f) || u > float(cells.x) - 1.0001f || v > float(cells.y) - 1.0001f)
                continue;
            const float du = (fx * o[0] + cx) - u;
            const float dv = (fy * o[1] + cy) - v;
            const int ci = int(u);
            const int cj = int(v);
            const float a = u - float(ci);
            const float b = v - float(cj);
            // The four weights add up to 1. For u = 2.25 and v = 3.5 they are 0.375, 0.125, 0.375
            // and 0.125.
            const float w[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
            const CVD::ImageRef at[4] = {CVD::ImageRef(ci, cj), CVD::ImageRef(ci + 1, cj), CVD::ImageRef(ci, cj + 1),
                                         CVD::ImageRef(ci + 1, cj + 1)};
            for (int k = 0; k < 4; ++k) {
                weights[at[k]] += w[k];
                displacement[at[k]][0] += du * w[k];
                displacement[at[k]][1] += dv * w[k];
            }
        }
    }
    for (int y = 0; y < cells.y; ++y) {
        for (int x = 0; x < cells.x; ++x) {
            const float w = weights[CVD::ImageRef(x, y)];
            RayMapPixel& d = displacement[CVD::ImageRef(x, y)];
            if (w == 0.0f) {
                d = RayMapPixel{{-1.0f, -1.0f}};
            } else {
                d[0] /= w;
                d[1] /= w;
            }
        }
    }
    // Offsets are in cells, and one cell spans 2^shift output pixels: with shift 3, half a cell
    // becomes 4.
    const float scale = float(1 << shift);
    for (int y = 0; y < map.size().y; ++y) {
        for (int x = 0; x < map.size().x; ++x) {
            const CVD::ImageRef cell(x >> shift, y >> shift);
            RayMapPixel& out = map[CVD::ImageRef(x, y)];
            // The bounds come first because weights[cell] may only be read inside the grid. Empty
            // cells are told by their weight, since a real offset could also be (-1, -1).
            if (cell.x >= cells.x || cell.y >= cells.y || weights[cell] == 0.0f) {
                out = RayMapPixel{{-1.0f, -1.0f}};
                continue;
            }
            const RayMapPixel& base = baseMap[CVD::ImageRef(x, y)];
            out = RayMapPixel{{base[0] + scale * displacement[cell][0], base[1] + scale * displacement[cell][1]}};
        }
    }
}
