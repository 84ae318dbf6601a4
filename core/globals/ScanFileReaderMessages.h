#pragma once

#include <array>
#include <string>

// Messages of the native scan-file reader's error codes, which the scene
// reader logs after "Error reading HV: ". Code 0 is an unknown format tag.
extern const std::array<std::string, 9> scanFileReadErrorMessages;

// The message of a reader error code. The reader raises only codes 0 ... 8;
// any other code reads as the unspecified error (code 8) instead of reaching
// past the table.
const std::string& scanFileReadErrorMessage(int code);
