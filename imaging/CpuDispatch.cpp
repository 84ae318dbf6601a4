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
#endif
    return Path::kPortable;
}

// The environment is read once; later changes to it have no effect.
Path initialLimit()
{
    const char* value = std::getenv("ORBEX_SIMD");
    if (value != nullptr && std::strcmp(value, "portable") == 0)
        return Path::kPortable;
    return Path::kAvx2;
}

std::atomic<int>& limitCell()
{
    static std::atomic<int> limit{static_cast<int>(initialLimit())};
    return limit;
}

} // namespace

Path supportedPath()
{
    static const Path supported = detectSupported();
    return supported;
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
