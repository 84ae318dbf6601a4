/*
 * Joins the factory interface to OpenNI2CameraDriver: create builds a driver from parameters of
 * the matching type, and context reaches the process-wide context.
 */
#include "drivers/openni2/OpenNI2DriverFactory.h"

#include <boost/make_shared.hpp>

#include "core/InternalError.h"
#include "drivers/CameraDriverRegistry.h"
#include "drivers/openni2/OpenNI2CameraDriver.h"

namespace cameraDrivers {

namespace {

class OpenNI2DriverFactory final : public CameraDriverFactory {
public:
    boost::shared_ptr<CameraDriver> create(const CameraDriverParamsBase& params) override
    {
        // The pointer form yields null for another parameter type, so a mismatch raises the error
        // below.
        const auto* primesense = dynamic_cast<const PrimesenseParams*>(&params);
        if (primesense == nullptr)
            GS_RAISE_INTERNAL_ERROR("OpenNI2 driver needs PrimesenseParams", 41);
        return boost::make_shared<OpenNI2CameraDriver>(*primesense);
    }

    CameraDriverContext* context(const boost::property_tree::ptree& config) override
    {
        // Without the key the path is empty, which leaves an earlier stored path in place.
        return &OpenNI2CameraDriver::Context::instance(config.get<std::string>("iniFileLocation", ""));
    }
};

} // namespace

boost::shared_ptr<CameraDriverFactory> makeOpenNI2DriverFactory()
{
    return boost::make_shared<OpenNI2DriverFactory>();
}

} // namespace cameraDrivers
