#include <gtest/gtest.h>

#include <TooN/TooN.h>
#include <TooN/se3.h>
#include <TooN/sim3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "imaging/ImageGradients.h"
#include "imaging/kernels/GradientKeypoints.h"
#include "imaging/kernels/KeyFrameCoverage.h"
#include "imaging/kernels/KeypointSearch.h"
#include "imaging/kernels/Keypoints.h"
#include "imaging/kernels/tests/KernelTestSupport.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "imaging/kernels/MotionPredictionData.h"

// Coverage and key-point search on the noise-free synthetic room: a frame
// covers itself completely at the identity, and key points made in one
// frame are found where the true motion carries them in the next.

using namespace kernel_tests;
using CVD::Keypt;

namespace {

constexpr int kLevel = 1;

struct Room {
    synthetic::SyntheticSequenceOptions options;
    std::unique_ptr<synthetic::SyntheticRenderer> renderer;
    std::shared_ptr<LinearCamera> camera;
    std::unique_ptr<LinearCameraHelper> helper;
    mutable std::mutex mutex;
    mutable std::map<int, CVD::Image<CVD::Rgb<unsigned char>>> colourFrames;

    Room()
    {
        // Area-sampled colour: with one ray per pixel the textures alias, a
        // patch's look changes with every sub-pixel motion and the search
        // follows the aliasing (median errors of 0.13 to 0.17 pixel).
        options.colourSamplesPerAxis = 4;
        options.noise = synthetic::NoiseLevel::None;
        options.frames = 4;
        options.threads = 2;
        renderer = std::make_unique<synthetic::SyntheticRenderer>(options);
        camera = std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
        helper = std::make_unique<LinearCameraHelper>(camera);
        helper->setFirstCachedLevel(0);
    }

    // Area-sampled frames take a while to render; each is rendered once.
    const CVD::Image<CVD::Rgb<unsigned char>>& colourFrame(int frame) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = colourFrames.find(frame);
        if (found == colourFrames.end())
            found = colourFrames.emplace(frame, renderer->colourFrame(frame)).first;
        return found->second;
    }

    TooN::SE3<double> cameraToWorld(int frame) const
    {
        return renderer->path().cameraToWorld(renderer->frameTime(frame));
    }
};

const Room& room()
{
    static const Room shared;
    return shared;
}

// Grey levels 0 to 3 of a colour frame, each the 2 x 2 mean of the one
// before (pixel centres on integers at every level).
void greyPyramid(const CVD::Image<CVD::Rgb<unsigned char>>& colour, SimpleImagePyramid<unsigned short>& pyramid,
                 int brightness = 0)
{
    pyramid.allocate(colour.size(), 0);
    CVD::SubImage<unsigned short>& base = pyramid.getImageAtLevel(0);
    for (int y = 0; y < colour.size().y; ++y)
        for (int x = 0; x < colour.size().x; ++x) {
            const CVD::Rgb<unsigned char>& c = colour[ImageRef(x, y)];
            base[ImageRef(x, y)] = static_cast<unsigned short>(((c.red + 2 * c.green + c.blue) >> 2) + brightness);
        }
    for (int level = 1; level <= 3; ++level) {
        const CVD::SubImage<unsigned short>& fine = pyramid.getImageAtLevel(level - 1);
        CVD::SubImage<unsigned short>& coarse = pyramid.getImageAtLevel(level);
        for (int y = 0; y < coarse.size().y; ++y)
            for (int x = 0; x < coarse.size().x; ++x)
                coarse[ImageRef(x, y)] = static_cast<unsigned short>(
                    (fine[ImageRef(2 * x, 2 * y)] + fine[ImageRef(2 * x + 1, 2 * y)] + fine[ImageRef(2 * x, 2 * y + 1)] +
                     fine[ImageRef(2 * x + 1, 2 * y + 1)] + 2) >>
                    2);
    }
}

CVD::Image<unsigned short> halfDepth(const CVD::Image<unsigned short>& depth)
{
    CVD::Image<unsigned short> half(ImageRef(depth.size().x / 2, depth.size().y / 2));
    for (int y = 0; y < half.size().y; ++y)
        for (int x = 0; x < half.size().x; ++x) {
            int sum = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (const unsigned short d = depth[ImageRef(2 * x + dx, 2 * y + dy)]) {
                        sum += d;
                        ++n;
                    }
            half[ImageRef(x, y)] = static_cast<unsigned short>(n == 0 ? 0 : sum / n);
        }
    return half;
}

TEST(SyntheticRoom, AFrameCoversItselfAtTheIdentity)
{
    const CVD::Image<unsigned short> depth = room().renderer->depthFrame(0);
    CVD::Image<unsigned char> mask(depth.size(), 0);
    float ofPixels = 0, ofValid = 0;
    const float share = CVD::projectDepthCoverage(room().helper->unprojectionMap(0), depth, TooN::SIM3<double>(), 0,
                                                  *room().camera, 255.0f, mask, &ofPixels, &ofValid, 100000.0f, nullptr);
    EXPECT_FLOAT_EQ(share, 1.0f);
    EXPECT_FLOAT_EQ(ofPixels, 1.0f);
    EXPECT_FLOAT_EQ(ofValid, 1.0f);
}

// Key points of frame 0 (textured patches at level 1), searched in `current`
// under the true relative pose.
struct RoomSearch {
    SimpleImagePyramid<unsigned short> reference, current;
    CVD::Image<unsigned short> depth, fullDepth;
    std::vector<Keypt> keypoints;
    TooN::Matrix<4, 4, double> pose = TooN::Identity;

    RoomSearch(int referenceFrame, int currentFrame, int brightness)
    {
        greyPyramid(room().colourFrame(referenceFrame), reference);
        greyPyramid(room().colourFrame(currentFrame), current, brightness);
        fullDepth = room().renderer->depthFrame(referenceFrame);
        depth = halfDepth(fullDepth);
        // Corner-like grey pixels: the smaller structure-tensor eigenvalue of
        // the grey image, spread out, not edge-like.
        const CVD::SubImage<unsigned short>& level = reference.getImageAtLevel(kLevel);
        CVD::Image<unsigned short> grey(level.size());
        for (int y = 0; y < grey.size().y; ++y)
            for (int x = 0; x < grey.size().x; ++x)
                grey[ImageRef(x, y)] = level[ImageRef(x, y)];
        CVD::Image<TooN::Vector<2, short>> gradients(grey.size());
        CVD::Image<unsigned char> gradientMask(grey.size(), 0);
        CVD::computeDepthGradients(grey, gradients, 0xFFFF, gradientMask, ImageRef(0, 0), 1, nullptr);
        std::vector<ImageRef> candidates;
        CVD::detectGradientKeypoints(grey, gradients, 120, 10.0f, 0.0f, 50.0f, 0.0f, 0.3f,
                                     &ThreadSafeBufferAllocator::instance(), candidates, 5, -1, -1, 1, nullptr);
        keypoints.resize(candidates.size());
        int count = 0;
        CVD::createKeypoints(candidates, reference.getImageAtLevel(kLevel), &depth,
                             &room().helper->unprojectionMap(kLevel), 65535, CVD::keypoint_kind::kPoint, 8, kLevel,
                             &count, keypoints.data());
        keypoints.resize(static_cast<std::size_t>(count));
        // Reference camera to current camera, in millimetres.
        const TooN::SE3<double> relative = room().cameraToWorld(currentFrame).inverse() * room().cameraToWorld(referenceFrame);
        pose.slice<0, 0, 3, 3>() = relative.get_rotation().get_matrix();
        for (int i = 0; i < 3; ++i)
            pose[i][3] = 1000.0 * relative.get_translation()[i];
    }

    void search(ThreadPool* pool)
    {
        CVD::findKeypointsParallel(keypoints.data(), static_cast<int>(keypoints.size()), 1, *room().helper,
                                   MotionPredictionData{}, pose, reference, current, 65535, 1.0f, true,
                                   &ThreadSafeBufferAllocator::instance(), pool, nullptr);
    }

    // Where the true surface point under the reference pixel lands in the
    // current frame, at the key points' level.
    TooN::Vector<2, float> truth(const Keypt& k) const
    {
        const CVD::Image<unsigned short>& full = fullDepth;
        const float u0 = (k.referencePixel.x + 0.5f) * 2 - 0.5f, v0 = (k.referencePixel.y + 0.5f) * 2 - 0.5f;
        const TooN::Vector<2, float> ray = room().camera->unprojectAtLevel(TooN::makeVector(u0, v0), 0);
        const int x0 = static_cast<int>(u0), y0 = static_cast<int>(v0);
        const double d = 0.25 * (full[ImageRef(x0, y0)] + full[ImageRef(x0 + 1, y0)] + full[ImageRef(x0, y0 + 1)] +
                                 full[ImageRef(x0 + 1, y0 + 1)]);
        const TooN::Vector<4, double> P = pose * TooN::makeVector<double>(ray[0] * d, ray[1] * d, d, 1.0);
        float u = 0, v = 0;
        room().camera->projectXYAtLevel(static_cast<float>(P[0] / P[2]), static_cast<float>(P[1] / P[2]), kLevel, u, v);
        return TooN::makeVector(u, v);
    }
};

// The prediction from the true pose is exact to a thousandth of a pixel;
// what remains is the search's own: two integer ESM steps per level on
// bilinearly resampled 8 x 8 patches. It is judged by its median error and
// its worst cases, not pixel by pixel (patches across a depth edge deform).
void expectFoundAtTruth(const RoomSearch& search)
{
    std::vector<float> errors;
    for (const Keypt& k : search.keypoints) {
        if (k.x < 0.0f)
            continue;
        const TooN::Vector<2, float> t = search.truth(k);
        errors.push_back(std::hypot(k.x - t[0], k.y - t[1]));
    }
    ASSERT_GE(errors.size(), search.keypoints.size() * 3 / 4) << "most key points are found";
    std::sort(errors.begin(), errors.end());
    EXPECT_LT(errors[errors.size() / 2], 0.1f) << "median error";
    EXPECT_LT(errors[errors.size() * 19 / 20], 0.5f) << "95th percentile";
}

TEST(SyntheticRoom, KeypointsOfOneFrameAreFoundInTheNext)
{
    RoomSearch search(0, 1, 0);
    ASSERT_GT(search.keypoints.size(), 30u);
    search.search(&sharedPool());
    expectFoundAtTruth(search);
}

TEST(SyntheticRoom, TwoSearchesAtOnce)
{
    RoomSearch first(0, 1, 0), second(1, 2, 0);
    std::thread other([&second] {
        ThreadPool pool(3);
        second.search(&pool);
    });
    first.search(&sharedPool());
    other.join();
    expectFoundAtTruth(first);
    expectFoundAtTruth(second);
}

TEST(SyntheticRoom, UniformBrightnessChangesGiveTheirOffsets)
{
    for (int brightness : {10, -10}) {
        RoomSearch search(0, 0, brightness);
        // The first frame learns the offset; the next starts from it.
        search.search(&sharedPool());
        search.search(&sharedPool());
        int found = 0, exact = 0;
        for (const Keypt& k : search.keypoints) {
            if (k.x < 0.0f)
                continue;
            ++found;
            exact += k.brightnessOffset == brightness;
            EXPECT_NEAR(k.brightnessOffset, brightness, 1) << k.referencePixel;
        }
        EXPECT_GT(found, 30);
        EXPECT_GE(exact, found * 3 / 4) << brightness;
    }
}

} // namespace
