#pragma once

// Whether this test program runs under a sanitizer that brings its own
// allocator. AddressSanitizer and ThreadSanitizer serve malloc themselves:
// the C library's heap tuning (mallopt) has no effect there, so checks of
// what that tuning does to page faults cannot hold in such a build.

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerAllocator = true;
#else
inline constexpr bool kSanitizerAllocator = false;
#endif
#else
inline constexpr bool kSanitizerAllocator = false;
#endif

// Whether this test program runs under the thread checker, which cannot
// follow a child forked from a process that already runs other threads (a
// GL driver's, Qt's): the child dies at its first new thread.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadChecker = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadChecker = true;
#else
inline constexpr bool kThreadChecker = false;
#endif
#else
inline constexpr bool kThreadChecker = false;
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
