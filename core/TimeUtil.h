#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>

// Monotonic clock, short sleeps and the local time offset.
namespace TimeUtil {

// Monotonic time in nanoseconds since an arbitrary origin.
std::int64_t nowNanoseconds();
// nowNanoseconds() / 1,000,000, truncated: the program's usual clock.
std::int64_t nowMilliseconds();
// Blocks the calling thread for at least the given time.
void sleepMicroseconds(std::uint32_t microseconds);
// t plus the offset between local time and UTC at the moment of the call.
std::int64_t utcToLocalNanoseconds(std::int64_t nanoseconds);
// t plus the offset between local time and UTC at the given moment (seconds
// since the epoch), daylight saving included.
std::int64_t utcToLocalNanoseconds(std::int64_t nanoseconds, std::time_t moment);

// Converts one performance-counter reading to nanoseconds without overflowing
// for realistic uptimes.
std::int64_t counterToNanoseconds(std::int64_t counts, std::int64_t frequency);

} // namespace TimeUtil

// A one-line explanation of why a file stream failed. Call it on the thread
// where the failure happened, before anything else changes errno.
std::string fileErrorText(const std::ios& stream);
// fileErrorText's rules for given flags and error code (0 = none recorded).
std::string fileErrorText(bool endOfFile, int errorCode);

bool directoryExists(const char* path);
// Creates one directory; its parent must exist. False when it already exists.
bool createDirectory(const std::string& path);
