#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/CalibrationParameters.h"
#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"
#include "sensors/ComponentTransformTable.h"
#include "drivers/OrientationSource.h"

namespace cameraDrivers {

// Per-stream metadata a driver may read from the device.
struct FrameMetadata {
    std::int64_t reservedA = -1;
    std::int64_t reservedB = -1;
    std::int64_t reservedC = -1;
    std::int64_t actualFps = -1; // -1 unknown
    // Requested rate minus actualFps; written only when actualFps > 0.
    std::int32_t fpsShortfall = 0;
    std::int64_t actualExposure = 0; // 0 unknown
};

// An orientation that answers queries in place of the frame's source.
struct FixedOrientation {
    std::array<double, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Translation (three) and scale, as a pose query hands them on.
    std::array<double, 4> further = {0, 0, 0, 1};
    std::int32_t resultCode = 0;
};

// Bytes per stored pixel of a stream's data-format code; throws
// UnknownColorDataFormat for a code without a rule (13 and unknown codes).
int colorFormatBytesPerPixel(int format);
// The image size that a stored size holds in a stream's data format.
CVD::ImageRef colorFormatImageSize(int format, CVD::ImageRef storedSize);
// Bytes per depth pixel; throws UnknownDepthDataFormat for unknown codes.
int depthFormatBytesPerPixel(int format);

// One frame set as a driver delivers it: the depth image and up to four
// camera images as raw bytes with stored sizes and data-format codes.
// Streams: 2 colour, 3 second visible, 4 first infrared, 5 second infrared;
// depth has no number. Pooled: a frame taken from a pool still holds what its
// previous use left in it.
class RawDriverFrame {
public:
    // Each setter checks the format and size first and changes nothing when
    // they are refused (an unknown format; a negative size or one whose byte
    // length leaves 32 bits, which raises an internal error). Then it stores
    // format, size (and source), resizes the bytes, copies them from `data`
    // when not null and the calibration when not null.
    void setColorStream(const void* data, CVD::ImageRef size, int format, int source,
                        const CalibrationParameters* calibration);
    void setInfrared1Stream(const void* data, CVD::ImageRef size, int format, int source,
                            const CalibrationParameters* calibration);
    void setInfrared2Stream(const void* data, CVD::ImageRef size, int format, int source,
                            const CalibrationParameters* calibration);
    void setDepthStream(const void* data, CVD::ImageRef size, int format, const CalibrationParameters* calibration,
                        double scale);

    // Streams 2 ... 5; any other number is an internal error.
    CVD::ImageRef imageSize(int stream) const;
    int dataFormat(int stream) const;
    // Views of the stream's bytes at the stored size, no copy. A view whose
    // pixels would reach past the stored bytes is refused (internal error).
    CVD::BasicImage<unsigned char> imageAsUchar(int stream);
    CVD::BasicImage<unsigned short> imageAsUshort(int stream);
    CVD::BasicImage<CVD::Rgb<unsigned char>> imageAsRgb(int stream);
    CVD::BasicImage<int> imageAsInt(int stream);
    CVD::BasicImage<Yuv422Xn> imageAsYuv422(int stream);
    CVD::BasicImage<CVD::Bgrx<unsigned char>> imageAsBgrx(int stream);
    CVD::BasicImage<CVD::Rgba<unsigned char>> imageAsRgba(int stream);
    // The first byte of the stream's buffer (null while it holds none) and
    // the number of bytes it holds.
    std::uint8_t* streamData(int stream);
    std::size_t streamByteCount(int stream);

    // Sizes to 0 x 0, colour, second visible and depth calibrations to their
    // defaults; everything else kept.
    void reset();

    void setOrientationSource(const std::shared_ptr<OrientationSource>& source) { orientationSource_ = source; }
    std::weak_ptr<OrientationSource> orientationSource() const { return orientationSource_; }

    // Rotation at colorTimeUs: from fixedOrientation when present, else from
    // a live source; 3 when neither answers.
    std::int32_t orientationAtColorTime(std::array<double, 9>& rotationOut) const;
    // Pose at colorTimeUs; 3 at once without a live source. A result of 1 is
    // composed with the source's own rotation, offset and scale.
    std::int32_t poseAtColorTime(OrientationPose& out) const;

    std::int32_t laserPowerValue = 0;
    std::vector<std::uint8_t> depthData;
    std::vector<std::uint8_t> colorData;
    std::vector<std::uint8_t> secondVisibleData;
    std::vector<std::uint8_t> infrared1Data;
    std::vector<std::uint8_t> infrared2Data;
    std::vector<std::uint8_t> extraData;
    // The point list of a camera that delivers points instead of a depth
    // image (x, y, z in metres), and how many points it claims to hold.
    std::vector<float> points;
    std::int32_t pointCount = 0;
    CVD::ImageRef colorSize, secondVisibleSize, infrared1Size, infrared2Size, depthSize;
    std::int32_t depthFormat = 0;
    double depthScale = 0.001; // metres per depth unit
    std::int32_t colorFormat = 0, secondVisibleFormat = 0, infrared1Format = 14, infrared2Format = 14;
    // 2 colour, 0 first infrared, 1 second infrared, 6 none.
    std::int32_t colorSource = 2, secondVisibleSource = 6, infrared1Source = 6, infrared2Source = 6;
    std::string sensorName;
    std::string serialNumber;
    std::int64_t depthTimeUs = -1, colorTimeUs = -1, secondVisibleTimeUs = -1, infrared1TimeUs = -1;
    std::int32_t depthTimeDomain = 0, colorTimeDomain = 0, secondVisibleTimeDomain = 0, infrared1TimeDomain = 0;
    std::int64_t hostTimeNs = 0;
    bool depthRegisteredToColor = false;
    FrameMetadata colorMetadata, depthMetadata, infrared1Metadata;
    std::optional<FixedOrientation> fixedOrientation;
    CalibrationParameters colorCalibration, secondVisibleCalibration, infrared1Calibration, infrared2Calibration,
        depthCalibration;
    ComponentTransformTable componentTransforms;

private:
    struct StreamRef {
        std::vector<std::uint8_t>& data;
        CVD::ImageRef& size;
        std::int32_t& format;
    };
    StreamRef stream(int number, const char* caller);
    template <typename Pixel>
    CVD::BasicImage<Pixel> view(int stream);

    std::weak_ptr<OrientationSource> orientationSource_;
};

} // namespace cameraDrivers
