#pragma once

// Settings keys of the sensor connection model. A per-sensor key is
// sensorSettingsGroup + the sensor's identifier text + "/" + one of the key
// words below; the sensor choice lies under sensorSettingsGroup + the choice's
// key. The model composes the keys; QML reaches the words through the model's
// ...KeyConstant functions.

#include <QString>

#include <string>

// Key words of the per-sensor options.
extern const QString ambientLightSettingKey;      // "AmbientLightSetting"
extern const QString calibFileKey;                // "CalibrationFilePath"
extern const QString colorResolutionStringKey;    // "ColorResolutionString"
extern const QString configFileKey;               // "ConfigurationFilePath"
extern const QString defCalibrationSettingKey;    // "DefaultCalibration"
extern const QString depthResolutionStringKey;    // "DepthResolutionString"
extern const QString forceROISettingKey;          // "ForceROISetting"
extern const QString useIRAsColorForTrackingKey;  // "UseIRAsColorForTracking"
extern const QString laserPowerKey;               // "LaserPower"
extern const QString whiteBalanceKey;             // "WhiteBalance"

// The sensor choice.
extern const QString sensorSettingsGroup;   // "SensorSettings/"
extern const QString primary3DSensorKey;    // "Primary3DSensor"
extern const QString highResPhotoCameraKey; // "HighResPhotoCamera"
// Stored choices that mean nothing is chosen.
extern const QString noPrimary3DSensorValue; // "NoPrimary3DSensor"
extern const QString noHighResCameraValue;   // "NoHighResCamera"

// Warm-up state of a sensor: sensorWarmupGroup + identifier text + "/state".
extern const std::string sensorWarmupGroup; // "SensorWarmup/"
