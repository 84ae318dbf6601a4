// The per-frame step prepares only what it reads of a frame (gradients and
// flags from the finest level an alignment reads them at, no packed
// texels). Tracking must not notice: a generated sequence tracked with the
// full preparation of every level gives the same poses, bit for bit.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "capture/FrameRecords.h"
#include "imaging/pyramids/PyramidResources.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

struct StepPrepOutcome {
    TooN::SIM3<double> pose;
    int status = 0;
    int keyFrames = 0;
};

// Prepares every level's derived images and the packed texels, whatever the
// record's owner asked for.
void prepareEverything(ProcessedRGBDImage& frame, const SensorProperties& sensor, int maxDepth, int minDepth,
                       PyramidResources& pyramids, int level, BufferAllocator* allocator, ThreadPool* pool, int value)
{
    pyramids.firstDerivedLevel = 0;
    pyramids.packedTexelsWanted = true;
    frame.prepare(sensor, maxDepth, minDepth, pyramids, level, allocator, pool, static_cast<unsigned char>(value));
}

// Uninstalls the replacement also when an assertion leaves the test early.
struct FullPreparationInstalled {
    FullPreparationInstalled() { PyramidPreparation::install(&prepareEverything); }
    ~FullPreparationInstalled() { PyramidPreparation::install(nullptr); }
};

std::vector<StepPrepOutcome> trackGeneratedFramesForPrep(const synthetic::SyntheticRenderer& renderer, int frames,
                                                  bool leanRecord)
{
    engine::LiveTrackingRig rig(CVD::ImageRef(640, 480), CameraIntrinsics(525.0f, 525.0f, 319.5f, 239.5f), 2);
    std::vector<StepPrepOutcome> outcomes;
    for (int i = 0; i < frames; ++i) {
        rig.step(engine::processedFrame(renderer.colourFrame(i), renderer.depthFrame(i)));
        outcomes.push_back({rig.engine().currentPose, rig.trackingStatus(), rig.engine().numQuinces()});
        // The step's own record holds no more than the step reads.
        if (leanRecord && i > 0) {
            const PyramidResources& pyramids = rig.engine().pyramids;
            EXPECT_GT(pyramids.firstDerivedLevel, 1);
            EXPECT_EQ(pyramids.greyGradientLevels[1].size(), CVD::ImageRef()) << "frame " << i;
            EXPECT_EQ(pyramids.packedGGLevels[4].size(), CVD::ImageRef()) << "frame " << i;
        }
    }
    return outcomes;
}

bool sameStepPoseBits(const TooN::SIM3<double>& a, const TooN::SIM3<double>& b)
{
    const TooN::Matrix<3, 3, double> ra = a.get_rotation().get_matrix(), rb = b.get_rotation().get_matrix();
    const TooN::Vector<3, double> ta = a.get_translation(), tb = b.get_translation();
    const double sa = a.get_scale(), sb = b.get_scale();
    bool same = std::memcmp(&sa, &sb, sizeof(double)) == 0 && std::memcmp(&ta[0], &tb[0], 3 * sizeof(double)) == 0;
    for (int r = 0; r < 3; ++r)
        same = same && std::memcmp(&ra[r][0], &rb[r][0], 3 * sizeof(double)) == 0;
    return same;
}

TEST(StepPreparation, TracksAsTheFullPreparationOfEveryLevelBitForBit)
{
    synthetic::SyntheticSequenceOptions options;
    options.scene = synthetic::SceneKind::Room;
    options.frames = 12;
    options.noise = synthetic::NoiseLevel::Realistic;
    options.threads = 2;
    const synthetic::SyntheticRenderer renderer(options);

    const std::vector<StepPrepOutcome> lean = trackGeneratedFramesForPrep(renderer, options.frames, true);
    std::vector<StepPrepOutcome> full;
    {
        const FullPreparationInstalled installed;
        full = trackGeneratedFramesForPrep(renderer, options.frames, false);
    }
    ASSERT_EQ(lean.size(), full.size());
    for (std::size_t i = 0; i < lean.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_TRUE(sameStepPoseBits(lean[i].pose, full[i].pose));
        EXPECT_EQ(lean[i].status, full[i].status);
        EXPECT_EQ(lean[i].keyFrames, full[i].keyFrames);
    }
    EXPECT_EQ(lean.back().status, 1) << "the room is tracked";
}

} // namespace
