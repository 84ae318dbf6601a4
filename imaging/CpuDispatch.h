#pragma once

#include <vector>

// Run-time choice between the portable image kernels and their vector forms.
//
// The portable path (plain C++ plus the SSE2 every x86-64 has) is the
// reference: every vector path computes the same integer and float
// operations in the same order and gives the same result bit for bit. The
// binary is built for the x86-64 baseline; functions using SSE4.1 or AVX2
// carry a target attribute and run only when this processor reports the
// instruction set. A kernel takes the best path it has within the active
// one: where a kernel has an AVX2 path only, an SSE4.1 limit sends it to
// the portable path.
//
// ORBEX_SIMD=portable or ORBEX_SIMD=sse4.1 in the environment (read once, at
// the first kernel call) caps the paths of every kernel; tests force a path
// with limitPath.

// Building with ORBEX_NO_VECTOR_PATHS defined leaves the vector paths out
// (every kernel is then the portable one, as on other processors).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ORBEX_NO_VECTOR_PATHS)
#define ORBEX_HAS_AVX2_PATHS 1
#define ORBEX_HAS_SSE41_PATHS 1
// Marks a function compiled for AVX2. Call it only when
// simd::activePath() == simd::Path::kAvx2.
#define ORBEX_TARGET_AVX2 __attribute__((target("avx2")))
// Marks a function compiled for SSE4.1. Call it only when simd::useSse41().
#define ORBEX_TARGET_SSE41 __attribute__((target("sse4.1")))
// Marks a function compiled for AVX2 with fused multiply-add. Call it only
// when simd::useAvx2() and simd::hasFma().
#define ORBEX_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))
#else
#define ORBEX_HAS_AVX2_PATHS 0
#define ORBEX_HAS_SSE41_PATHS 0
#define ORBEX_TARGET_AVX2
#define ORBEX_TARGET_SSE41
#define ORBEX_TARGET_AVX2_FMA
#endif

namespace CVD::simd {

// Ordered: a limit allows its own path and every one below it.
enum class Path : int { kPortable = 0, kSse41 = 1, kAvx2 = 2 };

// Every path this processor supports, the portable one first.
std::vector<Path> supportedPaths();

// "portable", "sse4.1" or "avx2".
const char* pathName(Path path);

// The best path this processor supports within the current limit.
Path activePath();

// The best path this processor supports, ignoring the limit.
Path supportedPath();

// Caps the paths the kernels may take (kPortable forces the reference path)
// and returns the previous cap. Meant for tests and benchmarks; kernels
// already running finish on the path they chose.
Path limitPath(Path limit);

// Restores the previous cap when it goes out of scope.
class ScopedPathLimit {
public:
    explicit ScopedPathLimit(Path limit) : previous(limitPath(limit)) {}
    ~ScopedPathLimit() { limitPath(previous); }
    ScopedPathLimit(const ScopedPathLimit&) = delete;
    ScopedPathLimit& operator=(const ScopedPathLimit&) = delete;

private:
    Path previous;
};

inline bool useAvx2()
{
    return ORBEX_HAS_AVX2_PATHS && activePath() == Path::kAvx2;
}

// Whether this processor has fused multiply-add. The project's results do
// not depend on it: a kernel uses it only where the fused operation rounds
// exactly as the separate multiplication and addition do (an exact product).
bool hasFma();

// The SSE4.1 path of a kernel that has one, used when the active path is
// exactly SSE4.1 (an AVX2 path, where the kernel has one, is preferred).
inline bool useSse41()
{
    return ORBEX_HAS_SSE41_PATHS && activePath() == Path::kSse41;
}

} // namespace CVD::simd
