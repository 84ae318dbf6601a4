#pragma once

#include <exception>
#include <string>

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>

// The error family of every camera driver. Each class is a plain struct whose
// root has boost::exception and std::exception as virtual bases, so that a
// thrower can attach error information and the exception can be copied to
// another thread (boost::throw_exception enables current_exception).
//
//     BOOST_THROW_EXCEPTION(exceptions::ImageSourceTimeout() << exceptions::tag_msg(text));
namespace cameraDrivers::exceptions {

// A message for the catcher (the registry's, the pool's, a driver's text).
using tag_msg = boost::error_info<struct tag_msg_, std::string>;
// The status code of a failed OpenNI2 call (OpenNI2's OniStatus value).
using tag_openni_status = boost::error_info<struct tag_openni_status_, int>;

struct CameraDriverException : virtual boost::exception, virtual std::exception {
    // The attached message when there is one, else the class's generic text.
    const char* what() const noexcept override;
};

struct ObjectAllocatorException : CameraDriverException {};
struct AllocationFailed : ObjectAllocatorException {};
struct ObjectPoolExhausted : AllocationFailed {};

struct CameraRegistryException : CameraDriverException {};
struct FactoryObjectAlreadyExists : CameraRegistryException {};
struct FactoryObjectDoesNotExist : CameraRegistryException {};

struct NoKnownCameraDriver : CameraDriverException {};

struct UnknownColorDataFormat : CameraDriverException {};
struct UnknownDepthDataFormat : CameraDriverException {};

struct CannotConnectToImageSource : CameraDriverException {};
struct AlreadyConnected : CameraDriverException {};
struct ImageSourceNotConnected : CameraDriverException {};
struct ImageSourceNotCapturing : CameraDriverException {};
struct ImageSourceStillCapturing : CameraDriverException {};
struct ImageSourceTimeout : CameraDriverException {};
struct LostContactWithImageSource : CameraDriverException {};

struct CameraDriverImplementationMissing : CameraDriverException {};

struct UnknownDistortionModel : CameraDriverException {};

// The attached tag_msg text, or an empty string.
std::string messageOf(const boost::exception& error);
// The attached OpenNI2 status, or -1 when none is attached.
int openniStatusOf(const boost::exception& error);

} // namespace cameraDrivers::exceptions
