#include <gtest/gtest.h>

#include <TooN/se3.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/ManagedImage.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "tracking/align/AlignmentEvaluation.h"
#include "tracking/align/tests/AlignTestSupport.h"

namespace {

using namespace rgbdAlign;
using Gradient = TooN::Vector<2, short>;
using Flags = TooN::Vector<2, unsigned char>;

constexpr int kWidth = 80;
constexpr int kHeight = 60;
constexpr int kRejected = 99999999;

// A wall at 2 m with a box 0.5 m in front of it (columns 30 to 49, rows 20
// to 39), textured; the key frame and the frame share the camera. The frame's
// depth can be changed per test, the key frame's stays.
struct BoxScene {
    std::shared_ptr<LinearCamera> camera =
        std::make_shared<LinearCamera>(CVD::ImageRef(kWidth, kHeight), std::vector<float>{70.0f, 70.0f, 39.5f, 29.5f});
    LinearCameraHelper helper{camera};
    aligntest::FakeSensor sensor;
    CVD::Image<unsigned short> keyDepth{CVD::ImageRef(kWidth, kHeight)};
    CVD::Image<unsigned short> keyGrey{CVD::ImageRef(kWidth, kHeight)};
    CVD::Image<Gradient> depthGradient{CVD::ImageRef(kWidth, kHeight)};
    CVD::Image<Gradient> greyGradient{CVD::ImageRef(kWidth, kHeight)};
    CVD::Image<Flags> masks{CVD::ImageRef(kWidth, kHeight)};
    CVD::Image<unsigned char> weights{CVD::ImageRef(kWidth, kHeight)};
    CVD::Image<unsigned short> frameDepth{CVD::ImageRef(kWidth, kHeight)};
    CVD::Image<TooN::Vector<2, float>> rays{CVD::ImageRef(kWidth, kHeight)};
    PerThreadStackBufferAllocator allocator;

    static bool inBox(int x, int y) { return x >= 30 && x < 50 && y >= 20 && y < 40; }

    BoxScene()
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const CVD::ImageRef at(x, y);
                keyDepth[at] = inBox(x, y) ? 1500 : 2000;
                keyGrey[at] = static_cast<unsigned short>(110 + 40 * std::sin(x / 3.0) * std::cos(y / 4.0));
                weights[at] = 255;
                rays[at] = TooN::makeVector((x - 39.5f) / 70.0f, (y - 29.5f) / 70.0f);
            }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const CVD::ImageRef at(x, y);
                const int l = std::max(x - 1, 0), r = std::min(x + 1, kWidth - 1);
                const int u = std::max(y - 1, 0), d = std::min(y + 1, kHeight - 1);
                auto diff = [](const CVD::Image<unsigned short>& im, CVD::ImageRef a, CVD::ImageRef b) {
                    return static_cast<short>(static_cast<int>(im[b]) - static_cast<int>(im[a]));
                };
                depthGradient[at] = TooN::makeVector(diff(keyDepth, CVD::ImageRef(l, y), CVD::ImageRef(r, y)),
                                                     diff(keyDepth, CVD::ImageRef(x, u), CVD::ImageRef(x, d)));
                greyGradient[at] = TooN::makeVector(diff(keyGrey, CVD::ImageRef(l, y), CVD::ImageRef(r, y)),
                                                    diff(keyGrey, CVD::ImageRef(x, u), CVD::ImageRef(x, d)));
                // The key frame's own edge flag sits on both sides of the step.
                const bool edge = inBox(x, y) != inBox(l, y) || inBox(x, y) != inBox(r, y) ||
                                  inBox(x, y) != inBox(x, u) || inBox(x, y) != inBox(x, d);
                masks[at] = TooN::makeVector<unsigned char>(edge ? 1 : 0, 0);
                frameDepth[at] = keyDepth[at];
            }
    }

    FrameDepthStats stats() const
    {
        FrameDepthStats s;
        s.score = 3000.0f;
        s.invalidDepthFraction = 0.0f;
        s.meanDepth = 1900.0f;
        s.meanIntensity = 110.0f;
        return s;
    }

    ReferenceLevel reference() const
    {
        ReferenceLevel level;
        level.intensity = keyGrey;
        level.depth = frameDepth;
        level.unprojectionMap = rays;
        level.weight = weights;
        level.cameraHelper = &helper;
        level.stats = stats();
        level.weightingDepth = 2000.0f;
        level.sensorProperties = &sensor;
        return level;
    }

    MovingLevel moving() const
    {
        MovingLevel level;
        level.cameraHelper = &helper;
        level.stats = stats();
        level.weightingDepth = 2000.0f;
        level.sensorProperties = &sensor;
        level.depth = keyDepth;
        level.depthGradient = depthGradient;
        level.masks = masks;
        level.keyIntensity = keyGrey;
        level.intensityGradient = greyGradient;
        level.weight = weights;
        return level;
    }

    struct Outcome {
        AlignmentStatistics statistics;
        AlignmentSystem system;
        CVD::Image<int> residuals{CVD::ImageRef(kWidth, kHeight)};
        bool rejectedAt(int x, int y) const { return residuals[CVD::ImageRef(x, y)] == kRejected; }
        int rejectedCount() const
        {
            int n = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    n += rejectedAt(x, y);
            return n;
        }
    };

    // Without `residualOutput` the residual image of the outcome stays unset
    // (the evaluation then takes its fused residual walks).
    Outcome evaluate(const std::function<void(AlignmentConfiguration&)>& set,
                     const TooN::SIM3<double>& pose = TooN::SIM3<double>(), bool residualOutput = true)
    {
        AlignmentConfiguration c;
        c.parameterCount = 6;
        c.occlusionThreshold = 0;
        set(c);
        Outcome out;
        CVD::SubImage<int> residualView = out.residuals;
        AlignmentFunctional(reference(), moving(), pose, c, &allocator, &out.statistics, &out.system, nullptr,
                            residualOutput ? &residualView : nullptr, nullptr)
            .run();
        return out;
    }

    // The frame's box face pushed back by `millimetres`.
    void pushBoxBack(int millimetres)
    {
        for (int y = 20; y < 40; ++y)
            for (int x = 30; x < 50; ++x)
                frameDepth[CVD::ImageRef(x, y)] = static_cast<unsigned short>(1500 + millimetres);
    }
};

double rhsNorm(const AlignmentSystem& s)
{
    return TooN::norm(s.geometricRhs);
}

TEST(AlignmentEvaluation, WarpedDepthEdgesAreLeftOut)
{
    BoxScene scene;
    const auto plain = scene.evaluate([](AlignmentConfiguration&) {});
    const auto marked = scene.evaluate([](AlignmentConfiguration& c) { c.markEdges = 1; });
    ASSERT_EQ(plain.statistics.failed, 0);
    ASSERT_EQ(marked.statistics.failed, 0);
    // Both sides of the step's left and top sides, and nothing in the middle
    // of the wall or of the box.
    EXPECT_FALSE(plain.rejectedAt(30, 30));
    EXPECT_TRUE(marked.rejectedAt(30, 30) || marked.rejectedAt(29, 30));
    EXPECT_TRUE(marked.rejectedAt(40, 20) || marked.rejectedAt(40, 19));
    EXPECT_FALSE(marked.rejectedAt(40, 30));
    EXPECT_FALSE(marked.rejectedAt(10, 10));
    EXPECT_GT(marked.rejectedCount(), plain.rejectedCount() + 60);
    EXPECT_LT(marked.rejectedCount(), plain.rejectedCount() + 400);
    EXPECT_LT(marked.statistics.usedFraction, plain.statistics.usedFraction);
}

// A box face 100 mm further back in the frame than in the key frame: its
// normalised residual (100 x 500 / 1500 = 33) lies under the cutoff's lower
// bound (40), so only the optional tests flag it.
TEST(AlignmentEvaluation, OptionalTestsFlagTheMovedFace)
{
    struct Case {
        const char* name;
        std::function<void(AlignmentConfiguration&)> set;
        bool flagsFace;
    };
    const Case cases[] = {
        {"no option", [](AlignmentConfiguration&) {}, false},
        {"classification above 20", [](AlignmentConfiguration& c) { c.classifyDepthThreshold = 20; }, true},
        {"classification above 40", [](AlignmentConfiguration& c) { c.classifyDepthThreshold = 40; }, false},
        // (1500 - 1600) x 510 / 1600 = -31: beyond a front limit of 20 / 2.
        {"reprojection cap 20", [](AlignmentConfiguration& c) { c.depthWeightCap = 20; }, true},
        {"reprojection cap 80", [](AlignmentConfiguration& c) { c.depthWeightCap = 80; }, false},
    };
    for (const Case& c : cases) {
        BoxScene scene;
        scene.pushBoxBack(100);
        const auto out = scene.evaluate(c.set);
        ASSERT_EQ(out.statistics.failed, 0) << c.name;
        EXPECT_EQ(out.rejectedAt(40, 30), c.flagsFace) << c.name;
        EXPECT_FALSE(out.rejectedAt(10, 10)) << c.name;
        // The face's residual enters the equations only while it is not flagged.
        if (c.flagsFace)
            EXPECT_LT(rhsNorm(out.system), 1e-3) << c.name;
        else
            EXPECT_GT(rhsNorm(out.system), 1.0) << c.name;
    }
}

TEST(AlignmentEvaluation, EdgeWeightsDampOnlyEdgePixels)
{
    BoxScene scene;
    // Seen from 400 mm to the side the rays to the points turn by about 11
    // degrees: edge rows lose a little weight, the others none.
    const TooN::SIM3<double> pose(TooN::SO3<double>(), TooN::makeVector(400.0, 0.0, 0.0), 1.0);
    const auto plain = scene.evaluate([](AlignmentConfiguration&) {}, pose);
    const auto weighted = scene.evaluate([](AlignmentConfiguration& c) { c.edgeMode = 2; }, pose);
    ASSERT_EQ(weighted.statistics.failed, 0);
    EXPECT_LT(weighted.system.geometricWeightSum, plain.system.geometricWeightSum);
    EXPECT_GT(weighted.system.geometricWeightSum, 0.9 * plain.system.geometricWeightSum);
    EXPECT_EQ(weighted.system.photometricMatrix, plain.system.photometricMatrix);
}

TEST(AlignmentEvaluation, WithoutResidualAnalysisNothingIsFlaggedOrRejected)
{
    BoxScene scene;
    const auto analysed = scene.evaluate([](AlignmentConfiguration&) {});
    const auto skipped = scene.evaluate([](AlignmentConfiguration& c) { c.skipResidualAnalysis = 1; });
    // With nothing to flag the two build the same equations: the gradients
    // are halved as the residual passes would have done.
    for (int i = 0; i < 28; ++i) {
        EXPECT_NEAR(skipped.system.geometricMatrix[i], analysed.system.geometricMatrix[i],
                    1e-6 * (1.0 + std::abs(analysed.system.geometricMatrix[i])));
        EXPECT_NEAR(skipped.system.photometricMatrix[i], analysed.system.photometricMatrix[i],
                    1e-6 * (1.0 + std::abs(analysed.system.photometricMatrix[i])));
    }

    // A face 1 m back is cut off by the analysis, kept without it.
    BoxScene moved;
    moved.pushBoxBack(1000);
    const auto cut = moved.evaluate([](AlignmentConfiguration&) {});
    const auto kept = moved.evaluate([](AlignmentConfiguration& c) { c.skipResidualAnalysis = 1; });
    EXPECT_TRUE(cut.rejectedAt(40, 30));
    EXPECT_LT(rhsNorm(cut.system), 1e-3);
    EXPECT_EQ(kept.statistics.failed, 0);
    EXPECT_GT(rhsNorm(kept.system), 1.0);
}

// Some working images are taken from the scratch allocator without being
// cleared, since the evaluation writes every pixel of them before reading
// any: on an allocator whose memory still holds an earlier user's garbage,
// every result must be that of a clean one (the fused residual walks, the
// separate passes, and the photometric term off, whose residuals are never
// written).
TEST(AlignmentEvaluation, ResultsDoNotDependOnStaleScratchMemory)
{
    const TooN::SIM3<double> pose(TooN::SO3<double>(TooN::makeVector(0.01, -0.02, 0.005)),
                                  TooN::makeVector(20.0, -10.0, 30.0), 1.0);
    struct Case {
        const char* name;
        bool residualOutput;
        bool photometricOff;
    };
    for (const Case& k : {Case{"fused walks", false, false}, Case{"separate passes", true, false},
                          Case{"photometric term off", false, true}}) {
        SCOPED_TRACE(k.name);
        const auto run = [&](bool stale) {
            BoxScene scene;
            scene.pushBoxBack(40);
            if (stale) {
                // Released at once: the evaluation's buffers are then taken
                // from the same memory, bottom of the stack first.
                CVD::ManagedImage<unsigned char> garbage(CVD::ImageRef(1024, 1024), &scene.allocator);
                for (int y = 0; y < garbage.size().y; ++y)
                    for (int x = 0; x < garbage.size().x; ++x)
                        garbage[CVD::ImageRef(x, y)] = static_cast<unsigned char>(0xA5 ^ (x * 7 + y));
            }
            return scene.evaluate([&](AlignmentConfiguration& c) { c.disablePhotometric = k.photometricOff; },
                                  pose, k.residualOutput);
        };
        const BoxScene::Outcome clean = run(false), reused = run(true);
        ASSERT_EQ(clean.statistics.failed, 0);
        EXPECT_EQ(reused.statistics.failed, 0);
        EXPECT_EQ(reused.statistics.usedFraction, clean.statistics.usedFraction);
        EXPECT_EQ(reused.statistics.cutoff, clean.statistics.cutoff);
        EXPECT_EQ(reused.statistics.geometricError, clean.statistics.geometricError);
        EXPECT_EQ(reused.statistics.photometricError, clean.statistics.photometricError);
        EXPECT_EQ(reused.statistics.outsideFraction, clean.statistics.outsideFraction);
        for (int i = 0; i < 28; ++i) {
            EXPECT_EQ(reused.system.geometricMatrix[i], clean.system.geometricMatrix[i]) << i;
            EXPECT_EQ(reused.system.photometricMatrix[i], clean.system.photometricMatrix[i]) << i;
        }
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(reused.system.geometricRhs[i], clean.system.geometricRhs[i]) << i;
            EXPECT_EQ(reused.system.photometricRhs[i], clean.system.photometricRhs[i]) << i;
        }
        EXPECT_EQ(reused.system.geometricWeightSum, clean.system.geometricWeightSum);
    }
}

} // namespace
