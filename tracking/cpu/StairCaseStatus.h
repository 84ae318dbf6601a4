#pragma once

#include <vector>

// The verdict shown while a staircase is scanned: whether the scan is good
// enough to be optimised.
enum StairCaseStatus : int {
    kStairCaseReady = 0,
    kStairCaseWallsMissing = 1,
    kStairCaseLandingsMissing = 2,
    kStairCaseTooFewWalls = 3,  // a text of the view; never computed here
    kStairCaseLostTooOften = 4,
    kStairCaseTooClose = 5,
    kStairCaseOptimised = 6,
};

// What the engine knows when it is asked.
struct StairCaseInputs {
    bool sceneOptimised = false;
    int missedRelocalisations = 0;
    // One closeness value (0..1) per key frame.
    std::vector<float> keyFrameCloseness;
    int targetLandings = 0;
    // Plane count of each stair-case plane cluster, in cluster order.
    std::vector<int> clusterPlaneCounts;
};

// The first rule that applies: optimised; more than 4 missed
// relocalisations; mean closeness above 0.15; no landing target; landing
// planes (first cluster, count - 1) below target; every wall cluster (second
// to fifth, count - 1, missing ones 0) exactly at target; else walls missing.
int stairCaseStatus(const StairCaseInputs& inputs);

// The completed planes of each cluster: its plane count less the cluster's
// representative (never below 0), padded with zeros to at least five
// entries (landings, then the four wall sides).
std::vector<int> completedPlanesPerCluster(const std::vector<int>& clusterPlaneCounts);

// Arithmetic mean; 0 for no values.
float meanCloseness(const std::vector<float>& closeness);

// How far a new key frame's view reached inside the close-range limit r:
// with b the frame's near-depth statistic, clamp((r - b) / (0.5 r), 0, 1)
// while tracking when r > 0 and b <= r; otherwise 0. Both in millimetres.
float keyFrameCloseness(bool tracking, float closeRangeLimit, float nearDepth);
