/*
 * Exercises the key frame warp the way callers reach it, through the function scene_hooks hands
 * out once the installer has run. Each test builds small constant images, views them as a
 * neighbour, fills a request and warps into a fresh target set. The first test expects an
 * exception when the neighbour's weight image is missing or too narrow; the second runs warps of
 * changing size on one thread and expects no trace of an earlier one. Images, camera and allocator
 * are locals that have to stay alive through the call.
 */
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
    // The warp is fetched through the scene_hooks accessor below, so the installer has to run
    // before the first call.
    installKeyFrameWarp();
    const ImageRef size(16, 12);
    // The narrow weights hold 8 x 12 = 96 pixels. Read at the neighbour's stride of 16, row 11
    // would start at pixel 176, far past their end.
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
    // The complete neighbour has to pass first. It shows that the refusals below come from the one
    // image each copy changes and not from the rest of the request.
    EXPECT_NO_THROW(warp(neighbour));

    KeyFrameImageViews withoutWeights = neighbour;
    withoutWeights.weight = CVD::BasicImage<unsigned char>();
    // Caught by hand instead of with EXPECT_THROW because the message matters too: it must name
    // the image and its size, here 0 x 0 for an empty view.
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


// A neighbour without luminance or intensity gradients reads "no luminance"
// and zero slopes, whatever size the neighbours warped before it on the same
// thread had.
TEST(KeyFrameWarpHook, NeighboursWithoutLuminanceReadNoneAtEverySize)
{
    installKeyFrameWarp();
    ThreadSafeBufferAllocator allocator;
    // The pixel counts run 192, 48, 240, 192: a smaller size after a larger one, then one that is
    // wider but has fewer rows than the first, then the first again.
    for (const ImageRef size : {ImageRef(16, 12), ImageRef(8, 6), ImageRef(24, 10), ImageRef(16, 12)}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        Image<unsigned char> weight(size, 255);
        Image<unsigned short> depth(size, 1000);
        // Constant and not zero, so the slope expected below is the same wherever the warp
        // samples, and differs from the zero slopes expected for the absent intensity.
        Image<TooN::Vector<2, short>> gradients(size, TooN::makeVector<short>(3, -4));
        Image<TooN::Vector<2, unsigned char>> flags(size, TooN::makeVector<unsigned char>(0, 0));
        Image<unsigned short> keyDepth(size, 1000);
        Image<TooN::Vector<2, float>> rays(size, TooN::makeVector(0.0f, 0.0f));
        // The principal point follows the size: 16 x 12 gives (7.5, 5.5), so the zero rays land
        // mid-image at each size.
        const std::unique_ptr<BasicCamera> camera = createCameraModel(
            CameraIntrinsics(20.0f, 20.0f, (size.x - 1) / 2.0f, (size.y - 1) / 2.0f), size, false);
        KeyFrameImageViews neighbour;
        neighbour.weight = weight;
        neighbour.depth = depth;
        neighbour.gradients = gradients;
        neighbour.flags = flags;
        neighbour.size = size;
        neighbour.stride = size.x;
        scene_hooks::KeyFrameWarpRequest request;
        request.neighbour = &neighbour;
        request.depth = keyDepth;
        request.rays = rays;
        request.neighbourCamera = camera.get();
        request.size = size;
        request.depthMode = true;
        KeyFrameImageSet target(&allocator, size, false, false);
        int outside = 0, rejects = 0;
        // A throw ends the test here, before the target's images are read.
        ASSERT_NO_THROW(scene_hooks::warpKeyFrameToNeighbour()(request, target, outside, rejects, nullptr, 1));
        // Every ray is the centre ray: the pixel lands on the neighbour's centre.
        const ImageRef at(1, 1);
        // Checked first and fatally: the values below are expected of a pixel whose second flag
        // channel is clear.
        ASSERT_EQ(target.flags[at][1], 0u);
        EXPECT_EQ(target.keyIntensity[at], 65535);
        EXPECT_EQ(target.intensityGradient[at], TooN::makeVector<short>(0, 0));
        EXPECT_EQ(target.depthGradient[at], TooN::makeVector<short>(3, -4));
    }
}

} // namespace
