#pragma once

#include <array>
#include <memory>

#include "gl/GlUtilities.h"
#include "gl/PerContextFramebuffer.h"
#include "gl/shading/ShaderObject.h"
#include "gl/shading/VertexLists.h"
#include "gl/transfer/AsyncGpuTransferInterface.h"
#include "imaging/ImageRef.h"
#include "render/overlay/OverlayFrame.h"

class AprilTagRenderer;
class BasicCamera;
struct ShadersForCapturing;

// Error report lines of the overlay-and-fusion object.
namespace overlay_lines {
inline constexpr int kMeshNotReady = 212;
inline constexpr int kOneSidedPrevious = 216;
inline constexpr int kNoObserverDepth = 230;
inline constexpr int kBadFusionSize = 341;
inline constexpr int kNoFusedDepth = 402;
inline constexpr int kNoNormalsTexture = 455;
inline constexpr int kNoMeshDepthTexture = 478;
inline constexpr int kNoPackedDepth = 431;
inline constexpr int kNoTargetFramebuffer = 520;
} // namespace overlay_lines

// The GPU object of one live capture view: the live frame's uploads (from
// the transfer base), the fused live views, the fusion passes that write them
// and the overlay drawing. Every call needs the capture GL context current on
// the calling thread; the object has no lock of its own because only that
// thread uses it.
//
// Hook for the scene renderer's voxel fusion: when that lands, the overlay
// gains a `VoxelFusion` member here, fed after each live fuse.
class OverlayAndFusionOSX : public AsyncGpuTransferInterface {
public:
    OverlayAndFusionOSX(std::shared_ptr<ShadersForCapturing> library, CVD::ImageRef outputSize);
    ~OverlayAndFusionOSX() override;

    void setOutputSize(int width, int height) { mOutputSize = CVD::ImageRef(width, height); }
    CVD::ImageRef outputSize() const { return mOutputSize; }
    CVD::ImageRef qualitySize() const { return mQualitySize; }
    CVD::ImageRef fusionSize() const { return mFusionSize; }

    // True once initFusionTextures made the live fused views.
    bool hasFusionTextures() const { return mFusionSize != CVD::ImageRef(0, 0); }
    // The two ping-pong pairs of live fused views, RGBA8 at half `size`; a
    // second call with the same size does nothing, another size replaces them.
    void initFusionTextures(CVD::ImageRef size);

    void fuseFrame(unsigned int targetDepth, unsigned int targetInfo, unsigned int depthTexture,
                   unsigned int fusionMaskTexture, const FusionMeshInput& mesh, const FusionPose& pose,
                   const FusionPose& secondPose, bool clearTargets, int level, std::uint8_t depthVboFlag,
                   BasicCameraHelper& camera, BasicCameraHelper& secondCamera, const SensorOptions& options,
                   FusionDepthRange range) override;
    void downsampleFusionTexturesOneLevel(unsigned int sourceDepth, unsigned int sourceInfo, int level,
                                          CVD::ImageRef sourceSize, int sourceEncoding, int targetEncoding,
                                          bool flag, float extra, unsigned int* targetDepth,
                                          unsigned int* targetInfo) override;
    void packFusedDepth() override;
    void readFusedDepth(CVD::SubImage<unsigned short>& depth) override;
    // A key frame's level-0 normals (RGB8) as signed bytes: 255 reads 127,
    // any other v reads v - 127, and a (0, 0, 0) texel stays 0.
    void readKeyframeNormals(unsigned int normalsTexture, CVD::ImageRef size,
                             CVD::SubImage<TooN::Vector<3, signed char>>& normals);
    // The depth of a triangle mesh (millimetres, 32-bit indices) as seen from
    // a key frame's camera at `levelShift`, into `target` (16-bit red,
    // created when 0xdeadbeef); `pose` takes mesh points into that camera.
    void renderKeyframeMeshDepth(unsigned int& target, BasicCameraHelper& camera, int levelShift,
                                 const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices,
                                 const FusionPose& pose);
    static void readKeyframeMeshDepth(unsigned int texture, CVD::SubImage<unsigned short>& depth);
    // Blends the current depth (16-bit, on the fused view's own grid) into
    // the fused view: `flag` fills gaps, `blendFlag` clears conflicts.
    void blendCurrentFrame(unsigned int targetDepth, unsigned int targetInfo, unsigned int depthTexture,
                           unsigned int fusionMaskTexture, unsigned int discontinuityTexture,
                           unsigned int fusionWeightsTexture, BasicCameraHelper& camera, float weight,
                           CVD::ImageRef halfSize, int flag, std::uint8_t blendFlag,
                           FusionDepthRange range) override;

    // The frustum of the live camera at 150 mm near and 75 m far.
    void setProjectionFromCamera(const BasicCamera& camera);
    const std::array<double, 6>& frustum() const { return mFrustum; }

    // The live overlay into the output rectangle of `targetFramebuffer`.
    // Whatever a pass throws, the GL state captured on entry is restored.
    void drawOverlay(const OverlayFrame& frame, const BasicCamera& camera, unsigned int targetFramebuffer);

    // Re-fuses the live frame into the eligible key frames once the camera
    // has moved far enough since the last re-fusion (a quarter of the way
    // per key frame examined). Returns how many were fused.
    int fuseMovedKeyframes(std::vector<RefusionKeyFrame>& keyFrames, const FusionPose& currentPose,
                           BasicCameraHelper& liveCamera, const SensorOptions& options, FusionDepthRange thresholds);
    // Whether the re-fusion test passes for a motion already taken to its
    // logarithm (translation, rotation, scale), and the step it takes.
    static bool movedEnoughToRefuse(const TooN::Vector<7, double>& motionLog, bool coarseMotion);

    // The engine's relocalisation guidance image into its texture (RGB8). A
    // new size re-creates the texture, so a larger image never writes past
    // the storage of a smaller first one.
    void uploadRelocGuidanceImage(const CVD::BasicImage<CVD::Rgb<unsigned char>>& image);
    unsigned int relocGuidanceTexture() const { return mRelocGuidanceImageTex; }

private:
    GLSceneHelpers& sceneHelpers();
    void uploadDefaultFusionInfo(CVD::ImageRef size);
    // Copies a fused view into the bound framebuffer's two draw buffers.
    void copyViewIntoDrawBuffers(unsigned int depth, unsigned int info);
    void splatMesh(const FusionMeshInput& mesh, bool previous, bool asPoints, CVD::ImageRef sourceGrid,
                   BasicCameraHelper& sourceCamera);
    void writeBackVerified(const std::array<unsigned int, 2>& merged, bool verify, unsigned int observedDepth,
                           unsigned int observedMask, const FusionPose& targetToObserver, int levelShift,
                           BasicCameraHelper& targetCamera, BasicCameraHelper& sourceCamera,
                           const SensorOptions& options);
    // Overlay passes (OverlayDrawing.cpp).
    void drawOverlayPasses(const OverlayFrame& frame, const BasicCamera& camera, unsigned int targetFramebuffer);
    void fullViewport();
    void drawBackground();
    void drawQualityPass(const OverlayFrame& frame, const BasicCamera& camera);
    void drawQualityKeyFrames(const OverlayFrame& frame, ShaderObject& program, int level, bool depthOnly);
    void drawPlaneHighlight(const OverlayFrame& frame);
    void drawRelocalisationView(const OverlayFrame& frame, unsigned int targetFramebuffer);
    void drawWarningVignette(float strength);
    void drawCentreCross();
    void drawAprilTags(const OverlayFrame& frame, const BasicCamera& camera);
    void createOverlayResources();

    CVD::ImageRef mOutputSize;
    CVD::ImageRef mQualitySize;
    CVD::ImageRef mFusionSize{0, 0};
    unsigned int mRelocGuidanceImageTex = kNoName;
    CVD::ImageRef mRelocGuidanceSize{0, 0};
    PerContextFramebuffer mFbo;
    PerContextFramebuffer mFusionFbo;
    // Overlay state.
    std::array<double, 6> mFrustum{};  // left, right, bottom, top, near, far (mm)
    std::unique_ptr<AprilTagRenderer> mTagRenderer;
    unsigned int mArWarpedEncodedQualityTexture = kNoName;
    unsigned int mArDepthBuffer = kNoName;
    unsigned int mArResultVisTexture = kNoName;
    GlMatrix4 mProjection{};
    gl_assets::DynamicTexturedColored mBackgroundQuad;
    ColoredVertexList mFlatQuad;
    ColoredVertexList mCrossWhite;
    ColoredVertexList mCrossBlack;
    ShaderObject mMeshDepth{"MeshDepth"};
    // Re-fusion of moved key frames.
    FusionPose mLastFusedPose;
    std::int32_t mFusedKeyFrameCounter = 0;
};

// The index type of a mesh band: 16-bit while its vertices fit, else 32-bit.
unsigned int meshIndexType(int vertexCount);

// Builds (on the first call, in the current GL context) or shares the
// process-wide capture shader library and makes a new overlay object with it.
std::unique_ptr<OverlayAndFusionOSX> createOverlayAndFusion(CVD::ImageRef outputSize);
