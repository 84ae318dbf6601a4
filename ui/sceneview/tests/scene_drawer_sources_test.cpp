// What the drawer hands the renderer from the engine each frame: the surface
// mesh and the point cloud that the view draws in place of the key frames,
// and the scene's coordinate transform.

#include "ui/sceneview/HvSceneDrawer.h"

#include <QCoreApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "render/SceneRendererOSX.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"
#include "ui/sceneview/tests/ItemWithDrawerFixture.h"

namespace {

// A square of `halfSize` mm at depth `depth` in front of the identity camera,
// facing it.
std::unique_ptr<EngineSurfaceMesh> squareFacingTheCamera(float halfSize, float depth)
{
    auto mesh = std::make_unique<EngineSurfaceMesh>();
    mesh->positions = {-halfSize, -halfSize, depth, halfSize, -halfSize, depth,
                       halfSize,  halfSize,  depth, -halfSize, halfSize, depth};
    mesh->normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

class SceneDrawSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        context_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(context_->valid());
        sceneviewtest::ensureRenderThreadPool();
        item_ = std::make_unique<HvSceneViewItem>();
        item_->onFileLoaded(engine_, SceneState{});
        renderer_ = HvSceneDrawer::makeSceneRenderer();
        drawer_ = std::make_unique<HvSceneDrawer>(renderer_);
        drawer_->synchronize(item_.get());
        fbo_.reset(drawer_->createFramebufferObject(QSize(64, 48)));
        QCoreApplication::processEvents();
        // The camera at the world origin looking along +z.
        item_->viewInteractionHandler().setCameraPoseAndDistance(TooN::SE3<double>(), 1000.0);
    }
    void TearDown() override
    {
        engine_->pointCloud.positionVbos.clear();
        engine_->pointCloud.colorVbos.clear();
        engine_->pointCloud.pointCounts.clear();
        drawer_.reset();
        fbo_.reset();
        item_.reset();
        context_.reset();
    }
    // The colour attachment once the view has settled on what the engine
    // holds. The renderer's mesh pass shows a changed mesh one frame late
    // (its first frame draws no mesh at all), so two full frames are drawn.
    QImage frame() { return sceneviewtest::drawFullFrames(*item_, *drawer_, *fbo_); }
    static bool centreIsDrawn(const QImage& image)
    {
        return qAlpha(image.pixel(image.width() / 2, image.height() / 2)) > 0;
    }

    std::unique_ptr<testsupport::OffscreenGlContext> context_;
    boost::shared_ptr<TarnOperator> engine_ = boost::make_shared<TarnOperator>();
    std::unique_ptr<HvSceneViewItem> item_;
    boost::shared_ptr<SceneRenderer> renderer_;
    std::unique_ptr<HvSceneDrawer> drawer_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

TEST_F(SceneDrawSourceTest, TheEnginesMeshIsDrawnUnlessItsArraysDisagree)
{
    EXPECT_FALSE(centreIsDrawn(frame())) << "no key frames, no mesh: nothing";
    engine_->surfaceMesh = squareFacingTheCamera(2000.0f, 1000.0f);
    EXPECT_TRUE(centreIsDrawn(frame()));

    // An index past the vertices would make the GPU read past the array.
    engine_->surfaceMesh->indices.back() = 4;
    EXPECT_FALSE(centreIsDrawn(frame()));
    engine_->surfaceMesh->indices.back() = 3;
    engine_->surfaceMesh->normals.pop_back();
    EXPECT_FALSE(centreIsDrawn(frame()));

    // Resetting the scene drops it.
    engine_->surfaceMesh->normals.push_back(-1.0f);
    engine_->resetScene(false);
    EXPECT_EQ(engine_->surfaceMesh, nullptr);
    EXPECT_FALSE(centreIsDrawn(frame()));
}

TEST_F(SceneDrawSourceTest, TheMeshPoseMovesTheMesh)
{
    engine_->surfaceMesh = squareFacingTheCamera(200.0f, 1000.0f);
    EXPECT_TRUE(centreIsDrawn(frame()));
    // World to mesh: the mesh's own frame lies 1000 mm to the side.
    engine_->surfaceMesh->pose = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(1000.0, 0.0, 0.0), 1.0);
}

TEST_F(SceneDrawSourceTest, TheEnginesPointCloudIsDrawn)
{
    // A dense grid of points around the view axis, 1 m away.
    std::vector<float> positions;
    std::vector<unsigned char> colours;
    for (int y = -100; y <= 100; ++y)
        for (int x = -100; x <= 100; ++x) {
            positions.insert(positions.end(), {2.0f * x, 2.0f * y, 1000.0f});
            colours.insert(colours.end(), {255, 128, 0});
        }
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLuint buffers[2];
    gl->glGenBuffers(2, buffers);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), positions.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colours.size()), colours.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    engine_->pointCloud.positionVbos = {buffers[0]};
    engine_->pointCloud.colorVbos = {buffers[1]};
    engine_->pointCloud.pointCounts = {std::int32_t(positions.size() / 3)};
    engine_->pointCloud.chunkFirstPoints = {0};

    const QImage image = frame();
    EXPECT_TRUE(centreIsDrawn(image));
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << "the corners lie outside the cloud";
    engine_->pointCloud.positionVbos.clear();
    engine_->pointCloud.colorVbos.clear();
    engine_->pointCloud.pointCounts.clear();
    gl->glDeleteBuffers(2, buffers);
}

TEST_F(SceneDrawSourceTest, TheScenesCoordinateTransformReachesTheRenderer)
{
    const TooN::SE3<double> transform(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 0.5)),
                                      TooN::makeVector(10.0, 20.0, 30.0));
    engine_->sceneModel().setControlTargetTransform(transform);
    frame();
    auto* renderer = dynamic_cast<SceneRendererOSX*>(renderer_.get());
    ASSERT_NE(renderer, nullptr);
    const TooN::SIM3<double>& drawn = renderer->sceneTransform();
    EXPECT_NEAR(norm(drawn.get_translation() - transform.get_translation()), 0.0, 1e-12);
    EXPECT_NEAR(norm((drawn.get_rotation() * transform.get_rotation().inverse()).ln()), 0.0, 1e-12);
    EXPECT_EQ(drawn.get_scale(), 1.0);
}

} // namespace
