#pragma once

#include <boost/shared_ptr.hpp>

namespace cameraDrivers {

class CameraDriverFactory;

// The factory the registry holds under "OpenNI2".
boost::shared_ptr<CameraDriverFactory> makeOpenNI2DriverFactory();

} // namespace cameraDrivers
