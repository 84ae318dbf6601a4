#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <memory>
#include <vector>

#include "gl/PerContextFramebuffer.h"
#include "gl/shading/ShaderObject.h"
#include "gl/shading/VertexLists.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "render/SceneDrawSource.h"
#include "render/SceneRenderer.h"

class BasicCamera;
class BasicCameraHelper;
class BufferAllocator;
class Quince;

// A renderer that can draw one raw captured frame for inspection.
class DebugRenderer3D {
public:
    virtual ~DebugRenderer3D() = default;
    // Draws the frame with extra lines into the target's first texture and
    // copies it to the default framebuffer.
    virtual void drawFrameToFbo(SceneDrawSource& source, const CVD::Image<unsigned short>& depthImage,
                                const CVD::Image<CVD::Rgb<unsigned char>>& colorImage,
                                BasicCameraHelper& cameraHelper, const TooN::SIM3<double>& framePose,
                                const SceneRenderTarget& target) = 0;
};

// Pyramid levels of key frames by their number (n) and, for image-based
// drawing, the number of visible ones (v).
namespace keyframe_levels {
// Points: at rest 0 below 40, 1 below 150, else 2; moving 0 up to 6, 1 below 40, else 2.
int pointLevel(int n, bool moving);
// Image-based buffers: min(g(n), point rest level) with g(n) 1 below 100, else 2.
int imageBasedPreparationLevel(int n);
// Image-based drawing: moving 1 below 19, 3 from 56, else 2; at rest g(n).
int imageBasedDrawingLevel(int n, int v, bool moving);
// The level buffers are prepared at: the level itself from 1 up; at level 0
// only key frames with packed fused depth stay at 0.
int preparationLevelFor(int level, bool hasPackedFusedDepth);
} // namespace keyframe_levels

// Image-based blend weight of a key-frame texel: blend-weight t, own depth d (mm).
float imageBasedBlendWeight(float t, float depth);

// Bands a w x h grid is drawn in, each within maxVertices vertices.
int gridBandCount(CVD::ImageRef size, std::uint32_t maxVertices);

// The 3-D scene view's renderer: draws the scan (surface mesh, point cloud,
// key frames as points or image-based) into the view's two attachments
// (colour, and depth packed into RGBA), then the overlays, and reads both
// back on request. Created, driven and destroyed on the render thread with
// the view's GL context current; the base's renderer lock is held by the
// caller around everything but construction and destruction.
class SceneRendererOSX : public SceneRenderer, public DebugRenderer3D {
public:
    static constexpr int kMaxBands = 24;
    static constexpr float kDepthPackingScale = 32768.0f;

    // Compiles all programs: needs a current GL context.
    SceneRendererOSX();
    ~SceneRendererOSX() override;

    void initGL(CVD::ImageRef size) override;
    bool isInitialised() const override { return mInitialised; }
    void releaseGL() override;
    void drawFusedCframe(SceneDrawSource& source, const CVD::Image<CVD::Rgb<unsigned char>>& colorImage,
                         BasicCameraHelper& cameraHelper, const TooN::SIM3<double>& framePose,
                         unsigned int fusedDepthTexture, const SceneRenderTarget& target) override;
    void renderToAttachments(SceneDrawSource& source, const SceneRenderTarget& target,
                             const SceneRenderSettings& settings) override;
    void resize(CVD::ImageRef size) override;
    void readBackDepth(unsigned int texture) override { SceneRenderer::readBackDepth(texture); }
    void readBackColor(unsigned int texture) override { SceneRenderer::readBackColor(texture); }

    void drawFrameToFbo(SceneDrawSource& source, const CVD::Image<unsigned short>& depthImage,
                        const CVD::Image<CVD::Rgb<unsigned char>>& colorImage, BasicCameraHelper& cameraHelper,
                        const TooN::SIM3<double>& framePose, const SceneRenderTarget& target) override;

    // Steps of a frame.
    void drawScene(SceneDrawSource& source, const SceneRenderTarget& target, const SceneRenderSettings& settings);
    void drawSurfaceMesh(const SurfaceMeshView& mesh, const TooN::SIM3<double>& viewPose);
    void drawPointCloud(SceneDrawSource& source, const TooN::SIM3<double>& viewPose);
    void drawKeyframePoints(SceneDrawSource& source, const TooN::SIM3<double>& viewPose,
                            const SceneRenderSettings& settings, BufferAllocator& allocator);
    void drawKeyframesImageBased(SceneDrawSource& source, unsigned int plainDepthTexture,
                                 const TooN::SIM3<double>& viewPose, const SceneRenderSettings& settings,
                                 BufferAllocator& allocator, bool viewMoving);
    void collectVisibleKeyframes(const std::vector<Quince*>& list, float farDistance,
                                 const TooN::SIM3<double>& viewPose, const BasicCamera& viewCamera,
                                 std::vector<Quince*>& out) const;
    // Orthographic projection of the unit square (flipped vertically on
    // request) with identity model-view.
    void setupScreenPass(bool flip);
    // Colour divided by accumulated weight over the whole view.
    void drawNormalizedAccumulation(unsigned int texture, bool flip, float backgroundAlpha);
    // Steps of drawFrameToFbo.
    void drawFrame(SceneDrawSource& source, const TooN::SIM3<double>& viewPose,
                   const CVD::Image<unsigned short>& depthImage, const CVD::Image<CVD::Rgb<unsigned char>>& colorImage,
                   BasicCameraHelper& cameraHelper, const TooN::SIM3<double>& framePose);
    void drawDebugScene(SceneDrawSource& source, const TooN::SIM3<double>& viewPose);

    // The image size of a camera at a pyramid level.
    static CVD::ImageRef levelImageSize(const BasicCamera& camera, int level);

    // Inspection.
    unsigned int depthBuffer() const { return mDepthBuffer; }
    unsigned int accumulationTexture() const { return mHDRColorBuffer; }
    const std::vector<Quince*>& drawList() const { return mDrawList; }
    const std::vector<Quince*>& visibleList() const { return mVisibleList; }
    const TooN::SIM3<double>& sceneTransform() const { return mSceneTransform; }
    int highlightedKeyframe() const { return mHighlightedKeyframe; }
    ShaderObject& quinceProgram() { return mQuinceShader; }
    ShaderObject& meshProgram() { return mSimpleMeshShader; }
    ShaderObject& pointCloudProgram() { return mPointCloudShader; }
    ShaderObject& imageBasedProgram() { return mImageBasedShader; }
    ShaderObject& normalizeProgram() { return mNormalizeShader; }
    // Whether the accumulation texture holds this frame's image-based pass.
    bool imageBasedPassRan() const { return mImageBasedPassRan; }

protected:
    // Overlay steps of a frame: the base's overlay passes and the design
    // overlay, over the scene's records. Without a scene there is nothing to
    // draw over.
    void runPrimitivesPass(SceneDrawSource& source, const SceneRenderSettings& settings);
    void runDesignPicksPass(SceneDrawSource& source, const SceneRenderSettings& settings);
    void runDesignCompositePass(SceneDrawSource& source, const SceneRenderTarget& target,
                                const SceneRenderSettings& settings);
    void runOverlaysPass(SceneDrawSource& source, const SceneRenderSettings& settings);
    void runVisibilityPass(SceneDrawSource& source, const SceneRenderTarget& target,
                           const SceneRenderSettings& settings);

private:
    void bindProgramKeys();
    // The captured-frame operations' set-up: mFbo with the target's two
    // textures and the depth buffer, cleared, with the view projection.
    void bindCapturedFrameTarget(SceneDrawSource& source, const SceneRenderTarget& target);
    void releaseSizedResources();
    void drawExtraLines(SceneDrawSource& source, const TooN::SIM3<double>& viewPose, bool imageBased);
    // Key-frame colouring uniforms and textures shared by the key-frame passes.
    void setColouringInputs(ShaderObject& shader, const Quince& k, const SceneRenderSettings& settings);

    bool mInitialised = false;
    TooN::SIM3<double> mSceneTransform;
    PerContextFramebuffer mFbo;
    PerContextFramebuffer mIBRFbo;
    unsigned int mDepthBuffer = kNoName;
    unsigned int mHDRColorBuffer = kNoName;
    int mHighlightedKeyframe = -1;
    gl_assets::DynamicTextured mScreenQuad;
    ShaderObject mQuinceShader;
    ShaderObject mSimpleMeshShader;
    ShaderObject mPointCloudShader;
    ShaderObject mImageBasedShader;
    ShaderObject mNormalizeShader;
    std::vector<Quince*> mDrawList;
    std::vector<Quince*> mVisibleList;
    bool mImageBasedPassRan = false;
};
