/*
 * Gives the Qt user interface one object through which to see connected sensors, choose the
 * primary 3D sensor and the photo camera, and read or change per-sensor settings. Device events go
 * into a queue of the sensor manager, whose hooks come back here to rebuild a sensor's cached
 * state and emit signals. Callers address sensors by their position in the manager's list, while
 * settings and cached states are keyed by unique identifier, so they survive a change of position.
 * modelMutex_ guards the state map and the settings. A stored choice or setting is written first
 * and signalled afterwards, because the chained signals are delivered directly and listeners may
 * read back at once.
 */
#include "ui/capture/CameraConnections.h"

#include "core/Fnv1a.h"
#include "core/Tlog.h"
#include "sensors/SensorUID.h"
#include "sensors/calibration/CalibrationAssembly.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/CalibrationLoading.h"
#include "ui/capture/SensorSettingsKeys.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMetaObject>

namespace {

// Holds the single folder provider shared by every CameraConnections object. It starts as an empty
// function, so callers test it before calling. Being a local static, it is constructed on first
// use and does not depend on the initialisation order of other globals.
std::function<QString()>& calibrationsFolderProvider()
{
    static std::function<QString()> provider;
    return provider;
}

// One positive length, system or session, is enough. refreshSensorState creates a warm-up tracker
// only for models that pass this test.
bool needsWarmup(int sensorUid) { return systemWarmupSeconds(sensorUid) * 1000 > 0 || sessionWarmupSeconds(sensorUid) * 1000 > 0; }

// How well the calibration file at path suits the sensor; a file that does
// not load records no model and so matches nothing.
int matchOfCalibrationFile(const sensors::SensorConnection& entry, const QString& path, bool force)
{
    // The file is loaded afresh on each call, so the cost of a match is that of reading a
    // calibration. The serial and the path go into the comparison as well as the model number, and
    // -1 stands in for the model when loading fails.
    HVCalibration calibration;
    const bool loaded = loadCalibrationFile(calibration, path.toStdString(), false, false, true, true);
    const int fileUid = loaded ? calibration.sensorUid : -1;
    return calibrationMatchLevel(entry.sensorUid, fileUid, entry.serial, path.toStdString(), force);
}

} // namespace

void CameraConnections::setCalibrationsFolderProvider(std::function<QString()> provider)
{
    calibrationsFolderProvider() = std::move(provider);
}

CameraConnections::CameraConnections(QObject* parent) : CameraConnections(Environment{}, parent) {}

// The initialisers depend on each other: the manager takes its callbacks from environment_, not
// from the parameter that was just moved from, and access_ keeps working on *settings_. The member
// declaration order must therefore keep environment_ before manager_ and settings_ before access_.
CameraConnections::CameraConnections(Environment environment, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      manager_(std::make_unique<sensors::SensorManager>(environment_.contextLookup, environment_.bootSleep)),
      settings_(std::make_unique<QSettings>()),
      access_(*settings_, modelMutex_)
{
    // The signals are chained before the hooks are installed, so the first hook that emits already
    // finds the cache reset and the follow-up signals in place.
    connectChains();
    installManagerHooks();
}

CameraConnections::~CameraConnections()
{
    // The worker is joined first, so no hook runs into a half-destroyed model.
    manager_.reset();
    std::lock_guard lock(modelMutex_);
    states_.clear();
}

void CameraConnections::connectChains()
{
    // With a direct connection the slots run inside the emit, on the emitting thread, which for
    // hook signals can be the manager's worker. When emit returns, the dependent signals have gone
    // out and the cached primary index is dropped.
    const auto direct = Qt::DirectConnection;
    connect(this, &CameraConnections::connectionStatusChanged, this, &CameraConnections::goodCamConnectedStatusChanged,
            direct);
    connect(this, &CameraConnections::primarySensorSettingChanged, this,
            &CameraConnections::goodCamConnectedStatusChanged, direct);
    connect(this, &CameraConnections::sensorSettingChanged, this, &CameraConnections::goodCamConnectedStatusChanged,
            direct);
    connect(this, &CameraConnections::sensorSettingChanged, this, &CameraConnections::warningMessageChanged, direct);
    connect(this, &CameraConnections::connectionStatusChanged, this, &CameraConnections::warningMessageChanged, direct);
    connect(this, &CameraConnections::primarySensorSettingChanged, this, [this] { cachedPrimaryIndex_ = -1; }, direct);
    // A change in the list raises goodCamConnectedStatusChanged twice: once directly and once more
    // through primarySensorSettingChanged, the second time after the cached index has been
    // dropped.
    connect(this, &CameraConnections::connectionStatusChanged, this,
            [this] {
                // The cache holds a list position, and the same position may now belong to another
                // sensor.
                cachedPrimaryIndex_ = -1;
                emit primarySensorSettingChanged();
                emit highResCamSettingChanged();
            },
            direct);
    connect(this, &CameraConnections::addedSensor, this,
            [this] {
                // Queuing moves the folder search to the thread that owns this object, so the
                // emitter does not wait for it. The index is computed now, not when the call runs,
                // and takes the last entry as the new one: with three sensors connected it is 2.
                // The method is found by name, so renaming it means changing this string too.
                QMetaObject::invokeMethod(this, "tryPickImportedCalibFileForSensor", Qt::QueuedConnection,
                                          Q_ARG(int, numConnectedSensors() - 1));
            },
            direct);
}

void CameraConnections::installManagerHooks()
{
    manager_->onSensorAdded = [this](const sensors::SensorConnection& entry) { refreshSensorState(entry); };
    // Removal deliberately leaves the entry in states_. A sensor that returns under the same
    // unique identifier gets its old state refreshed and keeps its warm-up tracker.
    manager_->onSensorRemoved = [](const sensors::SensorConnection&) {};
    manager_->onIdle = [this] { emit isBusyChanged(); };
    manager_->onEventProcessed = [this](const DeviceConnectionEvent& event, bool changed) {
        onConnectionEventProcessed(event, changed);
    };
}

// The number itself means nothing beyond being different from before; it lets a reader that
// depends on upd_ notice that something in the model has changed.
void CameraConnections::bumpUpd()
{
    ++upd_;
    emit updChanged();
}

int CameraConnections::getUpd() { return upd_; }

// ------------------------------------------------------------------ events

void CameraConnections::onDeviceConnectionChanged(DeviceConnectionEvent cEvent)
{
    // Queuing only hands the event over. The list-related signals follow from
    // onConnectionEventProcessed, so a caller must not expect the sensor to be listed when this
    // returns.
    manager_->queueConnectionEvent(cEvent);
    emit isBusyChanged();
}

// A clear event is announced even if the manager reports no change, while other events are
// announced only when they altered the list. For an added sensor connectionStatusChanged goes out
// before addedSensor, so the cached primary index is already dropped when the calibration search
// is scheduled.
void CameraConnections::onConnectionEventProcessed(const DeviceConnectionEvent& event, bool changed)
{
    sensors::SensorConnection clearEntry;
    // matchesEvent belongs to SensorConnection, so the clear event is copied into the base part of
    // an otherwise default entry to make the comparison possible.
    static_cast<DeviceConnectionEvent&>(clearEntry) = sensors::clearConnectionEvent();
    if (clearEntry.matchesEvent(event)) {
        emit connectionStatusChanged();
        emit sensorSettingChanged();
        emit highResCamSettingChanged();
        bumpUpd();
        emit cleared();
    } else if (changed) {
        emit connectionStatusChanged();
        if (event.connected != 0)
            emit addedSensor();
        bumpUpd();
    }
    emit isBusyChanged();
}

// The states go at once, while the list is emptied only when the queued event is processed. In
// between an index may be valid and yet have no state, in which case calibrationMatchForSensor
// answers CAM_MISMATCH and defCalibStatus answers DEFCALIB_NONE.
void CameraConnections::clear()
{
    onDeviceConnectionChanged(sensors::clearConnectionEvent());
    std::lock_guard lock(modelMutex_);
    states_.clear();
}

// Feeds a built-in camera through the same event path as an external device, with made-up
// identifiers that depend only on index. Index 1 gives vendor -23, product -24 and the path
// "_INT_CAM_1_VID_-23_PID_-24". The passed device ID is not used.
void CameraConnections::addAndroidTabletIntegratedHighResCamera(QString deviceName, QString /*deviceID*/, int index)
{
    const int vendor = -23;
    const int product = -23 - index;
    DeviceConnectionEvent event;
    event.connected = 1;
    event.vendorId = vendor;
    event.productId = product;
    event.devicePath = "_INT_CAM_" + std::to_string(index) + "_VID_" + std::to_string(vendor) + "_PID_" +
                       std::to_string(product);
    // Hashing the path gives the same camera index the same serial on each run, whatever display
    // name is passed.
    event.serial = std::to_string(fnv1a64(event.devicePath));
    event.displayName = deviceName.toStdString();
    onDeviceConnectionChanged(event);
}

bool CameraConnections::isBusy() { return manager_->isBusy(); }

int CameraConnections::numConnectedSensors() { return manager_->numConnections(); }

CameraConnections::SensorUniqueNumber CameraConnections::sensorUID(int sensorIndex)
{
    return static_cast<SensorUniqueNumber>(manager_->sensorUidAt(sensorIndex));
}

// ------------------------------------------------------------ status

CameraConnections::Status CameraConnections::getCurrentStatus()
{
    // The checks run from most to least severe and the first that applies decides, so a sensor
    // problem hides a missing primary choice, and both hide a warning.
    if (getFirstConnected3DCamera() < 0)
        return STATUS_NO_3D_SENSOR;
    if (getFirstSensorWithProblem() >= 0)
        return STATUS_SENSOR_PROBLEM;
    // Only -2 (the chosen sensor is not connected) and -3 (explicitly none) count here. A result
    // of -1, meaning no readable choice is stored, passes on to the warning check.
    if (getPrimary3DSensorIndexFromSetting() < -1)
        return STATUS_NO_PRIMARY_SENSOR;
    if (getFirstSensorWithWarning() >= 0)
        return STATUS_WARNING;
    return STATUS_OK;
}

bool CameraConnections::getIsGoodCameraConnected()
{
    const Status status = getCurrentStatus();
    return status == STATUS_OK || status == STATUS_WARNING;
}

// Only an entry with entryIndex 0 qualifies, so further entries of a 3D model are passed over. The
// result is a position in a snapshot and holds only until the list next changes.
int CameraConnections::getFirstConnected3DCamera()
{
    const auto list = manager_->snapshot();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].entryIndex == 0 && isSensorUid3D(list[i].sensorUid))
            return static_cast<int>(i);
    return -1;
}

// ------------------------------------------------------- primary sensor

QString CameraConnections::storedChoice(const QString& key)
{
    return access_.getString(sensorSettingsGroup + key, QString());
}

// Only writes the value. The caller has to emit the matching signal and, for the primary sensor,
// drop cachedPrimaryIndex_.
void CameraConnections::storeChoice(const QString& key, const QString& value)
{
    std::lock_guard lock(modelMutex_);
    settings_->setValue(sensorSettingsGroup + key, value);
}

// Turns the stored "identifier^model" text into a list position; "12345^17" looks for unique
// identifier 12345 with model 17. Returns -1 if nothing readable is stored, -2 if the chosen
// sensor is not connected and -3 if the user chose none. Only a position of 0 or more is served
// from the cache, so negative results are worked out again on each call.
int CameraConnections::getPrimary3DSensorIndexFromSetting()
{
    // Read once into a local, so that the value tested is also the value returned if a signal
    // handler resets the cache in between.
    const int cached = cachedPrimaryIndex_;
    if (cached >= 0)
        return cached;
    const QString text = storedChoice(primary3DSensorKey);
    if (text == noPrimary3DSensorValue)
        return -3;
    if (text.isEmpty() || !text.contains('^'))
        return -1;
    // Keeping empty parts holds the model number at position 1 even without an identifier: "^17"
    // splits into "" and "17".
    const QStringList parts = text.split('^', Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return -1;
    const qulonglong uniqueId = parts[0].toULongLong(); // not a number reads as 0
    bool uidOk = false;
    const int uid = parts[1].toInt(&uidOk);
    if (!uidOk)
        return -1;
    int found = -2;
    const auto list = manager_->snapshot();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].uniqueId == uniqueId && list[i].sensorUid == uid) {
            found = static_cast<int>(i);
            break;
        }
    cachedPrimaryIndex_ = found;
    return found;
}

// Folds the three negative results into -2. Callers that must tell "never chosen" from "not
// connected" need getPrimary3DSensorIndexFromSetting instead.
int CameraConnections::getPrimary3DSensorUID()
{
    const int index = getPrimary3DSensorIndexFromSetting();
    return index < 0 ? -2 : manager_->sensorUidAt(index);
}

QString CameraConnections::getPrimary3DSensorName()
{
    const int index = getPrimary3DSensorIndexFromSetting();
    if (index < 0)
        return QStringLiteral("Unknown");
    return QString::fromStdString(sensorTypeName(manager_->sensorUidAt(index), false));
}

// Stores the sensor's identity, not its position, so the choice still holds when the list order
// changes. Returns false only if the sensor cannot be primary; choosing the current one again
// returns true without writing or signalling.
bool CameraConnections::setPrimary3DSensor(int sensorIndex)
{
    if (!canSensorBePrimary(sensorIndex))
        return false;
    const QString value =
        QString::number(manager_->uniqueIdAt(sensorIndex)) + "^" + QString::number(manager_->sensorUidAt(sensorIndex));
    if (value != storedChoice(primary3DSensorKey)) {
        Tlog::line() << "Primary 3D sensor set to " << value.toStdString() << " (index " << sensorIndex << ")"
                     << std::endl;
        storeChoice(primary3DSensorKey, value);
        // Must come after the store and before the emit: direct listeners may ask for the primary
        // index during the emit and would otherwise get the previous sensor.
        cachedPrimaryIndex_ = -1;
        emit primarySensorSettingChanged();
        bumpUpd();
    }
    return true;
}

// Returns the position of the first 3D camera, or -1 for none. The result of setPrimary3DSensor is
// not passed on, so a caller that needs certainty should read the setting back.
int CameraConnections::pickAndSetPreferredPrimary3DSensor()
{
    const int index = getFirstConnected3DCamera();
    if (index >= 0)
        setPrimary3DSensor(index);
    return index;
}

bool CameraConnections::canSensorBePrimary(int sensorIndex) { return manager_->canBePrimaryAt(sensorIndex); }

// ------------------------------------------------- high-resolution camera

int CameraConnections::getCamIndexForHighResPicturesFromSetting()
{
    // The stored text has two forms: "SensorUID: 17" accepts any connected camera of model 17, and
    // a bare number names one particular device. Results below 0 follow the primary sensor's
    // scheme: -1 nothing stored, -2 no suitable match, -3 explicitly none.
    const QString text = storedChoice(highResPhotoCameraKey);
    if (text.isEmpty())
        return -1;
    if (text == noHighResCameraValue)
        return -3;
    const auto list = manager_->snapshot();
    const QString byModel = QStringLiteral("SensorUID: ");
    if (text.startsWith(byModel)) {
        bool ok = false;
        const int uid = text.mid(byModel.size()).toInt(&ok);
        if (!ok)
            return -2;
        // Several units of one model may be connected; the first in list order is taken.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].sensorUid == uid && canSensorUidTakeHighResPics(list[i].sensorUid))
                return static_cast<int>(i);
        return -2;
    }
    const qulonglong uniqueId = text.toULongLong();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].uniqueId == uniqueId && canSensorUidTakeHighResPics(list[i].sensorUid))
            return static_cast<int>(i);
    return -2;
}

// Judges only the form of the stored text, without checking that the camera is connected.
bool CameraConnections::camForHighResPicturesIsUniqueFromSetting()
{
    const QString text = storedChoice(highResPhotoCameraKey);
    return !text.isEmpty() && !text.startsWith(QStringLiteral("SensorUID: "));
}

bool CameraConnections::camForHighResPicturesIsTabletCam()
{
    return isSensorUid2DCamera(manager_->sensorUidAt(getCamIndexForHighResPicturesFromSetting()));
}

// No stream is examined: the answer is simply that the chosen camera's model cannot take
// high-resolution pictures.
bool CameraConnections::camForHighResPicturesHasBadPreviewStream()
{
    return !canSensorUidTakeHighResPics(manager_->sensorUidAt(getCamIndexForHighResPicturesFromSetting()));
}

// With useUniqueDeviceID the choice is tied to one device; without it the text "SensorUID: " plus
// the model number is stored, and another unit of that model will do as well. As with the primary
// sensor, an unchanged choice returns true and emits nothing.
bool CameraConnections::setCamForHighResPictures(int sensorIndex, bool useUniqueDeviceID)
{
    if (!canSensorTakeHighResPics(sensorIndex))
        return false;
    const QString value = useUniqueDeviceID ? QString::number(manager_->uniqueIdAt(sensorIndex))
                                            : QStringLiteral("SensorUID: ") +
                                                  QString::number(manager_->sensorUidAt(sensorIndex));
    if (value != storedChoice(highResPhotoCameraKey)) {
        Tlog::line() << "Camera for high-resolution photos set to " << value.toStdString() << " (index "
                     << sensorIndex << ")" << std::endl;
        storeChoice(highResPhotoCameraKey, value);
        emit highResCamSettingChanged();
        bumpUpd();
    }
    return true;
}

// Prefers a 2D camera whose name marks it as rear-facing and falls back to the first entry able to
// take such pictures. Names are compared in upper case, so "Rear camera" and "BACK 0" both
// qualify.
int CameraConnections::pickAndSetPreferredCamForHighResPictures()
{
    const auto list = manager_->snapshot();
    for (size_t i = 0; i < list.size(); ++i) {
        if (!isSensorUid2DCamera(list[i].sensorUid))
            continue;
        const QString name = QString::fromStdString(list[i].displayName).toUpper();
        if (name.contains("REAR") || name.contains("BACK")) {
            // Stored by device, since front and rear cameras have to be told apart; the fallback
            // below stores only the model.
            setCamForHighResPictures(static_cast<int>(i), true);
            return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (canSensorUidTakeHighResPics(list[i].sensorUid)) {
            setCamForHighResPictures(static_cast<int>(i), false);
            return static_cast<int>(i);
        }
    Tlog::line() << "No camera for high-resolution photos is connected." << std::endl;
    return -1;
}

bool CameraConnections::canSensorTakeHighResPics(int sensorIndex) { return manager_->canTakeHighResPicsAt(sensorIndex); }

// Steps to the next suitable camera and wraps round to the start. If entries 1 and 3 of four are
// suitable, 1 leads to 3, 3 wraps to 1, and -1 gives the first, which is 1.
int CameraConnections::nextHighResCamIndex(int fromSensorIndex)
{
    const auto list = manager_->snapshot();
    const int n = static_cast<int>(list.size());
    // The lower bound of 0 lets callers pass the negative codes of
    // getCamIndexForHighResPicturesFromSetting, such as -3, without indexing before the list.
    for (int i = std::max(fromSensorIndex + 1, 0); i < n; ++i)
        if (canSensorUidTakeHighResPics(list[i].sensorUid))
            return i;
    if (fromSensorIndex > 0)
        for (int i = 0; i <= fromSensorIndex && i < n; ++i)
            if (canSensorUidTakeHighResPics(list[i].sensorUid))
                return i;
    return -1;
}

int CameraConnections::numAvailableHighResCams()
{
    int count = 0;
    for (const auto& e : manager_->snapshot())
        count += canSensorUidTakeHighResPics(e.sensorUid) ? 1 : 0;
    return count;
}

// Counts the suitable entries that numAvailable3DSensor2DCams leaves out, so for the same list the
// two add up to numAvailableHighResCams. An entry of a 3D model with an entryIndex other than 0 is
// counted here.
int CameraConnections::numAvailableTabletCams()
{
    int count = 0;
    for (const auto& e : manager_->snapshot())
        count += canSensorUidTakeHighResPics(e.sensorUid) && !(e.entryIndex == 0 && isSensorUid3D(e.sensorUid)) ? 1 : 0;
    return count;
}

int CameraConnections::numAvailable3DSensor2DCams()
{
    int count = 0;
    for (const auto& e : manager_->snapshot())
        count += canSensorUidTakeHighResPics(e.sensorUid) && e.entryIndex == 0 && isSensorUid3D(e.sensorUid) ? 1 : 0;
    return count;
}

// ------------------------------------------------------ legacy settings

bool CameraConnections::haveLegacySettings() const
{
    // A driver name alone is not worth importing; at least one of the two file paths must come
    // with it.
    return !legacyDriverName_.isEmpty() && (!legacyCalibPath_.isEmpty() || !legacyConfigPath_.isEmpty());
}

// Gives the old driver-wide paths to the first connected sensor that fits the old driver name. If
// none fits, the legacy values stay untouched and a later call can try again.
void CameraConnections::importLegacySettings()
{
    if (legacyDriverName_.isEmpty())
        return;
    int found = -1;
    const auto list = manager_->snapshot();
    for (size_t i = 0; i < list.size() && found < 0; ++i) {
        const int uid = list[i].sensorUid;
        if (list[i].entryIndex != 0)
            continue;
        // Translates the old driver names into model numbers: "OpenNI2" covers numbers up to 2,
        // and "Realsense" covers 15 to 22 with both ends included.
        if ((legacyDriverName_ == "OpenNI2" && uid <= 2) || (legacyDriverName_ == "Realsense" && uid >= 15 && uid <= 22))
            found = static_cast<int>(i);
    }
    if (found < 0)
        return;
    if (!legacyCalibPath_.isEmpty())
        setSensorSettingString(found, calibFileKey, legacyCalibPath_);
    if (!legacyConfigPath_.isEmpty())
        setSensorSettingString(found, configFileKey, legacyConfigPath_);
    // Clearing the name is enough to mark the import as done, because haveLegacySettings is false
    // without it; the two paths may stay filled.
    legacyDriverName_.clear();
    emit haveLegacySettingsChanged();
}

// ------------------------------------------------------ per-sensor settings

QString CameraConnections::sensorSettingKey(int sensorIndex, const QString& settingName)
{
    // The leading :: is needed to reach the free function, which the member of the same name
    // hides. An index outside the list is passed as no identifier at all instead of as some other
    // sensor's.
    if (sensorIndex < 0 || sensorIndex >= manager_->numConnections())
        return ::sensorSettingKey(std::nullopt, settingName);
    // The entry may leave between the two reads; its identifier then reads 0
    // and the key names no stored sensor.
    return ::sensorSettingKey(manager_->uniqueIdAt(sensorIndex), settingName);
}

int CameraConnections::getSensorSettingInt(int sensorIndex, QString settingName, int naValue)
{
    return access_.getInt(sensorSettingKey(sensorIndex, settingName), naValue);
}

double CameraConnections::getSensorSettingReal(int sensorIndex, QString settingName, double naValue)
{
    return access_.getReal(sensorSettingKey(sensorIndex, settingName), naValue);
}

QString CameraConnections::getSensorSettingString(int sensorIndex, QString settingName, QString naValue)
{
    return access_.getString(sensorSettingKey(sensorIndex, settingName), naValue);
}

// Refreshes the cached state before signalling, so that listeners which ask for the calibration
// match or a problem see the effect of the new value. The signal goes out even if the sensor has
// left, because the stored setting did change.
void CameraConnections::afterSensorSettingChanged(int sensorIndex)
{
    try {
        refreshSensorState(manager_->connectionCopy(sensorIndex));
    } catch (const sensors::SensorManager::ConnectionNotFoundException&) {
        // The sensor left meanwhile; its state is refreshed when it returns.
    }
    emit sensorSettingChanged();
    bumpUpd();
}

void CameraConnections::setSensorSettingInt(int sensorIndex, QString settingName, int value)
{
    // The follow-up runs only if the write reports true. It is not cheap: refreshing the state
    // reloads the sensor's calibration file, if one is set, whichever setting was changed.
    if (access_.setInt(sensorSettingKey(sensorIndex, settingName), value))
        afterSensorSettingChanged(sensorIndex);
}

void CameraConnections::setSensorSettingReal(int sensorIndex, QString settingName, double value)
{
    if (access_.setReal(sensorSettingKey(sensorIndex, settingName), value))
        afterSensorSettingChanged(sensorIndex);
}

void CameraConnections::setSensorSettingString(int sensorIndex, QString settingName, QString value)
{
    if (access_.setString(sensorSettingKey(sensorIndex, settingName), value))
        afterSensorSettingChanged(sensorIndex);
}

QString CameraConnections::calibrationFilePath(int sensorIndex)
{
    return getSensorSettingString(sensorIndex, calibFileKey, QString());
}

QString CameraConnections::primarySensorCalibrationFilePath()
{
    return calibrationFilePath(getPrimary3DSensorIndexFromSetting());
}

QString CameraConnections::resolutionString(int sensorIndex)
{
    return getSensorSettingString(sensorIndex, colorResolutionStringKey, QString());
}

int CameraConnections::whiteBalanceIndex(int sensorIndex) { return getSensorSettingInt(sensorIndex, whiteBalanceKey, -1); }

bool CameraConnections::doesSensorNeedACalibrationFile(int sensorIndex)
{
    return manager_->needsCalibrationFileAt(sensorIndex);
}

// These accessors hand out the key names, so that callers of the getSensorSetting and
// setSensorSetting methods need not spell them themselves.
QString CameraConnections::calibFileKeyConstant() const { return calibFileKey; }
QString CameraConnections::configFileKeyConstant() const { return configFileKey; }
QString CameraConnections::colorResolutionStringKeyConstant() const { return colorResolutionStringKey; }
QString CameraConnections::depthResolutionStringKeyConstant() const { return depthResolutionStringKey; }
QString CameraConnections::whiteBalanceKeyConstant() const { return whiteBalanceKey; }
QString CameraConnections::useIRAsColorForTrackingKeyConstant() const { return useIRAsColorForTrackingKey; }
QString CameraConnections::defCalibrationSettingKeyConstant() const { return defCalibrationSettingKey; }
QString CameraConnections::ambientLightSettingKeyConstant() const { return ambientLightSettingKey; }
QString CameraConnections::forceROISettingKeyConstant() const { return forceROISettingKey; }
QString CameraConnections::laserPowerKeyConstant() const { return laserPowerKey; }

// ------------------------------------------------------ sensor state

void CameraConnections::refreshSensorState(const sensors::SensorConnection& entry)
{
    // Rebuilds the cached verdicts for one sensor and creates its entry if there is none. The lock
    // is held throughout, including the loading of the calibration file, so readers of the state
    // wait meanwhile.
    std::lock_guard lock(modelMutex_);
    SensorState& state = states_[entry.uniqueId];
    // An empty setting name yields the part of the key common to this sensor, to which the names
    // are appended below. The values are read from settings_ directly, since the mutex that
    // access_ was given is already held.
    const QString prefix = ::sensorSettingKey(entry.uniqueId, QString());
    const QString path = settings_->value(prefix + calibFileKey, QString()).toString();
    if (!path.isEmpty())
        state.calibMatch = static_cast<::CalibFileMatchStatus>(matchOfCalibrationFile(entry, path, false));
    else
        state.calibMatch = isOpenNI2SensorUid(entry.sensorUid) ? ::CAM_MISMATCH : ::CAM_MATCH_USABLE;
    // Reset first, so that a status from an earlier refresh disappears once a calibration file is
    // set. Only model 17 without a file takes the stored value.
    state.defCalibStatus = ::DEFCALIB_NONE;
    if (entry.sensorUid == 17 && path.isEmpty())
        state.defCalibStatus =
            static_cast<::DefaultCalibrationStatus>(settings_->value(prefix + defCalibrationSettingKey, 0).toInt());
    // An existing tracker is kept, because this runs after each changed setting and a new tracker
    // would replace the one following the current session.
    if (needsWarmup(entry.sensorUid) && !state.warmup)
        state.warmup = std::make_unique<SensorWarmupTracker>(entry.serial, environment_.warmupClock);
}

// The caller must hold modelMutex_ and must not use the pointer after releasing it, since clear()
// may destroy the entry. Null means the index is out of range or the sensor has no state yet.
const SensorState* CameraConnections::stateForLocked(int sensorIndex) const
{
    if (sensorIndex < 0 || sensorIndex >= manager_->numConnections())
        return nullptr;
    const auto found = states_.find(manager_->uniqueIdAt(sensorIndex));
    return found == states_.end() ? nullptr : &found->second;
}

CameraConnections::CalibFileMatchStatus CameraConnections::calibrationMatchForSensor(int sensorIndex)
{
    std::lock_guard lock(modelMutex_);
    const SensorState* state = stateForLocked(sensorIndex);
    return state ? static_cast<CalibFileMatchStatus>(state->calibMatch) : CAM_MISMATCH;
}

CameraConnections::DefaultCalibrationStatus CameraConnections::defCalibStatus(int sensorIndex)
{
    std::lock_guard lock(modelMutex_);
    const SensorState* state = stateForLocked(sensorIndex);
    return state ? static_cast<DefaultCalibrationStatus>(state->defCalibStatus) : DEFCALIB_NONE;
}

QString CameraConnections::defCalibText(DefaultCalibrationStatus status) { return ::defCalibText(status); }

QStringList CameraConnections::getDefCalibTextList() { return defCalibTextList(); }

// Searches the calibrations folder for a file that fits this sensor well and stores its path. True
// means that a new file was set; false also covers a sensor that already has a good match, so it
// is not an error in itself.
bool CameraConnections::tryPickImportedCalibFileForSensor(int sensorIndex)
{
    sensors::SensorConnection entry;
    try {
        // Working on a copy lets the long search go on with consistent data even if the sensor is
        // unplugged meanwhile.
        entry = manager_->connectionCopy(sensorIndex);
    } catch (const sensors::SensorManager::ConnectionNotFoundException&) {
        return false;
    }
    if (!isOpenNI2SensorUid(entry.sensorUid) && !sensorUidUsesCalibrationFile(entry.sensorUid))
        return false;
    {
        // The lock lives only in this block. It must be free before the folder scan, which may
        // take long, and before setSensorSettingString, whose refresh locks the same mutex.
        std::lock_guard lock(modelMutex_);
        const auto found = states_.find(entry.uniqueId);
        if (found == states_.end()) {
            Tlog::line() << "No sensor state for the calibration search of " << entry.driverName() << ", SensorUID "
                         << entry.sensorUid << std::endl;
            return false;
        }
        if (found->second.calibMatch == ::CAM_MATCH_GOOD)
            return false;
    }
    // The provider is asked on each search, so a changed folder takes effect without a restart.
    // The test comes first because calling an empty std::function throws.
    const QString folder = calibrationsFolderProvider() ? calibrationsFolderProvider()() : QString();
    if (folder.isEmpty()) {
        Tlog::line() << "No calibrations folder is known; no calibration file searched." << std::endl;
        return false;
    }
    // Subfolders are included. The iterator promises no order, so if several files fit, which one
    // is found first is not fixed.
    QDirIterator files(folder, {"*.dc2", "*.cal"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // An absolute path keeps the stored setting valid whatever the working directory is later.
        const QString path = QFileInfo(files.next()).absoluteFilePath();
        // The search passes force as true, whereas refreshSensorState passes false. Only a good
        // match is accepted; a merely usable file is skipped.
        if (matchOfCalibrationFile(entry, path, true) == ::CAM_MATCH_GOOD) {
            setSensorSettingString(sensorIndex, calibFileKey, path);
            return true;
        }
    }
    return false;
}

// Returns how many sensors received a new file. Sensors that already match well add nothing to the
// count, and the list length is read again at each step because a search can outlast an
// unplugging.
int CameraConnections::tryPickImportedCalibFileForAllMismatchSensors()
{
    int updated = 0;
    for (int i = 0; i < numConnectedSensors(); ++i)
        updated += tryPickImportedCalibFileForSensor(i) ? 1 : 0;
    return updated;
}

// ------------------------------------------------ problems and messages

CameraConnections::SensorProblem CameraConnections::sensorProblem(int sensorIndex)
{
    // Combines what the manager knows about the connection with the cached state; one lock covers
    // the state from lookup to use. The state may be null.
    std::lock_guard lock(modelMutex_);
    const ::SensorProblem connection = manager_->connectionProblemAt(sensorIndex);
    return static_cast<SensorProblem>(sensorProblemFor(connection, stateForLocked(sensorIndex)));
}

CameraConnections::SensorWarning CameraConnections::sensorWarning(int sensorIndex)
{
    std::lock_guard lock(modelMutex_);
    // The USB type is passed as text and judged together with the cached state, so a warning can
    // come from either.
    const QString usbType = QString::fromStdString(
        manager_->deviceInfoText(sensorIndex, sensors::SensorManager::DeviceInfoField::UsbTypeDescriptor));
    return static_cast<SensorWarning>(sensorWarningFor(usbType, stateForLocked(sensorIndex)));
}

int CameraConnections::getFirstSensorWithProblem()
{
    const int n = numConnectedSensors();
    for (int i = 0; i < n; ++i)
        if (sensorProblem(i) != SENSOR_PROBLEM_NONE)
            return i;
    return -1;
}

int CameraConnections::getFirstSensorWithWarning()
{
    const int n = numConnectedSensors();
    for (int i = 0; i < n; ++i)
        if (sensorWarning(i) != SENSOR_WARNING_NONE)
            return i;
    return -1;
}

// The class's own enums and the global ones are converted by number here and in the status
// getters, so both sets must keep the same values in the same order.
QString CameraConnections::getErrorMessage(Status status, SensorProblem problem)
{
    return errorMessageFor(static_cast<::Status>(status), static_cast<::SensorProblem>(problem));
}

QString CameraConnections::getErrorMessageGeneral()
{
    const Status status = getCurrentStatus();
    if (status == STATUS_NO_3D_SENSOR) {
        // The user named a sequence to play as a camera: say why it is not
        // there instead of asking for a sensor.
        const std::string problem = manager_->missingPlaybackCameraProblem();
        if (!problem.empty())
            return tr("The playback camera's sequence cannot be read:") + "\n" + QString::fromStdString(problem);
    }
    // The message takes its detail from the first problem in list order; further sensors with
    // problems do not show until that one is resolved.
    const int index = getFirstSensorWithProblem();
    return getErrorMessage(status, index < 0 ? SENSOR_PROBLEM_NONE : sensorProblem(index));
}

QString CameraConnections::getWarningMessage(Status status, SensorWarning warning)
{
    return warningMessageFor(static_cast<::Status>(status), static_cast<::SensorWarning>(warning));
}

// A negative index means no sensor has a warning, which is what getWarningMessageGeneral passes
// when its search finds nothing.
QString CameraConnections::getWarningMessage(int sensorIndex)
{
    return getWarningMessage(getCurrentStatus(), sensorIndex < 0 ? SENSOR_WARNING_NONE : sensorWarning(sensorIndex));
}

QString CameraConnections::getWarningMessageGeneral() { return getWarningMessage(getFirstSensorWithWarning()); }

// ------------------------------------------------------ device information

QString CameraConnections::sensorName(int sensorIndex)
{
    return QString::fromStdString(manager_->displayNameAt(sensorIndex));
}

QString CameraConnections::sensorSerial(int sensorIndex) { return QString::fromStdString(manager_->serialAt(sensorIndex)); }

QString CameraConnections::sensorFirmware(int sensorIndex)
{
    return QString::fromStdString(manager_->deviceInfoText(sensorIndex, sensors::SensorManager::DeviceInfoField::Firmware));
}

QString CameraConnections::sensorProductLine(int sensorIndex)
{
    return QString::fromStdString(
        manager_->deviceInfoText(sensorIndex, sensors::SensorManager::DeviceInfoField::ProductLine));
}

QString CameraConnections::sensorUSBTypeDescriptor(int sensorIndex)
{
    return QString::fromStdString(
        manager_->deviceInfoText(sensorIndex, sensors::SensorManager::DeviceInfoField::UsbTypeDescriptor));
}

// The USB part is added only when the device reports it: "Name (USB 3.2)", otherwise just "Name".
QString CameraConnections::sensorNameAndUSBTypeDesc(int sensorIndex)
{
    const QString usbType = sensorUSBTypeDescriptor(sensorIndex);
    return sensorName(sensorIndex) + (usbType.isEmpty() ? QString() : " (USB " + usbType + ")");
}

// The order is that of the manager's list, so the index returned by preferredResolution for the
// same isDepth points into this list.
QStringList CameraConnections::supportedResolutions(int sensorIndex, bool isDepth)
{
    QStringList out;
    for (const auto& [w, h] : manager_->supportedResolutionsAt(sensorIndex, isDepth))
        out << QString::number(w) + " x " + QString::number(h);
    return out;
}

// Finds the list position of the resolution closest to the model's default, as chosen by the
// manager. With a default of 1280 x 720 and a list of 640 x 480 and 1280 x 720 the result is 1. If
// the manager settles on 640 x 480 instead, strict mode gives -1 and the other mode gives its
// position, 0.
int CameraConnections::preferredResolution(int sensorIndex, bool isDepth, bool strictMode)
{
    // Outside strict mode a failure reads as 0, the first entry, so a caller cannot tell it from a
    // real choice and must check separately for an empty list.
    const int failure = strictMode ? -1 : 0;
    int w0 = 0, h0 = 0;
    defaultResolutionForSensorUid(manager_->sensorUidAt(sensorIndex), isDepth, w0, h0);
    if (w0 == 0 || h0 == 0)
        return failure;
    const auto best = manager_->preferredResolutionAt(sensorIndex, isDepth, {w0, h0});
    if (best.first <= 0 || best.second <= 0)
        return failure;
    if (strictMode && best != std::make_pair(w0, h0))
        return -1;
    const auto list = manager_->supportedResolutionsAt(sensorIndex, isDepth);
    const auto at = std::find(list.begin(), list.end(), best);
    return at == list.end() ? failure : static_cast<int>(at - list.begin());
}

// ------------------------------------------------------------ warm-up

SensorWarmupTracker* CameraConnections::warmupTrackerFor(int sensorIndex, const char* function)
{
    // A negative index is the ordinary case of no sensor being chosen and stays silent, while a
    // missing state for a real index is logged as an error. Null is also returned for a model
    // without warm-up. The caller must hold modelMutex_ while using the tracker.
    if (sensorIndex < 0)
        return nullptr;
    const SensorState* state = stateForLocked(sensorIndex);
    if (!state) {
        Tlog::line().markError() << function << ": no sensor state for index " << sensorIndex << " (" << __FILE__
                                 << ")" << std::endl;
        return nullptr;
    }
    return state->warmup.get();
}

void CameraConnections::onSensorHasStartedOrStoppedCapturing(int sensorIndex, bool started, int64_t sessionTimeUs)
{
    std::lock_guard lock(modelMutex_);
    SensorWarmupTracker* tracker = warmupTrackerFor(sensorIndex, "onSensorHasStartedOrStoppedCapturing");
    if (!tracker)
        return;
    if (started) {
        tracker->onCaptureStarted();
    } else {
        // The session time arrives in microseconds and is kept in whole milliseconds: 1500900
        // becomes 1500. It is saved on stopping, and on starting the passed time is ignored.
        tracker->setSessionTimeMs(sessionTimeUs / 1000);
        tracker->saveState();
    }
}

void CameraConnections::setPrimaryCamCurrentSessionTimeUs(qlonglong currentSessionTimeUs)
{
    // Looked up before the lock is taken, because the lookup reads the setting through access_,
    // which was given the same mutex.
    const int primary = getPrimary3DSensorIndexFromSetting();
    std::lock_guard lock(modelMutex_);
    SensorWarmupTracker* tracker = warmupTrackerFor(primary, "setPrimaryCamCurrentSessionTimeUs");
    if (!tracker)
        return;
    tracker->setSessionTimeMs(currentSessionTimeUs / 1000);
    tracker->saveState();
}

// Returns 0 both for a sensor without a tracker and for one with no time yet. Above 16777216 ms,
// about 4.7 hours, a float no longer holds each single millisecond, so larger values are rounded.
float CameraConnections::sessionWarmUpMs(int sensorIndex)
{
    std::lock_guard lock(modelMutex_);
    SensorWarmupTracker* tracker = warmupTrackerFor(sensorIndex, "sessionWarmUpMs");
    return tracker ? static_cast<float>(static_cast<int32_t>(tracker->sessionMs())) : 0.0f;
}

float CameraConnections::systemWarmUpMs(int sensorIndex)
{
    std::lock_guard lock(modelMutex_);
    SensorWarmupTracker* tracker = warmupTrackerFor(sensorIndex, "systemWarmUpMs");
    return tracker ? static_cast<float>(static_cast<int32_t>(tracker->systemMs())) : 0.0f;
}

int CameraConnections::warmupSeconds(int sensorIndex, bool completeSystemWarmup)
{
    return manager_->warmupSecondsAt(sensorIndex, completeSystemWarmup);
}

// Without a connected primary sensor the answer is false, and the negative index never reaches the
// manager.
bool CameraConnections::doesPrimarySensorNeedWarmup()
{
    const int primary = getPrimary3DSensorIndexFromSetting();
    return primary >= 0 && needsWarmup(manager_->sensorUidAt(primary));
}

int CameraConnections::getRemainingWarmupTimeSecs() { return 1; }
