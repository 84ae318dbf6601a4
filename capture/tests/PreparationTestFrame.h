#pragma once

#include <cstddef>
#include <memory>

#include "capture/FrameRecords.h"

namespace capturetest {

// A frame for the preparation (640 x 480 unless told): grey texture, and
// depth with a tilt, a step, a hole and scattered dropouts, so that edges,
// hole filling and occlusion repair all have work to do.
inline ProcessedRGBDImage preparationTestFrame(CVD::ImageRef size = CVD::ImageRef(640, 480))
{
    ProcessedRGBDImage frame;
    frame.mRgbd = std::make_shared<cameraDrivers::RGBDImage>();
    frame.mRgbd->mColor = CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>(size);
    frame.mRgbd->mGrey = CVD::ThreadSafeImage<unsigned short>(size);
    frame.mRgbd->mDepth = CVD::ThreadSafeImage<unsigned short>(size);
    frame.mDepth = std::make_shared<CVD::Image<unsigned short>>(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            frame.mRgbd->mGrey.data()[std::ptrdiff_t(y) * frame.mRgbd->mGrey.stride() + x] =
                static_cast<unsigned short>((x * 7 + y * 13 + (x * y) / 31) % 256);
            int depth = 900 + x / 2 + y / 3 - (x >= size.x * 5 / 8 ? 300 : 0);
            if ((x >= 100 && x < 140 && y >= 90 && y < 130) || (x * 7 + y * 13) % 97 == 0)
                depth = 0;
            (*frame.mDepth)[CVD::ImageRef(x, y)] = static_cast<unsigned short>(depth);
        }
    return frame;
}

} // namespace capturetest
