/*
 * Answers what() with the reader message belonging to the stored code.
 */
#include "scene/io/ReadException.h"

#include "core/globals/ScanFileReaderMessages.h"

namespace slim_interface {

const char* ReadException::what() const noexcept
{
    return scanFileReadErrorMessage(code).c_str();
}

} // namespace slim_interface
