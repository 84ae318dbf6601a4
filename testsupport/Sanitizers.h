#pragma once

// Which sanitizer this test program runs under, for the checks that cannot
// hold under it.

// Clang names its sanitizers through __has_feature, GCC through macros.
#if defined(__has_feature)
#define ORBEX_TEST_HAS_FEATURE(name) __has_feature(name)
#else
#define ORBEX_TEST_HAS_FEATURE(name) 0
#endif

namespace testsupport {

// Whether this test program runs under the thread checker, which cannot
// follow a child forked from a process that already runs other threads (a
// GL driver's, Qt's): the child dies at its first new thread.
#if defined(__SANITIZE_THREAD__) || ORBEX_TEST_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kThreadChecker = true;
#else
inline constexpr bool kThreadChecker = false;
#endif

// Whether it brings its own allocator. AddressSanitizer and ThreadSanitizer
// serve malloc themselves: the C library's heap tuning (mallopt) has no
// effect there, so checks of what that tuning does to page faults cannot hold
// in such a build.
#if defined(__SANITIZE_ADDRESS__) || ORBEX_TEST_HAS_FEATURE(address_sanitizer)
inline constexpr bool kSanitizerAllocator = true;
#else
inline constexpr bool kSanitizerAllocator = kThreadChecker;
#endif

// The reason printed when a check of the C library's heap is skipped.
inline constexpr const char* kSanitizerAllocatorReason =
    "the sanitizer's allocator replaces the C library's heap: mallopt has no effect, so page-fault "
    "counts of heap reuse cannot be checked in this build";

} // namespace testsupport

// Skips the current test when a sanitizer's allocator is in use, with the reason.
#define SKIP_UNDER_SANITIZER_ALLOCATOR()                                                       \
    do {                                                                                       \
        if (::testsupport::kSanitizerAllocator)                                                \
            GTEST_SKIP() << ::testsupport::kSanitizerAllocatorReason;                          \
    } while (false)
