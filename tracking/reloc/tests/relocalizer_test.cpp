/*
 * Exercises the relocaliser's ring of stored frames, its counters, the ranking of its candidates,
 * the pose equations and the AprilTag mode. Frames come from one synthetic scene that is stored
 * into the current slot, after which advance() moves the ring on. Time and background detection
 * are replaced by a settable clock and a fake queue, so the tests decide when a success happens
 * and when a detection finishes. The ranking and equation tests call free functions directly and
 * need no ring.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "sensors/SensorPropertiesFactory.h"
#include "tracking/align/AlignmentEvaluation.h"
#include "tracking/reloc/KeypointPresets.h"
#include "tracking/reloc/Relocalizer.h"
#include "tracking/reloc/tests/RelocTestSupport.h"

namespace {

using reloctest::FrameLevels;
using reloctest::makeCamera;

// A textured slanted scene at 640 x 480: grey blobs and a depth ramp with a
// step, enough for keypoints and gradients at every stored level.
struct SmallScene {
    // The helper below is initialised from this camera, so the camera has to be declared before
    // it.
    std::shared_ptr<LinearCamera> camera = makeCamera(CVD::ImageRef(640, 480));
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(kSensorRealsenseD435).release()};
    FrameLevels levels{CVD::ImageRef(640, 480),
                       [](int l, int x, int y) {
                           // Scaling by 2^l turns the level pixel into a camera pixel, so every
                           // level shows the same scene. At level 4, x = 3 and y = 0 give X = 48 /
                           // 24 = 2 and a grey value of (14 % 5) * 40 + 30 = 190.
                           const int s = 1 << l;
                           const int X = x * s / 24;
                           const int Y = y * s / 24;
                           return static_cast<unsigned short>(((X * 7 + Y * 13) % 5) * 40 + 30);
                       },
                       [](int l, int x, int y) {
                           // The depth is never 0, so this scene has no holes. In row 0 of level
                           // 4, column 20 holds 1500 + 320 = 1820 and column 21 holds 1500 + 336 +
                           // 300 = 2136.
                           const int s = 1 << l;
                           return static_cast<unsigned short>(1500 + x * s + (x * s > 320 ? 300 : 0) + y * s / 2);
                       }};
    CVD::Image<CVD::Rgb<unsigned char>> colour{CVD::ImageRef(64, 48), CVD::Rgb<unsigned char>(1, 2, 3)};

    void store(RelocFrame& frame)
    {
        storeRelocFrame(frame, colour, levels.grey, levels.depth, -1, 4, helper, sensor, TooN::SIM3<double>(),
                        FrameDepthStats(), nullptr, -1.0f, 1, nullptr);
    }
};

TEST(Relocalizer, RingTables)
{
    // Both camera sizes come down to 40 x 30 at their level: 640 >> 4 and 320 >> 3 are both 40.
    EXPECT_EQ(Relocalizer::levelForRelocalisation(CVD::ImageRef(640, 480)), 4);
    EXPECT_EQ(Relocalizer::levelForRelocalisation(CVD::ImageRef(320, 240)), 3);
    EXPECT_EQ(Relocalizer::levelForRelocalisation(CVD::ImageRef(1, 1)), 0);
    EXPECT_NO_THROW(Relocalizer(128));
    EXPECT_THROW(Relocalizer(129), GSInternalException);

    SmallScene scene;
    Relocalizer reloc(25);
    EXPECT_EQ(reloc.lastFrameIndex(), -1);
    // Each store goes into the current slot before advance() leaves it. After 25 rounds the index
    // has wrapped to 0, and the last written slot is 24.
    for (int i = 0; i < 25; ++i) {
        scene.store(reloc.currentFrame());
        reloc.advance();
    }
    EXPECT_EQ(reloc.ringIndex(), 0);
    EXPECT_EQ(reloc.lastFrameIndex(), 24);
    EXPECT_EQ(reloc.countUsableFrames(), 25);
    // A slot missing one depth pyramid is not complete.
    reloc.frame(3).pyramidsFiltered.depth.deallocate();
    EXPECT_EQ(reloc.countUsableFrames(), 24);

    // Indices from outside are checked.
    EXPECT_THROW(reloc.frame(25), GSInternalException);
    EXPECT_THROW(reloc.frame(-1), GSInternalException);

    reloc.clear();
    // Clearing empties the slots but keeps their number, so the ring can be filled again without
    // being rebuilt.
    EXPECT_EQ(reloc.frameCount(), 25);
    EXPECT_EQ(reloc.countUsableFrames(), 0);
    EXPECT_FALSE(reloc.frame(24).isComplete());
    EXPECT_EQ(reloc.lastFrameIndex(), -1);
}

TEST(Relocalizer, SuccessesCountOncePerTwoSeconds)
{
    Relocalizer reloc(25);
    std::int64_t now = 0;
    // The clock reads now by reference, so assigning to now is enough to move the relocaliser's
    // time.
    reloc.setClock([&now] { return now; });
    // The success at 11500 comes 1500 after the counted one at 10000 and is left out. The one at
    // 12100 is 2100 after 10000 and counts, although only 600 after the previous call: an
    // uncounted success does not restart the interval.
    for (std::int64_t t : {10000, 11500, 12100}) {
        now = t;
        EXPECT_EQ(reloc.finishRelocalisation(), t);
    }
    EXPECT_EQ(reloc.successCount, 2);
    // These times are 2100 apart, starting from the counted 12100, so all three count and the
    // total goes from 2 to 5.
    for (std::int64_t t : {14200, 16300, 18400})
        now = t, reloc.finishRelocalisation();
    EXPECT_EQ(reloc.successCount, 5);

    reloc.recordResult(3);
    reloc.recordResult(3);
    reloc.recordResult(10);
    EXPECT_EQ(reloc.statistics()[3], 2);
    EXPECT_EQ(reloc.statistics()[10], 1);
    reloc.clear();  // counters stay, successes go
    EXPECT_EQ(reloc.successCount, 0);
    EXPECT_EQ(reloc.statistics()[3], 2);
    reloc.resetStatistics();
    EXPECT_EQ(reloc.statistics()[3], 0);
}

TEST(RobustScale, SmallSamplesAndLargeOnes)
{
    EXPECT_DOUBLE_EQ(robustScale(6.0, 6.0, 2.0, 1.8), 1.4826 * 2.0 * 1.8);
    // The factor 1.5 agrees with 1 + 5 / (16 - 6). With 6 and 6, as above, that divisor would be
    // 0, and the expected value has no such factor.
    EXPECT_DOUBLE_EQ(robustScale(16.0, 6.0, 2.0, 1.0), 1.4826 * 1.5 * 2.0);
}

// Sets just the three values the ranking tests vary; the shifts keep their defaults unless a test
// assigns them.
ZmssdScore candidate(int frame, double score, int excluded)
{
    ZmssdScore e;
    e.frameIndex = frame;
    e.score = score;
    e.excludedCount = excluded;
    return e;
}

TEST(CandidateRanking, ReorderMovesManyExcludedBehindCloseNeighbours)
{
    struct Case {
        const char* name;
        ZmssdScore a, b;
        bool swapped;
    };
    // With 1000 points the excluded counts read as thousandths, so 500 is the fraction 0.5.
    const int P = 1000;
    const std::vector<Case> cases = {
        {"fractions 0.5 / 0.2, g 1.2", candidate(3, 10, 500), candidate(4, 12, 200), true},
        {"fractions 0.6 / 0.4: ratio 1.5", candidate(3, 10, 600), candidate(4, 12, 400), true},
        {"fractions 0.5 / 0.4: neither rule", candidate(3, 10, 500), candidate(4, 12, 400), false},
        {"neighbour without exclusions", candidate(3, 10, 5), candidate(4, 20, 0), true},
        {"both without exclusions", candidate(3, 10, 0), candidate(4, 11, 0), false},
        {"frames 3 apart", candidate(3, 10, 600), candidate(6, 12, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third entry is left default-constructed, and the pair before it must still be
        // ordered properly.
        ZmssdScore table[3] = {c.a, c.b, ZmssdScore()};
        reorderCandidates(table, 0, 3, P, 0.63f);
        EXPECT_EQ(table[0].frameIndex, c.swapped ? c.b.frameIndex : c.a.frameIndex);
        EXPECT_EQ(table[1].frameIndex, c.swapped ? c.a.frameIndex : c.b.frameIndex);
    }
    // A chain ends with the excluded counts ascending among close frames.
    ZmssdScore chain[3] = {candidate(1, 10, 600), candidate(2, 11, 400), candidate(3, 12, 100)};
    // The entry with the fewest exclusions has to travel from the last place to the first, so a
    // single pass over neighbouring pairs from the front would not be enough.
    reorderCandidates(chain, 0, 3, P, 0.63f);
    EXPECT_EQ(chain[0].frameIndex, 3);
    EXPECT_EQ(chain[2].frameIndex, 1);
}

TEST(CandidateRanking, ScoredCandidateLimits)
{
    // A 40 x 30 level has 1200 pixels, so the limit of 480 excluded ones is 40 percent.
    const CVD::ImageRef size(40, 30);
    struct Case {
        const char* name;
        double score, shiftX, shiftY;
        int excluded;
        bool kept;
    };
    // Each limit is inclusive: a value on it is kept and the next one tested above it is dropped.
    // NAN needs its own case because every ordered comparison with it is false, so a plain
    // "greater than the limit" test would let it through.
    const std::vector<Case> cases = {
        {"480 excluded", 5, 0, 0, 480, true},   {"481 excluded", 5, 0, 0, 481, false},
        {"score 27", 27, 0, 0, 0, true},        {"score above 27", 27.001, 0, 0, 0, false},
        {"shift 9.6", 5, 9.6, 0, 0, true},      {"shift 9.7", 5, 0, 9.7, 0, false},
        {"not finite", 5, NAN, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZmssdScore e = candidate(0, c.score, c.excluded);
        e.shiftX = c.shiftX;
        e.shiftY = c.shiftY;
        EXPECT_EQ(scoredCandidateKept(e, size), c.kept);
    }
    ZmssdScore e = candidate(4, 3, 17);
    e.reset();
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.excludedCount, 17);  // reset keeps the count
}

TEST(PointPoseSystem, RowsOnTheOpticalAxisAndAdditivity)
{
    PointCorrespondence c;
    c.z = 2.0f;
    c.measuredU = 0.01f;
    c.measuredV = -0.02f;
    // The function adds to what is already there, so both sums have to start at zero.
    PackedSymmetric6 packed = TooN::Zeros;
    TooN::Vector<6, double> rhs = TooN::Zeros;
    addPointToPoseSystem(c, packed, rhs);
    // Rows (w, 0, 0, 0, 1, 0) and (0, w, 0, -1, 0, 0) with w = 0.5.
    const TooN::Vector<6, double> q = TooN::makeVector(0.5, 0.0, 0.0, 0.0, 1.0, 0.0);
    const TooN::Vector<6, double> r = TooN::makeVector(0.0, 0.5, 0.0, -1.0, 0.0, 0.0);
    const TooN::Matrix<6, 6, double> expected = q.as_col() * q.as_row() + r.as_col() * r.as_row();
    EXPECT_LT(TooN::norm_fro(expandPacked6(packed) - expected), 1e-12);
    // The expected right side is about (0.005, -0.01, 0, 0.02, 0.01, 0). The measurements are
    // floats, so the same float values are widened here.
    EXPECT_LT(TooN::norm(rhs - (q * static_cast<double>(0.01f) + r * static_cast<double>(-0.02f))), 1e-9);

    const PackedSymmetric6 once = packed;
    const TooN::Vector<6, double> rhsOnce = rhs;
    addPointToPoseSystem(c, packed, rhs);
    // Adding the same point again doubles each entry, which binary floating point does exactly, so
    // no tolerance is needed.
    EXPECT_EQ(packed, 2.0 * once);
    EXPECT_EQ(rhs, 2.0 * rhsOnce);
}

TEST(StoredFrames, KeypointsAndDerivedPyramidsAreBuiltOnUseAndDroppedOnStore)
{
    SmallScene scene;
    RelocFrame frame;
    scene.store(frame);
    EXPECT_FALSE(frame.hasKeypoints());
    EXPECT_FALSE(frame.pyramidsFiltered.hasDerived());

    PerThreadStackBufferAllocator allocator;
    frame.extractKeypoints(&allocator, 1, nullptr);
    ASSERT_TRUE(frame.hasKeypoints());
    // Both start outside the range of stored levels, so the first keypoint replaces them.
    int lowest = 10, highest = -1;
    for (const CVD::Keypt& k : frame.keypoints) {
        lowest = std::min(lowest, k.level);
        highest = std::max(highest, k.level);
        EXPECT_GT(k.Z, 1000.0f);  // a 3D point from the filled depth
    }
    EXPECT_GE(lowest, 2);
    // Level 5 is stored as well, but keypoints may come only from level 2 up to the relocalisation
    // level 4.
    EXPECT_LE(highest, 4);

    MovingLevel moving;
    frame.movingLevel(moving, 4, true, &allocator, nullptr);
    EXPECT_TRUE(frame.pyramidsFiltered.hasDerived());
    EXPECT_FALSE(frame.pyramidsRaw.hasDerived());  // each set builds its own
    EXPECT_EQ(moving.depth.size(), CVD::ImageRef(40, 30));
    EXPECT_EQ(moving.intensityGradient.size(), CVD::ImageRef(40, 30));
    // The level refers to the very helper the frame was stored with, not to a copy.
    EXPECT_EQ(moving.cameraHelper, scene.helper.get());
    // The depth step at x = 320 (level-4 column 20) is an edge, and edges are
    // also excluded.
    bool edge = false;
    // The two rows at the top and bottom are left out. One flagged pixel on either side of columns
    // 19 and 20 is enough.
    for (int y = 2; y < 28; ++y) {
        const auto f = moving.masks[CVD::ImageRef(20, y)][0] | moving.masks[CVD::ImageRef(19, y)][0];
        edge = edge || f != 0;
    }
    EXPECT_TRUE(edge);
    EXPECT_THROW(frame.movingLevel(moving, 1, true, &allocator, nullptr), GSInternalException);  // not stored

    // The new images make the old keypoints and gradients stale, so a store into a used slot must
    // drop both.
    scene.store(frame);
    EXPECT_FALSE(frame.hasKeypoints());
    EXPECT_FALSE(frame.pyramidsFiltered.hasDerived());
}

// The background detection as a queue that keeps its tickets until the test
// finishes them.
class FakeTagQueue : public TagDetectionQueue {
public:
    struct Job {
        TagDetectionTicket ticket;
        TagDetectionListener* listener;
    };
    bool submit(const ProcessedRGBDImage&, const std::shared_ptr<BasicCamera>&, const TagDetectionTicket& ticket,
                TagDetectionListener* listener) override
    {
        jobs->push_back({ticket, listener});
        return true;
    }
    int busyJobs() const override { return static_cast<int>(jobs->size()); }
    // The list belongs to the test, which can then reach the tickets after the queue has been
    // handed over. The factory has to set it before the first submit.
    std::vector<Job>* jobs;
};

// Builds a map from pairs of tag id and number of observations: {{5, 1}, {6, 3}} gives tag 5 one
// default observation and tag 6 three.
TagDetectionMap detectionsSeen(std::initializer_list<std::pair<int, int>> idAndCount)
{
    TagDetectionMap map;
    for (auto [id, count] : idAndCount)
        map[id] = std::vector<TagObservation>(static_cast<std::size_t>(count));
    return map;
}

TEST(AprilTagMode, DetectionsLandOnlyOnTheFrameTheyWereFoundIn)
{
    SmallScene scene;
    Relocalizer reloc(25);
    // The fake queue never reads the frame it is handed.
    alignas(64) static const unsigned char opaque[64] = {};
    const ProcessedRGBDImage* noFrame = reinterpret_cast<const ProcessedRGBDImage*>(opaque);
    // Without a queue factory there is nothing to hand the frame to, and the call throws.
    EXPECT_THROW(reloc.queueAprilTagDetection(*noFrame, scene.camera), GSInternalException);

    std::vector<FakeTagQueue::Job> jobs;
    reloc.setTagDetectionQueueFactory([&jobs] {
        auto queue = std::make_unique<FakeTagQueue>();
        queue->jobs = &jobs;
        return queue;
    });
    EXPECT_FALSE(reloc.hasPendingDetections());

    // Store slot 0 and queue; its tags are seen only twice: nothing stored,
    // the ring stays.
    scene.store(reloc.currentFrame());
    reloc.queueAprilTagDetection(*noFrame, scene.camera);
    EXPECT_TRUE(reloc.hasPendingDetections());
    // The test calls the listener itself, in place of the queue's thread, with the ticket recorded
    // at submit.
    reloc.storeAprilTagDetections(jobs[0].ticket, detectionsSeen({{5, 2}}), false);
    EXPECT_EQ(reloc.ringIndex(), 0);
    EXPECT_TRUE(reloc.currentFrame().tags.empty());

    // Slot 0 is written again and queued again; the first job finishing late
    // must not give its tags to the new frame.
    scene.store(reloc.currentFrame());
    // The ring has not moved, so both tickets name slot 0 and only their store counts tell them
    // apart.
    reloc.queueAprilTagDetection(*noFrame, scene.camera);
    reloc.storeAprilTagDetections(jobs[0].ticket, detectionsSeen({{5, 1}}), false);
    EXPECT_EQ(reloc.ringIndex(), 0);
    EXPECT_TRUE(reloc.currentFrame().tags.empty());

    // The second job matches slot and store: stored, ring advances.
    reloc.storeAprilTagDetections(jobs[1].ticket, detectionsSeen({{5, 1}, {6, 3}}), false);
    EXPECT_EQ(reloc.ringIndex(), 1);
    // The size 2 matches the two tag ids, not the four observations delivered.
    EXPECT_EQ(reloc.frame(0).tags.size(), 2u);

    // A failed detection is an internal error; an empty one changes nothing.
    EXPECT_THROW(reloc.storeAprilTagDetections(jobs[1].ticket, {}, true), GSInternalException);
    reloc.storeAprilTagDetections(jobs[1].ticket, {}, false);
    EXPECT_EQ(reloc.ringIndex(), 1);
}

} // namespace
