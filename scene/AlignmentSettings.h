#pragma once

// The parameter record of a dense alignment and the statistics one evaluation
// leaves. Plain records without code, so that the key frames (which sit below
// the tracking layer) can fill a configuration and keep statistics without
// linking the alignment. A default-constructed configuration points to the
// process-wide default schedule, which the alignment library defines; code
// that does not link it names the schedule explicitly.

#include <cstdint>

#include "scene/MestimatorSettings.h"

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
    // Threads the bands of one evaluation may occupy at once (0: as many as
    // the pool gives). The parts still decide the bands, and with them every
    // sum: a band waiting for a thread runs later, not differently.
    int bandThreadLimit = 0;
    int startLevel = 0;
    int endLevel = 0;
    // At the end level an evaluation takes only every endLevelRowStep-th row
    // of the frame that is warped (1: every row), from row 0 on the even
    // iterations and from half a step further on the odd ones.
    int endLevelRowStep = 1;
    // With a limit above 0 a single alignment stops at the end level after
    // the first iteration whose step moved the pose by less than it, in
    // translation (the pose's units) and in rotation (thousandths of a
    // radian); 0: every iteration the level lists runs.
    float endLevelSettledStep = 0.0f;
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
    // Per step (0 = startLevel): classifyDepthThreshold for that level; null
    // for the one threshold at every level.
    const int* classifyDepthThresholdPerLevel = nullptr;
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
