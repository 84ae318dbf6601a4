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
#include "tracking/align/MestimatorSettings.h"

class BasicCameraHelper;
class BufferAllocator;
class SensorProperties;
class ThreadPool;

struct AlignmentConfiguration {
    float photometricWeight = 0.125f;
    float geometricWeight = 0.08643042f;
    const int* iterationsPerLevel = nullptr;
    const int* rotationOnlyIterations = nullptr;
    float maxRejectedFraction = 0.79f;
    float minUsedFraction = 0.14f;
    int parameterCount = 6;
    const MestimatorSettings* mestimatorSettings = &defaultMestimatorSettings;
    int parts = 1;
    const int* partsPerLevel = nullptr;
    int startLevel = 0;
    int endLevel = 0;
    int outputLevel = 0;
    int updateMode = 0;
    std::uint8_t skipResidualAnalysis = 0;
    float normalThreshold = -1.0f;
    std::uint8_t markEdges = 0;
    std::uint8_t relaxedRejection = 0;
    std::uint8_t tileBrightnessCompensation = 1;
    std::uint8_t depthWeighting = 1;
    std::uint8_t customWeightingDepth = 0;
    std::uint8_t useImageDepthForWeighting = 0;
    int edgeMode = 0;
    const int* edgeModePerLevel = nullptr;
    std::uint8_t applyGeometricWeight = 0;
    std::uint8_t weightedDepthResidual = 0;
    int depthResidualMode = 0;
    int huberThreshold = 0;
    std::uint8_t disablePhotometric = 0;
    const std::uint8_t* disablePhotometricPerLevel = nullptr;
    std::uint8_t fadeByGeometricError = 0;
    std::uint8_t photometricOnly = 0;
    int classifyDepthThreshold = 0;
    int occlusionThreshold = 20;
    int weightImageMode = 0;
    std::uint8_t automaticBalance = 0;
    float fixedPhotometricWeight = -1.0f;
    float fixedGeometricWeight = -1.0f;
    float geometricMultiplier = -1.0f;
    float photometricBoost = -1.0f;
    int tilesX = 0;
    int tilesY = 0;
    std::uint8_t resultFlag = 1;
    int rejectedMarker = 99999999;
    int depthWeightCap = -1;
};

struct AlignmentStatistics {
    float occludedFraction = 0.0f;
    float rejectedFraction = 0.0f;
    float usedFraction = 0.0f;
    float appliedGeometricWeight = 1.0f;
    int occludedCount = 0;
    int validDepthCount = 0;
    std::uint8_t failed = 0;
    int status = 0;
    int width = 0;
    int height = 0;
    float geometricFactor = 1.0f;
    float photometricFactor = 1.0f;
    float limitA = 0.0f;
    float cutoff = 0.0f;
    float outsideFraction = 0.0f;
    float photometricError = 1e8f;
    float geometricError = 1e8f;
    float weightedGeometricError = 1e8f;
    std::uint8_t photometricUsed = 0;
    int photometricSkipped = 0;
    float cutoffFlaggedFraction = 0.0f;
    float medianResidual = 0.0f;
    std::uint8_t resultFlag = 0;
};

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

private:
    ReferenceLevel reference;
    MovingLevel moving;
    TooN::SIM3<double> pose;
    AlignmentConfiguration configuration;
    BufferAllocator* fallbackAllocator;
    AlignmentStatistics* statistics;
    AlignmentSystem* system;
    CVD::SubImage<int>* residualOutput;
    CVD::SubImage<unsigned char>* weightOutput;
};

} // namespace rgbdAlign
