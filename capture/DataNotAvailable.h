#pragma once

// Raised when a frame lacks data that an operation needs (its depth image,
// most often). One type for the whole program: the frame records, the engine
// and the raw recorder throw and catch the same exception.

#include <exception>

#include <boost/exception/exception.hpp>

namespace exceptions {
struct ProcessedImageException : virtual boost::exception, virtual std::exception {
    const char* what() const noexcept override { return "processed image exception"; }
};
struct DataNotAvailable : ProcessedImageException {
    const char* what() const noexcept override { return "data not available"; }
};
} // namespace exceptions
