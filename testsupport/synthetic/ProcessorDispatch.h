#pragma once

// Picks, at the first call, the build of a function for this processor: the
// AVX2 build where the processor has AVX2, the portable one elsewhere. Both
// come from one body (written with GCC's vector extension), so they give the
// same bits; AVX2 only runs four lanes in one register instead of two.
//
// Not GCC's target_clones: that dispatches through an ifunc resolver, which
// the dynamic loader runs while it relocates the program, before any
// sanitizer's runtime is set up; an instrumented resolver then crashes the
// program before main (the thread checker's build). Here the choice is an
// ordinary call made the first time the function runs.

namespace synthetic {

template <typename Function>
Function chooseForProcessor(Function avx2Build, Function portableBuild)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? avx2Build : portableBuild;
}

} // namespace synthetic
