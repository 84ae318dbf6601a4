#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/GuardedValue.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/io/HiResShot.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "scene/design/SceneDesignData.h"
#include "geo/SceneGnssDataSet.h"
#include "scene/measure/SceneMeasurementSet.h"

// The high-resolution photographs of a scan, in the order they were taken.
struct SceneHiResShotSet {
    std::vector<HiResShot> shots;
    SceneHiResShotSet() { shots.reserve(100); }
};

// Records the scan file carries for the user interface, with their count.
struct SceneRecordList {
    std::int32_t count = 0;
    std::vector<std::vector<std::uint8_t>> records;
};

// A point that may be absent.
struct SceneOptionalPoint {
    bool present = false;
    float point[3] = {0.0f, 0.0f, 0.0f};
};

// Whether the rendered surface hides the tips of the drawn x, y and z axes.
struct SceneAxisOcclusion {
    std::array<bool, 3> tipHidden{false, false, false};
};

// The surface point under the centre of the scene view, in scan coordinates.
struct SceneCentreOfInterest {
    bool valid = false;
    std::array<double, 3> point{0.0, 0.0, 0.0};
};

// The values of a scan that user-interface threads read while the engine
// writes them, each behind its own reader/writer lock. Destroying the block
// invalidates every value first, so that a reader still waiting on one gets
// an error instead of a value that is going away.
class SceneSharedData {
public:
    GuardedValue<SceneMeasurementSet> measurements;
    GuardedValue<SceneAnnotationSet> annotations;
    GuardedValue<std::string> caption;
    GuardedValue<std::string> detailText;
    GuardedValue<CVD::Image<CVD::Rgba<unsigned char>>> thumbnail;
    GuardedValue<SceneHiResShotSet> hiResShots;
    GuardedValue<SceneGnssDataSet> gnssFixes;
    GuardedValue<SceneRecordList> recordList;
    GuardedValue<SceneOptionalPoint> optionalPoint;
    GuardedValue<SceneDesignData> designData;
    GuardedValue<std::pair<std::uint8_t, std::uint8_t>> bytePair;
    // Written by the scene view's render thread after each render.
    GuardedValue<SceneAxisOcclusion> axisOcclusion;
    GuardedValue<SceneCentreOfInterest> centreOfInterest;

    SceneSharedData() = default;
    SceneSharedData(const SceneSharedData&) = delete;
    SceneSharedData& operator=(const SceneSharedData&) = delete;
    // Moves each value in declaration order, each under both write locks;
    // the values left behind are the moved-from ones.
    SceneSharedData& operator=(SceneSharedData&& other);
    ~SceneSharedData();
};
