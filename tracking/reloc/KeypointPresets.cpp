/*
 * Runs one gradient keypoint detector under three fixed presets, and separately sums up the 6 x 6
 * normal equations of a small camera-frame motion. The public detectors differ just in the numbers
 * they hand to the shared routine. For the equations, a correspondence adds two rows to a packed
 * upper triangle and a right-hand side, and the triangle can then be expanded to the full matrix.
 */
#include "tracking/reloc/KeypointPresets.h"

#include "imaging/DepthHoleFilling.h"
#include "imaging/ImageGradients.h"
#include "imaging/kernels/GradientKeypoints.h"

namespace {

struct Preset {
    int maxCount;
    float scoreFloor;
    // The image width divided by this gives the spacing in pixels: 160 / 80 = 2 for the dense
    // preset.
    float spacingDivisor;
    float ratio;
    int cellSize;
    int perCell;
};

void detectWithPreset(const Preset& preset, const CVD::BasicImage<unsigned short>& image,
                      std::vector<CVD::ImageRef>& out, BufferAllocator* allocator, ThreadPool* pool)
{
    const CVD::ImageRef size = image.size();
    CVD::Image<unsigned short> input(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            input[CVD::ImageRef(x, y)] = image[CVD::ImageRef(x, y)];
    // Starts as all missing, so a pixel the filling does not write still counts as missing in the
    // gradients.
    CVD::Image<unsigned short> filled(size, 65535);
    CVD::Image<unsigned char> validity(size);
    CVD::Image<TooN::Vector<2, short>> gradients(size);
    CVD::fillDepthHoles3x3(input, 65535, 9999999, filled);
    CVD::SubImage<TooN::Vector<2, short>> gradientView = gradients;
    CVD::SubImage<unsigned char> validityView = validity;
    CVD::computeDepthGradients(filled, gradientView, 65535, validityView, CVD::ImageRef(0, 0), 2, pool);
    const float spacing = static_cast<float>(size.x) / preset.spacingDivisor;
    CVD::detectGradientKeypoints(input, gradients, preset.maxCount, spacing, 0.0f, preset.scoreFloor, 0.0f,
                                 preset.ratio, allocator, out, 5, preset.cellSize, preset.perCell, 2, pool);
}

} // namespace

void detectBackupTrackerKeypoints(const CVD::BasicImage<unsigned short>& image, std::vector<CVD::ImageRef>& out,
                                  BufferAllocator* allocator, bool /*option*/, ThreadPool* pool)
{
    detectWithPreset({300, 38.0f, 42.0f, 0.07f, -1, -1}, image, out, allocator, pool);
}

void detectRelocKeypointsSparse(const CVD::BasicImage<unsigned short>& image, std::vector<CVD::ImageRef>& out,
                                BufferAllocator* allocator, bool /*option*/, ThreadPool* pool)
{
    detectWithPreset({150, 100.0f, 30.0f, 0.2f, 16, 3}, image, out, allocator, pool);
}

void detectRelocKeypointsDense(const CVD::BasicImage<unsigned short>& image, std::vector<CVD::ImageRef>& out,
                               BufferAllocator* allocator, bool /*option*/, ThreadPool* pool)
{
    detectWithPreset({3000, 10.0f, 80.0f, 0.48f, 16, 3}, image, out, allocator, pool);
}

void addOuterProduct6(const TooN::Vector<6, float>& v, PackedSymmetric6& packed)
{
    // k runs through 6 + 5 + 4 + 3 + 2 + 1 = 21 entries, in the order expandPacked6 reads back.
    int k = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = r; c < 6; ++c)
            packed[k++] += static_cast<double>(v[r] * v[c]);
}

void addPointToPoseSystem(const PointCorrespondence& c, PackedSymmetric6& packed, TooN::Vector<6, double>& rhs)
{
    // Depth must not be zero, as the translation terms are divided by it.
    const float w = 1.0f / c.z;
    const float u = c.u;
    const float v = c.v;
    // Derivative of u = x / z: a shift along z enters as -u / z, and a turn about y gives 1 + u *
    // u.
    const TooN::Vector<6, float> q = TooN::makeVector(w, 0.0f, -u * w, -u * v, 1.0f + u * u, -v);
    const TooN::Vector<6, float> r = TooN::makeVector(0.0f, w, -v * w, -(1.0f + v * v), u * v, u);
    addOuterProduct6(q, packed);
    addOuterProduct6(r, packed);
    // Measured minus predicted, so the solved motion moves the prediction towards the measurement.
    const float du = c.measuredU - u;
    const float dv = c.measuredV - v;
    for (int i = 0; i < 6; ++i)
        rhs[i] += static_cast<double>(q[i] * du) + static_cast<double>(r[i] * dv);
}

TooN::Matrix<6, 6, double> expandPacked6(const PackedSymmetric6& packed)
{
    TooN::Matrix<6, 6, double> m;
    int k = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = r; c < 6; ++c) {
            m(r, c) = packed[k];
            m(c, r) = packed[k];
            ++k;
        }
    return m;
}
