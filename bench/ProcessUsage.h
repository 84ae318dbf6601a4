#pragma once

// What the kernel counts for the whole benchmark process: its CPU seconds
// and the most memory it has held.

#include <sys/resource.h>

namespace bench_usage {

// CPU seconds of all the process's threads, user and system: on a shared
// machine a stage's wall time also counts other programs on the pinned cores.
inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's peak resident memory so far, megabytes (ru_maxrss is in
// kilobytes on Linux).
inline double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace bench_usage
