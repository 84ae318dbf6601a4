#include "imaging/CpuDispatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace CVD::simd {

namespace {

Path detectSupported()
{
#if ORBEX_HAS_AVX2_PATHS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return Path::kAvx2;
    if (__builtin_cpu_supports("sse4.1"))
        return Path::kSse41;
#endif
    return Path::kPortable;
}

// The environment is read once; later changes to it have no effect.
Path initialLimit()
{
    const char* value = std::getenv("ORBEX_SIMD");
    if (value != nullptr && std::strcmp(value, pathName(Path::kPortable)) == 0)
        return Path::kPortable;
    if (value != nullptr && std::strcmp(value, pathName(Path::kSse41)) == 0)
        return Path::kSse41;
    return Path::kAvx2;
}

std::atomic<int>& limitCell()
{
    static std::atomic<int> limit{static_cast<int>(initialLimit())};
    return limit;
}

} // namespace

const char* pathName(Path path)
{
    switch (path) {
    case Path::kPortable:
        return "portable";
    case Path::kSse41:
        return "sse4.1";
    case Path::kAvx2:
        return "avx2";
    }
    return "unknown";
}

std::vector<Path> supportedPaths()
{
    std::vector<Path> paths;
    for (int path = 0; path <= static_cast<int>(supportedPath()); ++path)
        paths.push_back(static_cast<Path>(path));
    return paths;
}

Path supportedPath()
{
    static const Path supported = detectSupported();
    return supported;
}

bool hasFma()
{
#if ORBEX_HAS_AVX2_PATHS
    static const bool fma = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return fma;
#else
    return false;
#endif
}

Path activePath()
{
    const int limit = limitCell().load(std::memory_order_relaxed);
    const int supported = static_cast<int>(supportedPath());
    return static_cast<Path>(limit < supported ? limit : supported);
}

Path limitPath(Path limit)
{
    return static_cast<Path>(limitCell().exchange(static_cast<int>(limit), std::memory_order_relaxed));
}

} // namespace CVD::simd
