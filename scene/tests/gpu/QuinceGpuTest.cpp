#include <GL/glew.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "core/globals/CurrentSensor.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/TrackingHooks.h"
#include "sensors/CameraHelperCache.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GpuCapabilities.h"
#include "imaging/DepthGridStrip.h"
#include "imaging/DepthMesh.h"
#include "platform/ThreadId.h"
#include "scene/FusionWeightRules.h"
#include "scene/KeyFrameRecord.h"
#include "scene/Quince.h"
#include "scene/QuinceGpuPasses.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/SensorUID.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"

namespace {

using CVD::ImageRef;

// T must be the element type the buffer was filled with: the vector length is the byte size
// divided by sizeof(T), while the copy takes the whole byte size. An empty buffer gives an empty
// vector without a copy.
template <typename T>
std::vector<T> readBuffer(GLenum target, unsigned name)
{
    glBindBuffer(target, name);
    GLint bytes = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
    std::vector<T> values(static_cast<std::size_t>(bytes) / sizeof(T));
    if (!values.empty())
        glGetBufferSubData(target, 0, bytes, values.data());
    glBindBuffer(target, 0);
    return values;
}

// Reads mip level 0 from the active texture unit. The caller passes the texture's true size, and a
// format and type that yield one T per pixel, because the vector is sized from those alone.
template <typename T>
std::vector<T> readTexture(unsigned name, GLenum format, GLenum type, ImageRef size)
{
    std::vector<T> values(std::size_t(size.x) * size.y);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows must be packed without gaps. With the GL default of 4, a row of 30 one-byte pixels
    // would be padded to 32 bytes and shift every later row in the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, type, values.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return values;
}

// Names waiting for deletion on the calling thread. A thread with no queue counts as an empty
// list, so tests can compare sizes directly.
std::vector<unsigned> queuedNames()
{
    return bufferRegistry.queuedFor(platform::currentThreadId()).value_or(std::vector<unsigned>{});
}

// Gives each test its own GL context and an emptied deletion queue. Key frames are locals of the
// test bodies, so they are destroyed before TearDown, which can then flush their names while the
// context still exists.
class QuinceGpu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in the helper returns from SetUp here, leaving context null; TearDown
        // tests for that before it makes GL calls.
        ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
        context = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(context->valid());
        // Names left in the queue by earlier work on this thread would otherwise be counted by the
        // tests that check exact queue sizes.
        flushGlObjectDeletions();
    }
    void TearDown() override
    {
        if (context) {
            flushGlObjectDeletions();
            // GL keeps an error until it is asked for, so this one check also catches errors
            // raised earlier in the test body.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }

    // The camera has the full size while depth and colour have half of it, which is the resolution
    // of mesh level 1. For 640 x 480 the images are 320 x 240 and the last two camera values are
    // 319.5 and 239.5, the image centre counted from pixel centres.
    std::unique_ptr<Quince> keyFrame(ImageRef cameraSize, unsigned short depthValue)
    {
        auto q = std::make_unique<Quince>(TooN::SIM3<double>());
        q->mSourceCamera = std::make_shared<LinearCamera>(
            cameraSize, std::vector<float>{525.0f, 525.0f, cameraSize.x / 2.0f - 0.5f, cameraSize.y / 2.0f - 0.5f});
        const ImageRef half(cameraSize.x / 2, cameraSize.y / 2);
        q->mDepth = CVD::Image<unsigned short>(half, depthValue);
        q->mColor = CVD::Image<CVD::Rgb<unsigned char>>(half, CVD::Rgb<unsigned char>(1, 2, 3));
        return q;
    }

    // Declared before the allocator, so it is destroyed after it.
    std::unique_ptr<testsupport::OffscreenGlContext> context;
    ThreadSafeBufferAllocator allocator;
};

// Level 1 has 320 x 240 = 76800 vertices, more than 16-bit indices can address, so it is split in
// two chunks. Level 2 fits in one. The buffers are read back and compared with the source depth
// and with a strip built on the CPU.
TEST_F(QuinceGpu, MeshChunksOfA640x480Camera)
{
    auto q = keyFrame(ImageRef(640, 480), 0);
    // A tilted plane with a step: some discontinuities in the mask.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            q->mDepth[ImageRef(x, y)] = static_cast<unsigned short>(900 + 2 * x + (x > 200 ? 300 : 0));
    q->createGlBuffers(allocator, 1, nullptr);

    EXPECT_EQ(q->mChunkCount[0], 0);
    EXPECT_EQ(q->mChunkCount[1], 2);
    EXPECT_EQ(q->mChunkCount[2], 1);
    // -1 marks a slot that was never built. It differs from 0, which is the count of a mesh that
    // was built but has no triangles.
    EXPECT_EQ(q->mIndexCounts[0][0], -1);
    EXPECT_EQ(q->mIndexCounts[1][2], -1);
    EXPECT_NE(q->mRgbTexNum, kNoGlName);
    EXPECT_NE(q->mColorBlendWeightTexnum, kNoGlName);
    EXPECT_TRUE(q->glBuffersUpToDate(1));
    EXPECT_FALSE(q->glBuffersUpToDate(0));

    // Row 120 is in both chunks: the first holds rows 0 to 120, the second rows 120 to 239.
    // Without the shared row the triangles between the two strips would be missing.
    const int rows[2] = {121, 120};
    for (int chunk = 0; chunk < 2; ++chunk) {
        SCOPED_TRACE(chunk);
        const auto depth = readBuffer<unsigned short>(GL_ARRAY_BUFFER, q->mVboNumbers[1][chunk]);
        const auto mask = readBuffer<unsigned char>(GL_ARRAY_BUFFER, q->mDiscontMaskVboNumbers[1][chunk]);
        ASSERT_EQ(depth.size(), std::size_t(320 * rows[chunk]));
        ASSERT_EQ(mask.size(), depth.size());
        const int firstRow = chunk * 120;
        EXPECT_EQ(depth[0], q->mDepth[ImageRef(0, firstRow)]);
        EXPECT_EQ(depth.back(), q->mDepth[ImageRef(319, firstRow + rows[chunk] - 1)]);
        EXPECT_EQ(mask[0], 255);  // the border
        EXPECT_EQ(mask[320 * 5 + 100], 0);
        // Depth is 900 + 2 * 200 = 1300 at x = 200 and 900 + 2 * 201 + 300 = 1602 at x = 201. The
        // jump of 302 is marked, while the slope of 2 per pixel at x = 100 is not.
        EXPECT_EQ(mask[320 * 5 + 201], 255);  // the step

        // 16-bit indices (38720 vertices) equal to a CPU build of the strip.
        const auto indices = readBuffer<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, q->mDepthVboElementIndices[1][chunk]);
        // Both views wrap the vectors read from the GPU without copying them, so the expected
        // strip comes from the very vertices and mask the index buffer is used with.
        const CVD::BasicImage<unsigned short> depthView(const_cast<unsigned short*>(depth.data()),
                                                        ImageRef(320, rows[chunk]));
        const CVD::BasicImage<unsigned char> maskView(const_cast<unsigned char*>(mask.data()),
                                                      ImageRef(320, rows[chunk]));
        std::vector<std::uint16_t> expected;
        CVD::buildDepthGridStrip<unsigned short>(depthView, maskView, 255, expected);
        EXPECT_EQ(q->mIndexCounts[1][chunk], std::int32_t(expected.size()));
        EXPECT_EQ(indices, expected);
        // Two empty lists would also compare equal, so this makes the comparison above mean
        // something.
        EXPECT_FALSE(expected.empty());
    }
    // Level 1 again: nothing to do, the names stay.
    const unsigned before = q->mVboNumbers[1][0];
    q->createGlBuffers(allocator, 1, nullptr);
    EXPECT_EQ(q->mVboNumbers[1][0], before);
}

// Going from level 1 to level 0 normally forces a rebuild from the fused depth. The test first
// shows the host setting that suppresses it, then the normal path, then the same build with a
// stack allocator.
TEST_F(QuinceGpu, FinerLevelRebuildsUnlessAFusedDepthHostSkipsIt)
{
    auto q = keyFrame(ImageRef(64, 48), 1000);
    q->createGlBuffers(allocator, 1, nullptr);
    const unsigned level1 = q->mVboNumbers[1][0];
    // 1200 differs from the 1000 in mDepth, so the vertices read back later tell which of the two
    // images the mesh was built from.
    CVD::Image<unsigned short> fused(ImageRef(64, 48), 1200);
    q->uploadFusedDepthTexture(fused, false);

    const std::int32_t savedHost = currentHostDeviceId;
    // This is process-wide state. Only EXPECT checks, which carry on after a failure, stand
    // between the change and the restore, so later tests see the saved value again.
    currentHostDeviceId = 5;
    EXPECT_TRUE(q->glBuffersUpToDate(0));
    q->createGlBuffers(allocator, 0, nullptr);
    EXPECT_EQ(q->mVboNumbers[1][0], level1);  // returned at once
    currentHostDeviceId = savedHost;

    // Elsewhere level 0 releases everything and rebuilds levels 1 to 4 from
    // the fused depth (level-0 meshes are never built).
    EXPECT_FALSE(q->glBuffersUpToDate(0));
    q->createGlBuffers(allocator, 0, nullptr);
    EXPECT_NE(q->mVboNumbers[1][0], kNoGlName);
    const auto depth = readBuffer<unsigned short>(GL_ARRAY_BUFFER, q->mVboNumbers[1][0]);
    ASSERT_FALSE(depth.empty());
    // Level 1 is 32 vertices wide, so this index is row 5, column 5.
    EXPECT_EQ(depth[32 * 5 + 5], 1200);
    // Building from the fused depth must not leave a full-size copy in the key frame.
    EXPECT_EQ(q->mFullResDepth.size().x, 0);

    // The same build from a stack allocator gives every buffer back in order.
    PerThreadStackBufferAllocator stack;
    stack.reserve(8u << 20);
    // Without this the key frame could count as up to date and the call would return without using
    // the stack allocator at all.
    q->markForRedraw();
    q->createGlBuffers(stack, 0, nullptr);
    for (const BufferStack* chunk : stack.chunks())
        EXPECT_EQ(chunk->bufferCount(), 0u);
    // The choice of allocator must not change the vertices: they equal those of the build before.
    EXPECT_EQ(readBuffer<unsigned short>(GL_ARRAY_BUFFER, q->mVboNumbers[1][0]), depth);

    // A low-resolution key frame never rebuilds a built level 1.
    q->mLowResOnly = true;
    EXPECT_TRUE(q->glBuffersUpToDate(0));
}

// Depth without a single valid pixel still gets buffers at the levels asked for, so drawing code
// finds names and a count of 0 rather than missing entries.
TEST_F(QuinceGpu, AllZeroDepthNamesEveryBufferWithEmptyIndices)
{
    auto q = keyFrame(ImageRef(640, 480), 0);
    q->createGlBuffers(allocator, 2, nullptr);
    EXPECT_EQ(q->mChunkCount[1], 0);  // level 1 not asked for
    for (int level = 2; level <= 4; ++level) {
        ASSERT_EQ(q->mChunkCount[level], 1);
        EXPECT_EQ(q->mIndexCounts[level][0], 0);
        // glIsBuffer is true only once a name has been bound, so this proves more than a reserved
        // name. The index buffer below is only required to have a name.
        EXPECT_TRUE(glIsBuffer(q->mVboNumbers[level][0]));
        EXPECT_TRUE(glIsBuffer(q->mDiscontMaskVboNumbers[level][0]));
        EXPECT_NE(q->mDepthVboElementIndices[level][0], kNoGlName);
    }
}

TEST_F(QuinceGpu, MoreThan24ChunksThrows)
{
    auto q = keyFrame(ImageRef(640, 480), 1000);
    // The capabilities object is shared by the whole process, so the limit is saved and put back.
    // EXPECT_THROW lets the test continue even when it fails, so the restore is still reached.
    GpuCapabilities& gpu = GpuCapabilities::instance();
    const std::uint32_t saved = gpu.maxVerticesPerBuffer;
    gpu.maxVerticesPerBuffer = 3000;  // 76800 / 3000 = 26 chunks
    EXPECT_THROW(q->createGlBuffers(allocator, 1, nullptr), GSInternalException);
    gpu.maxVerticesPerBuffer = saved;
}

// Follows buffer names through release, queue and flush. A name must enter the queue once, since a
// second entry could later delete an object that had been given the same name again.
TEST_F(QuinceGpu, ReleaseQueuesOnceAndDestructionQueuesWhatIsLeft)
{
    {
        // Never drawn: nothing is queued.
        auto idle = keyFrame(ImageRef(64, 48), 1000);
        idle.reset();
        EXPECT_TRUE(queuedNames().empty());
    }
    auto q = keyFrame(ImageRef(640, 480), 1000);
    q->createGlBuffers(allocator, 1, nullptr);
    // The name is taken from the second chunk, so a release that stopped after the first chunk
    // would be noticed.
    const unsigned mesh = q->mVboNumbers[1][1];
    const unsigned rgb = q->mRgbTexNum;
    q->releaseMeshBuffers();
    EXPECT_EQ(q->mVboNumbers[1][1], kNoGlName);
    EXPECT_EQ(q->mChunkCount[1], 0);
    EXPECT_EQ(q->mIndexCounts[1][0], -1);
    EXPECT_EQ(q->mRgbTexNum, kNoGlName);
    const auto queued = queuedNames();
    EXPECT_EQ(std::count(queued.begin(), queued.end(), mesh), 1);
    // Three buffers per chunk (depth, mask and indices) times 2 + 1 + 1 + 1 chunks at levels 1 to
    // 4 makes 15.
    EXPECT_EQ(queued.size(), std::size_t(3 * (2 + 1 + 1 + 1)));
    const auto textures = textureRegistry.queuedFor(platform::currentThreadId()).value_or(std::vector<unsigned>{});
    EXPECT_EQ(std::count(textures.begin(), textures.end(), rgb), 1);
    q->releaseMeshBuffers();
    EXPECT_EQ(queuedNames().size(), queued.size());  // the second call queues nothing
    // The release only queued the name; the GL object goes away with the flush. This also empties
    // the queue, so the count taken after destruction below starts from zero.
    flushGlObjectDeletions();
    EXPECT_FALSE(glIsBuffer(mesh));

    // Destruction releases the rebuilt meshes and the AR mesh without a flush.
    q->markForRedraw();
    q->createGlBuffers(allocator, 1, nullptr);
    q->mArDepth = CVD::Image<unsigned short>(ImageRef(80, 60), 1000);
    q->createArMeshBuffers();
    const unsigned ar = q->mArDepthVbo;
    EXPECT_GT(q->mArIndexCount, 0);
    q.reset();
    const auto atDestruction = queuedNames();
    // The rebuilt meshes give 3 * 5 = 15 names again, and the AR mesh adds its depth and index
    // buffers, 17 in all.
    EXPECT_EQ(atDestruction.size(), std::size_t(3 * 5 + 2));
    EXPECT_EQ(std::count(atDestruction.begin(), atDestruction.end(), ar), 1);
}

// The AR mesh has its own depth image, 80 x 60 = 4800 vertices, which fits 16-bit indices in a
// single buffer.
TEST_F(QuinceGpu, ArMeshIndicesEqualTheCpuTriangles)
{
    auto q = keyFrame(ImageRef(640, 480), 1000);
    q->mArDepth = CVD::Image<unsigned short>(ImageRef(80, 60), 1000);
    // One hole makes the index list differ from that of a plain full grid, so the comparison
    // covers skipped triangles too.
    q->mArDepth[ImageRef(10, 10)] = 0;
    q->createArMeshBuffers();
    const auto indices = readBuffer<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, q->mArIndexVbo);
    std::vector<std::uint16_t> expected;
    // The third argument is 320 / 80 = 4 times 0.018, that is 0.072. It must match what
    // createArMeshBuffers uses for this image width, or the lists could differ.
    CVD::buildDepthMeshIndices(q->mArDepth, expected, 320.0f / 80.0f * 0.018f, nullptr);
    EXPECT_EQ(indices, expected);
    EXPECT_EQ(q->mArIndexCount, std::int32_t(expected.size()));
    // Not dirty: nothing is rebuilt.
    const unsigned name = q->mArDepthVbo;
    q->createArMeshBuffers();
    EXPECT_EQ(q->mArDepthVbo, name);
    q->mArLevel = 6;
    // The flag has to be set along with the level: a mesh that is not dirty makes the call do
    // nothing, as just checked, and the bad level would go unnoticed.
    q->mArMeshDirty = true;
    EXPECT_THROW(q->createArMeshBuffers(), GSInternalException);
}

// Uploads patterns of 16-bit and 8-bit values and expects the same bits back, so a lossy internal
// format or a row padding mistake would show. It also covers the refusals for wrong sizes, a bad
// index and a texture not yet uploaded.
TEST_F(QuinceGpu, TexturesRoundTripExactly)
{
    auto q = keyFrame(ImageRef(64, 48), 1000);
    CVD::Image<unsigned short> depth(ImageRef(64, 48));
    CVD::Image<unsigned char> weights(ImageRef(32, 24));
    CVD::Image<unsigned short> distances(ImageRef(30, 20));
    // The largest value is 63 * 1000 + 47 * 7 + 1 = 63330, so nothing wraps, and the added 1 keeps
    // zero out of the pattern.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            depth[ImageRef(x, y)] = static_cast<unsigned short>(x * 1000 + y * 7 + 1);
    // The sum can pass 255 and then wraps: x = 31, y = 23 gives 271, stored as 15. The comparison
    // is unaffected, as it uses the stored bytes.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            weights[ImageRef(x, y)] = static_cast<unsigned char>(x * 8 + y);
    // Runs from 65535 down to 65535 - 58000 - 19 = 7516, so the very top of the 16-bit range is
    // included.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            distances[ImageRef(x, y)] = static_cast<unsigned short>(65535 - x * 2000 - y);

    q->uploadFusedDepthTexture(depth, true);
    EXPECT_TRUE(q->mNeedsRedraw);
    const unsigned name = q->mFusedDepthTexnumPacked;
    CVD::Image<unsigned short> back(ImageRef(64, 48));
    q->readFusedDepthTextureFromGpu(back, 0);
    EXPECT_TRUE(std::equal(back.data(), back.data() + 64 * 48, depth.data()));
    // This pixel held 3 * 1000 + 3 * 7 + 1 = 3022, so reading 4242 afterwards proves that the
    // second upload reached the texture.
    depth[ImageRef(3, 3)] = 4242;
    q->uploadFusedDepthTexture(depth, false);
    EXPECT_EQ(q->mFusedDepthTexnumPacked, name);  // replaced in place
    q->readFusedDepthTextureFromGpu(back, 0);
    EXPECT_EQ(back[ImageRef(3, 3)], 4242);
    CVD::Image<unsigned short> wrongSize(ImageRef(32, 24));
    // The caller has to size the image to the texture beforehand. The weight reader further down
    // differs: it accepts an empty image and sizes it itself.
    EXPECT_THROW(q->readFusedDepthTextureFromGpu(wrongSize, 0), GSInternalException);
    EXPECT_THROW(q->readFusedDepthTextureFromGpu(wrongSize, 1), GSInternalException);
    EXPECT_THROW(q->hasFusedDepthTexture(5), GSInternalException);

    CVD::Image<unsigned char> weightsBack;
    EXPECT_THROW(q->readWeightTextureFromGpu(weightsBack), GSInternalException);
    q->uploadWeightTexture(weights);
    q->readWeightTextureFromGpu(weightsBack);
    ASSERT_EQ(weightsBack.size(), ImageRef(32, 24));
    EXPECT_TRUE(std::equal(weightsBack.data(), weightsBack.data() + 32 * 24, weights.data()));

    q->uploadDistanceMap(distances);
    const auto distancesBack = readTexture<unsigned short>(q->mDistanceTexnum, GL_RED, GL_UNSIGNED_SHORT, ImageRef(30, 20));
    EXPECT_TRUE(std::equal(distancesBack.begin(), distancesBack.end(), distances.data()));
    q->releaseDistanceTexture();
    EXPECT_EQ(q->mDistanceTexnum, kNoGlName);
}

// Writes known textures in place of the renderers' shader passes.
struct StandInRenderers : KeyFrameFusionRenderer, DepthFilterRenderer, FrustumSelectionRenderer {
    // Draws nothing; it records the order of the calls through their previous flag and checks the
    // constants passed along.
    void fuseFrame(Quince&, unsigned, unsigned, bool previous, float, float, float scale, float threshold) override
    {
        fused.push_back(previous);
        EXPECT_FLOAT_EQ(scale, 1000.0f);
        EXPECT_FLOAT_EQ(threshold, 0.03f);
    }
    std::array<float, 2> depthRange() const override { return {300.0f, 4000.0f}; }
    // Returning true reports success, so the caller carries on although no level texture was made.
    bool buildFusionLevelTextures(Quince&, int levels, bool) override
    {
        builtLevels = levels;
        return true;
    }
    // Does nothing, so tests that pack through this renderer can check only the key frame's state,
    // not the packed depth.
    void packFusionDepthTexture(unsigned, unsigned&, int, ImageRef, float) override {}
    // Fills the texture with 180, a value that later checks can tell from a cleared weight of 0.
    void renderWeightTexture(unsigned, unsigned, unsigned& weights, float, float, ImageRef size) override
    {
        // The name is passed by reference and made only when there is none. Creating it through
        // the registry lets the key frame release it like its own textures.
        if (weights == kNoGlName)
            GLObjectRegistry::genTextures(1, &weights, "Weight texture");
        std::vector<unsigned char> values(std::size_t(size.x) * size.y, 180);
        glBindTexture(GL_TEXTURE_2D, weights);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, values.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Mode 2 zeroes the depth where the mask is not 1.0, mode 1 where the
    // weight is below the threshold: on the CPU, written back.
    void applyDepthFilterPass(int mode, unsigned depthTexture, ImageRef size, unsigned weightTexture, float threshold,
                              unsigned maskTexture) override
    {
        modes.push_back(mode);
        auto depth = readTexture<unsigned short>(depthTexture, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, size);
        if (mode == 2) {
            const auto mask = readTexture<unsigned char>(maskTexture, GL_RED, GL_UNSIGNED_BYTE, size);
            for (std::size_t i = 0; i < depth.size(); ++i)
                if (mask[i] != 255)
                    depth[i] = 0;
        } else {
            // Weights have half the depth size, so each one decides over 2 x 2 depth pixels: depth
            // (60, 40) and (61, 41) both read weight (30, 20). A weight of 10 is 10 / 255 = 0.039,
            // below a threshold of 0.5. The comparison is strict, so a threshold of 0 clears
            // nothing.
            const ImageRef half(size.x / 2, size.y / 2);
            const auto weight = readTexture<unsigned char>(weightTexture, GL_RED, GL_UNSIGNED_BYTE, half);
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    if (weight[std::size_t(y / 2) * half.x + x / 2] / 255.0f < threshold)
                        depth[std::size_t(y) * size.x + x] = 0;
        }
        glBindTexture(GL_TEXTURE_2D, depthTexture);
        // Rows of 16-bit values have an even byte length, so an alignment of 2 adds no padding at
        // any width.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        // Overwrites the pixels in place, so the texture name held by the key frame stays valid.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.x, size.y, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Records what is bound and clears the left half of the mask to 0.
    void drawFrustumSelection(const FrustumSelectionUniforms& u, ImageRef size) override
    {
        uniforms = u;
        // The 2D binding belongs to a texture unit, so each unit is made active before it is
        // asked. This has to happen during the call, because the texture on unit 2 is released
        // once the pass is over.
        for (int unit = 0; unit < 3; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            units[unit] = unsigned(bound);
        }
        // Back to unit 0, since the read and upload helpers bind to whichever unit is active.
        glActiveTexture(GL_TEXTURE0);
        // The scissor box confines glClear to x below size.x / 2, that is columns 0 to 31 of 64.
        // It is switched off afterwards so that it does not clip later drawing.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, size.x / 2, size.y);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    std::vector<bool> fused;
    int builtLevels = 0;
    std::vector<int> modes;
    FrustumSelectionUniforms uniforms;
    // Starts at zero, so a unit still reading 0 shows that drawFrustumSelection was never called.
    std::array<unsigned, 3> units{};
};

TEST_F(QuinceGpu, SelectionMaskCropAndLowWeightClearing)
{
    auto q = keyFrame(ImageRef(64, 48), 1000);
    q->mPose = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 100.0), 1.0);
    StandInRenderers renderers;

    {
        // Without the textures: logged, nothing drawn, nothing changed.
        testsupport::ProcessLogCapture log;
        q->cropFusedDepthToSelection(renderers);
        q->applyFrustumBoolOpToSelectionMask(false, true, TooN::SIM3<double>(), TooN::Identity, 0,
                                             {-1.0f, 1.0f, -1.0f, 1.0f}, renderers);
        EXPECT_TRUE(log.contains(": depth not a texture: 3735928559"));
        // This text is not part of the message checked above, which has "depth" after the colon,
        // so each of the two calls must have logged its own line.
        EXPECT_TRUE(log.contains(": not a texture: 3735928559"));
        EXPECT_TRUE(renderers.modes.empty());
        EXPECT_EQ(renderers.units[0], 0u);
    }

    CVD::Image<unsigned short> depth(ImageRef(64, 48), 1500);
    q->uploadFusedDepthTexture(depth, false);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    q->resetSelectionMask();
    auto mask = readTexture<unsigned char>(q->mSelectionMaskTexnum, GL_RED, GL_UNSIGNED_BYTE, ImageRef(64, 48));
    // A reset mask is 255 everywhere, which reads as 1.0 in the crop pass and keeps every depth
    // pixel.
    EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](unsigned char v) { return v == 255; }));

    const unsigned unprojection = 0;
    q->applyFrustumBoolOpToSelectionMask(false, false, TooN::SIM3<double>(), TooN::Identity, unprojection,
                                         {-1.0f, 1.0f, -1.0f, 1.0f}, renderers);
    EXPECT_EQ(renderers.units[0], q->mFusedDepthTexnumPacked);
    // GL leaves sampling a texture undefined while it is also being rendered to, so the pass is
    // given a separate temporary texture on unit 2.
    const unsigned copy = renderers.units[2];
    EXPECT_NE(copy, 0u);
    EXPECT_FALSE(glIsTexture(copy));  // released and flushed
    EXPECT_FALSE(renderers.uniforms.select);
    // Key-frame camera to world is the inverse of mPose: z shifts by -100.
    EXPECT_FLOAT_EQ(renderers.uniforms.keyFrameToSelection[14], -100.0f);
    // The first diagonal entry is 1 because neither transform rotates or scales. Index 14, checked
    // above, is the z translation of a column-major matrix.
    EXPECT_FLOAT_EQ(renderers.uniforms.keyFrameToSelection[0], 1.0f);

    q->cropFusedDepthToSelection(renderers);
    EXPECT_TRUE(q->mNeedsRedraw);
    CVD::Image<unsigned short> cropped(ImageRef(64, 48));
    q->readFusedDepthTextureFromGpu(cropped, 0);
    // x = 5 is in the half of the mask that was cleared, x = 40 in the half that stayed 255.
    EXPECT_EQ(cropped[ImageRef(5, 5)], 0);
    EXPECT_EQ(cropped[ImageRef(40, 5)], 1500);

    CVD::Image<unsigned char> weights(ImageRef(32, 24), 200);
    // This one weight covers depth pixels (60, 40) to (61, 41). Pixel (50, 40) reads weight (25,
    // 20), still 200, or 0.78, and survives the threshold of 0.5.
    weights[ImageRef(30, 20)] = 10;
    q->uploadWeightTexture(weights);
    q->clearLowWeightFusedDepth(0.0f, renderers);
    q->readFusedDepthTextureFromGpu(cropped, 0);
    EXPECT_EQ(cropped[ImageRef(60, 40)], 1500);  // threshold 0 changes nothing
    q->clearLowWeightFusedDepth(0.5f, renderers);
    q->readFusedDepthTextureFromGpu(cropped, 0);
    EXPECT_EQ(cropped[ImageRef(60, 40)], 0);
    EXPECT_EQ(cropped[ImageRef(50, 40)], 1500);
    // One mask pass for the crop, then one weight pass per clearing call: the pass runs even for a
    // threshold of 0.
    EXPECT_EQ(renderers.modes, (std::vector<int>{2, 1, 1}));

    q->releaseSelectionMask();
    EXPECT_EQ(q->mSelectionMaskTexnum, kNoGlName);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

// Follows fusion from creating its targets through packing to the weights, checking at which step
// the pending depth and the info texture come and go.
TEST_F(QuinceGpu, FusionCreatesTargetsAndWeightsAreKept)
{
    auto q = keyFrame(ImageRef(64, 48), 1000);
    q->mSensorProperties = std::shared_ptr<SensorProperties>(createSensorProperties(-1));
    StandInRenderers renderers;
    auto helper = std::make_shared<LinearCameraHelper>(q->mSourceCamera);
    EXPECT_TRUE(q->initialiseFusion(renderers, *helper, true, false));
    EXPECT_TRUE(q->hasPendingFusedDepthTexture());
    EXPECT_NE(q->mFusionInfoTexnum, kNoGlName);
    // Two fuseFrame calls, first with the previous flag set and then without it.
    EXPECT_EQ(renderers.fused, (std::vector<bool>{true, false}));
    EXPECT_EQ(renderers.builtLevels, 3);

    q->mPostProcessed = true;
    // Packing is refused for a post-processed key frame. The refusal must leave the pending
    // texture in place, because the same call succeeds once the flag is cleared.
    EXPECT_THROW(q->packFusedDepthTexture(renderers, true), GSInternalException);
    q->mPostProcessed = false;
    q->packFusedDepthTexture(renderers, true);
    EXPECT_FALSE(q->hasPendingFusedDepthTexture());

    q->computeFusionWeights(allocator, renderers, true, false);
    ASSERT_EQ(q->mWeightImage.size(), ImageRef(32, 24));
    // The last pixel is checked, so the read-back has to cover the whole 32 x 24 image and not
    // just its start.
    EXPECT_EQ(q->mWeightImage[ImageRef(31, 23)], 180);
    // The info texture is needed only until the weights exist and is released by then.
    EXPECT_EQ(q->mFusionInfoTexnum, kNoGlName);
}

// Builds the per-level fused textures as the renderer would: one fused depth.
struct StandInLevelBuilder : FusedLevelBuilder {
    explicit StandInLevelBuilder(unsigned short value) : value(value) {}
    void buildFusedDepthLevels(Quince& keyFrame, const BasicCameraHelper&, int levels, bool usePacked) override
    {
        EXPECT_EQ(levels, 3);
        EXPECT_TRUE(usePacked);
        // Entry 0 stays untouched. For a 64 x 48 camera the sizes are 32 x 24, 16 x 12 and 8 x 6.
        for (int level = 1; level <= levels; ++level) {
            const ImageRef size(keyFrame.mSourceCamera->size.x >> level, keyFrame.mSourceCamera->size.y >> level);
            std::vector<unsigned short> depth(std::size_t(size.x) * size.y, value);
            // A reference into the key frame's own array, so the generated name is stored there
            // directly and the key frame becomes responsible for releasing it.
            unsigned& name = keyFrame.mFusedDepthLevelTexnums[level];
            GLObjectRegistry::genTextures(1, &name, "fused level");
            glBindTexture(GL_TEXTURE_2D, name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size.x, size.y, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_SHORT, depth.data());
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
    unsigned short value;
};

// Reads the fused depth back into mDepth through level textures, then lets the result of the
// rederive hook decide whether the key frame is kept.
TEST_F(QuinceGpu, DepthFromTheGpuAfterCropping)
{
    auto q = keyFrame(ImageRef(64, 48), 1000);
    CameraHelperCache helpers;
    // The two lists run in parallel: a camera and its helper must have the same position.
    helpers.cameras.push_back(q->mSourceCamera);
    helpers.helpers.push_back(std::make_shared<LinearCameraHelper>(q->mSourceCamera));
    PyramidResources work;
    StandInLevelBuilder builder(777);
    EXPECT_THROW(q->updateDepthDataFromGpu(builder, helpers, work), GSInternalException);  // no fused depth

    q->uploadFusedDepthTexture(CVD::Image<unsigned short>(ImageRef(64, 48), 777), false);
    // The hook captures this variable by reference, so assigning it later changes what the next
    // call gets back.
    float reported = 0.2f;
    scene_hooks::setRederiveKeyFrameImages([&](Quince& keyFrame, PyramidResources&, bool preprocess, float) {
        EXPECT_TRUE(preprocess);
        // mDepth began as 1000, so 777 here means the read-back took place before the hook was
        // called.
        EXPECT_EQ(keyFrame.mDepth[ImageRef(3, 3)], 777);  // read back from level 1
        return reported;
    });
    EXPECT_TRUE(q->updateDepthDataFromGpu(builder, helpers, work));
    EXPECT_EQ(q->mDepth.size(), ImageRef(32, 24));
    // The level textures made for the read-back are released again.
    EXPECT_EQ(q->mFusedDepthLevelTexnums[1], kNoGlName);
    EXPECT_TRUE(q->mNeedsRedraw);

    reported = 0.96f;  // cropped away: the key frame is to be removed
    EXPECT_FALSE(q->updateDepthDataFromGpu(builder, helpers, work));
    // The hook refers to locals of this test and must be removed before they go out of scope. The
    // next line also shows that the update throws when no hook is set.
    scene_hooks::setRederiveKeyFrameImages({});
    EXPECT_THROW(q->updateDepthDataFromGpu(builder, helpers, work), GSInternalException);
}

// Scaling by 2 has to reach every place that holds a length: CPU depth, fused depth on the GPU,
// both poses, target observations and tags.
TEST_F(QuinceGpu, ApplyScaleScalesDepthPoseAndTargets)
{
    auto q = keyFrame(ImageRef(64, 48), 1000);
    // The rotation makes the inverse more than a negated translation, so scaling one pose without
    // properly updating the other would show.
    q->mInversePose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.3, 0.0)),
                                         TooN::makeVector(10.0, 20.0, 30.0), 1.0);
    q->mPose = q->mInversePose.inverse();
    q->mTargetObservations.push_back(TargetObservation(1.0f, 2.0f, 0.5f, 10.0f, 20.0f, 600.0f, 0));
    ScanningAprilTag tag;
    tag.tagID = 3;
    tag.center = {1.0f, 2.0f, 500.0f};
    q->mScanningAprilTags[3] = tag;
    q->uploadFusedDepthTexture(CVD::Image<unsigned short>(ImageRef(64, 48), 1500), false);
    bool rederived = false;
    scene_hooks::setRederiveKeyFrameImages([&](Quince& keyFrame, PyramidResources&, bool preprocess, float) {
        EXPECT_FALSE(preprocess);
        // The CPU depth is already scaled from 1000 to 2000 when the images are derived from it
        // again.
        EXPECT_EQ(keyFrame.mDepth[ImageRef(0, 0)], 2000);
        rederived = true;
        return 0.0f;
    });
    PyramidResources work;
    q->applyScale(2.0, work, allocator, nullptr);
    scene_hooks::setRederiveKeyFrameImages({});
    // The checks inside the hook count only if it ran, which this confirms.
    EXPECT_TRUE(rederived);
    CVD::Image<unsigned short> fused(ImageRef(64, 48));
    q->readFusedDepthTextureFromGpu(fused, 0);
    EXPECT_EQ(fused[ImageRef(10, 10)], 3000);
    EXPECT_NEAR(q->mInversePose.get_translation()[2], 60.0, 1e-9);
    // The logarithm of the identity is zero, so a tiny norm means the two poses are still inverses
    // of each other after scaling.
    EXPECT_LT(TooN::norm((q->mPose * q->mInversePose).ln()), 1e-9);
    EXPECT_FLOAT_EQ(q->mTargetObservations[0].Z, 1200.0f);
    EXPECT_FLOAT_EQ(q->mScanningAprilTags[3].center[2], 1000.0f);
    EXPECT_TRUE(q->mNeedsRedraw);
}

TEST_F(QuinceGpu, FarPixelsFusedFromFewFramesLoseTheirWeight)
{
    auto q = keyFrame(ImageRef(64, 48), 1000);
    // A sensor with the multi-scale depth filter; range 5000 mm, so pixels
    // beyond 3500 mm count as far.
    q->mSensorProperties = std::shared_ptr<SensorProperties>(createSensorProperties(kSensorRealsenseD400));
    // The filter must be active for this sensor; otherwise the weights would be left alone for a
    // reason the test is not about.
    ASSERT_GT(q->mSensorProperties->multiScaleFilterValue(), 0.0f);
    StandInRenderers renderers;
    auto helper = std::make_shared<LinearCameraHelper>(q->mSourceCamera);
    // Has to come first, because it creates the info texture that is overwritten below.
    q->initialiseFusion(renderers, *helper, false, false);
    // Left half far and seen once (red 0), right half near and seen often.
    CVD::Image<unsigned short> depth(ImageRef(64, 48));
    std::vector<unsigned char> info(64 * 48 * 3, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            depth[ImageRef(x, y)] = x < 32 ? 4000 : 1000;
            // Three bytes per pixel, of which only red is set; green and blue stay 0.
            info[(std::size_t(y) * 64 + x) * 3] = x < 32 ? 0 : 200;
        }
    q->uploadFusedDepthTexture(depth, false);
    glBindTexture(GL_TEXTURE_2D, q->mFusionInfoTexnum);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 48, GL_RGB, GL_UNSIGNED_BYTE, info.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    q->computeFusionWeights(allocator, renderers, true, true);
    ASSERT_EQ(q->mWeightImage.size(), ImageRef(32, 24));
    // Weight (8, 12) lies over camera column 16, far at 4000 and seen once, so the 180 from the
    // renderer becomes 0. Weight (24, 12) lies over column 48, near, and keeps it.
    EXPECT_EQ(q->mWeightImage[ImageRef(8, 12)], 0);
    EXPECT_EQ(q->mWeightImage[ImageRef(24, 12)], 180);
    CVD::Image<unsigned char> uploaded;
    q->readWeightTextureFromGpu(uploaded);
    // The cleared weight must also be in the texture, so that the CPU image and the GPU copy
    // agree.
    EXPECT_EQ(uploaded[ImageRef(8, 12)], 0);
    EXPECT_EQ(q->mFusionInfoTexnum, kNoGlName);
}

// Needs no GL context, since both rules work on plain arrays and images.
TEST(FusionWeightRules, BackgroundBinAndOddCameraSizes)
{
    std::array<std::int64_t, 256> histogram{};
    histogram[0] = 90;  // the first bin drops the remaining share below 0.17
    EXPECT_EQ(fusionBackgroundBin(histogram, 100), -1);
    histogram[0] = 10;
    histogram[3] = 80;
    // Bin 0 leaves 90 of 100 and bins 1 and 2 leave it unchanged; bin 3 leaves 10, a share of 0.10
    // and so below 0.17. The result is the bin before that one, 2, just as a drop in bin 0 gives
    // -1.
    EXPECT_EQ(fusionBackgroundBin(histogram, 100), 2);
    // With an empty histogram the share never drops, and the fixed fallback 13 is returned.
    EXPECT_EQ(fusionBackgroundBin(std::array<std::int64_t, 256>{}, 100), 13);

    // A 641 x 481 camera has 320 x 240 weights: the last row and column of
    // camera pixels have no weight pixel and must not be written.
    const ImageRef camera(641, 481);
    CVD::Image<unsigned short> depth(camera, 5000);
    CVD::Image<unsigned char> red(camera, 0);
    // The backing store is two columns and two rows larger than the weights and filled with 77.
    // Camera pixel (640, 480) halves to (320, 240), just outside the weights, so a stray write
    // would change a 77.
    std::vector<unsigned char> backing(std::size_t(322) * 242, 77);
    CVD::SubImage<unsigned char> weights(backing.data(), ImageRef(320, 240), 322);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            weights[ImageRef(x, y)] = 200;
    clearBackgroundWeights(depth, red, 1, 3000.0f, weights);
    for (int y = 0; y < 242; ++y)
        for (int x = 0; x < 322; ++x) {
            const bool inside = x < 320 && y < 240;
            // ASSERT stops at the first wrong pixel, which avoids up to 77924 failure messages.
            ASSERT_EQ(backing[std::size_t(y) * 322 + x], inside ? 0 : 77) << x << "," << y;
        }
}

// Covers what is stored when a fused depth exists: full size by default, half size on request, and
// optionally with key-coloured pixels cleared.
TEST_F(QuinceGpu, SavingFusedDepthStoresFullSizeAndLoadsBothImages)
{
    auto q = keyFrame(ImageRef(64, 48), 1000);
    CVD::Image<unsigned short> depth(ImageRef(64, 48));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            depth[ImageRef(x, y)] = static_cast<unsigned short>(1000 + 10 * x + y);
    q->uploadFusedDepthTexture(depth, false);
    KeyFrameRecord record;
    ASSERT_TRUE(q->serialize(record, {}, false, false));
    EXPECT_TRUE(record.hasFullResDepth);
    EXPECT_FALSE(record.lowResOnly);
    ASSERT_EQ(record.depth.size(), ImageRef(64, 48));
    EXPECT_EQ(record.depth[ImageRef(63, 47)], depth[ImageRef(63, 47)]);

    Quince loaded{TooN::SIM3<double>()};
    ASSERT_TRUE(loaded.deserialize(record));
    EXPECT_FALSE(loaded.mLowResOnly);
    EXPECT_EQ(loaded.mFullResDepth.size(), ImageRef(64, 48));
    ASSERT_EQ(loaded.mDepth.size(), ImageRef(32, 24));
    // Half-size depth takes every second pixel and does not average: (5, 7) is the value at (10,
    // 14), 1000 + 100 + 14 = 1114, where a mean over 2 x 2 would be 1119.5.
    EXPECT_EQ(loaded.mDepth[ImageRef(5, 7)], depth[ImageRef(10, 14)]);

    // Key-colour clearing at full size: each colour pixel covers 2 x 2 depths.
    q->mColor = CVD::Image<CVD::Rgb<unsigned char>>(ImageRef(32, 24), CVD::Rgb<unsigned char>(1, 2, 3));
    // Colour pixel (3, 4) covers depth pixels (6, 8) to (7, 9). The neighbour at (8, 8) belongs to
    // colour pixel (4, 4) and must keep its depth.
    q->mColor[ImageRef(3, 4)] = CVD::Rgb<unsigned char>(245, 59, 229);
    KeyFrameRecord cleared;
    ASSERT_TRUE(q->serialize(cleared, {}, false, true));
    for (ImageRef p : {ImageRef(6, 8), ImageRef(7, 8), ImageRef(6, 9), ImageRef(7, 9)})
        EXPECT_EQ(cleared.depth[p], 0);
    EXPECT_EQ(cleared.depth[ImageRef(8, 8)], depth[ImageRef(8, 8)]);
    CVD::Image<unsigned short> stillFused(ImageRef(64, 48));
    q->readFusedDepthTextureFromGpu(stillFused, 0);
    EXPECT_EQ(stillFused[ImageRef(6, 8)], depth[ImageRef(6, 8)]);  // the GPU depth is untouched

    // Saving low-resolution only stores the half-size depth.
    KeyFrameRecord low;
    // The fused texture still exists, so it is the third argument alone that selects the half-size
    // depth here.
    q->serialize(low, {}, true, false);
    EXPECT_FALSE(low.hasFullResDepth);
    EXPECT_TRUE(low.lowResOnly);
    EXPECT_EQ(low.depth.size(), ImageRef(32, 24));
}

} // namespace
