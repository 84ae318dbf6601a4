/*
 * Aligns rendered frames of a synthetic scene to its first frame and compares the poses with the
 * renderer's known camera path. The fixture renders and prepares frames on demand; frame 0
 * supplies the moving set, a later frame the reference set, and a Schedule the configuration of
 * the single or multi job. A resulting pose leads from the reference frame's camera to camera 0,
 * with its translation in millimetres. The tests cover accuracy, early stopping, summed
 * references, input without depth and refused settings. A frame has to be prepared before its sets
 * are taken, which the fixture's accessor sees to.
 */
#include <gtest/gtest.h>

#include <TooN/se3.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <iostream>
#include <memory>
#include <vector>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "imaging/kernels/FramePyramids.h"
#include "imaging/pyramids/PyramidResources.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/align/PyramidAlignment.h"

namespace {

using namespace rgbdAlign;

// Each level halves the one before: 1280 x 960 at level 0, so level 5 is 1280 / 32 = 40 wide and
// 960 / 32 = 30 high. Alignment runs from this level down to the end level.
constexpr int kStartLevel = 5;  // 40 x 30
constexpr int kEndLevel = 1;    // the frames' own 640 x 480

// One prepared frame: its pyramids (the 640 x 480 image is level 1 of a
// 1280 x 960 camera) and constant weight images.
struct PreparedFrame {
    PyramidResources record;
    std::array<CVD::Image<unsigned char>, 10> weights;
    float meanGrey = 0.0f;

    // Fills the grey and depth levels first, because the final pyramid step works on the record
    // that holds both. The weights come after that, as they take their sizes from the grey levels.
    void prepare(const CVD::Image<CVD::Rgb<unsigned char>>& colour, const CVD::Image<unsigned short>& depth,
                 BufferAllocator& allocator, ThreadPool& pool)
    {
        CVD::buildGreyPyramidFromColour(record, colour, kEndLevel, &allocator, false, false, false);
        CVD::rebuildDepthPyramid(record, depth, kEndLevel, &allocator, nullptr, false, false, 2, &pool);
        CVD::buildPyramids(record, &allocator, &pool);
        // All ten slots are visited, whether or not a level was built: an empty level gives an
        // empty weight image and the inner loops do nothing.
        for (int l = 0; l < 10; ++l) {
            weights[l] = CVD::Image<unsigned char>(record.greyLevels[l].size());
            for (int y = 0; y < weights[l].size().y; ++y)
                for (int x = 0; x < weights[l].size().x; ++x)
                    weights[l][CVD::ImageRef(x, y)] = 255;
        }
        const CVD::Image<unsigned short>& grey = record.greyLevels[2];
        double sum = 0;
        int count = 0;
        for (int y = 0; y < grey.size().y; ++y)
            for (int x = 0; x < grey.size().x; ++x)
                if (grey[CVD::ImageRef(x, y)] != 0xFFFF) {
                    sum += grey[CVD::ImageRef(x, y)];
                    ++count;
                }
        meanGrey = static_cast<float>(sum / std::max(count, 1));
    }

    // Fixed numbers instead of measured ones. Both sides of an alignment get the same values, so a
    // difference in these statistics never influences a test.
    FrameDepthStats stats() const
    {
        FrameDepthStats s;
        s.score = 3000.0f;
        s.invalidDepthFraction = 0.1f;
        s.meanDepth = 2000.0f;
        s.meanIntensity = 128.0f;  // the photometric term on whatever the scene's brightness
        return s;
    }

    // Describes this frame as the reference of a job: intensity, depth and weights, without the
    // gradients and flags that the moving side brings along.
    ReferencePyramidSet referenceSet(const BasicCameraHelper& helper, const SensorProperties& sensor) const
    {
        ReferencePyramidSet set;
        for (std::size_t l = 0; l < 10; ++l) {
            set.intensityLevels[l] = record.greyLevels[l];
            set.depthLevels[l] = record.depthLevels[l];
            set.weightLevels[l] = weights[l];
            set.invalidDepthCounts[l] = -1;
        }
        // Only the addresses of the helper and the sensor properties are kept, so both have to
        // outlive the set and the job that uses it. The fixture owns them for the length of a
        // test.
        set.cameraHelper = &helper;
        set.stats = stats();
        set.weightingDepth = 2000.0f;
        set.sensorProperties = &sensor;
        return set;
    }

    // Describes this frame as the key frame side. The grey levels serve as key intensity and the
    // flag levels as mask, next to the gradients of both depth and grey.
    MovingPyramidSet movingSet(const BasicCameraHelper& helper, const SensorProperties& sensor) const
    {
        MovingPyramidSet set;
        for (std::size_t l = 0; l < 10; ++l) {
            set.depthLevels[l] = record.depthLevels[l];
            set.depthGradientLevels[l] = record.depthGradientLevels[l];
            set.maskLevels[l] = record.flagLevels[l];
            set.keyIntensityLevels[l] = record.greyLevels[l];
            set.intensityGradientLevels[l] = record.greyGradientLevels[l];
            set.weightLevels[l] = weights[l];
        }
        set.cameraHelper = &helper;
        set.stats = stats();
        set.weightingDepth = 2000.0f;
        set.sensorProperties = &sensor;
        return set;
    }
};

// The tracking driver's schedule from 40 x 30 down to the frame's level.
struct Schedule {
    // Entry 0 belongs to the start level and entry kStartLevel - l to level l, so entry 4 is the
    // 640 x 480 end level. The three arrays share this order.
    int iterations[5] = {10, 10, 10, 10, 10};
    int rotationOnly[5] = {1, 1, 0, 0, 0};
    int parts[5] = {1, 2, 4, 4, 4};

    // The configuration is given this object's own arrays, so the Schedule has to stay alive, and
    // its arrays unchanged, while a configuration made from it is in use.
    AlignmentConfiguration configuration() const
    {
        AlignmentConfiguration c;
        c.iterationsPerLevel = iterations;
        c.rotationOnlyIterations = rotationOnly;
        c.partsPerLevel = parts;
        c.parameterCount = 6;
        c.startLevel = kStartLevel;
        c.endLevel = kEndLevel;
        c.outputLevel = kEndLevel;
        c.mestimatorSettings = &defaultMestimatorSettingsTrack;
        c.markEdges = 1;  // as the tracking driver: depth edges of the warped view stay out
        return c;
    }
};

// Owns everything the jobs refer to by address: the helper, the sensor properties, the thread pool
// and the prepared frames. The parameter is the noise level, and each test gets a new fixture with
// no frames prepared yet.
class SyntheticRoom : public ::testing::TestWithParam<synthetic::NoiseLevel> {
protected:
    void SetUp() override
    {
        // Only the tracking test needs both noise levels; the others skip
        // before rendering.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The choice goes by the test's name: a test that is to run with realistic noise as well
        // needs "FramesTrack" in its name. A skip here also keeps the test body from running, so
        // the unset renderer and camera are not touched.
        if (GetParam() == synthetic::NoiseLevel::Realistic && name.find("FramesTrack") == std::string::npos)
            GTEST_SKIP() << "one noise level shows it";
        synthetic::SyntheticSequenceOptions options;
        // Frame 0 as the key frame and frames 1 to 10 to track against it.
        options.frames = 11;
        options.noise = GetParam();
        options.threads = 2;
        renderer = std::make_unique<synthetic::SyntheticRenderer>(options);
        // This camera is that of level 0, twice the size of the rendered frames, with its
        // principal point at ((1280 - 1) / 2, (960 - 1) / 2).
        camera = std::make_shared<LinearCamera>(CVD::ImageRef(1280, 960),
                                                std::vector<float>{1050.0f, 1050.0f, 639.5f, 479.5f});
        helper = std::make_unique<LinearCameraHelper>(camera);
        sensor = createSensorProperties(kSensorRealsenseD435);
        // Makes eleven empty slots. The vector is not resized afterwards, so references to its
        // elements stay valid for the whole test.
        frames.resize(11);
    }
    // Frame i, rendered and prepared when first used: most cases need two.
    PreparedFrame& frame(int i)
    {
        // The slot is taken by reference, so filling it here is remembered and the next call
        // returns the same frame. An index outside 0 to 10 throws from at().
        std::unique_ptr<PreparedFrame>& prepared = frames.at(std::size_t(i));
        if (!prepared) {
            prepared = std::make_unique<PreparedFrame>();
            prepared->prepare(renderer->colourFrame(i), renderer->depthFrame(i), allocator, pool);
        }
        return *prepared;
    }
    // Key frame 0 from frame i: camera i to camera 0.
    TooN::SIM3<double> truth(int i) const
    {
        // Read from right to left: camera i to world at frame i's time, then world to camera 0.
        const TooN::SE3<double> relative = renderer->path().cameraToWorld(renderer->frameTime(0)).inverse() *
                                           renderer->path().cameraToWorld(renderer->frameTime(i));
        // Only rotation and translation are assigned; the scale keeps its default of one.
        TooN::SIM3<double> pose;
        pose.get_rotation() = relative.get_rotation();
        pose.get_translation() = relative.get_translation() * 1000.0;  // millimetres
        return pose;
    }

    // Members are destroyed in reverse order. The frames, declared last, therefore go before the
    // allocator their pyramids were built with and before the pool.
    ThreadPool pool{2};
    PerThreadStackBufferAllocator allocator;
    std::unique_ptr<synthetic::SyntheticRenderer> renderer;
    std::shared_ptr<LinearCamera> camera;
    std::unique_ptr<LinearCameraHelper> helper;
    std::unique_ptr<SensorProperties> sensor;

private:
    std::vector<std::unique_ptr<PreparedFrame>> frames;
};

TEST_P(SyntheticRoom, FramesTrackAgainstTheFirstFrameWithinTolerance)
{
    const bool noisy = GetParam() == synthetic::NoiseLevel::Realistic;
    // The noisy frames are allowed twice the error of the noiseless ones, in translation and in
    // rotation alike.
    const double maxMillimetres = noisy ? 2.0 : 1.0;
    const double maxDegrees = noisy ? 0.1 : 0.05;
    const Schedule schedule;
    const MovingPyramidSet keyFrame = frame(0).movingSet(*helper, *sensor);
    // The jobs' working memory comes from this stack allocator and all of it
    // goes back after each job, in order, so the chunks of the first job keep
    // serving the others.
    PerThreadStackBufferAllocator scratch;
    // Only the jobs draw on this allocator. Frames prepared inside the loop use the fixture's own,
    // so their buffers cannot disturb the count taken after the first job.
    std::size_t chunks = 0;
    TooN::SIM3<double> pose;  // the previous frame's result
    for (int i = 1; i <= 10; ++i) {
        AlignmentResult result;
        SingleAlignmentFunctional job(keyFrame, frame(i).referenceSet(*helper, *sensor), pose,
                                      schedule.configuration(), &scratch, &result, &pool);
        job.run();
        if (i == 1)
            chunks = scratch.chunks().size();
        EXPECT_EQ(scratch.chunks().size(), chunks) << "frame " << i;
        // An equal number of chunks alone would not show a buffer left behind in one of them, so
        // each chunk must also be empty.
        for (const BufferStack* chunk : scratch.chunks())
            EXPECT_EQ(chunk->bufferCount(), 0u) << "frame " << i;
        // Fatal, because the pose of a failed job would become the start of the next frame and
        // blur where the trouble began.
        ASSERT_EQ(result.statistics.failed, 0) << "frame " << i << " status " << result.statistics.status;
        pose = result.pose;
        // The identity when the tracked pose equals the true one, so what remains of its
        // translation and rotation is the error itself.
        const TooN::SIM3<double> error = truth(i).inverse() * pose;
        const double millimetres = TooN::norm(error.get_translation());
        // The norm of the rotation's logarithm is its angle in radians. An error of 0.001 rad is
        // 0.057 degrees: too much without noise, accepted with it.
        const double degrees = TooN::norm(error.get_rotation().ln()) * 180.0 / M_PI;
        EXPECT_LT(millimetres, maxMillimetres) << "frame " << i;
        EXPECT_LT(degrees, maxDegrees) << "frame " << i;
        EXPECT_LT(TooN::norm((result.inversePose * pose).ln()), 1e-9);
    }
}

// The end level on every fourth row of the frame (the tracking of frames
// whose depth constrains the pose least): the frames still track within the
// tolerance of all rows, the end level's evaluations cover a quarter of the
// rows.
TEST_P(SyntheticRoom, EndLevelOnEveryFourthRowTracksWithinTolerance)
{
    const Schedule schedule;
    const MovingPyramidSet keyFrame = frame(0).movingSet(*helper, *sensor);
    TooN::SIM3<double> pose;
    for (int i = 1; i <= 10; ++i) {
        AlignmentConfiguration c = schedule.configuration();
        // Only the end level is thinned; the coarser levels keep all their rows.
        c.endLevelRowStep = 4;
        AlignmentResult result;
        SingleAlignmentFunctional(keyFrame, frame(i).referenceSet(*helper, *sensor), pose, c, &allocator, &result,
                                  &pool)
            .run();
        ASSERT_EQ(result.statistics.failed, 0) << "frame " << i << " status " << result.statistics.status;
        // The columns stay complete while the rows drop to 480 / 4 = 120. The statistics therefore
        // describe an evaluation at the end level.
        EXPECT_EQ(result.statistics.width, 640) << "frame " << i;
        EXPECT_EQ(result.statistics.height, 120) << "frame " << i;
        pose = result.pose;
        const TooN::SIM3<double> error = truth(i).inverse() * pose;
        // The same limits as for noiseless tracking on all rows. This test does not run on noisy
        // frames, so they are not relaxed.
        EXPECT_LT(TooN::norm(error.get_translation()), 1.0) << "frame " << i;
        EXPECT_LT(TooN::norm(error.get_rotation().ln()) * 180.0 / M_PI, 0.05) << "frame " << i;
    }
}

// With a settled-step limit the end level stops after the first iteration
// whose step is below it, and leaves what a run listing that many iterations
// there leaves: its pose and the statistics of the run's last evaluation
// (the occluded share the acceptance reads among them). A limit no step
// reaches runs every iteration on.
TEST_P(SyntheticRoom, EndLevelStopsAfterASettledStepAsARunOfThatLength)
{
    Schedule schedule;
    const MovingPyramidSet keyFrame = frame(0).movingSet(*helper, *sensor);
    const TooN::SIM3<double> start;
    // All runs share the key frame, frame 4 and an identity start, so their results can differ
    // only through the configuration.
    const auto run = [&](const AlignmentConfiguration& c) {
        AlignmentResult result;
        SingleAlignmentFunctional(keyFrame, frame(4).referenceSet(*helper, *sensor), start, c, &allocator, &result,
                                  &pool)
            .run();
        EXPECT_EQ(result.statistics.failed, 0) << "status " << result.statistics.status;
        return result;
    };
    AlignmentConfiguration settledAtOnce = schedule.configuration();
    // Any real step is below this limit, so the end level stops after its first iteration. The
    // limit of 1e-9 further down is the opposite extreme.
    settledAtOnce.endLevelSettledStep = 1e9f;
    const AlignmentResult stopped = run(settledAtOnce);
    AlignmentConfiguration neverSettled = schedule.configuration();
    neverSettled.endLevelSettledStep = 1e-9f;
    const AlignmentResult ranOn = run(neverSettled);
    const AlignmentResult listed = run(schedule.configuration());

    // Entry 5 - 1 = 4, the end level, now lists one iteration. This has to follow the runs above,
    // whose configurations were made from the same array with ten.
    schedule.iterations[kStartLevel - kEndLevel] = 1;
    const AlignmentResult once = run(schedule.configuration());
    // Compared with zero and not with a tolerance: stopping early must take the very steps of the
    // shorter run, not merely end near it.
    EXPECT_EQ(TooN::norm((stopped.pose.inverse() * once.pose).ln()), 0.0);
    EXPECT_EQ(stopped.statistics.occludedFraction, once.statistics.occludedFraction);
    EXPECT_EQ(stopped.statistics.weightedGeometricError, once.statistics.weightedGeometricError);
    EXPECT_EQ(stopped.statistics.usedFraction, once.statistics.usedFraction);
    // Guards the equalities above against holding only because neither run evaluated any pixel.
    EXPECT_GT(once.statistics.validDepthCount, 0);

    // Ten iterations instead of one: the pose moved on, and came as close to
    // the truth as the listed run's.
    EXPECT_GT(TooN::norm((ranOn.pose.inverse() * once.pose).ln()), 1e-6);
    const auto millimetresOff = [&](const AlignmentResult& r) {
        return TooN::norm((truth(4).inverse() * r.pose).get_translation());
    };
    // A one-sided bound: the run may end closer to the truth than the listed one, but at most 0.05
    // mm farther away.
    EXPECT_LT(millimetresOff(ranOn), millimetresOff(listed) + 0.05);
}

// Runs one job on a single reference and two jobs on a list holding that reference twice. Summing
// two equal systems turns A x = b into 2A x = 2b, so the pose must stay while the weights double;
// in two-view mode the second copy must add nothing.
TEST_P(SyntheticRoom, MultiJobWithTheFrameTwiceMatchesTheSingleJob)
{
    if (GetParam() == synthetic::NoiseLevel::Realistic)
        GTEST_SKIP() << "one noise level shows it";
    const Schedule schedule;
    const MovingPyramidSet keyFrame = frame(0).movingSet(*helper, *sensor);
    const TooN::SIM3<double> start;
    AlignmentResult single;
    SingleAlignmentFunctional(keyFrame, frame(3).referenceSet(*helper, *sensor), start, schedule.configuration(),
                              &allocator, &single, &pool)
        .run();
    ASSERT_EQ(single.statistics.failed, 0);

    std::vector<ReferencePyramidSet> twice = {frame(3).referenceSet(*helper, *sensor),
                                              frame(3).referenceSet(*helper, *sensor)};
    // One start pose for each reference, in the order of the list.
    const std::vector<TooN::SIM3<double>> starts = {start, start};
    AlignmentResult multi;
    MultiAlignmentFunctional(&twice, keyFrame, &starts, schedule.configuration(), 0, &allocator, &multi, nullptr,
                             &pool)
        .run();
    ASSERT_EQ(multi.statistics.failed, 0);
    // Twice the same equations give the same solution.
    EXPECT_LT(TooN::norm((single.pose.inverse() * multi.pose).ln()), 1e-4);
    EXPECT_LT(TooN::norm(multi.vectorA - single.vectorA), 1e-4);
    // The tolerance is relative to the single job: with a sum of 5000 there, the multi job has to
    // lie within 5 of 10000.
    EXPECT_NEAR(multi.system.geometricWeightSum, 2.0 * single.system.geometricWeightSum,
                1e-3 * single.system.geometricWeightSum);

    // Two-view mode: the second copy sees nothing the first does not, so all
    // its depth is cleared, its rejected evaluation does not end the job, and
    // the summed equations are the first reference's alone.
    AlignmentResult twoView;
    MultiAlignmentFunctional(&twice, keyFrame, &starts, schedule.configuration(), 1, &allocator, &twoView, nullptr,
                             &pool)
        .run();
    ASSERT_EQ(twoView.statistics.failed, 0);
    EXPECT_LT(TooN::norm((single.pose.inverse() * twoView.pose).ln()), 1e-3);
    // Here the expected sum is that of the single job itself, not its double, which shows that the
    // second copy contributed no equations.
    EXPECT_NEAR(twoView.system.geometricWeightSum, single.system.geometricWeightSum,
                1e-3 * single.system.geometricWeightSum);
}

// Clears the depth of every level and leaves the intensities as they are. The job has to report
// the rejection in its statistics and return normally, unlike the refused configurations, which
// throw.
TEST_P(SyntheticRoom, AFrameWithoutDepthIsRejected)
{
    if (GetParam() == synthetic::NoiseLevel::Realistic)
        GTEST_SKIP() << "one noise level shows it";
    const Schedule schedule;
    ReferencePyramidSet empty = frame(1).referenceSet(*helper, *sensor);
    std::array<CVD::Image<unsigned short>, 10> zeros;
    for (std::size_t l = 0; l < 10; ++l) {
        // Sized like the level it replaces, so the job sees a well-formed image that merely holds
        // no depth.
        zeros[l] = CVD::Image<unsigned short>(empty.depthLevels[l].size());
        for (int y = 0; y < zeros[l].size().y; ++y)
            for (int x = 0; x < zeros[l].size().x; ++x)
                zeros[l][CVD::ImageRef(x, y)] = 0;
        empty.depthLevels[l] = zeros[l];
    }
    // A start that differs from the identity: translation (1, 2, 3), 0.01 rad about y, and a log
    // scale of 0, which is scale one. A job that reset its pose instead of keeping the start would
    // fail the last check.
    const TooN::SIM3<double> start = TooN::SIM3<double>::exp(TooN::makeVector(1.0, 2.0, 3.0, 0.0, 0.01, 0.0, 0.0));
    AlignmentResult result;
    SingleAlignmentFunctional(frame(0).movingSet(*helper, *sensor), empty, start, schedule.configuration(),
                              &allocator, &result, &pool)
        .run();
    EXPECT_EQ(result.statistics.failed, 1);
    EXPECT_EQ(result.statistics.status, 1);
    EXPECT_EQ(result.statistics.geometricError, 1e8f);
    EXPECT_LT(TooN::norm((result.pose.inverse() * start).ln()), 1e-12);  // the start pose stays
}

// Goes through settings and inputs a job must refuse by throwing, then through two unusual
// settings it must accept: geometry alone and update mode 4. The accepted ones share the key frame
// and reference of the refused ones, so only the settings tell them apart.
TEST_P(SyntheticRoom, RefusedConfigurations)
{
    if (GetParam() == synthetic::NoiseLevel::Realistic)
        GTEST_SKIP() << "one noise level shows it";
    const Schedule schedule;
    const MovingPyramidSet keyFrame = frame(0).movingSet(*helper, *sensor);
    const ReferencePyramidSet reference = frame(1).referenceSet(*helper, *sensor);
    // A label for the failure message and the change that turns a valid configuration into one to
    // be refused.
    struct Case {
        const char* name;
        std::function<void(AlignmentConfiguration&)> set;
    };
    const Case cases[] = {
        {"fixed weights of opposite signs", [](AlignmentConfiguration& c) { c.fixedPhotometricWeight = 1.0f; }},
        {"update mode 3", [](AlignmentConfiguration& c) { c.updateMode = 3; }},
        {"update mode 2", [](AlignmentConfiguration& c) { c.updateMode = 2; }},
        {"photometric term both off and alone", [](AlignmentConfiguration& c) {
             c.disablePhotometric = 1;
             c.photometricOnly = 1;
         }},
        {"normal test without normal images", [](AlignmentConfiguration& c) { c.normalThreshold = 0.5f; }},
        {"row step 0", [](AlignmentConfiguration& c) { c.endLevelRowStep = 0; }},
    };
    for (const Case& c : cases) {
        // Started afresh for each case, so a refusal can come only from that case's own change.
        AlignmentConfiguration configuration = schedule.configuration();
        c.set(configuration);
        AlignmentResult result;
        // Construction and run are both inside the expectation, so it does not matter which of
        // them refuses.
        EXPECT_THROW(SingleAlignmentFunctional(keyFrame, reference, TooN::SIM3<double>(), configuration, &allocator,
                                               &result, &pool)
                         .run(),
                     GSInternalException)
            << c.name;
    }
    // Changed on a copy, because the intact key frame is needed again by the jobs below.
    MovingPyramidSet withoutSensor = keyFrame;
    withoutSensor.sensorProperties = nullptr;
    AlignmentResult result;
    EXPECT_THROW(SingleAlignmentFunctional(withoutSensor, reference, TooN::SIM3<double>(), schedule.configuration(),
                                           &allocator, &result, &pool)
                     .run(),
                 GSInternalException);
    std::vector<ReferencePyramidSet> one = {reference};
    const std::vector<TooN::SIM3<double>> starts = {TooN::SIM3<double>()};
    // Mode 1, the two-view mode, with a list of only one reference. The number of start poses
    // matches the list, so that is not what is refused.
    EXPECT_THROW(MultiAlignmentFunctional(&one, keyFrame, &starts, schedule.configuration(), 1, &allocator, &result,
                                          nullptr, &pool)
                     .run(),
                 GSInternalException);

    // Without the photometric term nothing writes a photometric residual: its
    // error is reported as unused, and the geometry alone still aligns.
    AlignmentConfiguration geometryOnly = schedule.configuration();
    geometryOnly.disablePhotometric = 1;
    AlignmentResult geometric;
    SingleAlignmentFunctional(keyFrame, reference, TooN::SIM3<double>(), geometryOnly, &allocator, &geometric, &pool)
        .run();
    ASSERT_EQ(geometric.statistics.failed, 0);
    EXPECT_EQ(geometric.statistics.photometricUsed, 0);
    EXPECT_EQ(geometric.statistics.photometricError, 1e8f);
    EXPECT_LT(geometric.statistics.geometricError, 10.0f);

    // Update mode 4 is accepted and lands on the same pose as mode 0.
    AlignmentConfiguration inverse = schedule.configuration();
    inverse.updateMode = 4;
    AlignmentResult viaInverse, direct;
    SingleAlignmentFunctional(keyFrame, reference, TooN::SIM3<double>(), inverse, &allocator, &viaInverse, &pool).run();
    SingleAlignmentFunctional(keyFrame, reference, TooN::SIM3<double>(), schedule.configuration(), &allocator, &direct,
                              &pool)
        .run();
    ASSERT_EQ(viaInverse.statistics.failed, 0);
    // The two modes take different steps, so their end points are compared with a margin of 2 mm
    // and not for equality.
    EXPECT_LT(TooN::norm(viaInverse.pose.get_translation() - direct.pose.get_translation()), 2.0);
    // Mode 4: A is the logarithm of final x start^-1, B the sum of the increments.
    EXPECT_LT(TooN::norm(viaInverse.vectorA - viaInverse.pose.ln()), 1e-9);
    EXPECT_GT(TooN::norm(viaInverse.vectorB), 1.0);
    // With an identity start, the logarithm of final^-1 x start is minus the logarithm of the
    // final pose, so the sum vanishes.
    EXPECT_LT(TooN::norm(direct.vectorB + direct.pose.ln()), 1e-9);  // mode 0: log of final^-1 x start
}

// Registers each test of the fixture once per noise level; the skip in SetUp then drops the noisy
// variants that are not needed.
INSTANTIATE_TEST_SUITE_P(NoiseLevels, SyntheticRoom,
                         ::testing::Values(synthetic::NoiseLevel::None, synthetic::NoiseLevel::Realistic));

} // namespace
