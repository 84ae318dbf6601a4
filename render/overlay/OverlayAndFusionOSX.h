#pragma once

#include <memory>

#include "gl/PerContextFramebuffer.h"
#include "gl/transfer/AsyncGpuTransferInterface.h"
#include "imaging/ImageRef.h"

struct ShadersForCapturing;
class VoxelFusion;

// Error report lines of the overlay-and-fusion object.
namespace overlay_lines {
inline constexpr int kMeshNotReady = 212;
inline constexpr int kOneSidedPrevious = 216;
inline constexpr int kMeshSplattingMissing = 230;
inline constexpr int kBadFusionSize = 341;
inline constexpr int kNoFusedDepth = 402;
inline constexpr int kPackingMissing = 410;
inline constexpr int kNoPackedDepth = 431;
inline constexpr int kOverlayDrawingMissing = 520;
} // namespace overlay_lines

// The GPU object of one live capture view: the live frame's uploads (from
// the transfer base), the fused live views, the fusion passes that write them
// and the overlay drawing. Every call needs the capture GL context current on
// the calling thread; the object has no lock of its own because only that
// thread uses it.
//
// It also holds the GPU voxel volume (voxelFusion()), empty until allocated.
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
    // Blends the current depth (16-bit, on the fused view's own grid) into
    // the fused view: `flag` fills gaps, `blendFlag` clears conflicts.
    void blendCurrentFrame(unsigned int targetDepth, unsigned int targetInfo, unsigned int depthTexture,
                           unsigned int fusionMaskTexture, unsigned int discontinuityTexture,
                           unsigned int fusionWeightsTexture, BasicCameraHelper& camera, float weight,
                           CVD::ImageRef halfSize, int flag, std::uint8_t blendFlag,
                           FusionDepthRange range) override;

    // The live overlay into the bound framebuffer's output rectangle.
    void drawOverlay(unsigned int targetFramebuffer);

    // The engine's relocalisation guidance image into its texture (RGB8). A
    // new size re-creates the texture, so a larger image never writes past
    // the storage of a smaller first one.
    void uploadRelocGuidanceImage(const CVD::BasicImage<CVD::Rgb<unsigned char>>& image);
    unsigned int relocGuidanceTexture() const { return mRelocGuidanceImageTex; }

    VoxelFusion& voxelFusion() { return *mVoxelFusion; }

private:
    GLSceneHelpers& sceneHelpers();
    // Copies a fused view into the bound framebuffer's two draw buffers.
    void copyViewIntoDrawBuffers(unsigned int depth, unsigned int info);

    CVD::ImageRef mOutputSize;
    CVD::ImageRef mQualitySize;
    CVD::ImageRef mFusionSize{0, 0};
    unsigned int mRelocGuidanceImageTex = kNoName;
    CVD::ImageRef mRelocGuidanceSize{0, 0};
    PerContextFramebuffer mFbo;
    PerContextFramebuffer mFusionFbo;
    std::unique_ptr<VoxelFusion> mVoxelFusion;
};

// Builds (on the first call, in the current GL context) or shares the
// process-wide capture shader library and makes a new overlay object with it.
std::unique_ptr<OverlayAndFusionOSX> createOverlayAndFusion(CVD::ImageRef outputSize);
