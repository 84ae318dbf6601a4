// Feeding the key frames into a voxel volume: the GPU integrator with a
// per-pixel weight texture that keeps depth edges and holes out, and the
// processor integrator with depth merged from a second source.

#include <GL/glew.h>

#include <algorithm>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "imaging/KeyMaskOperations.h"
#include "imaging/ManagedImage.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/PackedTexels.h"
#include "scene/Quince.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/engine/VolumeIntegrators.h"

namespace {

// Fills row by row through the address of each row's first pixel, so it doesn't assume that one
// row follows the last directly in memory.
void setAll(CVD::BasicImage<unsigned char>& image, unsigned char value)
{
    for (int y = 0; y < image.size().y; ++y)
        std::fill_n(&image[CVD::ImageRef(0, y)], image.size().x, value);
}

// The caller passes the number that the error is to report, so a failure points at the calling
// function and not at this helper.
void requireFlag(bool flag, int line)
{
    if (!flag)
        GS_RAISE_INTERNAL_ERROR("Volume integration needs its flag set", line);
}

// The 8-bit weights texture of one call, re-allocated when the size changes.
class WeightsTexture {
public:
    ~WeightsTexture() { releaseTextureName(name_); }
    // Each call overwrites the pixels of the previous one under the same texture name, so an
    // integrator has to use the weights before the next key frame is uploaded. The name stays
    // owned by this object and is released with it.
    unsigned upload(const CVD::BasicImage<unsigned char>& weights)
    {
        glActiveTexture(GL_TEXTURE0);
        // The texture is created on the first upload, so constructing the object makes no GL call.
        // Wrap and filter settings belong to the texture object and need setting only once.
        if (name_ == kNoGlName) {
            GLObjectRegistry::genTextures(1, &name_, "denseVoxelizeQuinces weightsTex");
            glBindTexture(GL_TEXTURE_2D, name_);
            setTextureClampNearest();
        } else {
            glBindTexture(GL_TEXTURE_2D, name_);
        }
        // Rows of one-byte pixels can start at any address. With GL's default alignment of 4, an
        // image whose stride isn't a multiple of 4 would be read skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The row length is counted in pixels and lets GL step over padding at the end of each
        // row. It is global state, hence the reset to 0 after the upload; otherwise later uploads
        // would use this stride.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, weights.stride());
        // Luminance needs the compatibility profile, which the engine's
        // context has.
        if (weights.size() != size_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, weights.size().x, weights.size().y, 0, GL_LUMINANCE,
                         GL_UNSIGNED_BYTE, weights.data());
            size_ = weights.size();
            ++allocations_;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size_.x, size_.y, GL_LUMINANCE, GL_UNSIGNED_BYTE, weights.data());
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        return name_;
    }
    int allocations() const { return allocations_; }

private:
    unsigned name_ = kNoGlName;
    // Size of the storage last allocated; while it matches the incoming image, only the pixels are
    // replaced.
    CVD::ImageRef size_;
    int allocations_ = 0;
};

// 255 where the key frame's depth can be trusted: not on or beside a hole or
// a depth discontinuity.
void volumeWeights(const CVD::BasicImage<unsigned short>& depth, BufferAllocator& allocator, int parts,
                   ThreadPool* pool, CVD::BasicImage<unsigned char>& weights)
{
    const CVD::ImageRef size = depth.size();
    CVD::ManagedImage<unsigned char> invalid(size, &allocator);
    CVD::ManagedImage<float> inverse(size, &allocator);
    CVD::ManagedImage<unsigned char> edges(size, &allocator);
    CVD::ManagedImage<unsigned char> grownEdges(size, &allocator);
    CVD::ManagedImage<unsigned char> grownInvalid(size, &allocator);
    // Only matching pixels are written in the next step, so the mask has to be cleared first. All
    // masks here use 1 as their mark, the value that the growing and the final clearing look for.
    invalid.zero();
    setWhereEqual<unsigned short, unsigned char>(depth, 0, invalid, 1, static_cast<unsigned char>(parts), pool);
    CVD::depthToInverseDepth(depth, inverse, 1000.0f, static_cast<unsigned char>(parts), pool);
    edges.zero();
    // The edge threshold shrinks as resolution grows, because neighbouring pixels then lie closer
    // together on a surface: 0.018 for a longer side of 320, 0.009 for 640.
    const float threshold = 320.0f / float(std::max(size.x, size.y)) * 0.018f;
    CVD::markDepthEdgesMasked(inverse, depth, invalid, 1, threshold, 10, 400, edges, false);
    CVD::dilateValueCross(edges, grownEdges, 1);
    CVD::dilateValueCross(invalid, grownInvalid, 1);
    // Weights start at full and are then cleared under each grown mask, so a pixel in either mask
    // ends at 0. Filling must come first or it would undo the clearing.
    setAll(weights, 255);
    setWhereEqual<unsigned char, unsigned char>(grownEdges, 1, weights, 0, 2, pool);
    setWhereEqual<unsigned char, unsigned char>(grownInvalid, 1, weights, 0, 2, pool);
}

// Dividing by 16 squeezes depth into 8 bits for viewing: 1600 becomes 100 and 4095 becomes 255.
// From 4096 on the grey value wraps round, starting again at 0.
void copyShiftedDepth(const CVD::BasicImage<unsigned short>& depth, CVD::Image<unsigned char>& debug)
{
    debug.resize(depth.size());
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x)
            debug[CVD::ImageRef(x, y)] = static_cast<unsigned char>(depth[CVD::ImageRef(x, y)] >> 4);
}

} // namespace

TooN::SIM3<double> TarnOperator::volumeBoxToScene() const
{
    const double half = 0.5 * volumeSize;
    // Moves the box from corner at the origin to centre at the origin before the centre pose
    // applies. With a volumeSize of 2000, the box point (1000, 1000, 1000) lands exactly on the
    // volume's centre.
    return volumeCentrePose() * TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(-half, -half, -half), 1.0);
}

// Integrates each key frame whose frustum meets the volume, on the GPU and, if `cpu` is given, on
// the processor with the same weights. A non-null `debug` is overwritten per key frame, so it ends
// up showing the last one integrated.
void TarnOperator::denseVoxelizeQuinces(GpuVolumeIntegrator* gpu, BufferAllocator* allocator,
                                        CpuVolumeIntegrator* cpu, ThreadPool* pool, bool mustBeTrue,
                                        CVD::Image<unsigned char>* debug)
{
    requireFlag(mustBeTrue, 117);
    if (gpu == nullptr || allocator == nullptr)
        GS_RAISE_INTERNAL_ERROR("Dense voxelisation needs a GPU integrator and an allocator", 119);
    GSGlobals& globals = GSGlobals::instance();
    const TooN::SIM3<double> boxToScene = volumeBoxToScene();
    const float side = static_cast<float>(volumeSize);
    // Mask building is split into at most 4 parts and processor integration into at most 8: with 6
    // workers that gives 4 and 6.
    const int parts = std::min(globals.workerThreadCount(), 4);
    const int cpuParts = std::min(globals.workerThreadCount(), 8);
    // Declared outside the loop so that key frames of equal size share one allocation.
    WeightsTexture weightsTexture;
    for (int i = 0; i < scene_->quinceCount(); ++i) {
        Quince& q = scene_->quinceAt(i);
        if (!q.frustumIntersectsBox(boxToScene, side, side, side))
            continue;
        if (!q.mSourceCamera)
            GS_RAISE_INTERNAL_ERROR("Key frame has no source camera", 131);
        const std::shared_ptr<BasicCameraHelper> helper = cameraHelperCache.getHelperFor(*q.mSourceCamera);
        const CVD::ImageRef size = q.mSourceCamera->size;
        CVD::ManagedImage<unsigned short> depth(size, allocator);
        // This copy serves the weights, the debug image and the processor integrator; the GPU
        // integrator reads the packed depth texture directly.
        q.readFusedDepthTextureFromGpu(depth, 0);
        CVD::ManagedImage<unsigned char> weights(size, allocator);
        volumeWeights(depth, *allocator, parts, pool, weights);
        if (debug != nullptr)
            copyShiftedDepth(depth, *debug);
        const unsigned weightsName = weightsTexture.upload(weights);
        // The integrators take the volume (corner at the origin) into the camera.
        const TooN::SIM3<double> volumeToCamera = q.mPose * boxToScene;
        gpu->integrate(q.mFusedDepthTexnumPacked, weightsName, *helper, 0, volumeToCamera, side);
        if (cpu != nullptr)
            cpu->integrate(q, depth, &weights, volumeToCamera, side, volumeResolution, 0, pool,
                           static_cast<unsigned char>(cpuParts), false);
    }
}

// Processor-only counterpart of denseVoxelizeQuinces: no weights are built, and depth from
// `secondDepth` takes precedence over the key frame's own. With a null `cpu` the depths are still
// read and merged, but only `debug` can receive anything.
void TarnOperator::integrateKeyFramesIntoVolume(int /*unused*/, engine::KeyFrameDepthSource& secondDepth,
                                                BufferAllocator* allocator, CpuVolumeIntegrator* cpu,
                                                ThreadPool* pool, bool mustBeTrue, CVD::Image<unsigned char>* debug)
{
    requireFlag(mustBeTrue, 163);
    if (allocator == nullptr)
        GS_RAISE_INTERNAL_ERROR("Volume integration needs an allocator", 165);
    const TooN::SIM3<double> boxToScene = volumeBoxToScene();
    const float side = static_cast<float>(volumeSize);
    const int cpuParts = std::min(GSGlobals::instance().workerThreadCount(), 8);
    for (int i = 0; i < scene_->quinceCount(); ++i) {
        Quince& q = scene_->quinceAt(i);
        // Key frames without GPU depth have nothing to read back.
        if (!q.frustumIntersectsBox(boxToScene, side, side, side) || q.mFusedDepthTexnumPacked == kNoGlName)
            continue;
        if (!q.mSourceCamera)
            GS_RAISE_INTERNAL_ERROR("Key frame has no source camera", 176);
        const CVD::ImageRef size = q.mSourceCamera->size;
        CVD::ManagedImage<unsigned short> own(size, allocator);
        q.readFusedDepthTextureFromGpu(own, 0);
        CVD::ManagedImage<unsigned short> merged(size, allocator);
        // fillDepth expects a cleared image, and 0 is what marks a pixel as still open for the key
        // frame's own depth.
        merged.zero();
        secondDepth.fillDepth(q, i, merged);
        // Fills only the gaps of the second source: 0 there and 1500 in `own` gives 1500, while
        // 1480 there stays 1480 whatever `own` holds.
        copyWhereEqual<unsigned short>(merged, 0, merged, own, 2, pool);
        // Just the key frame at index 13 is written out, so `debug` stays untouched if the scene
        // has fewer than 14 key frames or that one was skipped above.
        if (debug != nullptr && i == 13)
            copyShiftedDepth(merged, *debug);
        // Carving with the merged depth: what it sees in front of its surface is free.
        if (cpu != nullptr)
            cpu->integrate(q, merged, nullptr, q.mPose * boxToScene, side, volumeResolution, 0, pool,
                           static_cast<unsigned char>(cpuParts), true);
    }
}
