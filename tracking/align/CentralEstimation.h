#pragma once

// The normal-equation builder of dense RGB-D alignment: per pixel one weighted
// Jacobian row of the photometric and one of the geometric residual with
// respect to a small motion of 3, 6 or 7 parameters, summed into J^T r and the
// packed upper triangle of J^T J in double precision. Bands of rows run in
// parallel, each into its own partial sums, which are added in band order.

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <cstdint>

#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

class SensorProperties;
class TarnCameraHelper;
class ThreadPool;

namespace rgbdAlign::helpers {

namespace central_estimation_lines {
inline constexpr int kJacobianMode5 = 143;
inline constexpr int kJacobianMode3 = 151;
} // namespace central_estimation_lines

using Gradient = TooN::Vector<2, short>;
using Flags = TooN::Vector<2, unsigned char>;

// Views of the images of one level and the switches of one build. Owns
// nothing: the caller keeps the images and the row buffer alive.
struct CentralEstimationParameters {
    CVD::SubImage<TooN::Vector<3, float>> points;  // xn, yn, inverse depth (1/mm)
    CVD::SubImage<short> photometricResidual;
    CVD::SubImage<short> geometricResidual;
    CVD::SubImage<Gradient> intensityGradient;
    CVD::SubImage<Gradient> depthGradient;
    CVD::SubImage<Flags> flags;  // component 1: exclude; component 0: edge pixel
    CVD::SubImage<unsigned char> weightA;
    CVD::SubImage<float> edgeWeight;
    CVD::SubImage<TooN::Vector<2, float>> unprojectionMap;
    CVD::SubImage<unsigned short> depth;
    CVD::SubImage<unsigned char> weightB;
    unsigned char skipValue = 1;
    CVD::ImageRef imageSize;
    float levelCamera[5] = {0, 0, 0, 0, 0};  // fx, fy, cx, cy, spare; only fx is read
    float photometricWeight = 1.0f;
    float geometricWeight = 1.0f;
    bool depthWeighting = false;
    bool customWeightingDepth = false;
    bool useImageDepthForWeighting = false;
    float photometricWeightingDepth = 0.0f;
    float geometricWeightingDepth = 0.0f;
    std::int32_t edgeMode = 0;
    bool photometricEnabled = false;
    std::int32_t jacobianMode = 0;
    const TooN::SIM3<double>* pose = nullptr;
    std::int32_t parameterCount = 6;
    unsigned char photometricSkipComponent = 0;
    std::int32_t maxPhotometricResidual = 200;
    std::int32_t huberThreshold = 0;
    std::int32_t weightImageMode = 0;
    float* rowBuffer = nullptr;  // 8 floats per pixel (4 for 3 parameters), image layout; null: rows not kept
    float* rowCopy = nullptr;
    const SensorProperties* sensorProperties = nullptr;
    const TarnCameraHelper* distortionHelper = nullptr;
};

struct NormalEquationSums {
    TooN::Vector<7, double> photometricRhs = TooN::Zeros;
    TooN::Vector<28, double> photometricMatrix = TooN::Zeros;
    TooN::Vector<7, double> geometricRhs = TooN::Zeros;
    TooN::Vector<28, double> geometricMatrix = TooN::Zeros;
    double weightSum = 0.0;
};

// Up to 8 bands on the pool (one band without a pool or for 1 part), on at
// most threadLimit threads at once when that is positive. With accumulate the
// results are added to the outputs, else they replace them.
void computeCentralEstimation(const CentralEstimationParameters& params, TooN::Vector<7, double>* photometricRhs,
                              TooN::Vector<28, double>* photometricMatrix, TooN::Vector<7, double>* geometricRhs,
                              TooN::Vector<28, double>* geometricMatrix, double* weightSum, std::uint8_t parts,
                              ThreadPool* pool, CVD::ImageRef size, CVD::ImageRef origin, bool accumulate,
                              int threadLimit = 0);

// The cross products of two Jacobian modes' rows over one evaluation, per
// family: sum over the pixels of a^T b, with a the first mode's pose entries
// and b the second's; pixels whose first row has six zero pose entries are
// left out. Summed in pixel order in double precision.
struct RowCrossProducts {
    double photometric[6][6] = {};
    double geometric[6][6] = {};
};

// How a paired build makes the second mode's system when the first mode is 0
// and the second 4. A pixel's row through the pose is its plain row carried
// through the pose's adjoint (one 6 x 6 map for every pixel), so the second
// system and the cross products follow from the first system alone: that
// form builds and sums only the first mode's rows, a third of the work, and
// its second sums differ from the second mode's own rows by rounding only.
// The other form builds and sums both modes' rows and crosses them (every sum
// that of the separate builds to the bit). Process-wide; the first form is
// the program's, for about a quarter less time in the pose stage. Its
// rounding (about 1e-7 of the sums, neither form the more exact) moves
// optimised camera centres by up to 2.5 um and rotations by up to 1.2 urad
// against the second form's on 640 x 480 frames, and by up to 5 um and
// 2.4 urad on half-size frames, on striped corridors, with trajectory
// errors unchanged to about a micrometre. That is the solve's answer to any
// change of these sums, not this form's: the evaluation is a step function
// of the poses, and the second form's own sums reordered, taken in double,
// or scaled by 1 +- 1e-10 move the same scans as far (up to 3.7 um on full
// and 14 um on half-size frames). The second form stays as the yardstick that the benchmarks and
// tests hold the first against; the program never selects it.
enum class PairedSecondSystem { ThroughPoseAdjoint, OwnRows };
void setPairedSecondSystem(PairedSecondSystem form);
PairedSecondSystem pairedSecondSystem();

// Sets the form for its lifetime and puts the previous one back.
class ScopedPairedSecondSystem {
public:
    explicit ScopedPairedSecondSystem(PairedSecondSystem form) : previous_(pairedSecondSystem())
    {
        setPairedSecondSystem(form);
    }
    ~ScopedPairedSecondSystem() { setPairedSecondSystem(previous_); }
    ScopedPairedSecondSystem(const ScopedPairedSecondSystem&) = delete;
    ScopedPairedSecondSystem& operator=(const ScopedPairedSecondSystem&) = delete;

private:
    PairedSecondSystem previous_;
};

// The system of Jacobian mode 4 at `pose` and the cross products of mode 0's
// rows with mode 4's, from mode 0's sums over the same pixels (six
// parameters: the entries of the seventh stay zero, as a six-parameter build
// leaves them), in double precision.
void throughPoseSystemFromPlain(const NormalEquationSums& plain, const TooN::SIM3<double>& pose,
                                NormalEquationSums& throughPose, RowCrossProducts& cross);

// Both systems of one evaluation, with respect to params.jacobianMode and to
// secondMode (the same images, weights and switches), in one band over the
// whole image, and the cross products of their rows. With own rows (or modes
// other than 0 and 4), each image row's rows of both modes are built and
// summed, and crossed while in the cache: every sum is that of a one-band
// computeCentralEstimation of either mode (outputs replaced), and the cross
// products those of the two modes' kept rows. Through the adjoint, the first
// sums are those of that build to the bit, and the second sums and the cross
// products come from them (throughPoseSystemFromPlain). Six parameters;
// params.rowBuffer and rowCopy must be null.
void computeCentralEstimationPair(const CentralEstimationParameters& params, std::int32_t secondMode,
                                  NormalEquationSums& first, NormalEquationSums& second, RowCrossProducts& cross,
                                  CVD::ImageRef size);

// One band: builds and sums its rows, replacing `sums`.
void computeCentralEstimationStripe(const CentralEstimationParameters& params, NormalEquationSums& sums,
                                    CVD::ImageRef size, CVD::ImageRef bandSize, CVD::ImageRef bandOrigin);

// How rows are built: four pixels at a time where the Jacobian allows it, or
// strictly pixel by pixel. Both give the same rows to the bit.
enum class RowForm { Fastest, PixelByPixel };

// The photometric (or geometric) rows of `count` pixels of image row y from
// column x0 into `rows`, squared geometric weights added to weightSum.
void buildNormalEquationRows(const CentralEstimationParameters& params, bool geometric, int y, int x0, int count,
                             float* rows, double& weightSum, RowForm form);

// Sums the rows of the pixels whose flag component differs from skipValue
// into zeroed outputs; per image row in single precision, rows added in
// double precision. Any count but 3, 6 and 7 leaves zeros.
void accumulateNormalEquations(const float* rows, int rowStride, const CVD::SubImage<Flags>& flags,
                               unsigned char skipValue, int flagComponent, TooN::Vector<7, double>& rhs,
                               TooN::Vector<28, double>& matrix, int parameterCount);

// Index of (row, column), row <= column, in the packed upper triangle.
constexpr int packedIndex(int row, int column)
{
    return row * 7 - row * (row - 1) / 2 + (column - row);
}

} // namespace rgbdAlign::helpers
