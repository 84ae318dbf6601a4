#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/GSException.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "imaging/Image.h"
#include "imaging/KeyFrameImageViews.h"
#include "scene/AlignmentViews.h"
#include "scene/TrackingHooks.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"
#include "tracking/align/KeyFrameWarpHook.h"

namespace {

using CVD::Image;
using CVD::ImageRef;

// A neighbour whose images the warp samples at the neighbour's stride: one
// that is missing (a freshly scanned key frame keeps its weights only on the
// GPU) or laid out otherwise is refused by name instead of being read out of
// bounds.
TEST(KeyFrameWarpHook, RefusesANeighbourImageMissingOrOfAnotherLayout)
{
    installKeyFrameWarp();
    const ImageRef size(16, 12);
    Image<unsigned char> weight(size, 255), narrowWeight(ImageRef(8, 12), 255);
    Image<unsigned short> depth(size, 1000);
    Image<TooN::Vector<2, short>> gradients(size, TooN::makeVector<short>(0, 0));
    Image<TooN::Vector<2, unsigned char>> flags(size, TooN::makeVector<unsigned char>(0, 0));
    Image<unsigned short> keyDepth(size, 1000);
    Image<TooN::Vector<2, float>> rays(size, TooN::makeVector(0.0f, 0.0f));
    const std::unique_ptr<BasicCamera> camera = createCameraModel(CameraIntrinsics(20.0f, 20.0f, 8.0f, 6.0f), size, false);
    ThreadSafeBufferAllocator allocator;

    const auto warp = [&](const KeyFrameImageViews& neighbour) {
        scene_hooks::KeyFrameWarpRequest request;
        request.neighbour = &neighbour;
        request.depth = keyDepth;
        request.rays = rays;
        request.neighbourCamera = camera.get();
        request.size = size;
        KeyFrameImageSet target(&allocator, size, false, false);
        int outside = 0, rejects = 0;
        scene_hooks::warpKeyFrameToNeighbour()(request, target, outside, rejects, nullptr, 1);
        return outside;
    };
    KeyFrameImageViews neighbour;
    neighbour.weight = weight;
    neighbour.depth = depth;
    neighbour.gradients = gradients;
    neighbour.flags = flags;
    neighbour.size = size;
    neighbour.stride = size.x;
    EXPECT_NO_THROW(warp(neighbour));

    KeyFrameImageViews withoutWeights = neighbour;
    withoutWeights.weight = CVD::BasicImage<unsigned char>();
    try {
        warp(withoutWeights);
        ADD_FAILURE() << "a neighbour without weights was warped";
    } catch (const GSInternalException& e) {
        EXPECT_NE(std::string(e.what()).find("weight 0 x 0"), std::string::npos) << e.what();
    }
    KeyFrameImageViews narrow = neighbour;
    narrow.weight = narrowWeight;
    EXPECT_THROW(warp(narrow), GSInternalException);
}

} // namespace
