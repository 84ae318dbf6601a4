#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/ImageRef.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/AlignmentViews.h"
#include "scene/tags/TagObservation.h"
#include "scene/AlignmentSettings.h"

class BasicCamera;
class Quince;

// Plain records that alignment, relocalisation, the backup tracker and the
// optimisation terms pass their settings and sums through. Each key frame
// carries a TrackerState; every field starts at a defined value so that a
// record never carries stale memory into a later alignment.

// The frame's analysis figures handed to a key frame when it is built (score,
// weight, mean depth and two more); the same record the alignment reads.
using KeyFrameScore = FrameDepthStats;

// The sums of one alignment; the record the alignment fills. Built with all
// sums zero and the two row buffers given.
void initAlignmentAccumulator(AlignmentAccumulator& accumulator, float* rowBuffer, float* rowCopy);

// What relocalisation and the backup tracker keep about a key frame's last
// alignment. Not the evaluation's AlignmentStatistics: a record of its own.
struct RelocalisationStatistics {
    std::uint16_t code = 0;
    std::array<float, 3> ratios{1.0f, 1.0f, 1.0f};
    int count0 = 0;
    bool flag0 = false;
    std::int64_t stamp0 = 0;
    int count1 = 0;
    bool flag1 = false;
    std::array<float, 2> ratios2{1.0f, 1.0f};
    int count2 = 0;
    float ratio3 = 1.0f;
    std::array<float, 4> distances{1000.0f, 1000.0f, 1000.0f, 1000.0f};
    bool flag2 = true;
    std::int64_t stamp1 = 0;
    int count3 = 0;
};
void initRelocalisationStatistics(RelocalisationStatistics& statistics);

// The alignment state of one key frame, used when tracking resumes there.
// The trailing block is filled by the tracker before first use; it starts
// zeroed here rather than undefined.
struct TrackerState {
    TrackerState();
    AlignmentAccumulator accumulator;
    RelocalisationStatistics statistics;
    TooN::SIM3<double> poseA;
    TooN::SIM3<double> poseB;
    std::array<std::uint8_t, 64> trackerBlock{};
};

// The settings an alignment job copies, with the process-wide default
// M-estimator schedule that the tracking layer installs (see
// scene/TrackingHooks.h); without it this raises an internal error. The
// remaining fields keep their defaults.
AlignmentConfiguration makeAlignmentConfiguration(int startLevel, int endLevel, const int* iterationsPerLevel,
                                                  const int* rotationOnlyIterations, const int* partsPerLevel,
                                                  int updateMode, int parameterCount, int outputLevel);

void initTagObservation(TagObservation& observation);
