/*
 * Tests the search for a lost camera on rendered frames of a synthetic room, whose true poses are
 * known. A frame goes through pyramid building and depth pre-processing in render(); store() puts
 * it into the relocaliser's ring with its true pose, and relocalize() looks for a query frame
 * among the stored ones. The outcome is a ring slot or -1, a code that tells why, and a pose
 * relative to that slot, which is checked against the truth. The renderer is shared by the tests
 * of a suite; the rest of the fixture is built anew for each test.
 */
#include <gtest/gtest.h>

#include <TooN/se3.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "imaging/kernels/FramePyramids.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/DepthPreprocessing.h"
#include "tracking/reloc/Relocalizer.h"

namespace {

constexpr int kFrameLevel = 1;  // the 640 x 480 frames are level 1 of a 1280 x 960 camera

// One rendered frame of the synthetic room with the pyramids the engine
// keeps for it.
struct Frame {
    PyramidResources record;
    SimpleImagePyramid<unsigned short> grey;
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    CVD::Image<unsigned short> depth;
    TooN::SIM3<double> worldToCamera;
    FrameDepthStats analysis;  // from the engine's pre-processing

    const FrameDepthStats& stats() const { return analysis; }
};

class RelocalisationEndToEnd : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite, so StoredRing and the plain fixture each get a
    // renderer of their own, and the teardown has to delete it in between.
    static void SetUpTestSuite()
    {
        synthetic::SyntheticSequenceOptions options;
        options.frames = 40;
        options.threads = 2;
        renderer = new synthetic::SyntheticRenderer(options);
    }
    static void TearDownTestSuite()
    {
        delete renderer;
        renderer = nullptr;
    }

    // The camera is described at level 0, with its principal point in the middle of the pixel
    // grid: (1280 - 1) / 2 = 639.5 and (960 - 1) / 2 = 479.5.
    RelocalisationEndToEnd()
        : camera(std::make_shared<LinearCamera>(CVD::ImageRef(1280, 960),
                                                std::vector<float>{1050.0f, 1050.0f, 639.5f, 479.5f})),
          helper(std::make_shared<LinearCameraHelper>(camera)),
          sensor(createSensorProperties(kSensorRealsenseD435).release())
    {
    }

    std::unique_ptr<Frame> render(int i)
    {
        auto frame = std::make_unique<Frame>();
        frame->colour = renderer->colourFrame(i);
        frame->depth = renderer->depthFrame(i);
        CVD::buildGreyPyramidFromColour(frame->record, frame->colour, kFrameLevel, &allocator, false, false, false);
        CVD::rebuildDepthPyramid(frame->record, frame->depth, kFrameLevel, &allocator, nullptr, false, false, 2, &pool);
        const unsigned char notEqualised = 1;
        SimpleImagePyramid<unsigned short> depthPyramid;
        preprocessDepthFrame(frame->record.greyLevels[2], frame->record.depthLevels[2],
                             frame->record.invalidFraction[2], 2000.0f, DepthPreprocessingParams(), *helper, 2, 6,
                             &pool, 2, &allocator, frame->analysis, sensor.get(), nullptr, -1, &notEqualised,
                             &depthPyramid);
        frame->grey.allocate(CVD::ImageRef(1280, 960), kFrameLevel);
        // Copied pixel by pixel, since the relocaliser takes another pyramid type than the record
        // holds. A level whose sizes differ is skipped and keeps what allocate() left in it.
        for (int l = kFrameLevel; l <= frame->grey.lastLevel(); ++l) {
            CVD::SubImage<unsigned short>& to = frame->grey.getImageAtLevel(l);
            const CVD::Image<unsigned short>& from = frame->record.greyLevels[l];
            if (from.size() != to.size())
                continue;
            for (int y = 0; y < to.size().y; ++y)
                for (int x = 0; x < to.size().x; ++x)
                    to[CVD::ImageRef(x, y)] = from[CVD::ImageRef(x, y)];
        }
        const TooN::SE3<double> toWorld = renderer->path().cameraToWorld(renderer->frameTime(i));
        const TooN::SE3<double> inverse = toWorld.inverse();
        // The path is in metres and the engine in millimetres: 1.5 m becomes 1500. Only the
        // translation is converted; the scale factor of the SIM3 stays 1.
        frame->worldToCamera.get_rotation() = inverse.get_rotation();
        frame->worldToCamera.get_translation() = inverse.get_translation() * 1000.0;  // millimetres
        return frame;
    }

    // Fills the current slot and moves on, both under the ring's mutex. Without advance() the next
    // frame would land in the same slot.
    void store(Relocalizer& reloc, const Frame& frame)
    {
        std::lock_guard<std::mutex> lock(reloc.mutex);
        storeRelocFrame(reloc.currentFrame(), frame.colour, frame.grey, frame.record.depthLevels, -1, level, helper,
                        sensor, frame.worldToCamera, frame.stats(), &allocator, -1.0f, 1, nullptr);
        reloc.advance();
    }

    // Returns the ring slot the query was matched to, or -1 with the reason in result.code. With
    // forced at -1 the whole ring may take part; a test can pass fractions to replace the query's
    // own per-level share of invalid depth.
    int relocalize(Relocalizer& reloc, const Frame& frame, RelocalizationResult& result, int forced = -1,
                   const TagDetectionMap* tags = nullptr, const float* fractions = nullptr)
    {
        return reloc.relocalize(frame.grey, frame.record.depthLevels, frame.depth, 65535, level, helper.get(),
                                sensor.get(), frame.stats(), forced,
                                fractions != nullptr ? fractions : frame.record.invalidFraction.data(), &allocator,
                                result, &pool, tags);
    }

    static synthetic::SyntheticRenderer* renderer;
    ThreadPool pool{2};
    PerThreadStackBufferAllocator allocator;
    // Declared before the helper, which is constructed from it: members are initialised in
    // declaration order.
    std::shared_ptr<LinearCamera> camera;
    std::shared_ptr<BasicCameraHelper> helper;
    std::shared_ptr<SensorProperties> sensor;
    const int level = Relocalizer::levelForRelocalisation(CVD::ImageRef(1280, 960));
};

synthetic::SyntheticRenderer* RelocalisationEndToEnd::renderer = nullptr;

// Frames 0, 4, ..., 20 in the ring at their true poses; the camera is then
// looked for at frame 26.
class StoredRing : public RelocalisationEndToEnd {
protected:
    void SetUp() override
    {
        // AprilTagChecks punches its hole into level 5 directly, which reaches the search only
        // while this is the level it uses.
        ASSERT_EQ(level, 5);
        // Frame i lands in slot i / 4, so slot 5 holds frame 20. The rendered Frame is a
        // temporary, gone after the call.
        for (int i = 0; i <= 20; i += 4)
            store(reloc, *render(i));
        query = render(26);
    }

    void expectFoundAtTruth(int found, const RelocalizationResult& result)
    {
        ASSERT_EQ(result.code, kRelocFound) << "best " << result.bestIndex << " score " << result.bestScore
                                            << " residual " << result.alignmentResidual << " valid "
                                            << result.validFraction << " reprojection " << result.reprojectionError;
        ASSERT_GE(found, 0);
        // Stored poses map world to camera, and result.pose maps the query camera to the stored
        // one. Its inverse applied after the stored pose is thus the query's world-to-camera pose,
        // and against the true one a perfect match leaves the identity. The limits are 10 mm and
        // half a degree.
        const TooN::SIM3<double> estimate = result.pose.inverse() * reloc.frame(found).pose;
        const TooN::SIM3<double> error = estimate * query->worldToCamera.inverse();
        EXPECT_LT(TooN::norm(error.get_translation()), 10.0);
        EXPECT_LT(TooN::norm(error.get_rotation().ln()) * 180.0 / M_PI, 0.5);
    }

    // A tag seen in the query at the given 640 x 480 pixels, and the same
    // points as the stored frame `slot` sees them (through the true poses).
    std::pair<TagObservation, TagObservation> tagPair(int slot, const std::array<CVD::ImageRef, 5>& pixels)
    {
        TagObservation o;
        o.tagId = 7;
        o.camera = camera;
        o.imageSize = CVD::ImageRef(640, 480);
        TagObservation p = o;
        // World cancels out: query camera to world, then world to the stored camera.
        const TooN::SIM3<double> queryToStored = reloc.frame(slot).pose * query->worldToCamera.inverse();
        for (int k = 0; k < 5; ++k) {
            const CVD::ImageRef px = pixels[static_cast<std::size_t>(k)];
            const float depth = query->depth[px];
            const TooN::Vector<3, float> point =
                TooN::makeVector(static_cast<float>(px.x), static_cast<float>(px.y), depth);
            // The unprojected ray has depth 1, so multiplying by the pixel's depth gives the point
            // in millimetres. After the move into the stored camera, dividing by its new depth
            // gives the coordinates to project.
            const TooN::Vector<2, float> ray = camera->unprojectForSize(point.slice<0, 2>(), o.imageSize);
            const TooN::Vector<3, double> inStored =
                queryToStored * TooN::makeVector<double>(ray[0] * depth, ray[1] * depth, depth);
            const TooN::Vector<2, float> seen = camera->projectForSize(
                TooN::makeVector(static_cast<float>(inStored[0] / inStored[2]),
                                 static_cast<float>(inStored[1] / inStored[2])),
                p.imageSize);
            (k < 4 ? o.corners[static_cast<std::size_t>(k)] : o.centre) = point;
            (k < 4 ? p.corners[static_cast<std::size_t>(k)] : p.centre) = TooN::makeVector(seen[0], seen[1], 0.0f);
        }
        return {o, p};
    }

    Relocalizer reloc{25};
    std::unique_ptr<Frame> query;
};

TEST_F(StoredRing, FindsTheCameraAfterSkippingAhead)
{
    EXPECT_EQ(reloc.countUsableFrames(), 6);
    // A room view pins the pose well: its analysis score lies in the
    // tracking range.
    EXPECT_LT(query->analysis.score, 8500.0f);
    EXPECT_GT(query->analysis.meanIntensity, 0.0f);
    RelocalizationResult result;
    const int found = relocalize(reloc, *query, result);
    expectFoundAtTruth(found, result);
    EXPECT_EQ(found, 5);  // frame 20, the nearest
    EXPECT_GT(result.reprojectionError, 0.0f);
}

TEST_F(StoredRing, ScoringSplitOverTwoWorkersFindsTheSameFrame)
{
    GSGlobals& globals = GSGlobals::instance();
    const int before = globals.mNumWorkerThreads;
    globals.mNumWorkerThreads = 2;  // two fusion threads: the scoring runs in two parts on the pool
    RelocalizationResult result;
    const int found = relocalize(reloc, *query, result);
    // Restored before the checks, so that later tests do not inherit the setting.
    globals.mNumWorkerThreads = before;
    expectFoundAtTruth(found, result);
    EXPECT_EQ(found, 5);
}

TEST_F(StoredRing, DepthFractionDecidesWhetherToSearch)
{
    std::array<float, 10> fractions = query->record.invalidFraction;
    RelocalizationResult result;
    // The entry for level 2 decides: 0.6 is already too much, while 0.59 still searches. Only a
    // copy is altered, so the query keeps its own values.
    fractions[2] = 0.6f;
    EXPECT_EQ(relocalize(reloc, *query, result, -1, nullptr, fractions.data()), -1);
    EXPECT_EQ(result.code, kRelocTooLittleDepth);
    fractions[2] = 0.59f;
    expectFoundAtTruth(relocalize(reloc, *query, result, -1, nullptr, fractions.data()), result);
}

TEST_F(StoredRing, ForcedFrameIsLiftedByMinusOne)
{
    RelocalizationResult result;
    // Only frame 0 (the farthest from the query) may be chosen.
    const int forced = relocalize(reloc, *query, result, 0);
    EXPECT_TRUE(forced == 0 || forced == -1) << forced;
    // The restriction is kept in the ring's frames and outlasts the call, which is why the next
    // search has to lift it.
    EXPECT_FALSE(reloc.frame(5).allowed);
    // -1 lets every frame take part again: the nearest wins.
    const int found = relocalize(reloc, *query, result, -1);
    expectFoundAtTruth(found, result);
    EXPECT_EQ(found, 5);
}

TEST_F(StoredRing, AprilTagChecks)
{
    const std::array<CVD::ImageRef, 5> pixels = {CVD::ImageRef(300, 200), CVD::ImageRef(340, 200),
                                                 CVD::ImageRef(340, 240), CVD::ImageRef(300, 240),
                                                 CVD::ImageRef(320, 220)};
    // Each stored frame gets tag 7 where its own true pose sees it, so the tags agree with
    // whichever slot the search settles on.
    for (int k = 0; k < 6; ++k)
        reloc.frame(k).tags[7] = {tagPair(k, pixels).second};
    const auto [observed, stored] = tagPair(5, pixels);
    RelocalizationResult result;

    // Tags that agree with the found pose.
    TagDetectionMap tags{{7, {observed}}};
    expectFoundAtTruth(relocalize(reloc, *query, result, -1, &tags), result);
    EXPECT_EQ(result.tagPointCount, 5);
    EXPECT_LT(result.tagError, 0.007f);

    // No stored frame shares a tag id: nothing to search.
    TagDetectionMap other{{8, {observed}}};
    // The observation still says tag 7, so it is the map key that is matched.
    EXPECT_EQ(relocalize(reloc, *query, result, -1, &other), -1);
    EXPECT_EQ(result.code, kRelocNoUsableFrame);

    // A corner without depth over a hole in the query depth fails the tag
    // test instead of raising an internal error.
    TagObservation holed = observed;
    holed.corners[0][2] = 0.0f;
    tags = {{7, {holed}}};
    Frame& q = *query;
    CVD::Image<unsigned short>& level5 = q.record.depthLevels[5];
    // On a 40 x 30 level 5 the pixel (300, 200) falls on (18, 12), as 18.75 and 12.5 are rounded
    // down. The block cleared around it is 5 x 5 pixels, so that no close neighbour supplies a
    // depth instead.
    const CVD::ImageRef corner(300 * level5.size().x / 640, 200 * level5.size().y / 480);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            level5[corner + CVD::ImageRef(dx, dy)] = 0;
    EXPECT_EQ(relocalize(reloc, *query, result, -1, &tags), -1);
    EXPECT_EQ(result.code, kRelocTagTestFailed);
}

TEST_F(RelocalisationEndToEnd, NoCompleteFrameMeansNothingToSearch)
{
    Relocalizer reloc(25);
    // The query is an ordinary rendered frame, so the refusal comes from the ring, into which
    // nothing was stored.
    const std::unique_ptr<Frame> query = render(3);
    RelocalizationResult result;
    EXPECT_EQ(relocalize(reloc, *query, result), -1);
    EXPECT_EQ(result.code, kRelocNoUsableFrame);
}

} // namespace
