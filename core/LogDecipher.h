#pragma once

#include <string>
#include <string_view>

#include "core/FileLog.h"

// Turns the bytes of a log file back into its text.
//
// Each run of the program appends its records as one CFB-8 stream; the
// stream starts at the initialisation vector, but lines logged before the
// file was opened advance it unseen. So a file holds many streams one after
// the other, each possibly begun part-way, and a file cut to its last 5 MiB
// begins inside one. CFB-8 recovers 16 bytes after any such start. Every line
// is therefore checked where it begins: a record of the running stream starts
// with a time stamp ("HH:MM:SS" and a tab); a run begun at the initialisation
// vector is read from its own start and loses nothing; a run begun part-way
// shows 16 bytes of noise, and its first line, whose start cannot be
// deciphered, is left out, as is the partial first line of a cut file.
std::string decipherLog(std::string_view bytes, const FileLog::CipherSettings& settings);
