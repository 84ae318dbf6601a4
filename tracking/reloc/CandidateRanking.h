#pragma once

#include <TooN/TooN.h>

#include <cstdint>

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

// Moves a candidate with many excluded pixels behind a close neighbour (frame
// indices at most 2 apart) with fewer, among entries first .. first + count - 1.
void reorderCandidates(ZmssdScore* table, int first, int count, int queryPixels, float fraction);
