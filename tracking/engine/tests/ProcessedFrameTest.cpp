#include <gtest/gtest.h>

#include "imaging/ColourConversions.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

// Registered colour marks pixels without colour with the key colour; the
// tracker must see them as "no intensity" (0xffff), not as a bright grey.
TEST(ProcessedFrame, TheKeyColourHasNoIntensityAndOtherColoursTheirGrey)
{
    CVD::Image<CVD::Rgb<unsigned char>> colour(CVD::ImageRef(3, 1), CVD::Rgb<unsigned char>(90, 120, 60));
    colour[CVD::ImageRef(1, 0)] = CVD::kNoColourKey;
    const CVD::Image<unsigned short> depth(CVD::ImageRef(3, 1), 1000);
    const ProcessedRGBDImage frame = engine::processedFrame(colour, depth);
    EXPECT_EQ(frame.mRgbd->mGrey[CVD::ImageRef(1, 0)], 0xffff);
    EXPECT_EQ(frame.mRgbd->mGrey[CVD::ImageRef(0, 0)], CVD::greyOf(90, 120, 60));
    EXPECT_EQ(frame.mRgbd->mColor[CVD::ImageRef(1, 0)], CVD::kNoColourKey);
    EXPECT_EQ((*frame.mDepth)[CVD::ImageRef(2, 0)], 1000);
}

} // namespace
