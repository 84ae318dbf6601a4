#pragma once

// A frame of a white plane 800 mm away carrying one upright 36h11 tag.

#include <memory>

#include "capture/FrameRecords.h"
#include "platform/AprilTags.h"
#include "tracking/cpu/AprilTagActiveDetector.h"

namespace tracking_test {

using CVD::ImageRef;

// A white plane 800 mm away carrying one upright 36h11 tag: registered grey
// at 320 x 240, depth at `depthSize` (so detection and depth pixels differ).
struct TagFrame {
    static constexpr int kLeft = 100, kTop = 60, kCell = 10;

    explicit TagFrame(int id, ImageRef depthSize = ImageRef(160, 120))
    {
        const ImageRef size(320, 240);
        frame.mRgbd = std::make_shared<cameraDrivers::RGBDImage>();
        frame.mRgbd->mGrey = CVD::ThreadSafeImage<unsigned short>(size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                frame.mRgbd->mGrey[ImageRef(x, y)] = 255;
        const std::uint64_t code = AprilTags::tagCodes36h11().codes[std::size_t(id)];
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                bool white = false;
                if (row > 0 && row < 7 && column > 0 && column < 7)
                    white = (code >> (35 - ((row - 1) * 6 + column - 1))) & 1u;
                for (int y = 0; y < kCell; ++y)
                    for (int x = 0; x < kCell; ++x)
                        frame.mRgbd->mGrey[ImageRef(kLeft + column * kCell + x, kTop + row * kCell + y)] =
                            white ? 255 : 0;
            }
        frame.mDepth = std::make_shared<CVD::Image<unsigned short>>(depthSize);
        for (int y = 0; y < depthSize.y; ++y)
            for (int x = 0; x < depthSize.x; ++x)
                (*frame.mDepth)[ImageRef(x, y)] = 800;
    }

    AprilTagJob job(int pause = 0) const
    {
        AprilTagJob j;
        j.frame = frame;
        j.pauseMicroseconds = pause;
        j.pose.get_translation() = TooN::makeVector(1.0, 2.0, 3.0);
        return j;
    }

    ProcessedRGBDImage frame;
};

} // namespace tracking_test
