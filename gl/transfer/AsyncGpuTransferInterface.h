#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <TooN/sim3.h>

#include "core/GSFunctional.h"
#include "core/ObjectPoolSet.h"
#include "gl/PerContextFramebuffer.h"
#include "gl/shading/VertexLists.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "sensors/SensorProperties.h"

class BasicCameraHelper;
class GLSceneHelpers;
class ShaderObject;
struct KeyFrameGlTextures;
struct ShadersForCapturing;

// The pose records the fusion driver forwards to the overlay renderer.
using FusionPose = TooN::SIM3<double>;

// Near and far end of the depth range that fusion and blending keep, in mm.
struct FusionDepthRange {
    float nearMm = 1000.0f;
    float farMm = 0.0f;
};

// What the fusion driver asks the overlay to render into the fusion targets:
// the current frame's depth mesh (or null when the previous fused map is
// re-rendered instead), the previous fused textures (0xdeadbeef twice when
// there is none) and the triangle index buffers of the mesh stripes.
struct FusionMeshInput {
    const unsigned int* depthVbos = nullptr;
    const unsigned int* fusionWeightVbos = nullptr;
    const unsigned int* discontinuityVbos = nullptr;
    unsigned int previousFusedDepth = 0xdeadbeef;
    unsigned int previousFusionInfo = 0xdeadbeef;
    const unsigned int* indexVbos = nullptr;
    const std::int32_t* indexCounts = nullptr;
    // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT per stripe: a stripe of more than
    // 65535 vertices (possible through its overlap row) needs 32-bit indices.
    const unsigned int* indexTypes = nullptr;
};

// Error report lines of the live-frame transfer.
namespace transfer_lines {
inline constexpr int kNoShaderLibrary = 118;
inline constexpr int kDepthTextureTooSmall = 651;
inline constexpr int kNoDepthTextures = 655;
inline constexpr int kStripeCountOutOfRange = 702;
inline constexpr int kRowsNotContiguous = 706;
inline constexpr int kSizeUnlikeDepthMesh = 709;
inline constexpr int kNotProvidedHere = 940;
} // namespace transfer_lines

// The GPU copies of the live camera frame: image, mask, plane and signed
// textures, the depth as a texture and as a striped vertex mesh with its
// triangle indices, fusion weights, discontinuity masks and the live blend
// weights. The live overlay renderer derives from it and implements the
// fusion operations; the engine's per-frame step calls the uploads on the GL
// thread of the live capture view. Every GL object is made lazily by the
// first upload that needs it; the constructor makes no GL call and the
// destructor only queues names for deletion by their creating thread.
class AsyncGpuTransferInterface {
public:
    static constexpr unsigned int kNoName = 0xdeadbeef;
    static constexpr int kMaxStripes = 24;
    static constexpr int kLiveBlendSize = 128;

    explicit AsyncGpuTransferInterface(std::shared_ptr<ShadersForCapturing> shaders);
    virtual ~AsyncGpuTransferInterface();
    AsyncGpuTransferInterface(const AsyncGpuTransferInterface&) = delete;
    AsyncGpuTransferInterface& operator=(const AsyncGpuTransferInterface&) = delete;

    // ---- uploads. Every image must have contiguous rows (stride = width).
    // A luma-first 4:2:2 source, two bytes per pixel: the first byte of each
    // pixel (the low byte of the 16-bit word) goes up as setCframeGrey.
    virtual void setCframeGreyFromYuv(const CVD::BasicImage<unsigned short>& image, int index);
    // index 0: mCframeImageTex (a colour image there is replaced), 1:
    // mSecondCframeImageTex (the colour image in the first stays). The first
    // keeps its name through new sizes and colour/grey changes.
    virtual void setCframeGrey(const CVD::BasicImage<unsigned char>& image, int index);
    virtual void setCframeColor(const CVD::BasicImage<CVD::Rgb<unsigned char>>& image);
    virtual void setCframeMaskForIdle(const CVD::BasicImage<unsigned char>& mask);
    virtual void setCframePlaneWeights(const CVD::BasicImage<unsigned char>& weights);
    virtual void setCframePlaneLabels(const CVD::BasicImage<unsigned char>& labels);
    virtual void setCframeSignedImageA(const CVD::BasicImage<float>& image);
    virtual void setCframeSignedImageB(const CVD::BasicImage<short>& image);
    virtual void setCframeMaskForFusion(const CVD::BasicImage<unsigned char>& mask);
    // The depth mesh (millimetres), cut into stripes of at most
    // maxVerticesPerBuffer vertices that share one row with the next stripe.
    // A new image size rebuilds the mesh and its index buffers.
    virtual void setCframeDepthVbos(const CVD::BasicImage<unsigned short>& depth, std::uint8_t flag);
    // 16-bit depth texture; a new size re-creates it.
    virtual void setCframeDepthTexture(const CVD::BasicImage<unsigned short>& depth);
    // Per-vertex fusion weights, cut like the depth mesh; an empty image does
    // nothing, one sized unlike the depth mesh is refused.
    virtual void setFusionWeights(const CVD::BasicImage<unsigned char>& weights);
    virtual void setLiveBlendWeights();
    virtual void setGoodFrameGreyFromYuv(const CVD::BasicImage<unsigned short>& image);
    virtual void setGoodFrameGrey(const CVD::BasicImage<unsigned char>& image);
    // Uploads mDiscontinuityMask into set mDiscontinuitySet.
    virtual void setDiscontinuityMask();

    // ---- fusion operations, implemented by the live overlay renderer.
    virtual void fuseFrame(unsigned int targetDepth, unsigned int targetInfo, unsigned int depthTexture,
                           unsigned int fusionMaskTexture, const FusionMeshInput& mesh, const FusionPose& pose,
                           const FusionPose& secondPose, bool clearTargets, int level, std::uint8_t depthVboFlag,
                           BasicCameraHelper& camera, BasicCameraHelper& secondCamera, const SensorOptions& options,
                           FusionDepthRange range) = 0;
    virtual void downsampleFusionTexturesOneLevel(unsigned int sourceDepth, unsigned int sourceInfo, int level,
                                                  CVD::ImageRef sourceSize, int sourceEncoding, int targetEncoding,
                                                  bool flag, float extra, unsigned int* targetDepth,
                                                  unsigned int* targetInfo) = 0;
    virtual void packFusedDepth() = 0;
    virtual void readFusedDepth(CVD::SubImage<unsigned short>& depth) = 0;
    virtual void readFusedColor(CVD::SubImage<CVD::Rgb<unsigned char>>& colour);
    virtual void renderKeyframeMeshDepth(const KeyFrameGlTextures& keyFrame, const FusionPose& pose);
    virtual void readFusionInfo(CVD::SubImage<CVD::Rgba<unsigned char>>& info);
    virtual void blendCurrentFrame(unsigned int targetDepth, unsigned int targetInfo, unsigned int depthTexture,
                                   unsigned int fusionMaskTexture, unsigned int discontinuityTexture,
                                   unsigned int fusionWeightsTexture, BasicCameraHelper& camera, float weight,
                                   CVD::ImageRef halfSize, int flag, std::uint8_t blendFlag,
                                   FusionDepthRange range) = 0;

    // The coarser fused-depth levels and a normals texture per level of one
    // key frame (its texture names, filled in place).
    void computeKeyframeFusionPyramid(KeyFrameGlTextures& keyFrame, BasicCameraHelper& camera, int levels,
                                      bool fromPackedDepth);

    // ---- deferred GPU jobs. Whoever schedules one builds it in mJobPool.
    template <typename Job, typename... Args>
    void scheduleAdfComputation(Args&&... args)
    {
        std::lock_guard<std::mutex> lock(mAdfMutex);
        void* memory = mJobPool.allocate(sizeof(Job), alignof(Job), 8);
        GSFunctional* job = nullptr;
        try {
            job = new (memory) Job(std::forward<Args>(args)...);
        } catch (...) {
            mJobPool.release(memory);
            throw;
        }
        mScheduledAdfComputations.push_back(job);
    }
    // Runs and then drops every queued job, in queue order; without the
    // programs it needs it logs and drops them unrun.
    void runScheduledAdfComputations();
    std::size_t scheduledAdfComputationCount();

    const std::shared_ptr<ShadersForCapturing>& shaders() const { return mShaders; }
    gl_assets::DynamicTextured& quad() { return mQuad; }

    // ---- fields read and written by the engine step and the overlay.
    std::shared_ptr<ShadersForCapturing> mShaders;
    ShaderObject* mMultiCopy = nullptr;
    ShaderObject* mMultiCopyTexelFetch = nullptr;
    ShaderObject* mComputeNormals = nullptr;
    ShaderObject* mDownsampleMask = nullptr;
    ShaderObject* mDilateMask = nullptr;
    ShaderObject* mComputeDF = nullptr;
    ShaderObject* mBoxFilter = nullptr;
    ShaderObject* mFillColor = nullptr;
    ShaderObject* mAffineValueMap = nullptr;
    ShaderObject* mExtractChannel = nullptr;

    std::array<unsigned int, kMaxStripes> mCdepthVboNum;
    std::array<unsigned int, kMaxStripes> mCdepthIndicesVboNum;
    std::array<std::int32_t, kMaxStripes> mCdepthIndexCounts;
    std::array<unsigned int, kMaxStripes> mCdepthIndexTypes;
    std::array<unsigned int, kMaxStripes> mFusionWeightsVbos;
    unsigned int mFusionWeightsTexture = kNoName;
    unsigned int mDefaultFusionInfoTexnum = kNoName;
    unsigned int mLiveBlendWeightsTexture = kNoName;
    std::array<std::array<unsigned int, kMaxStripes>, 2> mDiscontinuityMaskVboNum;
    std::array<unsigned int, 2> mDiscontinuityMaskTexture;
    unsigned int mCframeImageTex = kNoName;
    unsigned int mSecondCframeImageTex = kNoName;
    unsigned int mCframeMaskTexForIdle = kNoName;
    unsigned int mCframeMaskTexForFusion = kNoName;
    unsigned int mCframeDepthTex = kNoName;
    unsigned int mGoodFrameTex = kNoName;
    unsigned int mCframePlaneWeightsTex = kNoName;
    unsigned int mCframeSignedTex = kNoName;
    unsigned int mCframePlaneLabelsTex = kNoName;
    std::array<unsigned int, 2> mCframeFusedDepthTex;
    std::array<unsigned int, 2> mCframeFusionInfoTex;
    unsigned int mCframeFusedDepthPacked = kNoName;
    PerContextFramebuffer mFusedNormalsFBO;
    PerContextFramebuffer mADFFBO;
    gl_assets::DynamicTextured mQuad;
    std::uint8_t mCdepthVboFlag = 0;

    CVD::ImageRef mCframeImageSize, mSecondCframeImageSize, mMaskForIdleSize, mMaskForFusionSize, mGoodFrameSize,
        mPlaneWeightsSize, mPlaneLabelsSize, mSignedSize;
    bool mCframeTexHoldsColor = false;
    std::uint8_t mDiscontinuitySet = 0;
    std::uint8_t mFusionSet = 0;
    CVD::Image<unsigned char> mDiscontinuityMask;
    std::shared_ptr<GLSceneHelpers> mSceneHelpers;

    // Sizes behind the depth mesh, its index buffers, the depth texture and
    // the per-stripe byte buffers, so that a frame of another size rebuilds
    // them rather than reading past the stored rows.
    CVD::ImageRef mDepthMeshSize, mDepthIndexSize, mDepthTextureSize, mFusionWeightsSize;
    std::array<CVD::ImageRef, 2> mDiscontinuitySizes;

protected:
    ObjectPoolSet mJobPool;
    std::vector<GSFunctional*> mScheduledAdfComputations;
    std::mutex mAdfMutex;

private:
    void buildDepthIndexBuffers(CVD::ImageRef size, int stripeCount);
    void destroyQueuedJobs();
};

// Stripes of a depth mesh of `size` with at most `maxVertices` vertices per
// stripe (before the overlap row): ceil(w h / maxVertices).
int depthMeshStripeCount(CVD::ImageRef size, std::uint32_t maxVertices);

// Two triangles per grid cell of a w x rows grid whose rows lie `pitch`
// indices apart, in row-major order; nothing for fewer than two rows or columns.
void makeGridTriangleIndices(int width, int rows, int pitch, std::vector<std::uint16_t>& out);
void makeGridTriangleIndices(int width, int rows, int pitch, std::vector<std::uint32_t>& out);
