#include "drivers/RawDriverFrame.h"

#include <cstring>
#include <limits>

#include "core/InternalError.h"
#include "drivers/CameraDriverExceptions.h"

namespace cameraDrivers {

int colorFormatBytesPerPixel(int format)
{
    switch (format) {
    case 0:
    case 2:
        return 3;
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
        return 4;
    case 8:
    case 14:
        return 2;
    case 11:
    case 12:
        return 1;
    default:
        BOOST_THROW_EXCEPTION(exceptions::UnknownColorDataFormat());
    }
}

CVD::ImageRef colorFormatImageSize(int format, CVD::ImageRef storedSize)
{
    colorFormatBytesPerPixel(format); // refuses codes without a rule
    switch (format) {
    case 9:
    case 10: // packed YUV 4:2:2: one stored element holds two pixels
        return CVD::ImageRef(storedSize.x * 2, storedSize.y);
    case 11: // planar YUV 4:2:0: the chroma planes add half the image height
        return CVD::ImageRef(storedSize.x, storedSize.y - storedSize.y / 3);
    default:
        return storedSize;
    }
}

int depthFormatBytesPerPixel(int format)
{
    switch (format) {
    case 0:
    case 1:
        return 2;
    case 2:
    case 3:
    case 4:
        return 4;
    case 5:
        return 8;
    default:
        BOOST_THROW_EXCEPTION(exceptions::UnknownDepthDataFormat());
    }
}

namespace {

// The byte length of a stream, refusing sizes that are negative or whose
// length does not fit the 32-bit counts that frames and record files use.
std::size_t checkedByteLength(CVD::ImageRef size, int bytesPerPixel)
{
    if (size.x < 0 || size.y < 0)
        GS_RAISE_INTERNAL_ERROR("Negative stream size", 120);
    const std::int64_t pixels = std::int64_t(size.x) * size.y;
    const std::int64_t bytes = pixels * bytesPerPixel;
    if (pixels > std::numeric_limits<std::int32_t>::max() || bytes > std::numeric_limits<std::int32_t>::max())
        GS_RAISE_INTERNAL_ERROR("Stream size too large", 124);
    return static_cast<std::size_t>(bytes);
}

void storeBytes(std::vector<std::uint8_t>& bytes, std::size_t length, const void* data)
{
    bytes.resize(length);
    if (data != nullptr && length > 0)
        std::memcpy(bytes.data(), data, length);
}

} // namespace

void RawDriverFrame::setColorStream(const void* data, CVD::ImageRef size, int format, int source,
                                    const CalibrationParameters* calibration)
{
    const std::size_t length = checkedByteLength(size, colorFormatBytesPerPixel(format));
    colorFormat = format;
    colorSize = size;
    colorSource = source;
    storeBytes(colorData, length, data);
    if (calibration)
        colorCalibration = *calibration;
}

void RawDriverFrame::setInfrared1Stream(const void* data, CVD::ImageRef size, int format, int source,
                                        const CalibrationParameters* calibration)
{
    const std::size_t length = checkedByteLength(size, colorFormatBytesPerPixel(format));
    infrared1Format = format;
    infrared1Size = size;
    infrared1Source = source;
    storeBytes(infrared1Data, length, data);
    if (calibration)
        infrared1Calibration = *calibration;
}

void RawDriverFrame::setInfrared2Stream(const void* data, CVD::ImageRef size, int format, int source,
                                        const CalibrationParameters* calibration)
{
    const std::size_t length = checkedByteLength(size, colorFormatBytesPerPixel(format));
    infrared2Format = format;
    infrared2Size = size;
    infrared2Source = source;
    storeBytes(infrared2Data, length, data);
    if (calibration)
        infrared2Calibration = *calibration;
}

void RawDriverFrame::setDepthStream(const void* data, CVD::ImageRef size, int format,
                                    const CalibrationParameters* calibration, double scale)
{
    const std::size_t length = checkedByteLength(size, depthFormatBytesPerPixel(format));
    depthFormat = format;
    depthSize = size;
    depthScale = scale;
    storeBytes(depthData, length, data);
    if (calibration)
        depthCalibration = *calibration;
}

RawDriverFrame::StreamRef RawDriverFrame::stream(int number, const char* caller)
{
    switch (number) {
    case 2:
        return {colorData, colorSize, colorFormat};
    case 3:
        return {secondVisibleData, secondVisibleSize, secondVisibleFormat};
    case 4:
        return {infrared1Data, infrared1Size, infrared1Format};
    case 5:
        return {infrared2Data, infrared2Size, infrared2Format};
    default:
        (void)caller;
        GS_RAISE_INTERNAL_ERROR_DETAIL("Unknown stream number", 190, std::to_string(number));
    }
}

CVD::ImageRef RawDriverFrame::imageSize(int number) const
{
    StreamRef s = const_cast<RawDriverFrame*>(this)->stream(number, __func__);
    return colorFormatImageSize(s.format, s.size);
}

int RawDriverFrame::dataFormat(int number) const
{
    return const_cast<RawDriverFrame*>(this)->stream(number, __func__).format;
}

template <typename Pixel>
CVD::BasicImage<Pixel> RawDriverFrame::view(int number)
{
    StreamRef s = stream(number, __func__);
    const std::int64_t needed = std::int64_t(s.size.x) * s.size.y * std::int64_t(sizeof(Pixel));
    if (s.size.x < 0 || s.size.y < 0 || needed > std::int64_t(s.data.size()))
        GS_RAISE_INTERNAL_ERROR("Image view larger than the stream's bytes", 215);
    return CVD::BasicImage<Pixel>(reinterpret_cast<Pixel*>(s.data.data()), s.size);
}

CVD::BasicImage<unsigned char> RawDriverFrame::imageAsUchar(int number) { return view<unsigned char>(number); }
CVD::BasicImage<unsigned short> RawDriverFrame::imageAsUshort(int number) { return view<unsigned short>(number); }
CVD::BasicImage<CVD::Rgb<unsigned char>> RawDriverFrame::imageAsRgb(int number)
{
    return view<CVD::Rgb<unsigned char>>(number);
}

CVD::BasicImage<int> RawDriverFrame::imageAsInt(int number) { return view<int>(number); }
CVD::BasicImage<Yuv422Xn> RawDriverFrame::imageAsYuv422(int number) { return view<Yuv422Xn>(number); }
CVD::BasicImage<CVD::Bgrx<unsigned char>> RawDriverFrame::imageAsBgrx(int number)
{
    return view<CVD::Bgrx<unsigned char>>(number);
}
CVD::BasicImage<CVD::Rgba<unsigned char>> RawDriverFrame::imageAsRgba(int number)
{
    return view<CVD::Rgba<unsigned char>>(number);
}

std::uint8_t* RawDriverFrame::streamData(int number)
{
    StreamRef s = stream(number, __func__);
    return s.data.empty() ? nullptr : s.data.data();
}

std::size_t RawDriverFrame::streamByteCount(int number)
{
    return stream(number, __func__).data.size();
}

void RawDriverFrame::reset()
{
    colorSize = secondVisibleSize = infrared1Size = infrared2Size = depthSize = CVD::ImageRef();
    colorCalibration = CalibrationParameters();
    secondVisibleCalibration = CalibrationParameters();
    depthCalibration = CalibrationParameters();
}

std::int32_t RawDriverFrame::orientationAtColorTime(std::array<double, 9>& rotationOut) const
{
    if (fixedOrientation) {
        rotationOut = fixedOrientation->rotation;
        return fixedOrientation->resultCode;
    }
    if (auto source = orientationSource_.lock()) {
        OrientationPose pose;
        const std::int32_t result = source->orientationAt(colorTimeUs, 0, pose);
        rotationOut = pose.rotation;
        return result;
    }
    return 3;
}

namespace {

std::array<double, 9> multiply(const std::array<double, 9>& a, const std::array<double, 9>& b)
{
    std::array<double, 9> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

} // namespace

std::int32_t RawDriverFrame::poseAtColorTime(OrientationPose& out) const
{
    auto source = orientationSource_.lock();
    if (!source)
        return 3;
    OrientationPose pose;
    std::int32_t result;
    if (fixedOrientation) {
        pose.rotation = fixedOrientation->rotation;
        pose.translation = {fixedOrientation->further[0], fixedOrientation->further[1], fixedOrientation->further[2]};
        pose.scale = fixedOrientation->further[3];
        result = fixedOrientation->resultCode;
    } else {
        result = source->orientationAt(colorTimeUs, 0, pose);
    }
    if (result == 1) {
        // t := t + c R k, R := R S, c := c g
        for (int i = 0; i < 3; ++i) {
            double rk = 0;
            for (int k = 0; k < 3; ++k)
                rk += pose.rotation[i * 3 + k] * source->offset[k];
            pose.translation[i] += pose.scale * rk;
        }
        pose.rotation = multiply(pose.rotation, source->rotation);
        pose.scale *= source->scale;
    }
    out = pose;
    return result;
}

} // namespace cameraDrivers
