#pragma once

#include <TooN/TooN.h>
#include <TooN/se3.h>
#include <TooN/sim3.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gl/GlUtilities.h"
#include "gl/PerContextFramebuffer.h"
#include "sensors/BasicCamera.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "render/FrustaRenderer.h"
#include "render/GLSceneHelpers.h"
#include "render/SceneDrawSource.h"
#include "render/SceneRenderSettings.h"
#include "render/SmallSceneRenderers.h"

class BasicCameraHelper;
class DesignMeshRenderer;
class LinearCamera;
class Scene;
class ShaderObject;

// The base of the 3-D scene view's renderer: the view camera (size, field of
// view, pose, orbit distance, frustum, projection), a model-view matrix stack,
// the read-back images of the last frame with patch access for the user
// interface thread, the pre-rendered scene copy that lets overlay-only frames
// skip the scene pass, and the small renderers of the overlay pass. How key
// frames are drawn belongs to the derived renderer.
//
// View space follows the scan's camera: x right, y down, z forward, in mm.
class SceneRenderer {
public:
    static constexpr unsigned int kNoName = 0xdeadbeef;
    static constexpr double kNearPlane = 150.0;
    static constexpr double kFarPlane = 75000.0;

    SceneRenderer();
    virtual ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    virtual void initGL(CVD::ImageRef size) = 0;
    virtual bool isInitialised() const = 0;
    virtual void releaseGL() = 0;
    // Draws the live frame with the depth the capture pipeline fused
    // (packed in fusedDepthTexture) into the target's two textures.
    virtual void drawFusedCframe(SceneDrawSource& source, const CVD::Image<CVD::Rgb<unsigned char>>& colorImage,
                                 BasicCameraHelper& cameraHelper, const TooN::SIM3<double>& framePose,
                                 unsigned int fusedDepthTexture, const SceneRenderTarget& target) = 0;
    // One frame of the scene view into the framebuffer currently bound.
    virtual void renderToAttachments(SceneDrawSource& source, const SceneRenderTarget& target,
                                     const SceneRenderSettings& settings) = 0;
    virtual void resize(CVD::ImageRef size) = 0;
    // Read an RGBA 8-bit texture at view size into the read-back images: packed
    // depth (the 32-bit word shifted right by 13 gives millimetres) or colour.
    // The base defines both; a derived renderer calls them from its overrides.
    // A missing texture, an empty view or read-back images of another size
    // than the view are internal errors.
    virtual void readBackDepth(unsigned int texture) = 0;
    virtual void readBackColor(unsigned int texture) = 0;

    // GL set-up and release shared by every derived renderer; GL context current.
    void initBaseGL();
    void releaseBaseGL();

    // View state: the caller holds the renderer lock.
    void setViewSize(CVD::ImageRef size);
    void storeViewSize(CVD::ImageRef size) { mViewSize = size; }
    void setFieldOfView(float degrees);
    void setViewPose(const TooN::SE3<double>& pose, double orbitDistance);
    const TooN::SE3<double>& viewPose() const { return mViewPose; }
    double orbitDistance() const { return mOrbitDistance; }
    float fieldOfView() const { return mFieldOfView; }
    CVD::ImageRef viewSize() const { return mViewSize; }
    const FrustumParameters& frustum() const { return mFrustum; }
    const GlMatrix4& projectionMatrix() const { return mProjection; }

    // For other threads: each takes the renderer lock.
    float getFieldOfView() const;
    CVD::ImageRef getViewSize() const;

    // The distortion-free view camera of the current size and field of view.
    LinearCamera viewCamera() const;
    TooN::Matrix<3, 3, double> viewIntrinsicMatrix() const;
    void updateFrustum();
    // Computes the projection (orthoBlend 0 perspective, 1 orthographic at the
    // orbit distance, blended between) and loads it, with the viewport.
    void setupProjection(float orthoBlend);
    // The same matrix without touching GL.
    GlMatrix4 computeProjection(float orthoBlend) const;

    // Model-view stack.
    GlMatrix4& modelView() { return mModelView; }
    void pushModelView();
    void popModelView();
    std::size_t modelViewDepth() const { return mModelViewStack.size(); }

    static void identityMatrix(float* m);
    static GlMatrix4 poseToMatrix(const TooN::SE3<double>& pose);
    static GlMatrix4 similarityToMatrix(const TooN::SIM3<double>& pose);
    // Multiply the current fixed-function matrix.
    static void applyPoseToGlMatrix(const TooN::SE3<double>& pose);
    static void applyRotationToGlMatrix(const TooN::SE3<double>& pose);

    // Rectangles of the last frame's read-backs for the user interface thread.
    // Pixels outside the images stay zero; colour pixels with alpha 0 become
    // opaque black.
    void getColorPatch(CVD::ImageRef topLeft, CVD::Image<CVD::Rgba<unsigned char>>& out) const;
    void getDepthPatch(CVD::ImageRef topLeft, CVD::Image<unsigned short>& out) const;

    // Copies the current read framebuffer's two attachments and depth into the
    // pre-render targets, and back.
    void savePrerenderedScene();
    void restorePrerenderedScene();
    void releasePrerenderTargets();
    bool hasPrerenderTargets() const { return mPrerenderColor != kNoName; }

    // Projects a world point into the view. cameraMatrix is intrinsics times
    // view pose (column-major) for the perspective case. False when the
    // perspective pixel is not finite (the pixel is then (0, 0)).
    bool projectPointToView(const TooN::Vector<3, double>& point, bool orthographic, const FrustumParameters& frustum,
                            const GlMatrix4& cameraMatrix, CVD::ImageRef& pixel,
                            TooN::Vector<4, double>& viewPoint) const;

    // The design comparison overlay: made by initBaseGL, gone after
    // releaseBaseGL. requireDesignOverlay raises an internal error without it.
    DesignMeshRenderer* designOverlay() const { return mDesignOverlay.get(); }
    DesignMeshRenderer& requireDesignOverlay() const;

    // Overlays of a frame, drawn after the scene itself into the bound scene
    // target (render thread, renderer lock held). A frame calls, in order:
    //   drawPrimitives(scene, meshProgram, settings);
    //   designOverlay->drawDesignPicks(*this, false, settings, scene);
    //   settings.designOpacity > 0 ? designOverlay->compositeDesignOverlay(...)
    //                              : drawOverlays(scene, viewPose(), settings);
    //   with pose records: drawAprilTagPoseRecords(scene, viewPose(), settings);
    //   ... read-backs ...
    //   updateOverlayVisibility(scene, target, settings);   // last step
    // Each layer reads its scene record under that record's own lock.
    void drawPrimitives(Scene& scene, ShaderObject& meshProgram, const SceneRenderSettings& settings);
    void drawOverlays(Scene& scene, const TooN::SE3<double>& viewPose, const SceneRenderSettings& settings);
    void drawCoordinateAxes(Scene& scene, const SceneRenderSettings& settings);
    // The AprilTags of the key frames' pose records, each a filled quad
    // where its key frame places it; part of the overlays when the engine
    // holds pose records.
    void drawAprilTagPoseRecords(Scene& scene, const TooN::SE3<double>& viewPose, const SceneRenderSettings& settings);

    // Overlay visibility: whether a world point is in view (0 no, 1 hidden
    // behind the rendered surface, 2 visible), from a (2 halfSize)^2 patch of
    // the target's plain depth around its pixel.
    enum Occlusion : int { kNotInView = 0, kHidden = 1, kVisible = 2 };
    int testPointOcclusion(const TooN::Vector<3, double>& point, const SceneRenderTarget& target,
                           const FrustumParameters& frustum, const GlMatrix4& cameraMatrix, int halfSize,
                           bool orthographic);
    // The whole pass after a render: the hidden and changed flags of
    // measurement ends, annotations, axis tips, photo frusta and box corners,
    // and the centre-of-interest point, written into the scene's records.
    void updateOverlayVisibility(Scene& scene, const SceneRenderTarget& target, const SceneRenderSettings& settings);
    // The view camera's 4 x 4 matrix [K 0; 0 1] [R t; 0 1] (column-major).
    GlMatrix4 viewCameraMatrix() const;
    // Diagnostics: depth patches read so far by the visibility pass.
    std::uint64_t occlusionPatchReads() const { return mOcclusionPatchReads; }

    // Written from the user interface thread without the renderer lock.
    void requestRenderInterrupt() { mRenderInterrupt.store(true); }
    void requestDepthReadBackInterrupt() { mDepthReadBackInterrupt.store(true); }
    bool renderInterruptRequested() const { return mRenderInterrupt.load(); }
    bool depthReadBackInterruptRequested() const { return mDepthReadBackInterrupt.load(); }

    std::mutex& rendererLock() { return mRendererLock; }

    // Read-backs of the last frame, filled by the derived renderer.
    CVD::Image<unsigned short>& readBackDepthImage() { return mReadBackDepth; }
    CVD::Image<CVD::Rgba<unsigned char>>& readBackColorImage() { return mReadBackColor; }

protected:
    void clearInterruptRequests();

    CVD::ImageRef mViewSize{0, 0};
    DepthPatchReader mPatchReader;
    int mKeyframeColouringMode = 0;
    float mKeyframeColouringParameter = 0.5f;
    GlMatrix4 mProjection{};
    GlMatrix4 mModelView{};
    std::vector<GlMatrix4> mModelViewStack;
    CVD::Image<unsigned short> mReadBackDepth;
    unsigned int mPrerenderColor = kNoName;
    unsigned int mPrerenderPlainDepth = kNoName;
    unsigned int mPrerenderDepthBuffer = kNoName;
    CVD::ImageRef mPrerenderSize{0, 0};
    PerContextFramebuffer mPrerenderFbo;
    CVD::Image<CVD::Rgba<unsigned char>> mReadBackColor;
    bool mDebugGeometry = false;
    std::atomic<bool> mRenderInterrupt{false};
    std::atomic<bool> mDepthReadBackInterrupt{false};
    std::unique_ptr<GLSceneHelpers> mSceneHelpers;
    AxesRenderer mAxesRenderer;
    PointPileRenderer mPickedPointRenderers[2];
    PolygonRenderer mPolygonRenderer;
    PointPileRenderer mDebugPointRenderers[3];
    FrustaRenderer mFrustaRenderer;
    SolidShadedQuadRenderer mSurfelRenderer;
    TooN::SE3<double> mViewPose;
    double mOrbitDistance = 1000.0;
    float mFieldOfView = 60.0f;
    FrustumParameters mFrustum;
    CVD::Image<unsigned short> mCentrePatch;
    mutable std::mutex mRendererLock;
    std::unique_ptr<DesignMeshRenderer> mDesignOverlay;
    // Photo frusta of the overlay pass, kept between frames.
    std::vector<ViewFrustum> mHiResFrusta;
    CVD::Image<unsigned short> mOcclusionPatch;
    std::uint64_t mOcclusionPatchReads = 0;
};
