#pragma once

#include <TooN/TooN.h>

#include <cstdint>

#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"
#include "tracking/align/AlignmentEvaluation.h"

class BasicCameraHelper;
class SensorProperties;

// One relocalisation candidate; lower scores are better.
struct ZmssdScore {
    static constexpr double kEmpty = 999999999999.9;

    double score = kEmpty;
    double secondScore = kEmpty;
    std::int32_t excludedCount = 0;
    std::int32_t frameIndex = -1;
    double shiftX = 0.0;
    double shiftY = 0.0;
    double rotation = 0.0;
    TooN::Vector<7, double> poseParameters = TooN::Zeros;

    bool isEmpty() const { return frameIndex < 0; }
    // Empty again; the excluded count stays.
    void reset()
    {
        score = kEmpty;
        secondScore = kEmpty;
        frameIndex = -1;
        shiftX = shiftY = rotation = 0.0;
        poseParameters = TooN::Zeros;
    }
};

// Whether a scored candidate stays in the table: finite motion, a shift of
// at most min(w, h) / 3.1 template pixels, a score of at most 27 and at most
// w h / 2.5 (rounded) excluded pixels.
bool scoredCandidateKept(const ZmssdScore& entry, CVD::ImageRef templateSize);

// The current frame as the reference side of a relocalisation alignment at
// one level: its images, the level's unprojection map and the sensor's
// tracking weights, unknown invalid-depth count, no weighting depth.
ReferenceLevel queryReferenceLevel(const CVD::SubImage<unsigned short>& intensity,
                                   const CVD::SubImage<unsigned short>& depth,
                                   const CVD::SubImage<TooN::Vector<2, float>>& unprojectionMap, int level,
                                   BasicCameraHelper* cameraHelper, SensorProperties* sensorProperties,
                                   const FrameDepthStats& stats, unsigned short invalidKey);

// Moves a candidate with many excluded pixels behind a close neighbour (frame
// indices at most 2 apart) with fewer, among entries first .. first + count - 1.
void reorderCandidates(ZmssdScore* table, int first, int count, int queryPixels, float fraction);
