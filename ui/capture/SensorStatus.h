#pragma once

// The per-sensor bookkeeping of the sensor connection model that needs no
// driver: the state derived from a sensor's settings, its problems and
// warnings with their user-facing texts, the typed access to its settings,
// and the reading of stored resolution texts.

#include "ui/capture/SensorWarmupTracker.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

enum CalibFileMatchStatus { CAM_MISMATCH = 0, CAM_MATCH_USABLE = 1, CAM_MATCH_GOOD = 2 };
enum DefaultCalibrationStatus {
    DEFCALIB_UNKNOWN = 0,
    DEFCALIB_NONE = 1,
    DEFCALIB_CHINA = 2,
    DEFCALIB_THAILAND = 3,
    DEFCALIB_COUNT = 4
};
enum SensorProblem {
    SENSOR_PROBLEM_NONE = 0,
    SENSOR_PROBLEM_CALIBRATION = 1,
    SENSOR_PROBLEM_CONFIGURATION = 2,
    SENSOR_PROBLEM_CONNECTION = 3,
    SENSOR_PROBLEM_USB_TYPE_DESC = 4
};
enum SensorWarning { SENSOR_WARNING_NONE = 0, SENSOR_WARNING_DEFAULT_CALIBRATION = 1, SENSOR_WARNING_BAD_USB_TYPE_DESC = 2 };
enum Status {
    STATUS_OK = 0,
    STATUS_NO_3D_SENSOR = 1,
    STATUS_NO_PRIMARY_SENSOR = 2,
    STATUS_SENSOR_PROBLEM = 3,
    STATUS_OTHER_PROBLEM = 4,
    STATUS_WARNING = 5
};

// What the model derives from one sensor's settings; kept per uniqueId while
// the sensor is unplugged.
struct SensorState {
    CalibFileMatchStatus calibMatch = CAM_MISMATCH;
    std::unique_ptr<SensorWarmupTracker> warmup;
    DefaultCalibrationStatus defCalibStatus = DEFCALIB_NONE;
};

// "SensorSettings/<uniqueId>/<name>"; empty without a sensor.
QString sensorSettingKey(std::optional<uint64_t> uniqueId, const QString& settingName);

// Typed reads and change-only writes of per-sensor settings in a settings
// object shared under the model mutex. An empty key reads the default and
// writes nothing.
class SensorSettingsAccess {
public:
    SensorSettingsAccess(QSettings& settings, std::mutex& modelMutex) : settings_(settings), mutex_(modelMutex) {}

    int getInt(const QString& key, int naValue) const;
    double getReal(const QString& key, double naValue) const;
    QString getString(const QString& key, const QString& naValue) const;
    // Stores the value unless the stored one (an absent key reading as the
    // number 0) already equals it; true when something was written.
    bool setInt(const QString& key, int value);
    bool setReal(const QString& key, double value);
    bool setString(const QString& key, const QString& value);

private:
    QVariant stored(const QString& key) const;
    QSettings& settings_;
    std::mutex& mutex_;
};

// A stored "width,height" resolution; the settings dialog keeps the blanks
// around the comma ("1280 , 720"), so each part is trimmed. nullopt unless
// both parts are positive integers.
std::optional<std::pair<int, int>> parseResolutionString(const QString& text);

// Problems and warnings (usbTypeDescriptor of the sensor's device record;
// state null when the sensor has none yet).
SensorProblem connectionProblemFor(bool inList, int sensorUid, const QString& usbTypeDescriptor);
SensorProblem sensorProblemFor(SensorProblem connectionProblem, const SensorState* state);
SensorWarning sensorWarningFor(const QString& usbTypeDescriptor, const SensorState* state);

// User-facing texts (translation context "CameraConnections").
QString errorMessageFor(Status status, SensorProblem problem);
QString warningMessageFor(Status status, SensorWarning warning);
QString defCalibText(int status);
QStringList defCalibTextList();

// The supported resolution nearest to the wanted one, preferring the wanted
// shape; (0, 0) when nothing is wanted or nothing is supported.
std::pair<int, int> preferredResolutionFor(const std::vector<std::pair<int, int>>& supported,
                                           std::pair<int, int> wanted);
