#pragma once

// The records of a scan's surveyed control targets: the targets with their
// fit fields, the surveyed distances between them, the matches a fit hands
// back and the figures of the last fit.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <TooN/se3.h>

struct ControlTarget {
    std::array<double, 3> position{};
    std::string name;
    // False for dummy, unsurveyed and scale targets: only real ones are fitted.
    bool isReal = true;
    std::vector<std::int32_t> excludedQuinces;
    float bestDistanceSq = 0.0f;
    std::int32_t matchedQuince = -1;
    std::int32_t matchedObservation = -1;
    std::array<std::uint64_t, 6> reserved{};
    std::int32_t reservedInt = 0;
    std::uint8_t reservedByte = 0;

    // Back to "no match"; position, name, isReal and excludedQuinces stay.
    void resetFit();
};

struct ControlTargetDistance {
    std::int32_t first = 0;
    std::int32_t second = 0;
    float distance = 0.0f;
};

// A surveyed distance by target names, for callers that merge a text into an
// existing list.
struct NamedControlTargetDistance {
    float distance = 0.0f;
    std::string secondName;
    std::string firstName;
};

struct ControlTargetList {
    std::vector<ControlTarget> targets;
    std::vector<ControlTargetDistance> distances;
    std::string label;
};

// One match of a control target with a target observation of a key frame.
struct ControlTargetMatch {
    std::int32_t ctIndex = -1;
    std::int32_t kfIndex = -1;
    float imageX = 0.0f;
    float imageY = 0.0f;
    std::int32_t ccIndex = -1;
    float distanceSq = 0.0f;
    float weight = 0.0f;
};

// Figures of the last control-target fit.
struct TargetFitMetaData {
    // Bit values of errorFlags.
    static constexpr std::int32_t kTooFewMatches = 1;
    static constexpr std::int32_t kPoseGraphCheckFailed = 2;
    // Set with kTooFewMatches: fewer than three distinct targets, or all of
    // them near one line, which leaves the turn about that line unknown. (The
    // targeting page reads bit value 4 as a fit whose error is high.)
    static constexpr std::int32_t kTargetsOnOneLine = 8;
    // The sightings deviate from the surveyed targets by more than target
    // measurements do (residualBound and largestDeviationBound): wrong
    // coordinates, units or associations.
    static constexpr std::int32_t kResidualsAboveBound = 16;
    // Set with kPoseGraphCheckFailed: a scan of one key frame has no pose
    // graph to check the fit against.
    static constexpr std::int32_t kSingleKeyFrame = 32;

    float RMS = -1.0f;
    float rawRMS = -1.0f;
    float maxDev = -1.0f;
    std::int32_t numMatched = -1;
    std::int32_t targets2DMatched = -1;
    std::int32_t notFound = -1;
    std::int32_t targets2DNotMatched = -1;
    std::int32_t errorFlags = 0;
    bool mode = false;
    // The bounds the last fit's RMS and maxDev were held to (-1 before a fit
    // got that far).
    float residualBound = -1.0f;
    float largestDeviationBound = -1.0f;
    // A transform the pose-graph check refused: shown beside the figures,
    // never stored as the scene's control-target transform.
    bool hasRejectedTransform = false;
    TooN::SE3<double> rejectedTransform;
};
