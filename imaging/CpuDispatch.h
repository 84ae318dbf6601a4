#pragma once

// Run-time choice between the portable image kernels and their vector forms.
//
// The portable path (plain C++ plus the SSE2 every x86-64 has) is the
// reference: every vector path computes the same integer and float
// operations in the same order and gives the same result bit for bit. The
// binary is built for the x86-64 baseline; functions using AVX2 carry a
// target attribute and run only when this processor reports AVX2.
//
// ORBEX_SIMD=portable in the environment (read once, at the first kernel
// call) keeps every kernel on the portable path; tests force a path with
// limitPath.

// Building with ORBEX_NO_VECTOR_PATHS defined leaves the vector paths out
// (every kernel is then the portable one, as on other processors).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ORBEX_NO_VECTOR_PATHS)
#define ORBEX_HAS_AVX2_PATHS 1
// Marks a function compiled for AVX2. Call it only when
// simd::activePath() == simd::Path::kAvx2.
#define ORBEX_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ORBEX_HAS_AVX2_PATHS 0
#define ORBEX_TARGET_AVX2
#endif

namespace CVD::simd {

// Ordered: a limit allows its own path and every one below it.
enum class Path : int { kPortable = 0, kAvx2 = 1 };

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

} // namespace CVD::simd
