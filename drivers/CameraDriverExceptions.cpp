#include "drivers/CameraDriverExceptions.h"

#include <boost/exception/get_error_info.hpp>

namespace cameraDrivers::exceptions {

const char* CameraDriverException::what() const noexcept
{
    if (const std::string* message = boost::get_error_info<tag_msg>(*this))
        return message->c_str();
    return "camera driver error";
}

std::string messageOf(const boost::exception& error)
{
    const std::string* message = boost::get_error_info<tag_msg>(error);
    return message ? *message : std::string();
}

int openniStatusOf(const boost::exception& error)
{
    const int* status = boost::get_error_info<tag_openni_status>(error);
    return status ? *status : -1;
}

} // namespace cameraDrivers::exceptions
