/*
 * Checks how a live depth mesh is fused into depth views on the GPU and read back: the current
 * frame's own view, views verified against an observer, key frames re-fused after motion, and a
 * new key frame with its coarser levels. OverlayFusion loads a flat plane at 1000 mm into the
 * overlay during SetUp; the fusion tests fuse it at chosen poses, and shareNear decodes the result
 * to see how much of it lies at the expected depth. The low bits of mFusionSet and
 * mDiscontinuitySet select one of two buffer sets, so simulating a further frame means flipping
 * both. KeyFrameFusion wraps the same setup in process-wide globals with a sensor.
 */
#include "render/overlay/tests/OverlayTestSupport.h"

#include "gl/transfer/LiveFusion.h"

namespace {

using namespace overlaytest;
constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;
// Sizes must be paired with the right texture: the live mesh and the current frame's fused view
// are w x h (80 x 60), while the key frame views are cw x ch (160 x 120).
constexpr int cw = 160, ch = 120, w = cw / 2, h = ch / 2;

// A fronto-parallel plane at `depth` mm uploaded as the live depth mesh
// (half the camera's resolution), with full weights and no discontinuities.
class OverlayFusion : public OverlayGl {
protected:
    void SetUp() override
    {
        OverlayGl::SetUp();
        // GL error flags stay set until read and the context is shared between suites, so
        // leftovers are drained here. Otherwise a test's glGetError check could fail on an error
        // raised before it began.
        while (glGetError() != GL_NO_ERROR) {
        }
        camera_ = cameraFor(cw, ch);
        overlay_ = createOverlayAndFusion(CVD::ImageRef(cw, ch));
        overlay_->initFusionTextures(CVD::ImageRef(cw, ch));
        CVD::Image<unsigned short> depth(CVD::ImageRef(w, h), 1000);
        overlay_->setCframeDepthVbos(depth, 1);
        overlay_->setCframeDepthTexture(depth);
        overlay_->setFusionWeights(CVD::Image<unsigned char>(CVD::ImageRef(w, h), 255));
        // setDiscontinuityMask takes no argument and works from this member, so the mask has to be
        // assigned first. It serves the set that mDiscontinuitySet selects at the time of the
        // call.
        overlay_->mDiscontinuityMask = CVD::Image<unsigned char>(CVD::ImageRef(w, h), 0);
        overlay_->setDiscontinuityMask();
        options_.value12 = 0.03f;
    }
    void TearDown() override
    {
        // The overlay goes before the base TearDown, so that deletions it queues on destruction
        // are still covered by the flush there.
        overlay_.reset();
        OverlayGl::TearDown();
    }
    // Gathers pointers into the overlay's own buffer arrays, so the result is usable only while
    // overlay_ lives and those arrays stay put. The discontinuity buffers are those of the set
    // selected now; after a flip of mDiscontinuitySet the input must be built again.
    FusionMeshInput currentMesh() const
    {
        FusionMeshInput mesh;
        mesh.depthVbos = overlay_->mCdepthVboNum.data();
        mesh.fusionWeightVbos = overlay_->mFusionWeightsVbos.data();
        mesh.discontinuityVbos = overlay_->mDiscontinuityMaskVboNum[overlay_->mDiscontinuitySet & 1u].data();
        mesh.indexVbos = overlay_->mCdepthIndicesVboNum.data();
        mesh.indexCounts = overlay_->mCdepthIndexCounts.data();
        mesh.indexTypes = overlay_->mCdepthIndexTypes.data();
        return mesh;
    }
    // Share of interior texels of an RGBA8 fused-depth texture that decode
    // within 16 mm of `expected`.
    static double shareNear(unsigned int texture, int tw, int th, double expected)
    {
        // The texture has to be tw x th in size. An empty texel decodes to 0 mm, so an `expected`
        // of 0 measures how much of the view is cleared.
        const auto d = readRgba(texture, tw, th);
        int near = 0, all = 0;
        // A border of three texels is left out, so effects at the rim of the mesh do not count.
        // For an 80 x 60 view that leaves 74 x 54 = 3996 texels. Both sides must exceed 6, or
        // `all` stays 0.
        for (int y = 3; y < th - 3; ++y)
            for (int x = 3; x < tw - 3; ++x, ++all)
                near += std::abs(unpackNibble8192(&d[static_cast<std::size_t>(4 * (y * tw + x))]) - expected) < 16.0;
        return double(near) / all;
    }
    static unsigned int emptyRgba(int tw, int th)
    {
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(4 * tw * th), 0);
        return texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, tw, th, zeros.data());
    }

    std::shared_ptr<LinearCameraHelper> camera_;
    std::unique_ptr<OverlayAndFusionOSX> overlay_;
    SensorOptions options_;
};

TEST(OverlayMeshBands, SixteenBitIndicesWhileABandsVerticesFit)
{
    // The switch falls exactly between these two values: 65535 still gets 16-bit indices, 65536
    // already needs 32-bit ones.
    EXPECT_EQ(meshIndexType(65535), static_cast<unsigned int>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(meshIndexType(65536), static_cast<unsigned int>(GL_UNSIGNED_INT));
}

// The second frame re-reads the first frame's fused view as points (the
// previous pair) and blends itself in; packing then reads the plane back.
TEST_F(OverlayFusion, IncrementalFusionReadsThePreviousViewAndPacksTheResult)
{
    fuseCurrentFrame(*overlay_, FusionPose(), 0.0f, 0, *camera_, true, options_);
    // Flipping the set keeps the first frame's result as the previous pair while the second frame
    // writes the other one. The mask must be set again after its own flip, because SetUp filled
    // only the set selected then.
    overlay_->mFusionSet ^= 1u;
    overlay_->mDiscontinuitySet ^= 1u;
    overlay_->setDiscontinuityMask();
    fuseCurrentFrame(*overlay_, FusionPose(), 0.5f, 0, *camera_, false, options_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::size_t slot = overlay_->mFusionSet & 1u;
    EXPECT_GT(shareNear(overlay_->mCframeFusedDepthTex[slot], w, h, 1000.0), 0.9);

    // Packing has to come before the read-back, which delivers whole millimetres. The image starts
    // at 0, so a read that wrote nothing would fail the check below.
    overlay_->packFusedDepth();
    CVD::Image<unsigned short> packed(CVD::ImageRef(w, h), 0);
    CVD::SubImage<unsigned short> view = packed;
    overlay_->readFusedDepth(view);
    EXPECT_NEAR(packed[CVD::ImageRef(w / 2, h / 2)], 1000, 16);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Verification clears fused texels the observer's depth sees through; a
// fresh view fused from its own camera is never verified, so it needs no
// observer at all.
TEST_F(OverlayFusion, VerificationClearsWhatTheObserverSeesThrough)
{
    options_.allowFloatTargets = 1;  // verify
    options_.value4 = 10.0f;
    const FusionDepthRange thresholds{1000.0f, 0.03f};
    const FusionPose identity;
    FusionPose moved;
    moved.get_translation()[0] = 0.5;
    unsigned int depth = emptyRgba(cw, ch), info = emptyRgba(cw, ch);
    // Each call works on the same depth and info textures, so with `clear` false it builds on what
    // the previous call left. The second pose is fixed at identity, which makes `pose` alone
    // decide whether the two differ.
    const auto fuse = [&](bool clear, const FusionPose& pose, unsigned int observed, unsigned int mask) {
        overlay_->fuseFrame(depth, info, observed, mask, currentMesh(), pose, identity, clear, 0, 1, *camera_,
                            *camera_, options_, thresholds);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    };
    fuse(true, identity, kNoName, kNoName);
    EXPECT_GT(shareNear(depth, cw, ch, 1000.0), 0.9) << "cleared and fused without verification";
    // Only the pose differs from the call above: shifted by 0.5, the view no longer counts as
    // fused from its own camera, so verification runs and the missing observer is an error even
    // though `clear` is true.
    EXPECT_EQ(errorLine([&] { fuse(true, moved, kNoName, kNoName); }), overlay_lines::kNoObserverDepth);

    const std::vector<std::uint8_t> noMask(static_cast<std::size_t>(w * h), 0);
    const unsigned int mask = texture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, w, h, noMask.data());
    for (unsigned short observedMm : {1000, 2000}) {
        // Starting afresh in each round keeps the rounds independent: the 2000 mm round would
        // otherwise inherit the samples of the 1000 mm one.
        fuse(true, identity, kNoName, kNoName);  // a fresh view, a single sample deep
        const std::vector<std::uint16_t> observed(static_cast<std::size_t>(w * h), observedMm);
        const unsigned int observedTex = texture(GL_R16, GL_RED, GL_UNSIGNED_SHORT, w, h, observed.data());
        // Here the poses are equal but the view is not cleared, which is enough to have it
        // verified. At 2000 mm the observer looks 1000 mm past the fused plane, so those texels
        // are emptied.
        fuse(false, identity, observedTex, mask);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        if (observedMm == 1000)
            EXPECT_GT(shareNear(depth, cw, ch, 1000.0), 0.9) << "an agreeing observer keeps the view";
        else
            EXPECT_GT(shareNear(depth, cw, ch, 0.0), 0.9) << "an observer seeing 1 m further clears it";
        glDeleteTextures(1, &observedTex);
    }
    for (unsigned int name : {depth, info, mask})
        glDeleteTextures(1, &name);
}

TEST(OverlayRefusionMotion, ThresholdsByMotionKind)
{
    struct Case {
        double translation, rotation;
        bool coarse, fused;
    };
    // The cases sit just either side of each limit: about 1 and 0.002 normally, about 4 and 0.007
    // when coarse. Passing one limit is enough, and 3.9 with 0.0069 shows that two near misses do
    // not add up to a move.
    for (const Case& c : {Case{0.99, 0.0, false, false}, Case{1.01, 0.0, false, true},
                          Case{0.0, 0.0019, false, false}, Case{0.0, 0.0021, false, true},
                          Case{3.9, 0.0069, true, false}, Case{4.1, 0.0, true, true}, Case{0.0, 0.0071, true, true}}) {
        TooN::Vector<7, double> motion = TooN::Zeros;
        motion[0] = c.translation;
        motion[5] = c.rotation;
        EXPECT_EQ(OverlayAndFusionOSX::movedEnoughToRefuse(motion, c.coarse), c.fused)
            << c.translation << " " << c.rotation << " coarse " << c.coarse;
    }
}

// The first eligible key frame is fused unconditionally; the same pose again
// fuses nothing; a 10 mm move fuses again, each time with its finishing pass.
TEST_F(OverlayFusion, MovedKeyFramesAreReFusedOnceTheCameraMoved)
{
    unsigned int depth = emptyRgba(cw, ch), info = emptyRgba(cw, ch);
    options_.flag0 = 1;  // fill gaps: the key frame's view starts empty
    int finished = 0;
    // The same vector and overlay serve all three calls, since whether a key frame is fused again
    // depends on what the earlier calls did. `finish` counts through a reference, so `finished`
    // must outlive the calls.
    std::vector<RefusionKeyFrame> keyFrames(1);
    keyFrames[0].fusedDepth = depth;
    keyFrames[0].fusionInfo = info;
    keyFrames[0].helper = camera_.get();
    keyFrames[0].finish = [&] { ++finished; };
    const FusionDepthRange thresholds{1000.0f, 0.03f};
    EXPECT_EQ(overlay_->fuseMovedKeyframes(keyFrames, FusionPose(), *camera_, options_, thresholds), 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_GT(shareNear(depth, cw, ch, 1000.0), 0.5) << "fused into the key frame's view";
    EXPECT_EQ(overlay_->fuseMovedKeyframes(keyFrames, FusionPose(), *camera_, options_, thresholds), 0);
    FusionPose moved;
    // A move of 10 lies beyond both the normal limit near 1 and the coarse one near 4, so the key
    // frame is due whichever applies.
    moved.get_translation()[2] = 10.0;
    EXPECT_EQ(overlay_->fuseMovedKeyframes(keyFrames, moved, *camera_, options_, thresholds), 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (unsigned int name : {depth, info})
        glDeleteTextures(1, &name);
}

TEST_F(OverlayFusion, NormalsReadBackAsSignedBytes)
{
    const std::uint8_t texels[6] = {255, 0, 128, 0, 0, 0};
    const unsigned int normals = texture(GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 2, 1, texels);
    CVD::Image<TooN::Vector<3, signed char>> out(CVD::ImageRef(2, 1));
    CVD::SubImage<TooN::Vector<3, signed char>> view = out;
    overlay_->readKeyframeNormals(normals, CVD::ImageRef(2, 1), view);
    const auto first = out[CVD::ImageRef(0, 0)], second = out[CVD::ImageRef(1, 0)];
    // A zero channel normally reads as -127, as in the first texel, but a texel whose three
    // channels are all zero comes back as the zero vector, which keeps "no normal" distinct from a
    // direction.
    EXPECT_EQ((std::array<int, 3>{first[0], first[1], first[2]}), (std::array<int, 3>{127, -127, 1}));
    EXPECT_EQ((std::array<int, 3>{second[0], second[1], second[2]}), (std::array<int, 3>{0, 0, 0}));
    glDeleteTextures(1, &normals);
}

// A square at 1500 mm in front of the key frame's camera covers the centre
// of its mesh-depth texture and leaves the corners empty.
TEST_F(OverlayFusion, MeshDepthFromTheKeyFramesCamera)
{
    // With a focal length of 500 the square's sides land 200 / 1500 * 500 = 66.7 pixels from the
    // centre, or about 33 at half size. It therefore spans roughly columns 6 to 73 of 80 and the
    // full height, and the corners are empty because of the columns alone.
    const std::vector<float> vertices = {-200, -200, 1500, 200, -200, 1500, -200, 200, 1500, 200, 200, 1500};
    const std::vector<std::uint32_t> indices = {0, 1, 2, 1, 3, 2};
    unsigned int target = kNoName;
    overlay_->renderKeyframeMeshDepth(target, *camera_, 1, vertices, indices, FusionPose());
    ASSERT_NE(target, kNoName);
    // The fill value 7 is neither expected result, so both the 1500 and the 0 must come from the
    // read-back.
    CVD::Image<unsigned short> depth(CVD::ImageRef(w, h), 7);
    CVD::SubImage<unsigned short> view = depth;
    OverlayAndFusionOSX::readKeyframeMeshDepth(target, view);
    EXPECT_NEAR(depth[CVD::ImageRef(w / 2, h / 2)], 1500, 1);
    EXPECT_EQ(depth[CVD::ImageRef(0, 0)], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &target);
}

} // namespace

#include "gl/transfer/KeyFrameRendererPasses.h"
#include "render/GLSceneHelpers.h"
#include "scene/Quince.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraIntrinsics.h"
#include "sensors/RealsenseProperties.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

// A new key frame fused from the live frame through its fusion renderer:
// textures made at the camera's size, the current mesh fused into them and
// the coarser levels with their normals built.
class KeyFrameFusion : public OverlayFusion {
protected:
    void SetUp() override
    {
        // The globals are rebuilt and given their sensor before the base SetUp creates the
        // overlay. TearDown runs in the opposite order, and destroys the globals while
        // calibration_ still exists.
        GSGlobals::destroyInstance();
        GSGlobals& globals = GSGlobals::instance();
        globals.initialise();
        // These intrinsics equal those of cameraFor(160, 120), whose centre is 160 / 2 - 0.5 =
        // 79.5 and 120 / 2 - 0.5 = 59.5, so the sensor's camera and camera_ agree.
        calibration_.componentHelpers[0] =
            createCameraWithHelper(CameraIntrinsics(500, 500, 79.5f, 59.5f), CVD::ImageRef(cw, ch), true);
        ASSERT_TRUE(globals.setSensor(new RealsenseD435Properties(), calibration_, 0));
        OverlayFusion::SetUp();
    }
    void TearDown() override
    {
        OverlayFusion::TearDown();
        GSGlobals::destroyInstance();
    }
    HVCalibration calibration_;
};

TEST_F(KeyFrameFusion, ANewKeyFrameTakesTheLiveMeshAndItsLevels)
{
    GLSceneHelpers helpers;
    KeyFrameRendererPasses passes(helpers, *overlay_, *camera_);
    Quince keyFrame{TooN::SIM3<double>()};
    ASSERT_TRUE(keyFrame.initialiseFusion(passes, *camera_, false, false));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_NE(keyFrame.mFusedDepthTexnum, kNoName);
    EXPECT_GT(shareNear(keyFrame.mFusedDepthTexnum, cw, ch, 1000.0), 0.9);
    for (int level = 1; level <= 3; ++level) {
        EXPECT_NE(keyFrame.mFusedDepthLevelTexnums[static_cast<std::size_t>(level)], kNoName) << level;
        EXPECT_NE(keyFrame.mNormalsLevelTexnums[static_cast<std::size_t>(level)], kNoName) << level;
    }
    // Level 3 is the coarsest one built; the slot for level 4 exists but must stay unnamed.
    EXPECT_EQ(keyFrame.mFusedDepthLevelTexnums[4], kNoName);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The key frame and the helpers let go of their GL objects here, ahead of the deletion flush
    // in TearDown.
    keyFrame.releaseAllGpuObjects();
    helpers.releaseGlResources();
}

} // namespace
