#include "gl/transfer/AsyncGpuTransferInterface.h"

#include <GL/glew.h>

#include <string>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/GpuCapabilities.h"
#include "imaging/Stripes.h"
#include "imaging/kernels/WeightImages.h"
#include "render/ShadersForCapturing.h"
#include "sensors/WeightImageFunction.h"

namespace {

constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

// How one texture of the upload family is made.
struct TextureKind {
    const char* label;  // null: created without a label
    GLint internalFormat;
    GLenum format;
    GLenum type;
    bool linear;
};

template <typename T>
void requireContiguousRows(const CVD::SubImage<T>& image)
{
    // Uploads read each image (or stripe) as one block: padded rows would be
    // read as pixels and the last rows read past the image.
    if (image.size().y > 1 && image.stride() != image.size().x)
        GS_RAISE_INTERNAL_ERROR_DETAIL("AsyncGpuTransferInterface: image rows are not contiguous",
                                       transfer_lines::kRowsNotContiguous,
                                       std::to_string(image.stride()) + " != " + std::to_string(image.size().x));
}

void releaseBuffer(unsigned int& name)
{
    if (name != kNoName)
        GLObjectRegistry::deleteBuffer(name);
    name = kNoName;
}

// Creates `name` with the whole image when it is missing, otherwise replaces
// its pixels.
void uploadTexture(unsigned int& name, const TextureKind& kind, CVD::ImageRef size, const void* pixels)
{
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (name == kNoName) {
        GLObjectRegistry::genTextures(1, &name, kind.label ? kind.label : "");
        glBindTexture(GL_TEXTURE_2D, name);
        if (kind.linear)
            setTextureClampLinear();
        else
            setTextureClampNearest();
        glTexImage2D(GL_TEXTURE_2D, 0, kind.internalFormat, size.x, size.y, 0, kind.format, kind.type, pixels);
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.x, size.y, kind.format, kind.type, pixels);
    }
}

// The rule of most uploads: a new size releases the texture and makes it anew.
template <typename T>
void uploadRecreatingOnResize(unsigned int& name, CVD::ImageRef& storedSize, const CVD::BasicImage<T>& image,
                              const TextureKind& kind)
{
    requireContiguousRows(image);
    if (image.size() != storedSize) {
        releaseTextureName(name);
        storedSize = image.size();
    }
    uploadTexture(name, kind, image.size(), image.data());
}

// The masks keep their name and re-specify the storage on a new size.
void uploadMask(unsigned int& name, CVD::ImageRef& storedSize, const CVD::BasicImage<unsigned char>& mask,
                const TextureKind& kind)
{
    requireContiguousRows(mask);
    if (name != kNoName && mask.size() != storedSize) {
        glActiveTexture(GL_TEXTURE0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, kind.internalFormat, mask.size().x, mask.size().y, 0, kind.format, kind.type,
                     mask.data());
    } else {
        uploadTexture(name, kind, mask.size(), mask.data());
    }
    storedSize = mask.size();
}

// The current frame's image keeps its texture name for the life of the
// transfer object: the photo preview draws the name handed out with the
// previous frame, and a name released under it (at the first key frame the
// idle view's colour gives way to the tracked frame's, of another size) would
// draw as no texture, black, for a frame. A new size, or colour after grey and
// grey after colour, re-specifies the storage of the same name instead.
void uploadFrameImage(unsigned int& name, const TextureKind& kind, CVD::ImageRef size, const void* pixels,
                      bool newStorage)
{
    if (name == kNoName || !newStorage) {
        uploadTexture(name, kind, size, pixels);
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, kind.internalFormat, size.x, size.y, 0, kind.format, kind.type, pixels);
}

CVD::Image<unsigned char> lumaOf(const CVD::BasicImage<unsigned short>& image)
{
    CVD::Image<unsigned char> grey(image.size());
    for (int y = 0; y < image.size().y; ++y) {
        // The source pitch is its stride times two bytes; the luma is the
        // first byte of every pixel.
        const auto* row = reinterpret_cast<const unsigned char*>(image.data()) + 2 * y * image.stride();
        unsigned char* out = &grey[CVD::ImageRef(0, y)];
        for (int x = 0; x < image.size().x; ++x)
            out[x] = row[2 * x];
    }
    return grey;
}

int checkedStripeCount(CVD::ImageRef size)
{
    const int count = depthMeshStripeCount(size, GpuCapabilities::instance().maxVerticesPerBuffer);
    if (count < 1 || count > AsyncGpuTransferInterface::kMaxStripes)
        GS_RAISE_INTERNAL_ERROR_DETAIL("AsyncGpuTransferInterface: depth mesh stripe count out of range",
                                       transfer_lines::kStripeCountOutOfRange,
                                       std::to_string(size.x) + "x" + std::to_string(size.y));
    return count;
}

// One buffer per stripe, each with the first row of the next stripe too.
template <typename T>
void uploadStripes(const CVD::BasicImage<T>& image, int count, unsigned int* buffers, const char* label,
                   GLenum usage)
{
    CVD::ImageStripes<T> stripes(image, count);
    for (int k = 0; k < count; ++k) {
        const CVD::SubImage<T>& stripe = stripes.stripes[k];
        const int rows = stripe.size().y + (k < count - 1 ? 1 : 0);
        const auto bytes = static_cast<GLsizeiptr>(sizeof(T)) * image.size().x * rows;
        if (buffers[k] == kNoName) {
            GLObjectRegistry::genBuffers(1, &buffers[k], label);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[k]);
            glBufferData(GL_ARRAY_BUFFER, bytes, stripe.data(), usage);
        } else {
            glBindBuffer(GL_ARRAY_BUFFER, buffers[k]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, stripe.data());
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

template <typename Index>
void appendGridIndices(int width, int rows, int pitch, std::vector<Index>& out)
{
    out.clear();
    if (width < 2 || rows < 2)
        return;
    out.reserve(static_cast<std::size_t>(6) * width * rows);
    for (int i = 0; i < rows - 1; ++i)
        for (int j = 0; j < width - 1; ++j) {
            const auto a = static_cast<Index>(i * pitch + j);
            const auto b = static_cast<Index>((i + 1) * pitch + j);
            out.insert(out.end(), {a, b, static_cast<Index>(a + 1), static_cast<Index>(b + 1),
                                   static_cast<Index>(a + 1), b});
        }
}

} // namespace

int depthMeshStripeCount(CVD::ImageRef size, std::uint32_t maxVertices)
{
    const long long pixels = static_cast<long long>(size.x) * size.y;
    if (pixels <= 0 || maxVertices == 0)
        return 0;
    return static_cast<int>((pixels + maxVertices - 1) / maxVertices);
}

void makeGridTriangleIndices(int width, int rows, int pitch, std::vector<std::uint16_t>& out)
{
    appendGridIndices(width, rows, pitch, out);
}

void makeGridTriangleIndices(int width, int rows, int pitch, std::vector<std::uint32_t>& out)
{
    appendGridIndices(width, rows, pitch, out);
}

AsyncGpuTransferInterface::AsyncGpuTransferInterface(std::shared_ptr<ShadersForCapturing> shaders)
{
    if (!shaders)
        GS_RAISE_INTERNAL_ERROR("AsyncGpuTransferInterface: no capture shader library",
                                transfer_lines::kNoShaderLibrary);
    mCdepthVboNum.fill(kNoName);
    mCdepthIndicesVboNum.fill(kNoName);
    mCdepthIndexCounts.fill(0);
    mCdepthIndexTypes.fill(GL_UNSIGNED_SHORT);
    mFusionWeightsVbos.fill(kNoName);
    for (auto& set : mDiscontinuityMaskVboNum)
        set.fill(kNoName);
    mDiscontinuityMaskTexture.fill(kNoName);
    mCframeFusedDepthTex.fill(kNoName);
    mCframeFusionInfoTex.fill(kNoName);
    mQuad.addVertex(0, 0, 0, 0, 0);
    mQuad.addVertex(0, 1, 0, 0, 1);
    mQuad.addVertex(1, 0, 0, 1, 0);
    mQuad.addVertex(1, 1, 0, 1, 1);
    mMultiCopy = &shaders->multiCopy;
    mMultiCopyTexelFetch = &shaders->multiCopyTexelFetch;
    mComputeNormals = &shaders->computeNormals;
    mDownsampleMask = &shaders->downsampleMask;
    mDilateMask = &shaders->dilateMask;
    mComputeDF = &shaders->computeDF;
    mBoxFilter = &shaders->boxFilter;
    mFillColor = &shaders->fillColor;
    mAffineValueMap = &shaders->affineValueMap;
    mExtractChannel = &shaders->extractChannel;
    mShaders = std::move(shaders);
}

AsyncGpuTransferInterface::~AsyncGpuTransferInterface()
{
    for (unsigned int* texture :
         {&mFusionWeightsTexture, &mDefaultFusionInfoTexnum, &mLiveBlendWeightsTexture, &mDiscontinuityMaskTexture[0],
          &mDiscontinuityMaskTexture[1], &mCframeImageTex, &mSecondCframeImageTex, &mCframeMaskTexForIdle,
          &mCframeMaskTexForFusion, &mCframeDepthTex, &mGoodFrameTex, &mCframePlaneWeightsTex, &mCframeSignedTex,
          &mCframePlaneLabelsTex, &mCframeFusedDepthTex[0], &mCframeFusedDepthTex[1], &mCframeFusionInfoTex[0],
          &mCframeFusionInfoTex[1], &mCframeFusedDepthPacked})
        releaseTextureName(*texture);
    for (auto* buffers : {&mCdepthVboNum, &mCdepthIndicesVboNum, &mFusionWeightsVbos, &mDiscontinuityMaskVboNum[0],
                          &mDiscontinuityMaskVboNum[1]})
        for (unsigned int& name : *buffers)
            releaseBuffer(name);
    std::lock_guard<std::mutex> lock(mAdfMutex);
    destroyQueuedJobs();
}

void AsyncGpuTransferInterface::setCframeGreyFromYuv(const CVD::BasicImage<unsigned short>& image, int index)
{
    const CVD::Image<unsigned char> grey = lumaOf(image);
    setCframeGrey(grey, index);
}

void AsyncGpuTransferInterface::setGoodFrameGreyFromYuv(const CVD::BasicImage<unsigned short>& image)
{
    const CVD::Image<unsigned char> grey = lumaOf(image);
    setGoodFrameGrey(grey);
}

void AsyncGpuTransferInterface::setCframeGrey(const CVD::BasicImage<unsigned char>& image, int index)
{
    requireContiguousRows(image);
    const TextureKind kind{index == 0 ? "mCframeImageTex Grey" : "mSecondCframeImageTex Grey", GL_LUMINANCE,
                           GL_LUMINANCE, GL_UNSIGNED_BYTE, false};
    if (index != 0) {
        // The relocalisation frame's grey, stored along with a key frame: the
        // colour image in the first texture stays as it is.
        uploadRecreatingOnResize(mSecondCframeImageTex, mSecondCframeImageSize, image, kind);
        return;
    }
    const bool newStorage = mCframeTexHoldsColor || image.size() != mCframeImageSize;
    mCframeTexHoldsColor = false;
    mCframeImageSize = image.size();
    uploadFrameImage(mCframeImageTex, kind, image.size(), image.data(), newStorage);
}

void AsyncGpuTransferInterface::setCframeColor(const CVD::BasicImage<CVD::Rgb<unsigned char>>& image)
{
    requireContiguousRows(image);
    const bool newStorage = !mCframeTexHoldsColor || image.size() != mCframeImageSize;
    mCframeTexHoldsColor = true;
    mCframeImageSize = image.size();
    uploadFrameImage(mCframeImageTex, {"mCframeImageTex Color", GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false},
                     image.size(), image.data(), newStorage);
}

void AsyncGpuTransferInterface::setCframeMaskForIdle(const CVD::BasicImage<unsigned char>& mask)
{
    uploadMask(mCframeMaskTexForIdle, mMaskForIdleSize, mask,
               {"mCframeMaskTexForIdle", GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, true});
}

void AsyncGpuTransferInterface::setCframeMaskForFusion(const CVD::BasicImage<unsigned char>& mask)
{
    uploadMask(mCframeMaskTexForFusion, mMaskForFusionSize, mask,
               {"mCframeMaskTexForFusion", GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, false});
}

void AsyncGpuTransferInterface::setCframePlaneWeights(const CVD::BasicImage<unsigned char>& weights)
{
    uploadRecreatingOnResize(mCframePlaneWeightsTex, mPlaneWeightsSize, weights,
                             {"mCframePlaneWeightsTex", GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, false});
}

void AsyncGpuTransferInterface::setCframePlaneLabels(const CVD::BasicImage<unsigned char>& labels)
{
    uploadRecreatingOnResize(mCframePlaneLabelsTex, mPlaneLabelsSize, labels,
                             {"mCframePlaneLabelsTex", GL_R8, GL_RED, GL_UNSIGNED_BYTE, false});
}

void AsyncGpuTransferInterface::setCframeSignedImageA(const CVD::BasicImage<float>& image)
{
    uploadRecreatingOnResize(mCframeSignedTex, mSignedSize, image, {nullptr, GL_R16F, GL_RED, GL_FLOAT, true});
}

void AsyncGpuTransferInterface::setCframeSignedImageB(const CVD::BasicImage<short>& image)
{
    uploadRecreatingOnResize(mCframeSignedTex, mSignedSize, image, {nullptr, GL_R16_SNORM, GL_RED, GL_SHORT, false});
}

void AsyncGpuTransferInterface::setGoodFrameGrey(const CVD::BasicImage<unsigned char>& image)
{
    uploadRecreatingOnResize(mGoodFrameTex, mGoodFrameSize, image,
                             {"mGoodFrameTex Grey", GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, false});
}

void AsyncGpuTransferInterface::setCframeDepthTexture(const CVD::BasicImage<unsigned short>& depth)
{
    if (static_cast<long long>(depth.size().x) * depth.size().y < 100)
        GS_RAISE_INTERNAL_ERROR("AsyncGpuTransferInterface::setCframeDepthTexture: depth image too small",
                                transfer_lines::kDepthTextureTooSmall);
    if (!GpuCapabilities::instance().hasDepthTextures)
        GS_RAISE_INTERNAL_ERROR("AsyncGpuTransferInterface::setCframeDepthTexture: no depth textures",
                                transfer_lines::kNoDepthTextures);
    requireContiguousRows(depth);
    // A frame of another size (a new depth resolution) gets a new texture;
    // replacing pixels of the old storage would read past the image.
    if (depth.size() != mDepthTextureSize) {
        releaseTextureName(mCframeDepthTex);
        mDepthTextureSize = depth.size();
    }
    uploadTexture(mCframeDepthTex, {"mCframeDepthTex", GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false},
                  depth.size(), depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void AsyncGpuTransferInterface::setCframeDepthVbos(const CVD::BasicImage<unsigned short>& depth, std::uint8_t flag)
{
    const int count = checkedStripeCount(depth.size());
    requireContiguousRows(depth);
    mCdepthVboFlag = flag;
    if (depth.size() != mDepthMeshSize) {
        // Stripes of another size: the old buffers are too small or cut at
        // other rows, and the index buffers describe another grid.
        for (unsigned int& name : mCdepthVboNum)
            releaseBuffer(name);
        for (unsigned int& name : mCdepthIndicesVboNum)
            releaseBuffer(name);
        mCdepthIndexCounts.fill(0);
        mDepthMeshSize = depth.size();
    }
    uploadStripes(depth, count, mCdepthVboNum.data(), "mCdepthVboNum", GL_DYNAMIC_DRAW);
    if (mCdepthIndicesVboNum[0] == kNoName)
        buildDepthIndexBuffers(depth.size(), count);
}

void AsyncGpuTransferInterface::buildDepthIndexBuffers(CVD::ImageRef size, int stripeCount)
{
    const CVD::StripePlan plan(size, static_cast<std::uint8_t>(stripeCount));
    GLObjectRegistry::genBuffers(stripeCount, mCdepthIndicesVboNum.data(), "mCdepthIndicesVboNum");
    std::vector<std::uint16_t> shortIndices;
    std::vector<std::uint32_t> longIndices;
    for (int k = 0; k < stripeCount; ++k) {
        const int rows = plan.rowsOfStripe(k) + (k < stripeCount - 1 ? 1 : 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mCdepthIndicesVboNum[static_cast<std::size_t>(k)]);
        const auto slot = static_cast<std::size_t>(k);
        if (static_cast<long long>(size.x) * rows <= 65535) {
            makeGridTriangleIndices(size.x, rows, size.x, shortIndices);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shortIndices.size() * 2),
                         shortIndices.data(), GL_STATIC_DRAW);
            mCdepthIndexCounts[slot] = static_cast<std::int32_t>(shortIndices.size());
            mCdepthIndexTypes[slot] = GL_UNSIGNED_SHORT;
        } else {
            makeGridTriangleIndices(size.x, rows, size.x, longIndices);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(longIndices.size() * 4), longIndices.data(),
                         GL_STATIC_DRAW);
            mCdepthIndexCounts[slot] = static_cast<std::int32_t>(longIndices.size());
            mCdepthIndexTypes[slot] = GL_UNSIGNED_INT;
        }
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mDepthIndexSize = size;
}

namespace {

// Per-vertex bytes must pair with the depth mesh vertex for vertex.
void requireDepthMeshSize(CVD::ImageRef size, CVD::ImageRef meshSize)
{
    if (meshSize != CVD::ImageRef() && size != meshSize)
        GS_RAISE_INTERNAL_ERROR_DETAIL("AsyncGpuTransferInterface: per-vertex image sized unlike the depth mesh",
                                       transfer_lines::kSizeUnlikeDepthMesh,
                                       std::to_string(size.x) + "x" + std::to_string(size.y));
}

} // namespace

void AsyncGpuTransferInterface::setFusionWeights(const CVD::BasicImage<unsigned char>& weights)
{
    if (weights.size().x * weights.size().y == 0)
        return;
    const int count = checkedStripeCount(weights.size());
    requireDepthMeshSize(weights.size(), mDepthMeshSize);
    requireContiguousRows(weights);
    if (weights.size() != mFusionWeightsSize) {
        for (unsigned int& name : mFusionWeightsVbos)
            releaseBuffer(name);
        releaseTextureName(mFusionWeightsTexture);
        mFusionWeightsSize = weights.size();
    }
    uploadStripes(weights, count, mFusionWeightsVbos.data(), "mFusionWeightsVbos", GL_STATIC_DRAW);
    uploadTexture(mFusionWeightsTexture, {"mFusionWeightsTexture", GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, false},
                  weights.size(), weights.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void AsyncGpuTransferInterface::setDiscontinuityMask()
{
    const CVD::Image<unsigned char>& mask = mDiscontinuityMask;
    if (mask.size().x * mask.size().y == 0)
        return;
    const int count = checkedStripeCount(mask.size());
    requireDepthMeshSize(mask.size(), mDepthMeshSize);
    requireContiguousRows(mask);
    const std::size_t set = mDiscontinuitySet & 1u;
    if (mask.size() != mDiscontinuitySizes[set]) {
        for (unsigned int& name : mDiscontinuityMaskVboNum[set])
            releaseBuffer(name);
        releaseTextureName(mDiscontinuityMaskTexture[set]);
        mDiscontinuitySizes[set] = mask.size();
    }
    uploadStripes(mask, count, mDiscontinuityMaskVboNum[set].data(), "mDiscontinuityMaskVboNum", GL_DYNAMIC_DRAW);
    uploadTexture(mDiscontinuityMaskTexture[set],
                  {"mDiscontinuityMaskTexture", GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, false}, mask.size(),
                  mask.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void AsyncGpuTransferInterface::setLiveBlendWeights()
{
    const CVD::ImageRef size(kLiveBlendSize, kLiveBlendSize);
    CVD::Image<unsigned char> weights(size);
    const RadialWeightFunctionLiveSurface function(size);
    CVD::renderWeightImage(function, weights, CVD::ImageRef(0, 0), 1, nullptr);
    if (weights.size().x * weights.size().y == 0)
        return;
    uploadTexture(mLiveBlendWeightsTexture, {"mLiveBlendWeightsTexture", GL_R8, GL_RED, GL_UNSIGNED_BYTE, false}, size,
                  weights.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void AsyncGpuTransferInterface::readFusedColor(CVD::SubImage<CVD::Rgb<unsigned char>>&)
{
    GS_RAISE_INTERNAL_ERROR("AsyncGpuTransferInterface::readFusedColor: not provided by this renderer",
                            transfer_lines::kNotProvidedHere);
}

void AsyncGpuTransferInterface::renderKeyframeMeshDepth(const KeyFrameGlTextures&, const FusionPose&)
{
    GS_RAISE_INTERNAL_ERROR("AsyncGpuTransferInterface::renderKeyframeMeshDepth: not provided by this renderer",
                            transfer_lines::kNotProvidedHere);
}

void AsyncGpuTransferInterface::readFusionInfo(CVD::SubImage<CVD::Rgba<unsigned char>>&)
{
    GS_RAISE_INTERNAL_ERROR("AsyncGpuTransferInterface::readFusionInfo: not provided by this renderer",
                            transfer_lines::kNotProvidedHere);
}

std::size_t AsyncGpuTransferInterface::scheduledAdfComputationCount()
{
    std::lock_guard<std::mutex> lock(mAdfMutex);
    return mScheduledAdfComputations.size();
}

void AsyncGpuTransferInterface::destroyQueuedJobs()
{
    for (GSFunctional* job : mScheduledAdfComputations) {
        job->~GSFunctional();
        mJobPool.release(job);
    }
    mScheduledAdfComputations.clear();
}

void AsyncGpuTransferInterface::runScheduledAdfComputations()
{
    std::lock_guard<std::mutex> lock(mAdfMutex);
    const std::size_t count = mScheduledAdfComputations.size();
    if (count == 0)
        return;
    struct DropJobs {
        AsyncGpuTransferInterface& owner;
        ~DropJobs() { owner.destroyQueuedJobs(); }
    } dropJobs{*this};

    bool programsReady = true;
    for (ShaderObject* program : {mDownsampleMask, mDilateMask, mComputeDF, mBoxFilter, mFillColor,
                                  mMultiCopyTexelFetch, mAffineValueMap, mExtractChannel})
        if (program == nullptr || !program->isValid()) {
            programsReady = false;
            break;
        }
    if (!programsReady) {
        Tlog::line().markError() << "Could not run " << count << " scheduled ADF computations. No shaders!"
                                 << std::endl;
        return;
    }
    glDisable(GL_BLEND);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    mADFFBO.bind("mADFFBO", GL_FRAMEBUFFER);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    struct RebindFramebuffer {
        GLint name;
        ~RebindFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(name)); }
    } rebind{previousFramebuffer};
    for (GSFunctional* job : mScheduledAdfComputations)
        job->run();
}
