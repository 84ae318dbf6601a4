#pragma once

// One evaluation of dense RGB-D alignment at one pyramid level: warp the
// frame (reference) into the key frame (moving), form photometric and depth
// residuals, estimate a robust cutoff and flag outliers, compensate tile-wise
// brightness, take the statistics that decide whether the step is usable, and
// build the normal equations of both terms.

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <cstdint>

#include "core/GSFunctional.h"
#include "imaging/SubImage.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/AlignmentViews.h"
#include "scene/AlignmentSettings.h"
#include "scene/MestimatorSettings.h"

class BasicCameraHelper;
class BufferAllocator;
class SensorProperties;
class ThreadPool;

// The frame's images at one level. Views only.
struct ReferenceLevel {
    CVD::SubImage<unsigned short> intensity;
    CVD::SubImage<unsigned short> depth;
    CVD::SubImage<TooN::Vector<2, float>> unprojectionMap;
    CVD::SubImage<unsigned char> weight;
    const BasicCameraHelper* cameraHelper = nullptr;
    int invalidDepthCount = -1;  // -1 = unknown: counted
    FrameDepthStats stats;
    float weightingDepth = 0.0f;
    const SensorProperties* sensorProperties = nullptr;
    int invalidDepthValue = 0xFFFF;
    CVD::SubImage<NormalPixel> normals;
    int levelValue = -1;
};

// The key frame's images at one level: packed texels or six planes.
struct MovingLevel {
    const BasicCameraHelper* cameraHelper = nullptr;
    FrameDepthStats stats;
    float weightingDepth = 0.0f;
    const SensorProperties* sensorProperties = nullptr;
    int invalidDepthValue = 0xFFFF;
    CVD::SubImage<PackedDGM> packedDgm;
    CVD::SubImage<PackedGG> packedGg;
    CVD::SubImage<unsigned short> depth;
    CVD::SubImage<TooN::Vector<2, short>> depthGradient;
    CVD::SubImage<TooN::Vector<2, unsigned char>> masks;
    CVD::SubImage<unsigned short> keyIntensity;
    CVD::SubImage<TooN::Vector<2, short>> intensityGradient;
    CVD::SubImage<unsigned char> weight;
    CVD::SubImage<NormalPixel> normals;

    bool isPacked() const { return packedDgm.data() != nullptr; }
    CVD::ImageRef size() const { return isPacked() ? packedDgm.size() : depth.size(); }
};

namespace rgbdAlign {

struct ResidualRms;

namespace helpers {
struct RowCrossProducts;
}

// The brightness-compensation grid: automatic sizes by pixel count, one more
// tile where the count does not divide the side, and never more tiles than
// the level has rows or columns.
struct TileGrid {
    int x;
    int y;
};
TileGrid tileGrid(int tilesX, int tilesY, CVD::ImageRef size);

class AlignmentFunctional : public GSFunctional {
public:
    AlignmentFunctional(const ReferenceLevel& reference, const MovingLevel& moving, const TooN::SIM3<double>& pose,
                        const AlignmentConfiguration& configuration, BufferAllocator* fallbackAllocator,
                        AlignmentStatistics* statistics, AlignmentSystem* system, ThreadPool* nestedPool,
                        CVD::SubImage<int>* residualOutput, CVD::SubImage<unsigned char>* weightOutput);

    void run() override;

    // The same evaluation also builds the system with respect to `mode`'s
    // Jacobian into `second` (both systems in one band, as without a pool),
    // and the cross products of the two modes' rows into `cross`. Six
    // parameters, no row buffers.
    void alsoBuildMode(std::int32_t mode, AlignmentSystem* second, helpers::RowCrossProducts* cross);

private:
    // Step 11: the photometric and geometric normal equations into the system.
    void buildNormalEquations(const CVD::SubImage<short>& photometric, const CVD::SubImage<short>& residual,
                              rgbdWarp::ResultBuffers& warp, const CVD::SubImage<float>& edgeWeight,
                              const TooN::Vector<4, float>& keyIntrinsics, int p, bool photometricOn,
                              int accumulationParts);
    // The statistics, the rejection test and the normal equations, from the
    // root mean squares and counts of the residual passes.
    void finishEvaluation(const CVD::SubImage<short>& photometric, const CVD::SubImage<short>& residual,
                          rgbdWarp::ResultBuffers& warp, const CVD::SubImage<float>& edgeWeight,
                          const TooN::Vector<4, float>& keyIntrinsics, int p, bool photometricOn,
                          int accumulationParts, const ResidualRms& photometricRms, const ResidualRms& geometricRms,
                          int occluded, int invalid, float rejectionLimit);

    ReferenceLevel reference;
    MovingLevel moving;
    TooN::SIM3<double> pose;
    AlignmentConfiguration configuration;
    BufferAllocator* fallbackAllocator;
    AlignmentStatistics* statistics;
    AlignmentSystem* system;
    CVD::SubImage<int>* residualOutput;
    CVD::SubImage<unsigned char>* weightOutput;
    std::int32_t secondMode = 0;
    AlignmentSystem* secondSystem = nullptr;
    helpers::RowCrossProducts* secondCross = nullptr;
    // Where the level's bands may run: the configuration's limit, or 1 on levels
    // too small to be worth a hand-off.
    int bandLimit = 0;
};

} // namespace rgbdAlign
