/*
 * Turns a sensor's stored settings and device facts into problems, warnings, user texts and a
 * resolution choice. Settings go through keys built by sensorSettingKey and are read or written
 * under the mutex handed to SensorSettingsAccess. The judgement functions keep no state: a
 * connection problem is worked out first and passed into sensorProblemFor, which looks at the
 * calibration only if the connection is fine. The message functions then map a status and its
 * detail to translated text.
 */
#include "ui/capture/SensorStatus.h"

#include "core/Tlog.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <limits>

// With id 42 and "LaserPower" the key is "SensorSettings/42/LaserPower". The empty result for a
// missing id can be passed straight on: the getters answer it with their default and the setters
// with false.
QString sensorSettingKey(std::optional<uint64_t> uniqueId, const QString& settingName)
{
    if (!uniqueId)
        return {};
    return QStringLiteral("SensorSettings/") + QString::number(*uniqueId) + "/" + settingName;
}

// Takes the model mutex itself, and std::mutex is not recursive, so a caller that already holds it
// would deadlock. The lock covers the lookup only; converting the returned copy happens outside
// it.
QVariant SensorSettingsAccess::stored(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_.value(key);
}

int SensorSettingsAccess::getInt(const QString& key, int naValue) const
{
    const QVariant value = key.isEmpty() ? QVariant() : stored(key);
    // The default stands in for an absent key only. A stored text that is not a number is still a
    // valid QVariant and reads as 0, not as naValue.
    return value.isValid() ? value.toInt() : naValue;
}

double SensorSettingsAccess::getReal(const QString& key, double naValue) const
{
    const QVariant value = key.isEmpty() ? QVariant() : stored(key);
    return value.isValid() ? value.toDouble() : naValue;
}

QString SensorSettingsAccess::getString(const QString& key, const QString& naValue) const
{
    const QVariant value = key.isEmpty() ? QVariant() : stored(key);
    return value.isValid() ? value.toString() : naValue;
}

namespace {

// One lock spans the comparison and the write, so no other holder of the mutex can change the
// value in between. The stored value is converted before comparing because an INI store hands
// numbers back as text: a stored "5" has to equal the int 5.
template <typename T, typename Convert>
bool setIfChanged(QSettings& settings, std::mutex& mutex, const QString& key, const T& value, Convert convert)
{
    if (key.isEmpty())
        return false;
    std::lock_guard lock(mutex);
    if (convert(settings.value(key, 0)) == value)
        return false;
    settings.setValue(key, value);
    return true;
}

} // namespace

bool SensorSettingsAccess::setInt(const QString& key, int value)
{
    return setIfChanged(settings_, mutex_, key, value, [](const QVariant& v) { return v.toInt(); });
}

bool SensorSettingsAccess::setReal(const QString& key, double value)
{
    return setIfChanged(settings_, mutex_, key, value, [](const QVariant& v) { return v.toDouble(); });
}

bool SensorSettingsAccess::setString(const QString& key, const QString& value)
{
    return setIfChanged(settings_, mutex_, key, value, [](const QVariant& v) { return v.toString(); });
}

// Needs exactly one comma: "1280,720" gives (1280, 720), while "1280,720,30" has three parts and
// "0,720" a zero width, so both give nullopt.
std::optional<std::pair<int, int>> parseResolutionString(const QString& text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 2)
        return std::nullopt;
    bool widthOk = false, heightOk = false;
    const int width = parts[0].trimmed().toInt(&widthOk);
    const int height = parts[1].trimmed().toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0)
        return std::nullopt;
    return std::make_pair(width, height);
}

namespace {
bool isUsb2(const QString& descriptor) { return descriptor.contains("2.0") || descriptor.contains("2.1"); }
} // namespace

// A missing sensor is reported before the descriptor is looked at, since the descriptor says
// nothing useful without a device. Both ends of the range count: 15 and 29 are refused on USB 2.
SensorProblem connectionProblemFor(bool inList, int sensorUid, const QString& usbTypeDescriptor)
{
    if (!inList)
        return SENSOR_PROBLEM_CONNECTION;
    // The D400 family needs USB 3; the L515 (30) works, with a warning, on USB 2.
    if (sensorUid >= 15 && sensorUid <= 29 && isUsb2(usbTypeDescriptor))
        return SENSOR_PROBLEM_USB_TYPE_DESC;
    return SENSOR_PROBLEM_NONE;
}

// The connection problem outranks calibration. A sensor without a state counts as not connected,
// and a new SensorState starts as CAM_MISMATCH, so it reports a calibration problem until a match
// is recorded. CAM_MATCH_USABLE is enough to pass.
SensorProblem sensorProblemFor(SensorProblem connectionProblem, const SensorState* state)
{
    if (connectionProblem != SENSOR_PROBLEM_NONE)
        return connectionProblem;
    if (!state)
        return SENSOR_PROBLEM_CONNECTION;
    return state->calibMatch == CAM_MISMATCH ? SENSOR_PROBLEM_CALIBRATION : SENSOR_PROBLEM_NONE;
}

// Gives one warning at a time, so USB 2 hides an unknown default calibration. DEFCALIB_NONE raises
// no warning; only DEFCALIB_UNKNOWN does.
SensorWarning sensorWarningFor(const QString& usbTypeDescriptor, const SensorState* state)
{
    if (isUsb2(usbTypeDescriptor))
        return SENSOR_WARNING_BAD_USB_TYPE_DESC;
    if (state && state->defCalibStatus == DEFCALIB_UNKNOWN)
        return SENSOR_WARNING_DEFAULT_CALIBRATION;
    return SENSOR_WARNING_NONE;
}

namespace {
// The camera connections show these texts: they are translated in that
// class's context, where lupdate files them too.
struct CameraTexts {
    Q_DECLARE_TR_FUNCTIONS(CameraConnections)
};
} // namespace

// The problem is read only under STATUS_SENSOR_PROBLEM; with another status its value has no
// effect on the text.
QString errorMessageFor(Status status, SensorProblem problem)
{
    switch (status) {
    case STATUS_OK:
        return {};
    case STATUS_NO_3D_SENSOR:
        return CameraTexts::tr("Please connect a supported 3D sensor to enable scanning.");
    case STATUS_NO_PRIMARY_SENSOR:
        return CameraTexts::tr("The selected primary 3D sensor is not available. Please choose another one.");
    case STATUS_SENSOR_PROBLEM:
        switch (problem) {
        case SENSOR_PROBLEM_CALIBRATION:
            return CameraTexts::tr("At least one calibration file does not match a connected camera or camera type.");
        case SENSOR_PROBLEM_CONFIGURATION:
            return CameraTexts::tr("A selected camera configuration cannot be used.");
        case SENSOR_PROBLEM_CONNECTION:
            return CameraTexts::tr("Please check your camera connection(s).");
        case SENSOR_PROBLEM_USB_TYPE_DESC:
            return CameraTexts::tr("Your camera is not operating in USB-3 mode.");
        default:
            return CameraTexts::tr("A connected sensor cannot be used.");
        }
    default:
        return CameraTexts::tr("A connected sensor cannot be used.");
    }
}

QString warningMessageFor(Status status, SensorWarning warning)
{
    if (status != STATUS_WARNING)
        return {};
    if (warning == SENSOR_WARNING_DEFAULT_CALIBRATION)
        return CameraTexts::tr("No default calibration has been set for the connected camera.");
    if (warning == SENSOR_WARNING_BAD_USB_TYPE_DESC)
        return CameraTexts::tr("The sensor is operating in USB-2 mode.");
    return {};
}

// Takes a plain int, so a number outside the enum is accepted and gets the "Unknown" text.
QString defCalibText(int status)
{
    switch (status) {
    case DEFCALIB_UNKNOWN:
    case DEFCALIB_NONE:
        return CameraTexts::tr("No Fallback Calibration");
    case DEFCALIB_CHINA:
        return CameraTexts::tr("China Fallback Calibration");
    case DEFCALIB_THAILAND:
        return CameraTexts::tr("Thailand Fallback Calibration");
    default:
        return CameraTexts::tr("Unknown Calibration Status");
    }
}

// DEFCALIB_UNKNOWN is left out because it shares its text with DEFCALIB_NONE. List positions are
// therefore one below the enum values: position 1 is DEFCALIB_CHINA, which is 2.
QStringList defCalibTextList()
{
    return {defCalibText(DEFCALIB_NONE), defCalibText(DEFCALIB_CHINA), defCalibText(DEFCALIB_THAILAND)};
}

// Keeps two candidates in one pass, the nearest of all and the nearest of the wanted shape, and
// the second wins if it exists. For 1280x720 wanted, 1280x800 is 80 away and 640x360 is 1000 away,
// yet 640x360 is chosen because its ratio is also 1.778.
std::pair<int, int> preferredResolutionFor(const std::vector<std::pair<int, int>>& supported,
                                           std::pair<int, int> wanted)
{
    const auto [w0, h0] = wanted;
    if (w0 == 0 || h0 == 0)
        return {0, 0};
    if (supported.empty()) {
        Tlog::line() << "No supported resolutions for the sensor! +++++" << std::endl;
        Tlog::line() << "preferred resolution is [" << w0 << " " << h0 << "]" << std::endl;
        return {0, 0};
    }
    const float aspect = float(w0) / float(h0);
    std::optional<std::pair<int, int>> nearest, aspectChoice;
    int nearestDistance = std::numeric_limits<int>::max(), aspectDistance = std::numeric_limits<int>::max();
    for (const auto& [w, h] : supported) {
        const int d = std::abs(w - w0) + std::abs(h - h0);
        // Strictly less, so of two equally distant sizes the one listed first stays.
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = {w, h};
        }
        // The tolerance absorbs float rounding but separates close shapes: 848x480 is 1.767
        // against 1.778 for 1280x720, a gap of 0.011, and does not count as the same shape. The
        // zero check comes first to keep the division defined.
        if (h != 0 && std::fabs(float(w) / float(h) - aspect) < 0.003f && d < aspectDistance) {
            aspectDistance = d;
            aspectChoice = {w, h};
        }
    }
    // The list is not empty here, and its first entry normally sets nearest, so there is a value
    // to fall back on.
    return aspectChoice ? *aspectChoice : *nearest;
}
