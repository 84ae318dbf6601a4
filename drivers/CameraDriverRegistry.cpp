/*
 * Maps driver names to the factories that create camera drivers and supply their contexts. The
 * registry gets its factories when instance() first runs, and driverContextFor() goes through it
 * to contextFor() and context(). A factory's context is reached only when the name passes the OS
 * version table and has a factory; otherwise the caller gets the shared empty context. Creating a
 * driver is stricter and throws for an unknown name.
 */
#include "drivers/CameraDriverRegistry.h"

#include "drivers/openni2/OpenNI2DriverFactory.h"
#include "drivers/realsense/LibrealsenseDriver.h"

namespace cameraDrivers {

namespace {

DriverOsRequirements buildDriverOsRequirements()
{
    DriverOsRequirements requirements;
    requirements.lowestMajorVersionByName = {
        {"Realsense", 10}, {"OpenNI2", 7}, {"DatasetDriver", 0}, {"IntegratedTabletCam_Windows", 0}};
    return requirements;
}

} // namespace

DriverOsRequirements driverMinOsVersionByName = buildDriverOsRequirements();

// A minimum of 0 admits every host with a non-negative version. With hostOsMajorVersion at 7,
// OpenNI2 (7) passes and Realsense (10) does not; at the default 0 both are refused, so the host
// version must be stored before context() is called.
bool DriverOsRequirements::isDriverAllowed(const std::string& name) const
{
    const auto entry = lowestMajorVersionByName.find(name);
    return entry != lowestMajorVersionByName.end() && entry->second <= hostOsMajorVersion;
}

EmptyCameraDriverContext& EmptyCameraDriverContext::instance()
{
    static EmptyCameraDriverContext context;
    return context;
}

CameraDriverRegistry& CameraDriverRegistry::instance()
{
    static CameraDriverRegistry& registry = [] () -> CameraDriverRegistry& {
        static CameraDriverRegistry built;
        built.registerFactory("OpenNI2", makeOpenNI2DriverFactory());
        built.registerFactory("Realsense", makeRealsenseDriverFactory());
        return built;
    }();
    return registry;
}

void CameraDriverRegistry::registerFactory(const std::string& name, boost::shared_ptr<CameraDriverFactory> factory)
{
    // Checked first because emplace on a map keeps an existing entry and would drop the second
    // factory without notice.
    if (factories_.count(name) != 0) {
        BOOST_THROW_EXCEPTION(exceptions::FactoryObjectAlreadyExists()
                              << exceptions::tag_msg(name + " type is already registered."));
    }
    factories_.emplace(name, std::move(factory));
}

std::vector<std::string> CameraDriverRegistry::registeredDriverNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : factories_)
        names.push_back(entry.first);
    return names;
}

// Consults only the factories; the OS version table is applied by context(), not here.
boost::shared_ptr<CameraDriver> CameraDriverRegistry::createDriver(const std::string& name,
                                                                  const CameraDriverParamsBase& params)
{
    const auto entry = factories_.find(name);
    if (entry == factories_.end()) {
        BOOST_THROW_EXCEPTION(exceptions::FactoryObjectDoesNotExist() << exceptions::tag_msg(
                                  name + " is not a camera driver that's been registered. Did you turn it on in "
                                         "the CMake build?"));
    }
    return entry->second->create(params);
}

CameraDriverContext* CameraDriverRegistry::context(const std::string& name, const boost::property_tree::ptree& config)
{
    if (!driverMinOsVersionByName.isDriverAllowed(name))
        return &EmptyCameraDriverContext::instance();
    const auto entry = factories_.find(name);
    if (entry == factories_.end())
        return &EmptyCameraDriverContext::instance();
    return entry->second->context(config);
}

CameraDriverContext* CameraDriverRegistry::contextFor(const std::string& name, const std::string& iniPath)
{
    boost::property_tree::ptree config;
    config.put("iniFileLocation", iniPath);
    return context(name, config);
}

// A returned name need not have a factory: instance() itself registers none for the two tablet
// names or "N/A", so with only its factories driverContextFor() yields the empty context for them.
// UIDs in the gaps, such as 3 or 25, give "N/A".
std::string driverNameForSensor(std::int32_t sensorUid)
{
    if (sensorUid >= 0 && sensorUid <= 2)
        return "OpenNI2";
    if ((sensorUid >= 15 && sensorUid <= 24) || sensorUid == 30 || sensorUid == 500 || sensorUid == 503)
        return "Realsense";
    if (sensorUid == 1000)
        return "IntegratedTabletCam_Android";
    if (sensorUid == 1001)
        return "IntegratedTabletCam_Windows";
    return "N/A";
}

CameraDriverContext* driverContextFor(const std::string& name, const std::string& iniPath)
{
    return CameraDriverRegistry::instance().contextFor(name, iniPath);
}

} // namespace cameraDrivers
