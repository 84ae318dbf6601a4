#include "sensors/calibration/DepthCorrectionMaps.h"

#include <algorithm>
#include <cmath>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "sensors/calibration/HVCalibration.h"

void resampleFloatImage(const CVD::SubImage<float>& source, CVD::SubImage<float>& destination, float fill,
                        bool bilinear, int* bandWidth, int* bandHeight, const float* invalid)
{
    const CVD::ImageRef s = source.size();
    const CVD::ImageRef d = destination.size();
    if (s.x < 2 || s.y < 2 || d.x < 2 || d.y < 2)
        GS_RAISE_INTERNAL_ERROR("Float images to resample must be at least 2 x 2", __LINE__);
    const double sx = static_cast<double>(s.x) / d.x;
    const double sy = static_cast<double>(s.y) / d.y;
    const double lastColumn = s.x - 1;
    const double lastRow = s.y - 1;

    for (int y = 0; y < d.y; ++y) {
        const double v = (y + 0.5) * sy - 0.5;
        float* out = destination.data() + static_cast<std::ptrdiff_t>(y) * destination.stride();
        for (int x = 0; x < d.x; ++x) {
            const double u = (x + 0.5) * sx - 0.5;
            if (u >= lastColumn || v >= lastRow) {
                out[x] = fill;
                continue;
            }
            if (!bilinear) {
                out[x] = source[CVD::ImageRef(static_cast<int>(u + 0.5), static_cast<int>(v + 0.5))];
                continue;
            }
            const int iu = static_cast<int>(u);
            const int iv = static_cast<int>(v);
            const double fu = u - iu;
            const double fv = v - iv;
            const float p00 = source[CVD::ImageRef(iu, iv)];
            const float p10 = source[CVD::ImageRef(iu + 1, iv)];
            const float p01 = source[CVD::ImageRef(iu, iv + 1)];
            const float p11 = source[CVD::ImageRef(iu + 1, iv + 1)];
            if (invalid != nullptr && (p00 == *invalid || p10 == *invalid || p01 == *invalid || p11 == *invalid)) {
                out[x] = *invalid;
                continue;
            }
            out[x] = static_cast<float>((fu * p10 + (1.0 - fu) * p00) * (1.0 - fv) + (fu * p11 + (1.0 - fu) * p01) * fv);
        }
    }

    // Bands of destination pixels whose samples lie at or beyond an edge.
    auto bands = [](int count, double scale, double last) {
        int low = 0, high = 0;
        for (int i = 0; i < count; ++i) {
            const double t = (i + 0.5) * scale - 0.5;
            low += t <= 0.0 ? 1 : 0;
            high += t >= last ? 1 : 0;
        }
        return std::max(low, high);
    };
    if (bandWidth != nullptr)
        *bandWidth = bands(d.x, sx, lastColumn);
    if (bandHeight != nullptr)
        *bandHeight = bands(d.y, sy, lastRow);
}

void dumpDepthCorrectionParams(std::ostream& line, const DepthCorrectionParams& p)
{
    line << "Scale Factor: " << p.scaleFactor << '\n';
    line << "Scale Factor SR: " << p.scaleFactorSR << '\n';
    line << "Z Offset: " << p.zOffset << '\n';
    line << "Tilt: " << p.tilt[0] << ", " << p.tilt[1] << '\n';
    line << "Focal Length Factors: " << p.focalLengthFactors[0] << ", " << p.focalLengthFactors[1] << '\n';
    line << "OC Shift: " << p.ocShift[0] << ", " << p.ocShift[1] << '\n';
    line << "PW FL Factor: " << p.pwFlFactor << '\n';
}

void HVCalibration::sortOldStyleDepthCorrections()
{
    Tlog::verboseLine() << "Sorting old style Depth Calibrations" << std::endl;
    std::sort(oldStyleCorrections.begin(), oldStyleCorrections.end(),
              [](const OldStyleDepthCorrection& a, const OldStyleDepthCorrection& b) {
                  return a.referenceDepth > b.referenceDepth;
              });
}

void HVCalibration::prepareOldStyleMaps(CVD::ImageRef size)
{
    for (OldStyleDepthCorrection& entry : oldStyleCorrections) {
        if (entry.sourceMap.size() == size) {
            if (entry.workingMap.data() != entry.sourceMap.data())
                entry.workingMap = entry.sourceMap;
            continue;
        }
        // A map that shares the source's pixels was made for the source's
        // size, never for this one.
        if (entry.workingMap.size() == size && entry.workingMap.data() != entry.sourceMap.data())
            continue;
        entry.workingMap = CVD::Image<float>(size);
        resampleFloatImage(entry.sourceMap, entry.workingMap, 0.0f, true, nullptr, nullptr, nullptr);
    }
}
