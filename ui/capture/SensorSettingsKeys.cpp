/*
 * Defines the text parts from which settings paths are joined. The two group constants end in a
 * slash so that an identifier can follow directly, while the other words carry none; changing a
 * text makes values already stored under the old one unreachable.
 */
#include "ui/capture/SensorSettingsKeys.h"

const QString ambientLightSettingKey = QStringLiteral("AmbientLightSetting");
const QString calibFileKey = QStringLiteral("CalibrationFilePath");
const QString colorResolutionStringKey = QStringLiteral("ColorResolutionString");
const QString configFileKey = QStringLiteral("ConfigurationFilePath");
const QString defCalibrationSettingKey = QStringLiteral("DefaultCalibration");
const QString depthResolutionStringKey = QStringLiteral("DepthResolutionString");
const QString forceROISettingKey = QStringLiteral("ForceROISetting");
const QString useIRAsColorForTrackingKey = QStringLiteral("UseIRAsColorForTracking");
const QString laserPowerKey = QStringLiteral("LaserPower");
const QString whiteBalanceKey = QStringLiteral("WhiteBalance");

const QString sensorSettingsGroup = QStringLiteral("SensorSettings/");
const QString primary3DSensorKey = QStringLiteral("Primary3DSensor");
const QString highResPhotoCameraKey = QStringLiteral("HighResPhotoCamera");
const QString noPrimary3DSensorValue = QStringLiteral("NoPrimary3DSensor");
const QString noHighResCameraValue = QStringLiteral("NoHighResCamera");

// A std::string, unlike its neighbours, because SensorWarmupTracker::stateKey joins it to a
// std::string serial before converting to QString.
const std::string sensorWarmupGroup = "SensorWarmup/";
