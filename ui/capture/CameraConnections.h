/*
 * Declares the object that QML can bind to: properties and invokables answer questions about the
 * connected sensors, and shared signals tell bindings when to ask again. A device event enters
 * through onDeviceConnectionChanged, is applied on the worker thread of the SensorManager held in
 * manager_, and is reported back through onConnectionEventProcessed. Callers address a sensor by
 * its position in the manager's list, whereas the state kept here is stored under a 64-bit id.
 * Since the worker and the interface can both reach this object, it carries a mutex and atomic
 * members. The manager hooks have to be installed before the first event is queued.
 */
#pragma once

// The one object that knows which depth sensors and cameras are plugged in,
// which of them the user chose as the primary 3D sensor and as the camera for
// high-resolution photographs, each sensor's settings and derived state
// (calibration match, fallback calibration, warm-up), and whether the system
// is ready to scan. Device events only queue here; the sensor manager's
// worker applies them and this object's change signals follow from there.

#include "ui/capture/DeviceConnectionEvent.h"
#include "ui/capture/SensorManager.h"
#include "ui/capture/SensorStatus.h"
#include "ui/capture/SensorWarmupTracker.h"

#include <QMetaType>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// QVariant and queued signal delivery need the event type known to Qt's meta-type system. The
// macro has to stand at global scope, after the complete struct definition.
Q_DECLARE_METATYPE(DeviceConnectionEvent)

class CameraConnections : public QObject {
    Q_OBJECT
    Q_PROPERTY(int upd READ getUpd NOTIFY updChanged)
    Q_PROPERTY(bool readyForScanning READ getIsGoodCameraConnected NOTIFY goodCamConnectedStatusChanged)
    Q_PROPERTY(Status status READ getCurrentStatus NOTIFY goodCamConnectedStatusChanged)
    Q_PROPERTY(QString warningMessage READ getWarningMessageGeneral NOTIFY warningMessageChanged)
    Q_PROPERTY(QString errorMessage READ getErrorMessageGeneral NOTIFY goodCamConnectedStatusChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(int numConnectedSensors READ numConnectedSensors NOTIFY connectionStatusChanged)
    Q_PROPERTY(int primary3DSensorIndexFromSetting READ getPrimary3DSensorIndexFromSetting NOTIFY
                   primarySensorSettingChanged)
    Q_PROPERTY(int primary3DSensorUID READ getPrimary3DSensorUID NOTIFY primarySensorSettingChanged)
    Q_PROPERTY(QString primary3DSensorName READ getPrimary3DSensorName NOTIFY primarySensorSettingChanged)
    Q_PROPERTY(int firstConnected3DCamIndex READ getFirstConnected3DCamera NOTIFY goodCamConnectedStatusChanged)
    Q_PROPERTY(bool primarySensorNeedsWarmup READ doesPrimarySensorNeedWarmup NOTIFY primarySensorSettingChanged)
    Q_PROPERTY(int remainingWarmupTime READ getRemainingWarmupTimeSecs NOTIFY connectionStatusChanged)
    Q_PROPERTY(int camIndexForHighResPicturesFromSetting READ getCamIndexForHighResPicturesFromSetting NOTIFY
                   highResCamSettingChanged)
    Q_PROPERTY(int camForHighResPicturesIsUniqueFromSetting READ camForHighResPicturesIsUniqueFromSettingAsInt NOTIFY
                   highResCamSettingChanged)
    Q_PROPERTY(bool camForHighResPicturesIsTabletCam READ camForHighResPicturesIsTabletCam NOTIFY
                   highResCamSettingChanged)
    Q_PROPERTY(bool camForHighResPicturesHasBadPreviewStream READ camForHighResPicturesHasBadPreviewStream NOTIFY
                   highResCamSettingChanged)
    Q_PROPERTY(int numAvailableHighResCams READ numAvailableHighResCams NOTIFY connectionStatusChanged)
    Q_PROPERTY(int numAvailableTabletCams READ numAvailableTabletCams NOTIFY connectionStatusChanged)
    Q_PROPERTY(int numAvailable3DSensor2DCams READ numAvailable3DSensor2DCams NOTIFY connectionStatusChanged)
    Q_PROPERTY(QStringList defCalibTextList READ getDefCalibTextList CONSTANT)
    Q_PROPERTY(QString legacySettingDriverName READ legacySettingDriverName WRITE setLegacySettingDriverName)
    Q_PROPERTY(QString legacySettingCalibPath READ legacySettingCalibPath WRITE setLegacySettingCalibPath)
    Q_PROPERTY(QString legacySettingConfigPath READ legacySettingConfigPath WRITE setLegacySettingConfigPath)
    Q_PROPERTY(bool haveLegacySettings READ haveLegacySettings NOTIFY haveLegacySettingsChanged)

public:
    // The values rise with the quality of the match, so a new state has to be numbered by its
    // rank.
    enum CalibFileMatchStatus { CAM_MISMATCH = 0, CAM_MATCH_USABLE = 1, CAM_MATCH_GOOD = 2 };
    Q_ENUM(CalibFileMatchStatus)
    enum DefaultCalibrationStatus {
        DEFCALIB_UNKNOWN = 0,
        DEFCALIB_NONE = 1,
        DEFCALIB_CHINA = 2,
        DEFCALIB_THAILAND = 3,
        // Equals the number of values before it (0 to 3), so it can serve as a loop bound or array
        // size only while those stay contiguous and it stays last.
        DEFCALIB_COUNT = 4
    };
    Q_ENUM(DefaultCalibrationStatus)
    enum SensorProblem {
        // Inside this class SensorProblem means this nested enum and hides the type of the same
        // name that SensorManager::connectionProblemAt returns. C++ does not convert one enum type
        // to another implicitly, so passing a value across needs a cast or a mapping.
        SENSOR_PROBLEM_NONE = 0,
        SENSOR_PROBLEM_CALIBRATION = 1,
        SENSOR_PROBLEM_CONFIGURATION = 2,
        SENSOR_PROBLEM_CONNECTION = 3,
        SENSOR_PROBLEM_USB_TYPE_DESC = 4
    };
    Q_ENUM(SensorProblem)
    enum SensorWarning {
        SENSOR_WARNING_NONE = 0,
        SENSOR_WARNING_DEFAULT_CALIBRATION = 1,
        SENSOR_WARNING_BAD_USB_TYPE_DESC = 2
    };
    Q_ENUM(SensorWarning)
    enum Status {
        STATUS_OK = 0,
        STATUS_NO_3D_SENSOR = 1,
        STATUS_NO_PRIMARY_SENSOR = 2,
        STATUS_SENSOR_PROBLEM = 3,
        STATUS_OTHER_PROBLEM = 4,
        // The numbers are no scale of severity: a warning is 5, although the problem states are 1
        // to 4. Compare by name, not with < or >.
        STATUS_WARNING = 5
    };
    Q_ENUM(Status)
    enum SensorUniqueNumber {
        // Treat these numbers as permanent. The manager hashes a sensor's numeric id into its
        // uniqueId, and that id is part of the settings key, so giving a sensor another number
        // would cut it off from its stored settings.
        PRIMESENSE_LONG_RANGE = 0,
        PRIMESENSE_SHORT_RANGE = 1,
        XTION_LONG_RANGE = 2,
        INTEL_R200 = 3,
        TETRAVUE_PROTOTYPE_A = 4,
        MANTIS_VISION_F5 = 5,
        MANTIS_VISION_POCKET_CAM = 6,
        MANTIS_VISION_AQUILA = 7,
        SAMSUNG_MANTIS = 8,
        INUITIVE_M31M = 9,
        INUITIVE_M31L = 10,
        TANGO_MANTIS = 11,
        TANGO_PMD = 12,
        MANTIS_VISION_F6 = 13,
        DATASET_DRIVER_PLAYBACK = 14,
        INTEL_REALSENSE_GENERAL = 15,
        INTEL_REALSENSE_D435 = 16,
        // The list is grouped by family and not sorted by value: 23 stands between 16 and 17, and
        // 24 comes before 22. C++ accepts two enumerators with the same value silently, so check
        // the whole list before taking a number for a new sensor.
        INTEL_REALSENSE_D435I = 23,
        INTEL_REALSENSE_D415 = 17,
        INTEL_REALSENSE_D400 = 18,
        INTEL_REALSENSE_D410 = 19,
        INTEL_REALSENSE_D420 = 20,
        INTEL_REALSENSE_D430 = 21,
        INTEL_REALSENSE_D455 = 24,
        INTEL_REALSENSE_D465 = 22,
        INTEL_REALSENSE_L515 = 30,
        ORBBEC_ASTRA = 50,
        ORBBEC_ASTRA_S = 51,
        ORBBEC_ASTRA_PRO = 52,
        STRUCTURE_CORE_GENERAL = 70,
        STRUCTURE_CORE_COLOR = 71,
        STRUCTURE_CORE_FISHEYE = 72,
        IMU_D435I = 500,
        IMU_L515 = 502,
        IMU_D455 = 503,
        IMU_STRUCTURE_CORE = 501,
        INTEGRATED_TABLET_CAM_ANDROID = 1000,
        INTEGRATED_TABLET_CAM_WIN32 = 1001,
        // The two negative values are not devices. SensorManager::addConnection skips ids -1 and
        // -2, and sensorUidAt answers -2 for an index outside the list.
        UNKNOWN_SENSOR = -1,
        NO_SENSOR_CONNECTED = -2
    };
    Q_ENUM(SensorUniqueNumber)

    // What the model reaches outside itself; tests replace each part.
    struct Environment {
        // An empty function is accepted: the manager then works with EmptyCameraDriverContext, as
        // it does when a lookup returns null.
        sensors::SensorManager::ContextLookup contextLookup = sensors::SensorManager::systemContextLookup();
        // The manager calls this on its worker thread before it adds a sensor with a boot time. A
        // blocking function therefore holds back the events queued behind that sensor, and an
        // empty one skips the wait.
        sensors::SensorManager::Sleeper bootSleep = sensors::SensorManager::steadySleep();
        SensorWarmupTracker::UtcClock warmupClock = SensorWarmupTracker::systemUtcClock();
    };

    explicit CameraConnections(QObject* parent = nullptr);
    CameraConnections(Environment environment, QObject* parent = nullptr);
    ~CameraConnections() override;

    // Where the imported calibration files live (the program sets this at
    // start-up); without it the automatic calibration search finds nothing.
    static void setCalibrationsFolderProvider(std::function<QString()> provider);

    // The reference leads to the object owned by manager_, so it must not be kept beyond the life
    // of this one.
    sensors::SensorManager& sensorManager() { return *manager_; }

    // --- connection model
    Q_INVOKABLE void clear();
    Q_INVOKABLE void addAndroidTabletIntegratedHighResCamera(QString deviceName, QString deviceID, int index);
    Q_INVOKABLE void importLegacySettings();
    Q_INVOKABLE bool isBusy();
    // Counts the changes of the connection list.
    int getUpd();
    Q_INVOKABLE int numConnectedSensors();
    // An index is only a position in the current connection list. With sensors A, B and C
    // connected, removing A moves C from index 2 to index 1, so fetch the index again after a
    // connection change instead of storing it.
    Q_INVOKABLE SensorUniqueNumber sensorUID(int sensorIndex);
    Q_INVOKABLE Status getCurrentStatus();
    Q_INVOKABLE bool getIsGoodCameraConnected();
    Q_INVOKABLE int getFirstConnected3DCamera();
    Q_INVOKABLE int getPrimary3DSensorIndexFromSetting();
    Q_INVOKABLE int getPrimary3DSensorUID();
    Q_INVOKABLE QString getPrimary3DSensorName();
    Q_INVOKABLE bool setPrimary3DSensor(int sensorIndex);
    Q_INVOKABLE int pickAndSetPreferredPrimary3DSensor();
    Q_INVOKABLE bool canSensorBePrimary(int sensorIndex);
    Q_INVOKABLE int getCamIndexForHighResPicturesFromSetting();
    Q_INVOKABLE bool camForHighResPicturesIsUniqueFromSetting();
    Q_INVOKABLE bool camForHighResPicturesIsTabletCam();
    Q_INVOKABLE bool camForHighResPicturesHasBadPreviewStream();
    Q_INVOKABLE int pickAndSetPreferredCamForHighResPictures();
    Q_INVOKABLE bool setCamForHighResPictures(int sensorIndex, bool useUniqueDeviceID);
    Q_INVOKABLE bool canSensorTakeHighResPics(int sensorIndex);
    Q_INVOKABLE int nextHighResCamIndex(int fromSensorIndex);

    // --- per-sensor settings
    Q_INVOKABLE int getSensorSettingInt(int sensorIndex, QString settingName, int naValue);
    Q_INVOKABLE double getSensorSettingReal(int sensorIndex, QString settingName, double naValue);
    Q_INVOKABLE QString getSensorSettingString(int sensorIndex, QString settingName, QString naValue);
    Q_INVOKABLE void setSensorSettingInt(int sensorIndex, QString settingName, int value);
    Q_INVOKABLE void setSensorSettingReal(int sensorIndex, QString settingName, double value);
    Q_INVOKABLE void setSensorSettingString(int sensorIndex, QString settingName, QString value);
    Q_INVOKABLE QString calibrationFilePath(int sensorIndex);
    Q_INVOKABLE QString primarySensorCalibrationFilePath();
    Q_INVOKABLE QString resolutionString(int sensorIndex);
    Q_INVOKABLE int whiteBalanceIndex(int sensorIndex);
    Q_INVOKABLE bool doesSensorNeedACalibrationFile(int sensorIndex);

    Q_INVOKABLE QString calibFileKeyConstant() const;
    Q_INVOKABLE QString configFileKeyConstant() const;
    Q_INVOKABLE QString colorResolutionStringKeyConstant() const;
    Q_INVOKABLE QString depthResolutionStringKeyConstant() const;
    Q_INVOKABLE QString whiteBalanceKeyConstant() const;
    Q_INVOKABLE QString useIRAsColorForTrackingKeyConstant() const;
    Q_INVOKABLE QString defCalibrationSettingKeyConstant() const;
    Q_INVOKABLE QString ambientLightSettingKeyConstant() const;
    Q_INVOKABLE QString forceROISettingKeyConstant() const;
    Q_INVOKABLE QString laserPowerKeyConstant() const;

    // --- calibration state and search
    Q_INVOKABLE CalibFileMatchStatus calibrationMatchForSensor(int sensorIndex);
    Q_INVOKABLE DefaultCalibrationStatus defCalibStatus(int sensorIndex);
    Q_INVOKABLE QString defCalibText(DefaultCalibrationStatus status);
    Q_INVOKABLE QStringList getDefCalibTextList();
    Q_INVOKABLE int tryPickImportedCalibFileForAllMismatchSensors();

    // --- problems, warnings and messages
    Q_INVOKABLE SensorProblem sensorProblem(int sensorIndex);
    Q_INVOKABLE SensorWarning sensorWarning(int sensorIndex);
    Q_INVOKABLE int getFirstSensorWithProblem();
    Q_INVOKABLE int getFirstSensorWithWarning();
    Q_INVOKABLE QString getErrorMessage(Status status, SensorProblem problem);
    Q_INVOKABLE QString getErrorMessageGeneral();
    Q_INVOKABLE QString getWarningMessage(Status status, SensorWarning warning);
    // Shares its name with the two-argument form above; the number of arguments decides which one
    // a QML call reaches.
    Q_INVOKABLE QString getWarningMessage(int sensorIndex);
    Q_INVOKABLE QString getWarningMessageGeneral();

    // --- device information
    Q_INVOKABLE QString sensorName(int sensorIndex);
    Q_INVOKABLE QString sensorSerial(int sensorIndex);
    Q_INVOKABLE QString sensorFirmware(int sensorIndex);
    Q_INVOKABLE QString sensorProductLine(int sensorIndex);
    Q_INVOKABLE QString sensorUSBTypeDescriptor(int sensorIndex);
    Q_INVOKABLE QString sensorNameAndUSBTypeDesc(int sensorIndex);
    Q_INVOKABLE QStringList supportedResolutions(int sensorIndex, bool isDepth);
    Q_INVOKABLE int preferredResolution(int sensorIndex, bool isDepth, bool strictMode);

    // --- warm-up
    Q_INVOKABLE float sessionWarmUpMs(int sensorIndex);
    Q_INVOKABLE float systemWarmUpMs(int sensorIndex);
    Q_INVOKABLE int warmupSeconds(int sensorIndex, bool completeSystemWarmup);
    Q_INVOKABLE bool doesPrimarySensorNeedWarmup();
    Q_INVOKABLE int getRemainingWarmupTimeSecs();

    // --- counts and legacy settings (properties)
    int numAvailableHighResCams();
    int numAvailableTabletCams();
    int numAvailable3DSensor2DCams();
    // The property is declared int while the invokable answers bool, so this adapter maps true to
    // 1 and false to 0.
    int camForHighResPicturesIsUniqueFromSettingAsInt() { return camForHighResPicturesIsUniqueFromSetting() ? 1 : 0; }
    QString legacySettingDriverName() const { return legacyDriverName_; }
    QString legacySettingCalibPath() const { return legacyCalibPath_; }
    QString legacySettingConfigPath() const { return legacyConfigPath_; }
    // The three legacy setters only store the text and emit nothing. Their properties declare no
    // NOTIFY signal either, so a QML binding is not told of a new value.
    void setLegacySettingDriverName(const QString& value) { legacyDriverName_ = value; }
    void setLegacySettingCalibPath(const QString& value) { legacyCalibPath_ = value; }
    void setLegacySettingConfigPath(const QString& value) { legacyConfigPath_ = value; }
    bool haveLegacySettings() const;

    // "SensorSettings/<uniqueId>/<name>"; empty for an index outside the list.
    QString sensorSettingKey(int sensorIndex, const QString& settingName);

signals:
    // Also refreshes remainingWarmupTime and the three numAvailable counts, not just
    // numConnectedSensors. A countdown bound to the warm-up time moves only when this is emitted.
    void connectionStatusChanged();
    // The NOTIFY signal of four properties: the camera's index, its unique flag, and whether it is
    // a tablet camera or has a bad preview stream.
    void highResCamSettingChanged();
    // Four bindings hang on this: the primary sensor's index, UID, name and need for warm-up. A
    // change to one of them that is not followed by this signal stays invisible in QML.
    void primarySensorSettingChanged();
    void sensorSettingChanged();
    void addedSensor();
    void updChanged();
    void isBusyChanged();
    // Notifies readyForScanning, status, errorMessage and firstConnected3DCamIndex together, so it
    // is due when any of the four changes, even if readiness itself stays the same. The warning
    // text has a signal of its own.
    void goodCamConnectedStatusChanged();
    void cleared();
    void importFilesCompleted(int importedFilesCount, bool isCancelled);
    void haveLegacySettingsChanged();
    void warningMessageChanged();

public slots:
    // The list is not yet updated when this returns, since the worker may first have to wait for
    // the device to boot. Read the result after a change signal, not directly after the call.
    void onDeviceConnectionChanged(DeviceConnectionEvent cEvent);
    void onSensorHasStartedOrStoppedCapturing(int sensorIndex, bool started, int64_t sessionTimeUs);
    void setPrimaryCamCurrentSessionTimeUs(qlonglong currentSessionTimeUs);

private slots:
    bool tryPickImportedCalibFileForSensor(int sensorIndex);

private:
    void connectChains();
    // Must run before an event can be queued. The worker reads the hook functions without a lock,
    // and only the push of the first event orders their assignment before that read.
    void installManagerHooks();
    // Takes the entry itself instead of an index, so the work stays tied to this sensor even if
    // the list shifts meanwhile.
    void refreshSensorState(const sensors::SensorConnection& entry);
    // Has the arguments of the manager's onEventProcessed hook. The worker thread calls that hook
    // after each event, including one that left the list as it was, such as a second arrival of
    // the same device; changed is false then.
    void onConnectionEventProcessed(const DeviceConnectionEvent& event, bool changed);
    void bumpUpd();
    // Runs after a setter stored a new value.
    void afterSensorSettingChanged(int sensorIndex);
    // The tracker of a sensor, looked up with the model mutex held by the caller.
    SensorWarmupTracker* warmupTrackerFor(int sensorIndex, const char* function);
    // As with the manager's methods ending in Locked, the caller already holds the mutex. A
    // std::mutex cannot be locked twice by one thread, so this must not lock modelMutex_ itself,
    // and the returned pointer should be used before the caller lets go of it.
    const SensorState* stateForLocked(int sensorIndex) const;
    QString storedChoice(const QString& key);
    void storeChoice(const QString& key, const QString& value);

    Environment environment_;
    // The manager's worker thread calls back into this object, so it has to be stopped before
    // states_ and modelMutex_ go away. Implicit destruction runs in reverse order of declaration
    // and would reach those two first.
    std::unique_ptr<sensors::SensorManager> manager_;
    std::unique_ptr<QSettings> settings_;
    // Keyed by a 64-bit id instead of the list index, so a sensor keeps its state when an entry
    // before it leaves the list.
    std::map<uint64_t, SensorState> states_;
    // Atomic, so one thread can raise the counter while another reads it without taking
    // modelMutex_.
    std::atomic<int> upd_{0};
    // Starts at -1, which is no valid list index. A cached index goes stale when the list changes,
    // so it has to be renewed with it.
    std::atomic<int> cachedPrimaryIndex_{-1};
    QString legacyDriverName_, legacyCalibPath_, legacyConfigPath_;
    // Mutable so that const methods can lock it. The manager releases its own list mutex before it
    // calls the added, removed and processed hooks, so those may take this mutex and still query
    // the manager.
    mutable std::mutex modelMutex_;
    SensorSettingsAccess access_;
};
