// The key frame's drawing objects: chunked depth meshes per GL level, the
// colour and colour-blend textures, the AR mesh, the textured mesh upload,
// and the release of every GPU name it owns.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/GpuCapabilities.h"
#include "imaging/CityBlockDistance.h"
#include "imaging/ColourConversions.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/DepthGridStrip.h"
#include "imaging/DepthMesh.h"
#include "imaging/FormatConversions.h"
#include "imaging/HalfSampling.h"
#include "imaging/ImageCopies.h"
#include "imaging/KeyMaskOperations.h"
#include "imaging/ManagedImage.h"
#include "imaging/kernels/DepthEdges.h"
#include "scene/Quince.h"
#include "sensors/BasicCamera.h"

namespace {

// Report lines of the failures below.
constexpr int kInconsistentLevels = 101;
constexpr int kHalfDepthTooSmall = 102;
constexpr int kTooManyChunks = 103;
constexpr int kArLevelTooHigh = 104;
constexpr int kArDepthTooSmall = 105;
constexpr int kNormalsLevel = 106;
constexpr int kNoSourceCamera = 107;

// The name tables hold levels 0 to 4. The mesh loop below starts at level 1, whose depth has half
// the camera's width and height.
constexpr int kGlLevels = 5;
// Each level has this many slots per name table. buildMeshLevel checks its chunk count against the
// limit before it generates names into them.
constexpr int kMaxChunks = 24;

bool named(unsigned name) { return name != kNoGlName; }

// Takes the name by reference and overwrites it with kNoGlName, so a second release of the same
// slot does nothing and no later code can bind a queued name.
void queueBuffer(unsigned& name)
{
    if (named(name)) {
        GLObjectRegistry::deleteBuffer(name);
        name = kNoGlName;
    }
}

void queueTexture(unsigned& name)
{
    if (named(name)) {
        GLObjectRegistry::deleteTextures(1, &name);
        name = kNoGlName;
    }
}

template <typename T>
void setUnpackRows(const CVD::SubImage<T>& image)
{
    // One-byte texels give rows of any length, which the default alignment of 4 would misread. The
    // row length counts pixels, so an image with padded rows uploads without a packed copy.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.stride());
}

void resetUnpackRows()
{
    // Unpack state belongs to the context, not the texture. Without a return to the GL defaults,
    // the next upload elsewhere would read its rows with this image's stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void setReplaceEnvironment()
{
    // Fixed-function state: only a compatibility context knows it.
    if (GpuCapabilities::instance().isDesktopGL || !GpuCapabilities::instance().probed)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Empties the GL error queue, so an error from glTexEnvi is not blamed on a later call. Errors
    // left by earlier calls are discarded as well.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void drawBorder(CVD::SubImage<unsigned char>& image, unsigned char value)
{
    const int w = image.size().x;
    const int h = image.size().y;
    for (int x = 0; x < w; ++x) {
        image[CVD::ImageRef(x, 0)] = value;
        image[CVD::ImageRef(x, h - 1)] = value;
    }
    for (int y = 0; y < h; ++y) {
        image[CVD::ImageRef(0, y)] = value;
        image[CVD::ImageRef(w - 1, y)] = value;
    }
}

// Rows of stripe k of n over h rows: k * floor(h / n) onwards, the last
// stripe taking the remainder.
int stripeFirstRow(int h, int n, int k) { return k * (h / n); }
int stripeRows(int h, int n, int k) { return k + 1 < n ? h / n : h - (n - 1) * (h / n); }

// The caller must have bound the target element buffer already, since the upload goes to the
// current binding. Index must be wide enough for every pixel number of the chunk. An empty strip
// uploads nothing and returns 0.
template <typename Index>
std::int32_t uploadStripIndices(const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<unsigned char>& mask)
{
    std::vector<Index> indices;
    CVD::buildDepthGridStrip<Index>(depth, mask, 255, indices);
    if (!indices.empty())
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(Index)), indices.data(),
                     GL_STATIC_DRAW);
    return static_cast<std::int32_t>(indices.size());
}

} // namespace

Quince::~Quince()
{
    try {
        releaseAllGpuObjects();
    } catch (const std::exception&) {
        // Queuing only records names; a destructor must not throw.
    }
}

void Quince::releaseAllGpuObjects()
{
    // (1) meshes, (2) colour textures
    for (int level = 0; level < kGlLevels; ++level)
        for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
            queueBuffer(mVboNumbers[level][chunk]);
            queueBuffer(mDiscontMaskVboNumbers[level][chunk]);
            queueBuffer(mDepthVboElementIndices[level][chunk]);
        }
    queueTexture(mRgbTexNum);
    queueTexture(mColorBlendWeightTexnum);
    // (3) the textured mesh's buffers, index by index over its three lists
    if (!mTexturedMesh.positionVbos.empty() && named(mTexturedMesh.positionVbos.front())) {
        // The three lists may differ in length, so the position list drives the loop and the other
        // two are tested against their own sizes.
        for (std::size_t i = 0; i < mTexturedMesh.positionVbos.size(); ++i) {
            queueBuffer(mTexturedMesh.positionVbos[i]);
            if (i < mTexturedMesh.texCoordVbos.size())
                queueBuffer(mTexturedMesh.texCoordVbos[i]);
            if (i < mTexturedMesh.indexVbos.size())
                queueBuffer(mTexturedMesh.indexVbos[i]);
        }
    }
    // (4) AR mesh, (5) whole-size textures, (6) per-level textures, (7) the rest
    queueBuffer(mArDepthVbo);
    queueBuffer(mArIndexVbo);
    queueTexture(mFusedDepthTexnum);
    queueTexture(mFusedDepthTexnumPacked);
    queueTexture(mFusionInfoTexnum);
    queueTexture(mNormalsTexnum);
    for (int level = 0; level < kGlLevels; ++level) {
        queueTexture(mFusedDepthLevelTexnums[level]);
        queueTexture(mFusionInfoLevelTexnums[level]);
        queueTexture(mNormalsLevelTexnums[level]);
    }
    queueTexture(mWeightTexnum);
    queueTexture(mSelectionMaskTexnum);
    queueTexture(mDistanceTexnum);
}

// Drops the meshes together with the colour and blend textures, because createGlBuffers makes all
// of them again in one go. Bindings are cleared first so that no released name stays bound to
// these two targets.
void Quince::releaseMeshBuffers()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int level = 0; level < kGlLevels; ++level) {
        for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
            queueBuffer(mVboNumbers[level][chunk]);
            queueBuffer(mDiscontMaskVboNumbers[level][chunk]);
            queueBuffer(mDepthVboElementIndices[level][chunk]);
            // -1 means that the chunk is not built. A built chunk whose strip came out empty has 0
            // instead.
            mIndexCounts[level][chunk] = -1;
        }
        mChunkCount[level] = 0;
    }
    queueTexture(mColorBlendWeightTexnum);
    queueTexture(mRgbTexNum);
}

namespace {

// The finest GL level whose meshes exist (0, 1 or 2), else 99; an
// impossible table (a finer level without the next coarser) is an error.
int finestBuiltLevel(const Quince::LevelNames& vbos)
{
    // Names are generated from slot 0 upwards, so the first chunk's name tells whether the whole
    // level exists.
    const bool built0 = named(vbos[0][0]);
    const bool built1 = named(vbos[1][0]);
    const bool built2 = named(vbos[2][0]);
    if ((built1 && !built2) || (built0 && !built1))
        GS_RAISE_INTERNAL_ERROR("Key-frame mesh levels are inconsistent", kInconsistentLevels);
    // 99 lies above every real level, so the test level >= finest in glBuffersUpToDate fails when
    // nothing has been built.
    return built0 ? 0 : built1 ? 1 : built2 ? 2 : 99;
}

} // namespace

// Tells whether the built meshes will do for the requested level. A finer set also serves coarser
// requests: with level 1 built, a request for level 2 is met. The later tests accept level 1 in
// place of a finer level in particular cases.
bool Quince::glBuffersUpToDate(int level) const
{
    const int finest = finestBuiltLevel(mVboNumbers);
    const bool level1Built = named(mVboNumbers[1][0]);
    if (level >= finest)
        return true;
    if (mLowResOnly && level1Built)
        return true;
    const GpuCapabilities& gpu = GpuCapabilities::instance();
    const bool hasPacked = named(mFusedDepthTexnumPacked);
    // On a probed context that is not desktop GL, with major version 3 or more, level 1 is enough
    // once the packed fused depth texture exists.
    if (!gpu.isDesktopGL && gpu.probed && gpu.majorVersion >= 3 && hasPacked && level1Built)
        return true;
    const std::int32_t host = GSGlobals::instance().hostDeviceId();
    return (host == 5 || host == 6) && hasPacked && level1Built;
}

// Makes the meshes and both colour textures for the requested level, or returns early if the
// present ones will do. Depth comes from the full-size image, else from the packed fusion texture,
// else from mDepth. It needs a current GL context and, when it has to build, a source camera.
void Quince::createGlBuffers(BufferAllocator& allocator, int level, ThreadPool* pool)
{
    // A pending redraw empties the name tables before the check below, which then finds no level
    // built and lets the rebuild go ahead.
    if (mNeedsRedraw) {
        releaseMeshBuffers();
        mNeedsRedraw = false;
    }
    if (glBuffersUpToDate(level))
        return;
    // Reached when only coarser meshes than requested exist. They must go first, because
    // buildMeshLevel generates new names into the same slots and would overwrite the old ones
    // without releasing them.
    if (named(mVboNumbers[0][0]) || named(mVboNumbers[1][0]) || named(mVboNumbers[2][0]))
        releaseMeshBuffers();
    if (!mSourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no source camera for its meshes", kNoSourceCamera);

    const CVD::ImageRef cameraSize = mSourceCamera->size;
    const CVD::ImageRef halfSize(cameraSize.x >> 1, cameraSize.y >> 1);
    if (halfSize.x < 2 || halfSize.y < 2)
        GS_RAISE_INTERNAL_ERROR("Half-size key-frame depth smaller than 2 x 2", kHalfDepthTooSmall);
    // Up to 100 pixels counts as no full-size depth, which includes the empty image that this
    // method leaves behind at its end.
    const bool haveFullRes = mFullResDepth.size().x * mFullResDepth.size().y > 100;
    const bool useFused = named(mFusedDepthTexnumPacked) || haveFullRes;
    const int threads = std::max(1, GSGlobals::instance().fusionThreadCount());

    // Scratch images are taken and given back in stack order (a stack
    // allocator takes buffers back only in reverse order): the half-size
    // depth first, the full-size work images above it.
    CVD::ManagedImage<unsigned short> half(halfSize, &allocator);
    // In the fallback, mDepth must cover the half size in both directions. A smaller one would
    // leave part of the scratch image unwritten, so the whole image is zeroed and the key frame
    // counts as having no depth.
    if (useFused)
        halfSampleFullSizeDepth(half, allocator, threads, pool);
    else if (!CVD::copyImageOverlap<unsigned short>(mDepth, half) || mDepth.size().x < halfSize.x ||
             mDepth.size().y < halfSize.y)
        half.zero();

    createRgbTexture();
    createColourBlendTexture(half, allocator, threads, pool);
    buildMeshLevels(half, allocator, level, threads, pool);
    // The full-size depth is used up by one build and its memory is given back. A later rebuild
    // has to start from the packed texture or from mDepth.
    mFullResDepth = CVD::Image<unsigned short>();
}

void Quince::halfSampleFullSizeDepth(CVD::SubImage<unsigned short>& half, BufferAllocator& allocator, int threads,
                                     ThreadPool* pool) const
{
    const CVD::ImageRef cameraSize = mSourceCamera->size;
    CVD::ManagedImage<unsigned short> full(cameraSize, &allocator);
    // A full-size depth in memory takes precedence, which avoids a read back from the GPU.
    if (mFullResDepth.size().x * mFullResDepth.size().y > 100)
        CVD::copyImageOverlap<unsigned short>(mFullResDepth, full);
    else
        readFusedDepthTextureFromGpu(full, 0);
    if (!mPostProcessed) {
        // Drop depth at discontinuities judged from valid neighbours only.
        CVD::ManagedImage<float> inverse(cameraSize, &allocator);
        CVD::ManagedImage<unsigned char> invalid(cameraSize, &allocator);
        CVD::ManagedImage<unsigned char> edges(cameraSize, &allocator);
        invalid.zero();
        edges.zero();
        // Pixels without depth (0) are flagged 1 in the invalid mask, so that the border of a hole
        // is not judged as a depth step.
        CVD::setWhereEqual<unsigned short, unsigned char>(full, 0, invalid, 1, 1, nullptr);
        CVD::depthToInverseDepth(full, inverse, 1000.0f, 4, pool);
        // The limit shrinks as resolution grows, since neighbouring pixels then lie closer
        // together on a surface: 0.025 for a longer side of 320, 0.0125 for 640.
        const float threshold = 320.0f / float(std::max(cameraSize.x, cameraSize.y)) * 0.025f;
        CVD::markDepthEdgesMasked(inverse, full, invalid, 1, threshold, 25, 400, edges, false,
                                  static_cast<unsigned char>(threads), pool);
        // Edge pixels become holes before the halving, so that depths between foreground and
        // background do not enter the half-size image.
        CVD::setWhereEqual<unsigned char, unsigned short>(edges, 1, full, 0, 1, nullptr);
    }
    CVD::halfSampleDepth(full, 0, 100000, half);
}

// Builds weights that are 0 on depth edges and on the image rim and rise with the distance from
// them up to 255.
void Quince::createColourBlendTexture(const CVD::SubImage<unsigned short>& half, BufferAllocator& allocator,
                                      int threads, ThreadPool* pool)
{
    const CVD::ImageRef size = half.size();
    CVD::ManagedImage<float> inverse(size, &allocator);
    CVD::ManagedImage<unsigned char> edges(size, &allocator);
    CVD::depthToInverseDepth(half, inverse, 1000.0f, static_cast<unsigned char>(threads), pool);
    edges.zero();
    CVD::markDepthEdges(inverse, half, 255, 320.0f / float(size.x) * 0.03f, 25, 200, edges,
                        static_cast<unsigned char>(threads), pool);
    // The rim counts as an edge, so weights also fall to 0 towards the image border. It also gives
    // the distance pass a starting pixel when the depth has no edges.
    drawBorder(edges, 255);
    CVD::ManagedImage<int> distance(size, &allocator);
    // The distance pass works in place on ints, because distances can exceed what the byte mask
    // can hold. The mask is therefore widened first.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            distance[CVD::ImageRef(x, y)] = edges[CVD::ImageRef(x, y)];
    CVD::cityBlockDistance(distance, 255, false);
    // A linear map of 0..N onto 0..255, clamped.
    const int n = static_cast<int>(0.7 * std::sqrt(double(size.x) * double(size.y)) + 0.5);
    CVD::ManagedImage<unsigned char> weights(size, &allocator);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // 64 bits keep d * 255 from overflowing even for a very large distance.
            const std::int64_t d = distance[CVD::ImageRef(x, y)];
            weights[CVD::ImageRef(x, y)] =
                static_cast<unsigned char>(n > 0 ? std::min<std::int64_t>(255, d * 255 / n) : 255);
        }
    // An existing texture is released first, because genTextures overwrites the member and its old
    // name would be lost.
    releaseTextureName(mColorBlendWeightTexnum);
    GLObjectRegistry::genTextures(1, &mColorBlendWeightTexnum, "kf mColorBlendWeightTexnum");
    glBindTexture(GL_TEXTURE_2D, mColorBlendWeightTexnum);
    setTextureClampLinear();
    setReplaceEnvironment();
    setUnpackRows(weights);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, weights.data());
    resetUnpackRows();
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Walks from the half-size depth to coarser levels, marking edges on each and halving the depth
// for the next. The loop ends early once a side would shrink to 0.
void Quince::buildMeshLevels(const CVD::SubImage<unsigned short>& half, BufferAllocator& allocator, int level,
                             int threads, ThreadPool* pool)
{
    // Levels 2 to 4 are built whatever is asked for, if the image is large enough, and a request
    // for 0 or 1 adds level 1. A request for 3 must not start at 3, since finestBuiltLevel looks
    // only at levels 0 to 2.
    const int firstBuilt = std::min(level, 2);
    // At least 1, because buildMeshLevel divides by this value.
    const std::uint32_t maxVertices = std::max<std::uint32_t>(1, GpuCapabilities::instance().maxVerticesPerBuffer);
    // Two depth buffers take turns as the current level and the next, so that
    // scratch goes back to the allocator in the order it was taken.
    const CVD::ImageRef halfSize = half.size();
    CVD::ManagedImage<unsigned short> even(halfSize, &allocator);
    CVD::ManagedImage<unsigned short> odd(CVD::ImageRef(halfSize.x >> 1, halfSize.y >> 1), &allocator);
    CVD::ManagedImage<unsigned char> maskBuffer(halfSize, &allocator);
    CVD::ManagedImage<float> inverseBuffer(halfSize, &allocator);
    CVD::copyImageOverlap<unsigned short>(half, even);
    // A view, not a copy. It moves between the two buffers: levels 1 and 3 lie in even, levels 2
    // and 4 in odd.
    CVD::SubImage<unsigned short> current = even;
    for (int L = 1; L < kGlLevels; ++L) {
        const CVD::ImageRef size = current.size();
        const int w = size.x;
        const int h = size.y;
        if (w <= 0 || h <= 0)
            break;
        // Mask and inverse depth are needed for one level at a time, so each level reuses the top
        // left part of the same two buffers.
        CVD::SubImage<unsigned char> mask = maskBuffer.sub_image(CVD::ImageRef(), size);
        CVD::SubImage<float> inverse = inverseBuffer.sub_image(CVD::ImageRef(), size);
        // Scales the edge limits to the level's resolution: k is about 1 at 320 x 240 and about 2
        // at 160 x 120, where a pixel step covers twice the distance.
        const float k = 277.128f / std::sqrt(float(w) * float(h));
        CVD::depthToInverseDepth(current, inverse, 1000.0f, static_cast<unsigned char>(threads), pool);
        mask.zero();
        // At 160 x 120 the limits come to about 0.024, 40 and 200. The casts cut off fractions.
        CVD::markDepthEdges(inverse, current, 255, k * 0.012f, static_cast<unsigned>(k * 20.0f),
                            static_cast<unsigned>(k * 100.0f), mask, static_cast<unsigned char>(threads), pool);
        drawBorder(mask, 255);
        // A level finer than requested gets no buffers but still passes through the loop, because
        // the next level's depth is sampled from it.
        if (L >= firstBuilt)
            buildMeshLevel(L, current, mask, maxVertices);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        const CVD::ImageRef nextSize(w >> 1, h >> 1);
        if (L + 1 >= kGlLevels || nextSize.x <= 0 || nextSize.y <= 0)
            break;
        // The second value doubles with each level, as the pixel spacing does: 0.02, 0.04 and 0.08
        // for the steps out of levels 1, 2 and 3.
        const CVD::ClampedDiscontinuityParams params{1000.0f, 0.02f * float(1 << (L - 1)), 20.0f, 400.0f};
        // The target is the buffer that does not hold the current level, so halving never writes
        // over the pixels it still has to read.
        CVD::ManagedImage<unsigned short>& target = (L % 2 == 1) ? odd : even;
        CVD::SubImage<unsigned short> next = target.sub_image(CVD::ImageRef(), nextSize);
        CVD::halfSampleDiscontinuityClamped(current, params, 0, next, CVD::ImageRef(), 1, nullptr);
        current = next;
    }
}

// Splits one level into horizontal chunks and fills three buffers for each: depth, edge mask and
// strip indices. The level's slots must be free on entry, as the new names replace whatever they
// hold.
void Quince::buildMeshLevel(int L, const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<unsigned char>& mask,
                            std::uint32_t maxVertices)
{
    const int w = depth.size().x;
    const int h = depth.size().y;
    const std::int64_t pixels = std::int64_t(w) * h;
    // Rounds up: 320 x 240 = 76800 pixels with a limit of 65536 vertices give n = 2.
    const int n = static_cast<int>((pixels + maxVertices - 1) / maxVertices);
    if (n > kMaxChunks)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame mesh level needs more than 24 chunks", kTooManyChunks,
                                       std::to_string(n));
    mChunkCount[L] = static_cast<std::uint8_t>(n);
    GLObjectRegistry::genBuffers(n, mVboNumbers[L].data(), "kf mVboNumbers");
    GLObjectRegistry::genBuffers(n, mDiscontMaskVboNumbers[L].data(), "kf mDiscontMaskVboNumbers");
    GLObjectRegistry::genBuffers(n, mDepthVboElementIndices[L].data(), "kf mDepthVboElementIndices");
    // Sub-images keep the row stride of their parent, but vertex number y * w + x needs rows
    // without gaps. Each chunk is therefore copied into these packed arrays, which are reused from
    // chunk to chunk.
    std::vector<unsigned short> depthRows;
    std::vector<unsigned char> maskRows;
    for (int i = 0; i < n; ++i) {
        // Chunks overlap by one row so that their strips join.
        const int first = stripeFirstRow(h, n, i);
        // With 240 rows and n = 2, the first chunk has 121 rows (0 to 120) and the last has 120
        // (120 to 239). Without the shared row 120, a gap would open between them.
        const int rows = stripeRows(h, n, i) + (i + 1 < n ? 1 : 0);
        const CVD::SubImage<unsigned short> depthChunk = depth.sub_image(CVD::ImageRef(0, first), CVD::ImageRef(w, rows));
        const CVD::SubImage<unsigned char> maskChunk = mask.sub_image(CVD::ImageRef(0, first), CVD::ImageRef(w, rows));
        depthRows.resize(std::size_t(w) * rows);
        maskRows.resize(std::size_t(w) * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) {
                depthRows[std::size_t(y) * w + x] = depthChunk[CVD::ImageRef(x, y)];
                maskRows[std::size_t(y) * w + x] = maskChunk[CVD::ImageRef(x, y)];
            }
        glBindBuffer(GL_ARRAY_BUFFER, mVboNumbers[L][i]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(depthRows.size() * 2), depthRows.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, mDiscontMaskVboNumbers[L][i]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(maskRows.size()), maskRows.data(), GL_STATIC_DRAW);
        // Must be bound before uploadStripIndices runs, since that helper writes to the current
        // element buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mDepthVboElementIndices[L][i]);
        const CVD::BasicImage<unsigned short> packedDepth(depthRows.data(), CVD::ImageRef(w, rows));
        const CVD::BasicImage<unsigned char> packedMask(maskRows.data(), CVD::ImageRef(w, rows));
        // Sixteen-bit indices serve up to 65535 vertices, whose highest number is 65534. This
        // method stores just the count, so drawing code has to apply the same size test to choose
        // the index type.
        mIndexCounts[L][i] = std::int64_t(w) * rows > 65535 ? uploadStripIndices<std::uint32_t>(packedDepth, packedMask)
                                                            : uploadStripIndices<std::uint16_t>(packedDepth, packedMask);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// An existing name is kept and its image specified anew. With an empty colour image the texture
// still gets a name, which updateTexturedMesh takes as the sign that the colour texture exists.
void Quince::createRgbTexture()
{
    if (!named(mRgbTexNum))
        GLObjectRegistry::genTextures(1, &mRgbTexNum, "kf mRgbTexNum");
    glBindTexture(GL_TEXTURE_2D, mRgbTexNum);
    setTextureClampLinear();
    setReplaceEnvironment();
    const CVD::ImageRef size = mColor.size();
    if (size.x > 0 && size.y > 0) {
        CVD::Image<CVD::Rgba<unsigned char>> rgba(size);
        CVD::convertRgbToRgbaWithKey(mColor, CVD::kNoColourKey, rgba, 1, nullptr);
        // The source stays plain RGBA bytes in both cases. With the compressed internal format,
        // the GL does the compression during the upload.
        const GLint format = GpuCapabilities::instance().hasS3TextureCompression ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                                                                  : GL_RGBA8;
        setUnpackRows(rgba);
        glTexImage2D(GL_TEXTURE_2D, 0, format, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        resetUnpackRows();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A dirty mesh is released and rebuilt, a clean one with buffers is kept, and a clean one without
// buffers is built.
void Quince::createArMeshBuffers()
{
    if (mArMeshDirty) {
        if (named(mArDepthVbo))
            releaseArMeshBuffers();
        // Cleared before the checks below can raise. A failed call leaves no depth buffer name
        // behind, so the next call tries again all the same.
        mArMeshDirty = false;
    } else if (named(mArDepthVbo)) {
        return;
    }
    if (mArLevel > 5)
        GS_RAISE_INTERNAL_ERROR_DETAIL("AR level above 5", kArLevelTooHigh, std::to_string(int(mArLevel)));
    const CVD::ImageRef size = mArDepth.size();
    // A triangle spans two rows, so a single row of depth gives no mesh.
    if (size.x <= 0 || size.y < 2 || mArDepth.data() == nullptr)
        GS_RAISE_INTERNAL_ERROR("AR depth has no row pair", kArDepthTooSmall);
    unsigned names[2] = {kNoGlName, kNoGlName};
    GLObjectRegistry::genBuffers(2, names, "kf mArDepthVbo / mArIndexVbo");
    mArDepthVbo = names[0];
    mArIndexVbo = names[1];
    // The vertex buffer needs rows without padding, so the depth is copied pixel by pixel.
    std::vector<unsigned short> rows(std::size_t(size.x) * size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            rows[std::size_t(y) * size.x + x] = mArDepth[CVD::ImageRef(x, y)];
    glBindBuffer(GL_ARRAY_BUFFER, mArDepthVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rows.size() * 2), rows.data(), GL_STATIC_DRAW);
    std::vector<std::uint16_t> indices;
    // Follows the longer side: 0.018 at 320 and 0.036 at 160.
    const float threshold = 320.0f / float(std::max(size.x, size.y)) * 0.018f;
    CVD::buildDepthMeshIndices(mArDepth, indices, threshold, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mArIndexVbo);
    if (!indices.empty())
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
    mArIndexCount = static_cast<std::int32_t>(indices.size());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Quince::releaseArMeshBuffers()
{
    if (!named(mArDepthVbo))
        return;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const unsigned names[2] = {mArDepthVbo, mArIndexVbo};
    // The depth name stands first in the array, so a count of 1 leaves out a missing index name.
    GLObjectRegistry::deleteBuffers(named(mArIndexVbo) ? 2 : 1, names);
    mArDepthVbo = kNoGlName;
    mArIndexVbo = kNoGlName;
}

namespace {

// The first position buffer stands for the whole set of buffers.
bool meshHasBuffers(const TexturedMesh& mesh) { return !mesh.positionVbos.empty() && named(mesh.positionVbos.front()); }

bool meshHasData(const TexturedMesh& mesh)
{
    return mesh.positions != nullptr && mesh.texCoords != nullptr && mesh.triangles != nullptr &&
           mesh.positionValueCount > 0 && mesh.triangleIndexCount > 0;
}

void unbindMeshBindings()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

// Brings the textured mesh on the GPU up to date: stale buffers go first, then the colour texture
// is ensured, then the mesh data is uploaded if no buffers are left.
void Quince::updateTexturedMesh(BufferAllocator& allocator)
{
    if (mTexturedMeshDirty && meshHasBuffers(mTexturedMesh)) {
        unbindMeshBindings();
        mTexturedMesh.releaseGL();
    }
    mTexturedMeshDirty = false;
    if (!named(mRgbTexNum)) {
        // Forces the rebuild. Meshes may exist without the colour texture, and glBuffersUpToDate
        // looks at the meshes and not at that texture.
        mNeedsRedraw = true;
        createGlBuffers(allocator, 0, nullptr);
    }
    // Tests the buffers rather than the dirty flag, so a mesh whose data arrives after an earlier
    // call is still uploaded.
    if (!meshHasBuffers(mTexturedMesh) && meshHasData(mTexturedMesh)) {
        mTexturedMesh.upload();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// Leaves the dirty flag alone. The next updateTexturedMesh uploads again if the mesh still has its
// data in memory.
void Quince::releaseTexturedMesh()
{
    if (!meshHasBuffers(mTexturedMesh))
        return;
    unbindMeshBindings();
    mTexturedMesh.releaseGL();
}

namespace {

// Must run before the level indexes the per-level names, which end at level 4.
void checkNormalsLevel(int level)
{
    if (level < 0 || level > 4)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Normals texture level above 4", kNormalsLevel, std::to_string(level));
}

} // namespace

unsigned Quince::normalsTexture(int level) const
{
    checkNormalsLevel(level);
    // Level 0 has a member of its own, so entry 0 of the per-level array is not used here.
    return level == 0 ? mNormalsTexnum : mNormalsLevelTexnums[level];
}

bool Quince::hasNormalsTexture(int level) const { return named(normalsTexture(level)); }

void Quince::releaseNormalsTexture(int level)
{
    checkNormalsLevel(level);
    // The conditional yields a reference to the chosen member, so queueTexture clears the key
    // frame's own name and not a copy.
    queueTexture(level == 0 ? mNormalsTexnum : mNormalsLevelTexnums[level]);
}

// Releases the AR buffers and the per-level textures. The whole-size fusion textures and the
// packed depth stay.
void Quince::releaseFusionLevelObjects()
{
    queueBuffer(mArDepthVbo);
    queueBuffer(mArIndexVbo);
    for (int level = 0; level < kGlLevels; ++level) {
        queueTexture(mFusedDepthLevelTexnums[level]);
        queueTexture(mFusionInfoLevelTexnums[level]);
        queueTexture(mNormalsLevelTexnums[level]);
    }
}

bool Quince::hasDirections() const
{
    // d * d is the dot product, so a direction counts from a length above 0.1. An empty list gives
    // false.
    return std::any_of(mDirections.begin(), mDirections.end(),
                       [](const TooN::Vector<3, float>& d) { return d * d > 0.01f; });
}
