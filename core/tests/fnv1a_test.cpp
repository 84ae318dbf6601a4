#include "core/Fnv1a.h"

#include <gtest/gtest.h>

TEST(Fnv1a64, MatchesPublishedVectors)
{
    // Reference values of the FNV test suite.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
    // Bytes above 0x7f are hashed unsigned (UTF-8 names).
    EXPECT_NE(fnv1a64("\xc3\xa9"), fnv1a64("\x43\x29"));
}
