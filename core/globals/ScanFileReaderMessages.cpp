#include "core/globals/ScanFileReaderMessages.h"

const std::array<std::string, 9> scanFileReadErrorMessages = {
    "Given file stream is not a HV file.",
    "Stream error.",
    "Encountered big, unknown block. Is this a HV file?",
    "Error Reading frame image.",
    "Can't read frame without having metadata.",
    "No frame image exists at the requested index.",
    "The scene has disconnected parts.",
    "The scene graph could not be loaded correctly.",
    "Unspecified file reading error",
};

const std::string& scanFileReadErrorMessage(int code)
{
    if (code < 0 || code >= static_cast<int>(scanFileReadErrorMessages.size()))
        return scanFileReadErrorMessages.back();
    return scanFileReadErrorMessages[static_cast<std::size_t>(code)];
}
