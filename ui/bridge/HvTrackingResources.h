#pragma once

// Turns the user's primary 3D sensor and that sensor's stored settings into a
// running camera driver with its capture pipeline, starts and stops it, and
// runs the driver's white balance. Lives on the engine thread; the live
// scanning item queues its start and stops it blocking-queued.

#include "capture/SensorCapture.h"
#include "capture/SensorDataRepo.h"
#include "drivers/CameraDriverParams.h"
#include "drivers/CameraDriverRegistry.h"

#include <QObject>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CameraConnections;

namespace cameraDrivers {
struct RealsenseParams;
}

// Stores the stream mode and makes the four stream switches one-hot for it
// (2 colour, 4 infrared as colour, 5 the secondary infrared); any other mode
// is an internal error.
void setStreamMode(cameraDrivers::StreamSelection& settings, int mode);
// The stream settings a model starts with.
cameraDrivers::StreamSelection postGrabSettingsForSensorUid(int sensorUid);
// "W,H" (blanks around the parts allowed) -> (W, H); anything else 0 x 0.
std::pair<int, int> parseResolutionSetting(const QString& text);

class HvTrackingResources : public QObject {
    Q_OBJECT
public:
    // How the RealSense holder is built (the capture set-up unless replaced)
    // and which context answers which model a serial is; tests script both.
    using RealsenseSetUp = std::function<void(ApiSensor& holder, const cameraDrivers::RealsenseParams& params,
                                              std::function<void(std::int32_t)> statusCallback)>;
    using ContextLookup = std::function<cameraDrivers::CameraDriverContext*()>;

    explicit HvTrackingResources(QObject* parent = nullptr);

    // Where the sensor connection model is found (the program hands over the
    // one QML created) and who is told the calibration path in use.
    static void setCameraConnectionsProvider(std::function<CameraConnections*()> provider);
    // The model the provider answers; null without a provider or before QML
    // made one.
    static CameraConnections* cameraConnections();
    static void setCalibrationPathObserver(std::function<void(const QString&)> observer);
    // Called inside the catch block of a slot that would let an exception
    // out, with the slot's name.
    static void setSlotExceptionReporter(std::function<void(const char*)> reporter);

    void setRealsenseSetUp(RealsenseSetUp setUp) { realsenseSetUp_ = std::move(setUp); }
    void setRealsenseContextLookup(ContextLookup lookup) { realsenseContext_ = std::move(lookup); }

    // -1 without a sensor, else the driver's capture time.
    int64_t currentCaptureTimeUs();

    std::atomic<bool> computePyramidsDuringFrameGrab{false};
    // The sensor, replaced on the engine thread while the GUI thread's items
    // read it each frame: other threads take it through currentSensor(), the
    // engine thread replaces it through setSensor().
    boost::shared_ptr<ApiSensor> sensor;
    boost::shared_ptr<ApiSensor> currentSensor() const { return boost::atomic_load(&sensor); }
    void setSensor(boost::shared_ptr<ApiSensor> replacement) { boost::atomic_store(&sensor, std::move(replacement)); }
    std::shared_ptr<sensors::SensorDataRepo> sensorDataRepo;
    std::atomic<int64_t> lastCaptureTimeUs{0};

signals:
    void camStreamingStatusChanged(int status);
    void cameraStartedStreamingResults(bool success, int calibWidth, int calibHeight);
    void cameraStopped();
    void pgpWarningCamHasNoHardwareTimestamps();
    void pgpErrorNoRSCorrectionActive();
    void nonOptimalDefaultResolutionSelected(bool badColorDef, bool badDepthDef);

public slots:
    void startSensorCapturing();
    void performWhiteBalanceAndSave();
    void deleteSensor();

private:
    void createSensor();
    boost::shared_ptr<ApiSensor> buildSensorForPrimary();
    void setUpRealsense(ApiSensor& holder, CameraConnections& model, int index, const std::string& serial,
                        const QString& config, const QString& calibration, float laserPower, int defCalibStatus);

    RealsenseSetUp realsenseSetUp_;
    ContextLookup realsenseContext_;
};
