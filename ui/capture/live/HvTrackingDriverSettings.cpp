// The camera settings of the started sensor, as the sensor screens read and
// change them while the live view runs.

#include "ui/capture/live/HvTrackingItem.h"

#include <QVector3D>

#include "capture/SensorCapture.h"
#include "core/Tlog.h"
#include "drivers/CameraDriver.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvTrackingResources.h"

namespace {

// The stream argument of the gain and exposure calls for the colour camera; the depth exposure has
// driver calls of its own that take no stream.
constexpr int kColourStream = 2;

// The started sensor's driver, or null after the error line naming the call.
boost::shared_ptr<cameraDrivers::CameraDriver> startedDriver(HvTrackingResources* tracking, const char* call,
                                                             int setting)
{
    // Shared pointers are held from here to the caller, so the driver outlives the call even if
    // the sensor is deleted meanwhile.
    boost::shared_ptr<ApiSensor> sensor = tracking != nullptr ? tracking->currentSensor() : nullptr;
    if (!sensor) {
        Tlog::line().markError() << call << "(" << setting << ") : No sensor!" << std::endl;
        return nullptr;
    }
    if (!sensor->driver) {
        Tlog::line().markError() << call << "(" << setting << ") : No cam driver!" << std::endl;
        return nullptr;
    }
    return sensor->driver;
}

} // namespace

// The type of the answer depends on the setting: a bool for support queries, a vector for white
// balance, an int for gain and a double for exposures. A missing driver or an unlisted setting
// gives the integer 0.
QVariant HvTrackingItem::getCamDriverSetting(int setting)
{
    boost::shared_ptr<cameraDrivers::CameraDriver> driver =
        startedDriver(trackingResources(), "getCamDriverSetting", setting);
    if (!driver)
        return QVariant(0);
    switch (setting) {
    case AutoWhiteBalance: return QVariant(driver->supportsWhiteBalance());
    case WhiteBalanceValue: {
        // Preset to zero, as are the values below, so that QML gets a defined result if the driver
        // writes nothing.
        float values[3] = {0.0f, 0.0f, 0.0f};
        driver->whiteBalance(values);
        return QVariant(QVector3D(values[0], values[1], values[2]));
    }
    case ColorCamGainSupported: return QVariant(driver->supportsGain(kColourStream));
    case ColorCamGain: {
        int gain = 0;
        driver->gain(gain, kColourStream);
        return QVariant(gain);
    }
    case ColorCamExposureSupported: return QVariant(driver->supportsExposure(kColourStream));
    case ColorCamExposure: {
        double exposure = 0.0;
        driver->exposure(exposure, kColourStream);
        return QVariant(exposure);
    }
    case DepthCamExposureSupported: return QVariant(driver->supportsDepthExposure());
    case DepthCamExposure: {
        double exposure = 0.0;
        driver->depthExposure(exposure);
        return QVariant(exposure);
    }
    default: return QVariant(0);
    }
}

// Changes are sent without a result; a caller that wants the value now in force reads it back
// through getCamDriverSetting.
void HvTrackingItem::makeCamDriverSetting(int setting, QVariant value)
{
    boost::shared_ptr<cameraDrivers::CameraDriver> driver =
        startedDriver(trackingResources(), "makeCamDriverSetting", setting);
    if (!driver)
        return;
    switch (setting) {
    // Reading this setting asks whether white balance is supported, whereas writing it starts one
    // and ignores the value.
    case AutoWhiteBalance: doAutoWhiteBalance(); break;
    case WhiteBalanceValue: {
        // Anything that is not a vector sets zeros; the driver takes whole values.
        const QVector3D vector = value.value<QVector3D>();
        // The casts cut towards zero: 128.9 is sent as 128.
        const float values[3] = {static_cast<float>(static_cast<int>(vector.x())),
                                 static_cast<float>(static_cast<int>(vector.y())),
                                 static_cast<float>(static_cast<int>(vector.z()))};
        driver->setWhiteBalance(values);
        break;
    }
    // QVariant turns what it cannot convert into 0, so text that is not a number sets a gain of 0;
    // the exposures behave alike.
    case ColorCamGain: driver->setGain(value.toInt(), kColourStream); break;
    case ColorCamAutoExposure: driver->enableAutoExposure(kColourStream); break;
    case ColorCamExposure: driver->setExposure(value.toDouble(), kColourStream); break;
    case DepthCamExposure: driver->setDepthExposure(value.toDouble()); break;
    case DepthCamResetAutoExposure: driver->applyAutoExposureSetPoint(); break;
    default: break; // the "Supported" queries and DepthCamAutoExposure change nothing
    }
}
