#include "drivers/realsense/RealsenseSupport.h"

#include <cmath>
#include <cstring>

#include "core/Tlog.h"
#include "drivers/CameraDriverExceptions.h"

namespace cameraDrivers {

std::int32_t modelFromDeviceName(const char* name)
{
    static const struct {
        const char* fragment;
        std::int32_t sensorUid;
    } models[] = {
        {"ense D435i", 23}, {"ense D435I", 23}, {"ense D435", 16}, {"ense D415", 17},
        {"ense D400", 18},  {"ense D410", 19},  {"ense D420", 20}, {"ense D430", 21},
        {"ense D455", 24},  {"ense L515", 30},  {"ense USB2", -1},
    };
    if (name == nullptr)
        return -2;
    for (const auto& model : models)
        if (std::strstr(name, model.fragment) != nullptr)
            return model.sensorUid;
    return -2;
}

std::string profileDescription(const rs::StreamProfile& profile)
{
    std::string text = rs::toString(profile.stream());
    if (profile.index() != 0)
        text += " " + std::to_string(profile.index());
    return text;
}

rs::StreamProfile findVideoStreamProfile(const bool& anyProfile, rs::Sensor& sensor, rs::Stream stream,
                                         rs::Format format, int width, int height, int fps, int streamIndex)
{
    const std::vector<rs::StreamProfile> profiles = sensor.profiles();
    Tlog::verboseLine() << "  Looking for profile " << rs::toString(stream) << ", " << rs::toString(format) << ", "
                        << width << " x " << height << ", fps=" << fps << ", stream index " << streamIndex
                        << std::endl;
    for (const rs::StreamProfile& profile : profiles) {
        if (!profile.isVideo())
            continue;
        Tlog::verboseLine() << "    SP " << profileDescription(profile) << ", " << rs::toString(profile.stream())
                            << ", index " << profile.index() << ", format " << rs::toString(profile.format())
                            << " at " << profile.width() << "x" << profile.height() << ", fps=" << profile.fps()
                            << std::endl;
        if (profile.stream() != stream)
            continue;
        const bool fits = anyProfile ||
                          ((format == rs::Format::Any || profile.format() == format) &&
                           (fps < 1 || profile.fps() == fps) && (streamIndex < 1 || profile.index() == streamIndex) &&
                           profile.width() == width && profile.height() == height);
        if (fits) {
            Tlog::verboseLine() << "  Found matching Stream Profile " << profileDescription(profile) << ", "
                                << rs::toString(profile.stream()) << ", format " << rs::toString(profile.format())
                                << " at " << width << "x" << height << ", fps=" << profile.fps() << std::endl;
            return profile;
        }
    }
    return rs::StreamProfile();
}

rs::StreamProfile findStreamProfile(const bool& anyProfile, rs::Sensor& sensor, rs::Stream stream, rs::Format format,
                                    int fps)
{
    for (const rs::StreamProfile& profile : sensor.profiles()) {
        if (profile.stream() != stream)
            continue;
        const bool fits = anyProfile || ((format == rs::Format::Any || profile.format() == format) &&
                                         (profile.fps() == fps || profile.isDefault()));
        if (fits) {
            Tlog::verboseLine() << "Found matching Stream Profile " << profileDescription(profile) << ", "
                                << rs::toString(profile.stream()) << ", format " << rs::toString(profile.format())
                                << ", fps=" << profile.fps() << std::endl;
            return profile;
        }
    }
    return rs::StreamProfile();
}

CalibrationParameters calibrationParametersFromRs2Intrinsics(const rs::Intrinsics& in)
{
    CalibrationParameters out;
    out.width = in.width;
    out.height = in.height;
    out.fx = in.fx;
    out.fy = in.fy;
    out.cx = in.ppx;
    out.cy = in.ppy;
    const auto& c = in.coeffs;
    switch (in.model) {
    case rs::Distortion::ModifiedBrownConrady:
    case rs::Distortion::InverseBrownConrady:
    case rs::Distortion::BrownConrady:
        out.k1 = c[0];
        out.k2 = c[1];
        out.k3 = c[4];
        out.p1 = c[2];
        out.p2 = c[3];
        break;
    case rs::Distortion::None:
        break;
    default: {
        float sum = 0.0f;
        for (float value : c)
            sum += value * value;
        if (std::sqrt(sum) > 0.0001f) {
            Tlog::line().markError() << "Unknown dist model for color: " << int(in.model) << std::endl;
            Tlog::line() << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " " << c[4] << " " << std::endl;
            BOOST_THROW_EXCEPTION(exceptions::UnknownDistortionModel());
        }
    }
    }
    return out;
}

int transformIndexForRs2Stream(rs::Stream stream)
{
    switch (stream) {
    case rs::Stream::Accel: return 0;
    case rs::Stream::Gyro:
    case rs::Stream::Pose: return 1;
    case rs::Stream::Color: return 2;
    case rs::Stream::Fisheye: return 3;
    case rs::Stream::Depth:
    case rs::Stream::Infrared:
    case rs::Stream::Confidence: return 5;
    default: return -1;
    }
}

} // namespace cameraDrivers
