#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"

class BasicCameraHelper;
class CameraHelperCache;

// One record of the calibration input recorded while a sensor was calibrated:
// a depth image of planes at known distances, the camera it was taken with and
// the facts of the capture. Copies duplicate lists and texts and share image
// pixels and the camera helper; each copy has its own lock.
struct CalibrationInputRecord {
    // A lock that copies do not share.
    struct RecordLock {
        RecordLock() = default;
        RecordLock(const RecordLock&) {}
        RecordLock& operator=(const RecordLock&) { return *this; }
        std::mutex mutex;
    };

    struct Plane {
        std::array<float, 3> normal{};
        float distance = 0.0f;
    };

    struct PosedDepthImage {
        CVD::Image<unsigned short> image;
        std::array<double, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::array<double, 3> translation{};
        double scale = 1.0;
    };

    // Eight 32-bit values as recorded; their meaning belongs to the pattern
    // computation.
    using Entry = std::array<std::uint32_t, 8>;
    static constexpr Entry kNewEntry = {0, 0, 0, 0xBF800000u /* -1.0f */, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};

    // Field framing of the recorded input: each field starts with the field
    // marker, a record ends with the end marker; both sit on multiples of 4.
    static constexpr std::int32_t kFieldMarker = 123456789;
    static constexpr std::int32_t kRecordEndMarker = 987654321;

    // Reads one record's fields from the stream (positioned anywhere before
    // its first marker). Cameras come from `cameras`, so records taken with
    // the same intrinsics share one camera and helper. True when the record
    // ended with the end marker; false for a record cut short or a field
    // whose sizes exceed the stream. A type-9 field under 32 bytes raises an
    // internal error.
    bool read(std::istream& in, CameraHelperCache& cameras);

    RecordLock lock;
    CVD::Image<unsigned short> depthImage;
    CVD::Image<int> workImage;
    std::array<Plane, 3> planes{};
    std::int64_t sourceIndex = 0;
    std::int64_t usable = 1;
    std::shared_ptr<BasicCameraHelper> camera;
    std::vector<PosedDepthImage> posedImages;
    CVD::Image<unsigned char> greyImage;
    CVD::Image<CVD::Rgb<unsigned char>> colourImage;
    CVD::Image<int> secondWorkImage;
    std::int32_t sensorUid = 0;
    std::vector<Entry> entries;
    std::array<float, 3> extraValues = {-1.0f, -1.0f, -1.0f};
    std::int32_t kind = 8;
    bool flag = false;
    bool secondFlag = true;
    std::int32_t captureValue = 2;
    std::string text;
    std::array<float, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 13> remainingValues{};
    std::int32_t remainingInt = 0;
};
