// The distance maps of the engine's scan, computed and put on its key frames
// through the engine-thread resources.

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SceneSerialization.h"
#include "testsupport/GlContext.h"
#include "testsupport/TempDir.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/design/workflow/DesignDistanceMaps.h"

namespace {

// A 400 mm cube around the point the synthetic cameras look at, centred.
PrimitiveDetectionResult cubeAroundTheView(TooN::Vector<3, double>& offset)
{
    PrimitiveDetectionResult mesh;
    // Bits 0, 1 and 2 of i pick the positive side in x, y and z; the index list below counts on
    // this order.
    for (int i = 0; i < 8; ++i)
        mesh.vertices.insert(mesh.vertices.end(),
                             {(i & 1) ? 200.0f : -200.0f, (i & 2) ? 200.0f : -200.0f, (i & 4) ? 200.0f : -200.0f});
    mesh.faceIndices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                        2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    mesh.updateBounds();
    // The offset leads from scan to mesh coordinates, so it is the negated centre. The scan point
    // (900, -100, 850) becomes the mesh's origin, and along x the cube covers 700 to 1100 in the
    // scan.
    offset = -TooN::makeVector(900.0, -100.0, 850.0);
    return mesh;
}

// Makes the cube the scene's design under an identity pose. The write access ends on return,
// before the caller computes, and the cache folder has to outlast the runs that use it.
void giveTheCube(Scene& scene, const std::string& cacheFolder)
{
    GuardedValue<SceneDesignData>::WriteAccess design(scene.mShared.designData);
    design->setCacheFolder(cacheFolder);
    design->designDataPointer.type = DesignDataPointer::kLocalObj;
    design->designDataPointer.properties.put("LocalFile", "/designs/cube.obj");
    design->designPose = TooN::SE3<double>();
    TooN::Vector<3, double> offset;
    // Built in a statement of its own because the call fills the offset: as arguments of one call,
    // the two could be evaluated in either order.
    PrimitiveDetectionResult cube = cubeAroundTheView(offset);
    design->setDesignMesh(std::move(cube), offset);
}

// Compares the sizes first, so that the pixel comparison cannot run past the end of the second
// image.
bool samePixels(const CVD::Image<unsigned short>& a, const CVD::Image<unsigned short>& b)
{
    return a.size() == b.size() && std::equal(a.data(), a.data() + std::size_t(a.size().x) * a.size().y, b.data());
}

// Gives each test an offscreen GL context and an engine registered with the resources that do the
// upload.
class DistanceMapUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context comes first, since probing the capabilities and creating textures both need
        // a current one.
        gl_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(gl_->valid());
        GpuCapabilities::instance().probe();
        op_ = new TarnOperator();
        resources_.setOperator(op_);
    }
    void TearDown() override
    {
        // The scene goes first, so that the flushes also reach GL names its removal gives up. Both
        // run while the context still exists, as names cannot be deleted without one.
        resources_.discardPrincipalScene();
        GSGlobals::instance().flushGlDeletionsB();
        flushGlObjectDeletions();
    }

    // Declared before the resources and therefore destroyed after them.
    std::unique_ptr<testsupport::OffscreenGlContext> gl_;
    HvGeneralResources resources_;
    TarnOperator* op_ = nullptr;
};

TEST_F(DistanceMapUpload, EveryKeyFrameGetsItsMapAndTheSecondRunReadsTheCache)
{
    testsupport::TempDir dir;
    Scene& scene = op_->sceneModel();
    testsupport::buildSyntheticScene(scene, {3, 10, CVD::ImageRef(160, 120), 1});
    // Level 2: every other pixel of the half-size depth.
    for (Quince* q : scene.mQuinces) {
        // Takes single pixels instead of averages, so no depth is blended across an edge: level
        // pixel (10, 7) is a copy of (20, 14).
        CVD::Image<unsigned short> level(CVD::ImageRef(q->mDepth.size().x / 2, q->mDepth.size().y / 2));
        for (int y = 0; y < level.size().y; ++y)
            for (int x = 0; x < level.size().x; ++x)
                level[CVD::ImageRef(x, y)] = q->mDepth[CVD::ImageRef(2 * x, 2 * y)];
        q->mDepthPyramid[2] = level;
        // No texture yet, so one found after the run must come from the upload.
        ASSERT_EQ(q->distanceTexture(), kNoGlName);
    }
    giveTheCube(scene, dir.path());

    std::vector<float> progress;
    const designmaps::Report computed =
        designmaps::computeAndUploadDistanceMaps(*op_, resources_, 2, [&](float value) { progress.push_back(value); });
    EXPECT_FALSE(computed.fromCache);
    EXPECT_GT(computed.samples, 100u);
    // One value for the sampled design and one for each of the three key frames.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    for (Quince* q : scene.mQuinces)
        EXPECT_NE(q->distanceTexture(), kNoGlName);

    progress.clear();
    // Pose, mesh and cache folder are unchanged, so this run finds the maps stored by the first.
    EXPECT_TRUE(designmaps::computeAndUploadDistanceMaps(*op_, resources_, 2, [&](float value) {
                    progress.push_back(value);
                }).fromCache);
    EXPECT_TRUE(progress.empty());
    // The textures were there before this run; a cache hit must not leave a key frame without one.
    for (Quince* q : scene.mQuinces)
        EXPECT_NE(q->distanceTexture(), kNoGlName);
}

// A scan read back from its file keeps only each key frame's working depth:
// the maps are made from it all the same, and the key frames are left as the
// file gave them.
TEST_F(DistanceMapUpload, AScanReadBackFromItsFileGetsItsMapsAndKeepsItsKeyFramesAsRead)
{
    engine::installKeyFrameRederivation(); // as the engine's start-up does
    testsupport::TempDir dir;
    Scene written;
    testsupport::buildSyntheticScene(written, {3, 10, CVD::ImageRef(160, 120), 1});
    // The scan goes through its file format in memory, so what the engine loads is just what the
    // format keeps.
    std::ostringstream file;
    serializeScene(written, &file, "memory", SerializeHv);
    std::istringstream in(file.str());
    ASSERT_TRUE(op_->loadScene(in, nullptr, nullptr, nullptr, nullptr, -1));
    // Taken after loading; the design and all checks below concern this scene and not the one that
    // was written.
    Scene& scene = op_->sceneModel();
    ASSERT_EQ(scene.mQuinces.size(), 3u);
    std::vector<CVD::Image<unsigned short>> depthAsRead;
    for (Quince* q : scene.mQuinces) {
        ASSERT_EQ(q->depthImageAtLevel(2).data(), nullptr) << "the file keeps no pyramid levels";
        ASSERT_EQ(q->packedDgmSize(2), CVD::ImageRef()) << "nor packed pyramids";
        // Copied pixel by pixel into separate memory, so that a later change to the working depth
        // cannot alter the reference too.
        CVD::Image<unsigned short> copy(q->mDepth.size());
        std::copy(q->mDepth.data(), q->mDepth.data() + std::size_t(copy.size().x) * copy.size().y, copy.data());
        depthAsRead.push_back(copy);
    }
    giveTheCube(scene, dir.path());

    designmaps::Report computed;
    // An empty progress function is accepted. The report is declared outside the macro so that it
    // can be checked afterwards.
    ASSERT_NO_THROW(computed = designmaps::computeAndUploadDistanceMaps(*op_, resources_, 2, {}));
    EXPECT_GT(computed.samples, 100u);
    // The upload call returns only a report, so the maps are fetched by a second call. Requiring a
    // cache hit makes sure they are the stored ones and not computed anew.
    std::vector<CVD::Image<std::uint16_t>> maps;
    ASSERT_TRUE(designmaps::computeDistanceMaps(
                    scene.mShared.designData, scene.mQuinces,
                    [this](TooN::Vector<3, float>& min, TooN::Vector<3, float>& max, const TooN::SE3<double>& transform) {
                        op_->collectCoarseScenePoints(min, max, transform);
                    },
                    2, {}, maps)
                    .fromCache);
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
        SCOPED_TRACE("key frame " + std::to_string(k));
        const Quince& q = *scene.mQuinces[k];
        EXPECT_NE(q.distanceTexture(), kNoGlName);
        // Level 2 of the working depth, each pixel a distance; the cube
        // around the view is met by part of the scan at least.
        EXPECT_EQ(maps[k].size(), CVD::ImageRef(q.mDepth.size().x / 2, q.mDepth.size().y / 2));
        const std::uint16_t* map = maps[k].data();
        // 1500 marks missing depth and far distances lie above it, so a smaller value is a
        // measured distance to the cube.
        EXPECT_TRUE(std::any_of(map, map + std::size_t(maps[k].size().x) * maps[k].size().y,
                                [](std::uint16_t d) { return d < 1500; }));
        // Nothing the scan saves changed, and nothing derived for the maps stays.
        EXPECT_TRUE(samePixels(q.mDepth, depthAsRead[k]));
        // The level had to be derived to make the maps, and it must be gone again afterwards, as
        // must the packed pyramids.
        EXPECT_EQ(scene.mQuinces[k]->depthImageAtLevel(2).data(), nullptr);
        EXPECT_EQ(q.packedDgmSize(1), CVD::ImageRef());
        EXPECT_EQ(q.packedDgmSize(2), CVD::ImageRef());
    }
}

} // namespace
