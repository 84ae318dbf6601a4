#include <sstream>

#include <gtest/gtest.h>

#include "ui/sceneview/camera/ViewBounds.h"

TEST(ViewBounds, TheFirstPointBecomesBothCorners)
{
    ViewBounds bounds = makeEmptyBounds();
    EXPECT_TRUE(bounds.empty());
    bounds.add(TooN::makeVector(1.0f, -2.0f, 3.0f));
    EXPECT_FALSE(bounds.empty());
    EXPECT_EQ(bounds.minimum, bounds.maximum);
    bounds.add(TooN::makeVector(-1.0f, 5.0f, 3.0f));
    EXPECT_EQ(bounds.minimum, TooN::makeVector(-1.0f, -2.0f, 3.0f));
    EXPECT_EQ(bounds.maximum, TooN::makeVector(1.0f, 5.0f, 3.0f));
}

// Vectors in log lines: the field width pads every component, each followed
// by one blank.
TEST(ViewBounds, VectorOutputPadsEveryComponent)
{
    std::ostringstream text;
    text.width(4);
    text << TooN::makeVector(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(text.str(), "   1    2    3 ");
}
