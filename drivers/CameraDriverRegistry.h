#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/shared_ptr.hpp>

#include "drivers/CameraDriver.h"
#include "drivers/CameraDriverParams.h"

namespace cameraDrivers {

// One device a context found.
struct SensorDescription {
    std::int32_t sensorUID = -1;
    std::string serial;
    std::string firmware;
    std::string productLine;
    std::string name;
    std::string usbType;
    std::vector<SizePair> colorResolutions;
    std::vector<SizePair> depthResolutions;
};

// A USB plug or unplug notice; contexts take it by value and do not read it.
struct DeviceEvent {
    bool arrived = false;
};

// The long-lived object of a driver family: lists its devices, answers
// questions about them and hears device events. Every context is a
// function-local static that lives until the process ends, so the base has
// no virtual destructor.
class CameraDriverContext {
public:
    virtual std::vector<SensorDescription> availableSensors() { return {}; }
    // SensorUID of the device with that serial (empty: the first found);
    // -2 no sensor.
    virtual std::int32_t detectSensor(const std::string& serial) = 0;
    virtual std::string sensorSerial(std::int32_t /*sensorUid*/) { return std::string(); }
    virtual std::string sensorName(const std::string& /*serial*/) { return std::string(); }
    virtual void handleDeviceEvent(DeviceEvent) {}
    // Why a device the user named for this family (a recording to play as a
    // camera) is not among the listed ones; empty when nothing is missing.
    virtual std::string missingDeviceProblem() { return std::string(); }

protected:
    CameraDriverContext() = default;
    ~CameraDriverContext() = default;
    CameraDriverContext(const CameraDriverContext&) = delete;
    CameraDriverContext& operator=(const CameraDriverContext&) = delete;

    // Used by the family contexts: initialisation, then device access.
    std::mutex initialisationMutex;
    std::mutex deviceMutex;
};

// The context that knows no devices: what callers get for a name without a
// usable family.
class EmptyCameraDriverContext : public CameraDriverContext {
public:
    static EmptyCameraDriverContext& instance();
    std::int32_t detectSensor(const std::string&) override { return -2; }
};

class CameraDriverFactory {
public:
    virtual ~CameraDriverFactory() = default;
    virtual boost::shared_ptr<CameraDriver> create(const CameraDriverParamsBase& params) = 0;
    virtual CameraDriverContext* context(const boost::property_tree::ptree& config) = 0;
};

// Which camera drivers may be used on this host: the lowest operating
// system major version per driver name, against the host's version that
// start-up stores before any context is asked for.
struct DriverOsRequirements {
    std::int32_t hostOsMajorVersion = 0;
    std::map<std::string, std::int32_t> lowestMajorVersionByName;

    // False for a name outside the table and for a host older than the
    // driver needs.
    bool isDriverAllowed(const std::string& name) const;
};

extern DriverOsRequirements driverMinOsVersionByName;

// The process-wide registry: driver name -> factory.
class CameraDriverRegistry {
public:
    // Built on first use with the factories this program has.
    static CameraDriverRegistry& instance();

    // Throws FactoryObjectAlreadyExists for a name already present.
    void registerFactory(const std::string& name, boost::shared_ptr<CameraDriverFactory> factory);
    std::vector<std::string> registeredDriverNames() const;
    // Throws FactoryObjectDoesNotExist for an unknown name; a driver
    // constructor's exception passes through.
    boost::shared_ptr<CameraDriver> createDriver(const std::string& name, const CameraDriverParamsBase& params);
    // The family's context, or the empty context for an unknown name, a name
    // without a factory, or a host older than the family needs. Never throws
    // for the name.
    CameraDriverContext* context(const std::string& name, const boost::property_tree::ptree& config);
    // context() with the single entry "iniFileLocation" = iniPath.
    CameraDriverContext* contextFor(const std::string& name, const std::string& iniPath);

private:
    CameraDriverRegistry() = default;

    std::map<std::string, boost::shared_ptr<CameraDriverFactory>> factories_;
};

// The driver family of a sensor model, "N/A" for models without one.
std::string driverNameForSensor(std::int32_t sensorUid);

// CameraDriverRegistry::instance().contextFor(name, iniPath).
CameraDriverContext* driverContextFor(const std::string& name, const std::string& iniPath);

} // namespace cameraDrivers
