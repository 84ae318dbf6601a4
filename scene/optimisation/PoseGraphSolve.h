#pragma once

// The inputs and statistics of the scene's pose-graph solve
// (Scene::optimizePoseGraph). The tracking engine owns the control targets,
// scale bars and loop-closure records; it hands them in as plain values so
// that the solve stays below the tracking layer.

#include <functional>
#include <vector>

#include <TooN/TooN.h>

class PyramidResources;
class Quince;

// A surveyed control target; only real ones pull.
struct PoseGraphControlTarget {
    TooN::Vector<3, double> position = TooN::Zeros;
    bool isReal = true;
};

// A scale bar whose length was accepted: the distance between the centres
// of its two AprilTags, millimetres (already temperature-corrected).
struct PoseGraphScaleBar {
    int firstTag = -1;
    int secondTag = -1;
    double length = 0.0;
};

// One AprilTag seen by two key frames far apart in the graph: the tag's
// corners tie the two poses together.
struct PoseGraphLoopClosure {
    int tagId = -1;
    int firstKeyFrame = -1;
    int secondKeyFrame = -1;
    double weight = 1.0;
};

struct PoseGraphInputs {
    // With the control-target switch on: 0 and 1 tie observations to the
    // surveyed positions, 2 ties observed targets (and accepted scale bars)
    // at their surveyed distances, 3 ties observations of one target in two
    // key frames together. Other values add no target terms.
    int controlTargetMode = 0;
    std::vector<PoseGraphControlTarget> controlTargets;
    std::vector<PoseGraphScaleBar> scaleBars;
    std::vector<PoseGraphLoopClosure> loopClosures;
    // Key frames with a smaller scene index are held (the scan's fixed base).
    int fixedBelow = 0;
    // The pyramid level of the dense alignment terms (when they are asked for).
    int denseLevel = 1;
    // Key frames (scene indices) that hold no packed pyramid at level 1, the
    // camera size, but can derive it (deriveLevelOne): the dense terms at
    // level 1 derive it for the pairs at hand and
    // give it back after the last pair that reads it, so that a long scan
    // never holds the finest level of every key frame at once.
    std::vector<int> levelOneOnDemand;
    // Derives them (all of a key frame's images, from its depth and colour,
    // the same bytes as before): the tracking layer's derivation into a
    // workspace of the solve's own.
    std::function<void(Quince&, PyramidResources&)> deriveLevelOne;
};

// How much the solve changed the relative pose of each optimisation edge:
// means over the n edges (sum / (n + 0.001)) and maxima; radians and
// millimetres.
struct PoseGraphChanges {
    double meanRotationChange = 0.0;
    double maxRotationChange = 0.0;
    double meanTranslationChange = 0.0;
    double maxTranslationChange = 0.0;
    int edges = 0;
};

// Whether the tracking layer installed the dense alignment that the solve's
// dense terms run on.
bool denseAlignmentTermsAvailable();
