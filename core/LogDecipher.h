#pragma once

#include <string>
#include <string_view>

#include "core/FileLog.h"

// Turns the bytes of a log file back into its text.
//
// Each run of the program appends its records as one CFB-8 stream that starts
// at the initialisation vector, so a file holds many streams one after the
// other, and a file cut to its last 5 MiB begins inside one. Deciphering the
// whole file as one stream would turn the first 16 bytes of every run into
// noise. Here every line is checked for the start of a new run instead: a
// run's first record deciphered from the initialisation vector begins with a
// time stamp ("HH:MM:SS" and a tab), which the running stream does not give
// there. When the file itself begins inside a run, its first 16 bytes cannot
// be deciphered at all, and the text up to the first whole line is left out.
std::string decipherLog(std::string_view bytes, const FileLog::CipherSettings& settings);
