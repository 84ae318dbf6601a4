#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <TooN/se3.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/io/HiResShot.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/design/DesignDataPointer.h"
#include "geo/GnssData.h"
#include "geo/UserCoordinateSystem.h"
#include "scene/measure/PrincipalPlaneAnalysis.h"
#include "scene/measure/ScaleBarColor.h"
#include "scene/measure/SceneMeasurementSet.h"

// The scene-wide values of a native scan file: everything the writer keeps
// besides the key frames. Plain data; the scene copies its values in before a
// save and takes them over after a load.

// A plane seen during staircase capture, with the cluster it joined.
struct ScanFilePlaneObservation {
    std::array<float, 4> plane{};  // normal x, y, z, offset d
    std::int32_t cluster = 0;
    bool operator==(const ScanFilePlaneObservation&) const = default;
};

// The scan's scale-bar definitions. Empty lists mean "use the built-in
// defaults" to the scene that loads them.
struct ScanFileScaleBars {
    std::vector<std::pair<std::int32_t, std::int32_t>> targetPairs;
    std::vector<float> acceptedLengths;
    std::vector<float> nominalLengths;
    std::vector<brunson::ScaleBarColor> colours;
};

struct ScanFileMetaData {
    std::string caption;  // UTF-8
    std::string detailText;
    CVD::Image<CVD::Rgba<unsigned char>> thumbnail;
    std::string history;  // the scene history text at the time of saving
    std::vector<std::uint8_t> sceneLog;  // as the scene log wrote it

    // Non-zero when the scan was optimised (post-processed).
    std::int32_t processedMarker = 0;
    // Greater than 0 for a staircase capture.
    std::int32_t staircase = 0;
    std::int32_t keyFrameCount = 0;

    bool isProcessed = false;
    // Files without it take isProcessed.
    std::optional<bool> baseProcessed;
    bool frameFlagC = false;
    std::int32_t targetLandings = 0;

    TooN::SE3<double> savedPoseA;
    std::array<double, 3> savedPoint{};
    std::int32_t savedIndex = -1;
    bool savedFlag = false;
    TooN::SE3<double> savedPoseB;
    std::int32_t savedCoordinateCode = 0;

    std::vector<std::vector<std::uint8_t>> storedList;
    std::int32_t storedIndex = -1;
    float storedValue = 0;

    std::vector<std::int32_t> badFrames;
    std::vector<ScanFilePlaneObservation> planeObservations;
    ScanFileScaleBars scaleBars;
    std::vector<GnssData> gnssFixes;
    std::vector<HiResShot> hiResShots;

    // Values the scene shares with the user interface and stores unread.
    std::int32_t sharedRecordCount = 0;
    std::vector<std::vector<std::uint8_t>> sharedRecords;
    std::optional<std::array<float, 3>> sharedPoint;
    std::array<std::uint8_t, 2> sharedBytePair{};

    // The scan's complete point-to-point measurements, in list order.
    std::vector<SceneMeasurementPointToPoint> measurements;
    // The scan's annotations in list order: copies of their own, never the
    // objects of a live scene.
    std::vector<std::shared_ptr<SceneAnnotation>> annotations;
    // The design the scan is compared with (type 0: none).
    DesignDataPointer designDataPointer;

    // The principal-plane analysis of the scan (no planes: none was run).
    PrincipalPlaneAnalysis principalPlanes;
    // The scan's own header.
    std::int64_t creationTime = 0;  // seconds since 1970
    std::string sceneName = "Scene";
    std::array<float, 3> exportGravity{};

    // The user coordinate system; empty when the file has none.
    std::optional<UserCoordinateRecord> userCoordinates;

    // Which optional blocks the file held (a loading scene falls back to its
    // defaults for the others).
    bool hasSavedValues = false;
    bool hasScaleBars = false;
    bool hasSceneHeader = false;
};
