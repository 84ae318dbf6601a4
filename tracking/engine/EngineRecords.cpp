/*
 * Turns the per-frame analysis figures and request results into the values shown to the user:
 * badness, scene fitness, the fast-motion status and the event bits. Apart from resetAnalysis, the
 * functions only read their arguments and keep no state.
 */
#include "tracking/engine/EngineRecords.h"

#include <algorithm>
#include <cmath>

void FrameAnalysisStats::resetAnalysis()
{
    score = 99999.9f;
    invalidDepthFraction = 1.0f;
    meanDepth = 0.0f;
    meanIntensity = 0.0f;
    centreDepth = 0;
}

float frameBadness(const FrameAnalysisStats& stats)
{
    const float s = stats.score;
    // Zero, subnormal, infinite and NaN scores all count as worst. A score of 5300 gives 2400 /
    // 4800 = 0.5.
    if (std::fpclassify(s) != FP_NORMAL)
        return 1.0f;
    return std::clamp((s - 2900.0f) / (7700.0f - 2900.0f), 0.0f, 1.0f);
}

float sceneFitnessForScore(float score)
{
    return std::clamp(1.0f - std::max(score - 2700.0f, 0.0f) / (8500.0f - 2700.0f), 0.0f, 1.0f);
}

double motionWarningProduct(float trackingQuality, float pixelMovementSmoothed)
{
    return std::clamp(std::min(0.5 * double(pixelMovementSmoothed), 1.0) * double(trackingQuality), 0.0, 1.0);
}

bool isFastMotionStatus(TrackingMode mode, bool externalPoseInUse, float trackingQuality, float pixelMovementSmoothed)
{
    if (mode != TrackingMode::Tracking || externalPoseInUse)
        return false;
    // At quality 0.96 the product passes 0.87 once the movement exceeds about 1.81; from 2 upwards
    // more movement adds nothing.
    return double(trackingQuality) > 0.95 && motionWarningProduct(trackingQuality, pixelMovementSmoothed) > 0.87;
}

int statisticsEventBits(const FrameAnalysisStats& stats)
{
    int bits = 0;
    // In each pair the finished result hides the request, so only one of the two bits is set.
    if (stats.hiResShotTaken)
        bits |= 0x100;
    else if (stats.hiResShotRequested)
        bits |= 0x200;
    if (stats.annotationPicked)
        bits |= 0x1000;
    else if (stats.pickAnnotationRequested)
        bits |= 0x2000;
    if (stats.photoStored)
        bits |= 0x4000;
    else if (stats.photoRequested)
        bits |= 0x8000;
    if (stats.planePickStatus == 8)
        bits |= 0xC00;
    else if (stats.planePickStatus >= 1 && stats.planePickStatus <= 7)
        bits |= 0x400;
    return bits;
}
