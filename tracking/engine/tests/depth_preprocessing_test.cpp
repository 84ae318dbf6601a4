#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "core/GSException.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/DepthPreprocessing.h"

namespace {

using Flags = TooN::Vector<2, unsigned char>;

class DepthPreprocessing : public ::testing::Test {
protected:
    DepthPreprocessing()
        : camera(std::make_shared<LinearCamera>(CVD::ImageRef(640, 480),
                                                std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f})),
          helper(camera),
          sensor(createSensorProperties(kSensorRealsenseD435)),
          grey(CVD::ImageRef(160, 120)),
          depth(CVD::ImageRef(160, 120), 0)
    {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                grey[CVD::ImageRef(x, y)] = static_cast<unsigned short>((x * 7 + y * 3) % 256);
    }

    // Depth of the level-2 image by casting each pixel's ray against planes
    // given as "distance along the ray" functions of (xn, yn); the nearest
    // positive hit wins.
    void castDepth(const std::vector<std::function<double(double, double)>>& planes)
    {
        CVD::Image<TooN::Vector<2, float>> map(CVD::ImageRef(160, 120));
        CVD::SubImage<TooN::Vector<2, float>> view = map;
        helper.fillLevelNormalisedCoordinates(2, view);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const auto n = map[CVD::ImageRef(x, y)];
                double best = 1e9;
                for (const auto& plane : planes) {
                    const double t = plane(n[0], n[1]);
                    if (t > 0.0)
                        best = std::min(best, t);
                }
                depth[CVD::ImageRef(x, y)] = static_cast<unsigned short>(std::clamp(best, 0.0, 60000.0));
            }
    }

    FrameDepthStats run(int parameterCount = 6, const unsigned char* flag = nullptr,
                        const CVD::SubImage<Flags>* mask = nullptr, int maskLevel = -1)
    {
        FrameDepthStats stats;
        preprocessDepthFrame(grey, depth, 0.25f, 1234.0f, DepthPreprocessingParams(), helper, 2, parameterCount,
                             nullptr, 1, nullptr, stats, sensor.get(), mask, maskLevel, flag, &pyramid);
        return stats;
    }

    std::shared_ptr<LinearCamera> camera;
    LinearCameraHelper helper;
    std::unique_ptr<SensorProperties> sensor;
    CVD::Image<unsigned short> grey;
    CVD::Image<unsigned short> depth;
    SimpleImagePyramid<unsigned short> pyramid;
};

TEST(AnalysisScoreBlend, FollowsTheRangeOfTheTrackingThresholds)
{
    EXPECT_NEAR(blendAnalysisScores(3000.0f, 9000.0f), 8984.0f, 1.0f);  // spread across: the larger
    EXPECT_FLOAT_EQ(blendAnalysisScores(4000.0f, 4000.0f), 4000.0f);
    EXPECT_FLOAT_EQ(blendAnalysisScores(1000.0f, 2000.0f), 1000.0f);  // both below the range: the smaller
    EXPECT_FLOAT_EQ(blendAnalysisScores(2000.0f, 1000.0f), 1000.0f);
}

TEST_F(DepthPreprocessing, FrameWithoutDepthScoresAsUnconstrained)
{
    const FrameDepthStats stats = run();
    // Nothing constrains the pose: each pass value is the level's pixel count
    // times 1e8 (20 x 15 and 80 x 60), weighted 3.9 and 1.
    EXPECT_FLOAT_EQ(stats.score, blendAnalysisScores(300.0f * 1e8f * 3.9f, 4800.0f * 1e8f));
    EXPECT_GE(stats.score, 3e10f);
    EXPECT_FLOAT_EQ(stats.invalidDepthFraction, 0.25f);
    EXPECT_FLOAT_EQ(stats.meanDepth, 1234.0f);
    EXPECT_EQ(stats.centreDepth, 0);
    // The pyramid runs from the input level to the last level of 20 pixels
    // or more; the next one is zeroed.
    EXPECT_EQ(pyramid.firstLevel(), 2);
    EXPECT_EQ(pyramid.getImageAtLevel(6).size(), CVD::ImageRef(10, 7));
}

TEST_F(DepthPreprocessing, OnePlaneScoresFarAboveARoomCorner)
{
    // A wall square to the view: sliding along it is not observed.
    castDepth({[](double, double) { return 2500.0; }});
    const FrameDepthStats wall = run();
    EXPECT_EQ(wall.centreDepth, 2500);
    EXPECT_EQ(pyramid.getImageAtLevel(5)[CVD::ImageRef(10, 7)], 2500);

    // A corner of floor, left wall and back wall pins every direction.
    castDepth({[](double, double) { return 3000.0; },
               [](double xn, double) { return xn < 0.0 ? -1000.0 / xn : -1.0; },
               [](double, double yn) { return yn > 0.0 ? 800.0 / yn : -1.0; }});
    const FrameDepthStats corner = run();
    EXPECT_LT(corner.score, 8500.0f);
    EXPECT_GT(wall.score, 10.0f * corner.score);
    // The seven-parameter form adds scale, which a corner also pins.
    EXPECT_GT(run(7).score, 0.0f);
}

TEST_F(DepthPreprocessing, EqualisationFollowsTheFlagOrTheHistogram)
{
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            grey[CVD::ImageRef(x, y)] = static_cast<unsigned short>(x < 80 ? 40 : 50);
    grey[CVD::ImageRef(0, 0)] = 0xFFFF;
    const unsigned char keep = 1;
    EXPECT_NEAR(run(6, &keep).meanIntensity, 45.0f, 0.5f);
    // Far from flat: stretched over 0 .. 255 (the lower half to 0, the upper
    // half to 255).
    EXPECT_NEAR(run(6, nullptr).meanIntensity, 127.5f, 0.5f);
    // All invalid: nothing to average, nothing to equalise.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            grey[CVD::ImageRef(x, y)] = 0xFFFF;
    EXPECT_FLOAT_EQ(run().meanIntensity, 0.0f);
}

TEST_F(DepthPreprocessing, ExclusionMaskRemovesTheConstrainingPart)
{
    castDepth({[](double, double) { return 3000.0; },
               [](double xn, double) { return xn < 0.0 ? -1000.0 / xn : -1.0; },
               [](double, double yn) { return yn > 0.0 ? 800.0 / yn : -1.0; }});
    const float open = run().score;
    // Excluding everything but the back wall at the finer analysis level (3,
    // 80 x 60) leaves a plane: a much weaker frame.
    CVD::Image<Flags> mask(CVD::ImageRef(80, 60), TooN::makeVector<unsigned char>(0, 0));
    CVD::Image<TooN::Vector<2, float>> map(CVD::ImageRef(80, 60));
    CVD::SubImage<TooN::Vector<2, float>> view = map;
    helper.fillLevelNormalisedCoordinates(3, view);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const auto n = map[CVD::ImageRef(x, y)];
            if ((-1000.0 / n[0] < 3000.0 && n[0] < 0) || (800.0 / n[1] < 3000.0 && n[1] > 0))
                mask[CVD::ImageRef(x, y)] = TooN::makeVector<unsigned char>(0, 1);
        }
    const CVD::SubImage<Flags> maskView = mask;
    EXPECT_GT(run(6, nullptr, &maskView, 3).score, 3.0f * open);
}

TEST_F(DepthPreprocessing, RefusalsCarryTheirReportLines)
{
    struct Case {
        std::string name;
        CVD::ImageRef size;
        int parameterCount;
        bool mismatch;
        int maskLevel;
        int line;  // 0: accepted
    };
    const std::vector<Case> cases = {
        {"1499 pixels", CVD::ImageRef(1499, 1), 6, false, -1, 225},
        {"3 parameters", CVD::ImageRef(160, 120), 3, false, -1, 229},
        {"size mismatch", CVD::ImageRef(160, 120), 6, true, -1, 234},
        {"mask between the analysis levels", CVD::ImageRef(160, 120), 6, false, 4, 483},
        {"1500 pixels", CVD::ImageRef(50, 30), 6, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVD::ImageRef cameraSize(c.size.x * 4, c.size.y * 4);
        auto cam = std::make_shared<LinearCamera>(cameraSize, std::vector<float>{500.0f, 500.0f, cameraSize.x / 2.0f,
                                                                                   cameraSize.y / 2.0f});
        LinearCameraHelper h(cam);
        CVD::Image<unsigned short> d(c.size, 1000);
        CVD::Image<unsigned short> g(c.mismatch ? CVD::ImageRef(c.size.x, c.size.y - 1) : c.size, 100);
        CVD::Image<Flags> mask(CVD::ImageRef(cameraSize.x >> 4, cameraSize.y >> 4),
                               TooN::makeVector<unsigned char>(0, 0));
        const CVD::SubImage<Flags> maskView = mask;
        FrameDepthStats stats;
        testsupport::ProcessLogCapture log;
        bool threw = false;
        try {
            preprocessDepthFrame(g, d, 0.0f, 0.0f, DepthPreprocessingParams(), h, 2, c.parameterCount, nullptr, 1,
                                 nullptr, stats, sensor.get(), c.maskLevel >= 0 ? &maskView : nullptr, c.maskLevel,
                                 nullptr, nullptr);
        } catch (const GSInternalException&) {
            threw = true;
        }
        if (c.line != 0) {
            EXPECT_TRUE(threw);
            EXPECT_TRUE(log.contains("Line: " + std::to_string(c.line)));
        } else {
            // Past the size check (the camera's finer analysis level lies
            // below the input level, which the depth pyramid does not hold).
            EXPECT_FALSE(log.contains("Line: 225"));
        }
    }
}

} // namespace
