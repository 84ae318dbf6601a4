#include "sensors/calibration/CalibrationAssembly.h"

#include <cmath>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "drivers/CalibrationParameters.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraHelper.h"
#include "sensors/IntrinsicsFitting.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

bool isMonoComponent(int component)
{
    return component == 0 || component == 1 || component == 2 || component == 5;
}

bool isComponentNumber(int component) { return component >= 0 && component < HVCalibration::kComponents; }

CameraIntrinsics intrinsicsOf(const std::vector<float>& values)
{
    CameraIntrinsics intrinsics;
    for (std::size_t i = 0; i < values.size() && i < CameraIntrinsics::kCount; ++i)
        intrinsics[static_cast<int>(i)] = values[i];
    return intrinsics;
}

void writeComponentLine(const CalibrationComponent& component, int number)
{
    auto line = Tlog::line();
    line << calibrationComponentName(number) << ": [" << component.width << " " << component.height << "]:";
    for (float value : component.intrinsics)
        line << " " << value;
    line << std::endl;
}

} // namespace

bool isPlausibleCamera(const CameraIntrinsics& intrinsics, CVD::ImageRef size)
{
    constexpr int kMaxSide = 4096;
    if (size.x < 1 || size.y < 1 || size.x > kMaxSide || size.y > kMaxSide)
        return false;
    for (int i = 0; i < CameraIntrinsics::kCount; ++i)
        if (!std::isfinite(intrinsics[i]))
            return false;
    const auto within = [](float value, float low, float high) { return value >= low && value <= high; };
    return within(intrinsics.fx, 1.0f, 30000.0f) && within(intrinsics.fy, 1.0f, 30000.0f) &&
           within(intrinsics.cx, -30000.0f, 30000.0f) && within(intrinsics.cy, -30000.0f, 30000.0f) &&
           within(intrinsics.k1, -10.0f, 10.0f) && within(intrinsics.k2, -10.0f, 10.0f) &&
           within(intrinsics.k3, -10.0f, 10.0f) && within(intrinsics.p1, -1.0f, 1.0f) &&
           within(intrinsics.p2, -1.0f, 1.0f);
}

std::pair<int, int> calibrationReferenceSize(int width, int height)
{
    if (width <= 50 || height <= 50)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Calibration size too small", __LINE__,
                                       std::to_string(width) + " x " + std::to_string(height));
    if (width == 848 && height == 480)
        return {424, 240};
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    struct Reference {
        double ratio;
        int width;
        int height;
    };
    static constexpr Reference kReferences[] = {
        {1.0, 288, 288}, {4.0 / 3.0, 320, 240}, {16.0 / 9.0, 384, 216}, {1.5, 336, 224}, {1.6, 384, 240},
    };
    for (const Reference& reference : kReferences)
        if (std::abs(ratio - reference.ratio) < 0.0001)
            return {reference.width, reference.height};
    GS_RAISE_INTERNAL_ERROR_DETAIL("No calibration reference size for this aspect ratio", __LINE__,
                                   std::to_string(width) + " x " + std::to_string(height));
}

int calibrationMatchLevel(int sensorUid, int fileUid, const std::string& serial, const std::string& fileName,
                          bool forceSerialCheck)
{
    if ((forceSerialCheck || fileUid < 3 || sensorUid < 3) && !serial.empty() && !fileName.empty() &&
        fileName.find(serial) == std::string::npos)
        return 0;
    if (sensorUid < 0 || fileUid < 0)
        return 0;
    if (sensorUid == fileUid)
        return 2;
    const auto primesense = [](int uid) { return uid >= 0 && uid <= 2; };
    const auto realsense = [](int uid) { return uid >= 15 && uid <= 21; };
    if ((primesense(sensorUid) && primesense(fileUid)) || (realsense(sensorUid) && realsense(fileUid)))
        return 1;
    return 0;
}

void CalibrationComponent::toCalibrationParameters(cameraDrivers::CalibrationParameters& out) const
{
    out.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    out.translation = {0, 0, 0};
    float* const values[9] = {&out.fx, &out.fy, &out.cx, &out.cy, &out.k1, &out.k2, &out.k3, &out.p1, &out.p2};
    for (std::size_t i = 0; i < 9; ++i)
        *values[i] = i < intrinsics.size() ? intrinsics[i] : 0.0f;
    out.width = width;
    out.height = height;
}

void HVCalibration::setComponentFromIntrinsics(const cameraDrivers::CalibrationParameters& p, int component)
{
    if (!p.isValid() || !isComponentNumber(component))
        return;
    const int workingWidth = 2 * calibrationReferenceSize(p.width, p.height).first;
    CalibrationComponent& target = components[static_cast<std::size_t>(component)];
    target.nativeWidth = p.width;
    // Single precision, as the driver's values are.
    const int workingHeight = static_cast<int>(static_cast<float>(p.height) / static_cast<float>(p.width) *
                                                   static_cast<float>(workingWidth) +
                                               0.5f);
    const float s = static_cast<float>(workingWidth) / static_cast<float>(p.width);
    // Pixel centres on integer coordinates: c' = (c + 0.5) s - 0.5.
    target.intrinsics = {p.fx * s, p.fy * s, (p.cx + 0.5f) * s - 0.5f, (p.cy + 0.5f) * s - 0.5f,
                         p.k1,     p.k2,     p.k3,                      p.p1,
                         p.p2};
    target.width = workingWidth;
    target.height = workingHeight;
}

void HVCalibration::copyComponentScaled(int source, int target, float factor)
{
    if (!isMonoComponent(source) || !isMonoComponent(target) || !hasComponent(source))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Calibration component to copy is not present", __LINE__,
                                       std::to_string(source));
    const CalibrationComponent& from = components[static_cast<std::size_t>(source)];
    if (from.intrinsics.empty() || from.width <= 0 || from.height <= 0)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Calibration component to copy has no intrinsics or size", __LINE__,
                                       std::to_string(source));
    cameraDrivers::CalibrationParameters parameters;
    getComponentIntrinsics(source, parameters, false);
    if (!parameters.isValid())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Calibration component to copy has invalid intrinsics", __LINE__,
                                       std::to_string(source));

    TooN::Vector<4, float> linear;
    linearIntrinsicsFromFivePoints(intrinsicsOf(from.intrinsics), CVD::ImageRef(from.width, from.height), linear);
    const CalibrationComponent copied = from;
    overrideComponents[static_cast<std::size_t>(target)] = components[static_cast<std::size_t>(target)];
    CalibrationComponent& to = components[static_cast<std::size_t>(target)];
    to = copied;
    to.intrinsics = {linear[0] / factor, linear[1] / factor, linear[2], linear[3], 0, 0, 0, 0, 0};
}

void HVCalibration::copyComponent(int component, const HVCalibration& other, bool takeNativeWidth)
{
    Tlog::verboseLine() << "Copying calibration component " << component << std::endl;
    if (isMonoComponent(component)) {
        CalibrationComponent& mine = components[static_cast<std::size_t>(component)];
        const std::int32_t ownNativeWidth = mine.nativeWidth;
        mine = other.components[static_cast<std::size_t>(component)];
        if (!takeNativeWidth)
            mine.nativeWidth = ownNativeWidth;
        return;
    }
    switch (component) {
    case 3: stereo = other.stereo; break;
    case 4:
        if (&other != this)
            oldStyleCorrections = other.oldStyleCorrections;
        break;
    case 6: depthCorrectionParams = other.depthCorrectionParams; break;
    case 7:
        if (&other != this)
            undistortion = other.undistortion;
        break;
    default: break;
    }
}

void HVCalibration::fillMissingComponentsFrom(const HVCalibration& other)
{
    for (int component : {0, 5, 1, 2}) {
        const CalibrationComponent& mine = components[static_cast<std::size_t>(component)];
        if (mine.intrinsics.size() >= 7 && mine.enabled)
            continue;
        if (component == 5) {
            Tlog::verboseLine() << "Copying calibration component " << 5 << std::endl;
            components[5] = other.components[5];
        } else {
            copyComponent(component, other, true);
        }
        setComponentEnabled(component, true);
    }
    // Absent means disabled or the identity extrinsic.
    if (!hasComponent(3)) {
        copyComponent(3, other, true);
        setComponentEnabled(3, true);
    }
}

void HVCalibration::fillMissingTransforms(const ComponentTransformTable& driverTransforms)
{
    for (int from = 0; from < ComponentTransformTable::kStreams; ++from)
        for (int to = 0; to < ComponentTransformTable::kStreams; ++to)
            if (from != to && !transforms.entry(from, to).known)
                transforms.entry(from, to) = driverTransforms.entry(from, to);
}

std::shared_ptr<BasicCameraHelper> HVCalibration::buildComponentCamera(const CalibrationComponent& component,
                                                                       double focalScale)
{
    if (component.intrinsics.empty() || component.width < 1 || component.height < 1)
        return {};
    CameraIntrinsics intrinsics = intrinsicsOf(component.intrinsics);
    intrinsics.fx = static_cast<float>(intrinsics.fx * focalScale);
    intrinsics.fy = static_cast<float>(intrinsics.fy * focalScale);
    const CVD::ImageRef size(component.width, component.height);
    if (!isPlausibleCamera(intrinsics, size)) {
        Tlog::line().markError() << "Calibration camera [" << size.x << " " << size.y
                                 << "] with implausible intrinsics not built" << std::endl;
        return {};
    }
    return createCameraWithHelper(intrinsics, CVD::ImageRef(component.width, component.height), false);
}

void HVCalibration::buildComponentCameras()
{
    for (std::size_t i = 0; i < kComponents; ++i) {
        componentHelpers[i] = buildComponentCamera(components[i], 1.0);
        overrideHelpers[i] = buildComponentCamera(overrideComponents[i], 1.0);
    }
    scaledHelpers = componentHelpers;
    if (depthCorrectionParams.pwFlFactor != 1.0)
        scaledHelpers[0] = buildComponentCamera(components[0], depthCorrectionParams.pwFlFactor);
}

void HVCalibration::logParams() const
{
    Tlog::line() << "PARAMS: " << std::endl;
    for (int component : {0, 5, 1, 2})
        writeComponentLine(components[static_cast<std::size_t>(component)], component);
}

void HVCalibration::logComponent(int component, const std::string& caption) const
{
    if (!isComponentNumber(component))
        return;
    const CalibrationComponent& c = components[static_cast<std::size_t>(component)];
    auto line = Tlog::verboseLine();
    line << caption << "[" << c.width << " " << c.height << "] ";
    if (!c.intrinsics.empty() && c.width > 0 && c.height > 0)
        for (float value : c.intrinsics)
            line << value << " ";
    line << std::endl;
}
