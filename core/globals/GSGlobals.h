#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/globals/CurrentSensor.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/SensorProperties.h"

class BasicCamera;
class LinearCamera;
class BasicCameraHelper;
class LinearCameraHelper;
class BufferAllocator;
class HVCalibration;
class ThreadPool;

// The scanning engine's process-wide shared state: the selected sensor's
// properties and cameras, the registry of thread pools by owner thread, the
// per-thread scratch allocators, gravity, thread counts and switches, feature
// switches and the queue of shader programs waiting for deletion.
//
// Getters refuse with an internal error when what they return has not been
// set, so a missing sensor surfaces at its first use. A sensor selection is
// built completely before it replaces the previous one, under a lock that the
// camera getters share: readers never see half of two selections.
//
// A published camera helper is never changed: the calibration's own helper
// may be in use by readers that took it through the reference getters, so
// the level maps a selection needs are built on a helper of the selection's
// own. Those helpers are kept per calibration helper and reused when the same
// calibration is selected again, so that re-selecting frees nothing that a
// reader may still be holding by reference.
class GSGlobals {
public:
    static constexpr int kFeatureCount = 4;
    using FeatureSwitches = std::array<bool, kFeatureCount>;

    static GSGlobals& instance();
    static void destroyInstance();

    ~GSGlobals();
    GSGlobals(const GSGlobals&) = delete;
    GSGlobals& operator=(const GSGlobals&) = delete;

    void initialise();
    bool isInitialised() const { return mInitialised; }

    // Takes ownership of `properties`; componentIndex in 0 ... 7.
    bool setSensor(const SensorProperties* properties, HVCalibration& calibration, int componentIndex);
    bool selectSensorCamera(HVCalibration& calibration, int componentIndex);

    BasicCamera& camera() const;
    std::shared_ptr<BasicCamera> cameraPtr() const;
    LinearCamera& linearCamera() const;
    std::shared_ptr<LinearCamera> linearCameraPtr() const;
    BasicCameraHelper& cameraHelper() const;
    std::shared_ptr<BasicCameraHelper> cameraHelperPtr() const;
    LinearCameraHelper& linearCameraHelper() const;
    std::shared_ptr<LinearCameraHelper> linearCameraHelperPtr() const;
    const SensorProperties& sensorProperties() const;
    std::shared_ptr<const SensorProperties> sensorPropertiesPtr() const;
    bool hasSensorProperties() const;

    // The engine's cameras as the camera helper caches look them up.
    EngineCameraSource& engineCameras() { return mEngineCameras; }

    void setRequestedFeatures(const bool requested[kFeatureCount]);
    bool isFeature1Requested() const;
    FeatureSwitches enabledFeatures() const;
    void updateAvailableFeatures();
    // The current sensor's option record with its second byte replaced by
    // whether feature 3 is enabled.
    SensorOptions sensorOptions() const;

    void registerThreadPool(ThreadPool* pool);
    ThreadPool* threadPool();
    void stopIdlePoolThreads();
    BufferAllocator* threadBufferAllocator(int slot);
    BufferAllocator* defaultBufferAllocator() { return threadBufferAllocator(0); }
    void releaseThreadBufferAllocators();

    int workerThreadCount() const { return mSingleThreaded ? 1 : mNumWorkerThreads; }
    int configuredThreadCount() const { return mNumWorkerThreads; }
    int fusionThreadCount() const;

    void setGravity(float x, float y, float z);
    void gravity(float& x, float& y, float& z) const;

    bool isHostDeviceUnset() const { return currentHostDeviceId == 0; }
    std::int32_t hostDeviceId() const { return currentHostDeviceId; }

    void queueShaderProgramDeletion(unsigned shaderA, unsigned shaderB, unsigned program);
    // Hands the queued programs to the GL object registry; needs a current GL context.
    void flushGlDeletionsB();
    std::size_t queuedShaderProgramCount() const;

    void shutdown();

    // The engine-wide texts the capture start writes and the tracking engine,
    // its raw-frame recorder and the scan-file writer read.
    std::string calibrationName() const;
    void setCalibrationName(const std::string& name);
    std::string sensorIdentification() const;
    void setSensorIdentification(const std::string& identification);
    // The engine's sensor-type value; the capture start resets it to 0.
    std::int32_t engineSensorType() const;
    void setEngineSensorType(std::int32_t type);

    // Written directly by the engine start-up, read directly by engine code.
    bool mUseNeon = false;
    std::int32_t mNumWorkerThreads = 1;
    std::int32_t mSceneSizeLimit = 0;
    bool mSingleThreaded = false;

private:
    struct ThreadAllocatorEntry {
        std::unique_ptr<BufferAllocator> allocator;
        std::uint32_t threadId;
        std::uint8_t slot;
    };
    struct ShaderProgram {
        unsigned shaderA, shaderB, program;
    };
    // One complete sensor selection, replaced as a unit.
    struct CameraSelection {
        std::shared_ptr<BasicCamera> camera;
        std::shared_ptr<LinearCamera> linearCamera;
        std::shared_ptr<BasicCameraHelper> cameraHelper;
        std::shared_ptr<LinearCameraHelper> linearCameraHelper;
    };

    class EngineCameras : public EngineCameraSource {
    public:
        explicit EngineCameras(const GSGlobals& globals) : globals_(globals) {}
        bool hasSensorProperties() const override { return globals_.hasSensorProperties(); }
        std::shared_ptr<BasicCamera> cameraPtr() const override;
        std::shared_ptr<BasicCamera> linearCameraPtr() const override;
        std::shared_ptr<BasicCameraHelper> cameraHelperPtr() const override;
        std::shared_ptr<BasicCameraHelper> linearCameraHelperPtr() const override;

    private:
        const GSGlobals& globals_;
    };

    GSGlobals();
    // Builds the cameras of one calibration component for the given properties
    // and applies the short-range substitution; changes nothing of this object.
    CameraSelection buildCameraSelection(HVCalibration& calibration, int componentIndex,
                                         std::shared_ptr<const SensorProperties>& properties) const;
    void commitSelection(CameraSelection selection, std::shared_ptr<const SensorProperties> properties);
    // The current selection, copied under the selection lock; an internal error
    // with the report line when no sensor is set.
    CameraSelection checkedSelection(int reportLine) const;
    std::shared_ptr<const SensorProperties> checkedProperties(int reportLine) const;
    void handShaderProgramsToRegistry();
    // The linear camera and prepared linear helper made for a calibration
    // helper; built on first selection, reused after.
    struct LinearParts {
        std::shared_ptr<LinearCamera> camera;
        std::shared_ptr<LinearCameraHelper> helper;
    };
    LinearParts linearPartsFor(const std::shared_ptr<BasicCameraHelper>& source) const;

    bool mInitialised = false;
    CameraSelection mSelection;
    mutable std::mutex mSelectionMutex; // guards mSelection and currentSensorProperties
    struct PreparedLinearParts {
        std::weak_ptr<BasicCameraHelper> source;
        std::shared_ptr<BasicCamera> sourceCamera; // the camera the parts were made for
        LinearParts parts;
    };
    mutable std::vector<PreparedLinearParts> mPreparedLinearParts;
    mutable std::mutex mPreparedMutex; // guards mPreparedLinearParts
    std::vector<ThreadPool*> mThreadPools;
    std::vector<ThreadAllocatorEntry> mThreadBufferAllocators;
    float mGravity[3] = {0.0f, 0.0f, 0.0f};
    FeatureSwitches mRequestedFeatures{true, true, true, true};
    FeatureSwitches mAvailableFeatures{false, false, false, false};
    std::vector<ShaderProgram> mShaderProgramsToDelete;  // under mMutex: queued on any thread
    mutable std::mutex mMutex;
    mutable std::mutex mTextMutex; // guards the two engine-wide texts and the sensor type
    std::string mCalibrationName = "default_calibration";
    std::string mSensorIdentification;
    std::int32_t mEngineSensorType = 0;
    EngineCameras mEngineCameras{*this};
};
