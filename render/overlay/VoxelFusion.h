#pragma once

#include <TooN/sim3.h>

#include <vector>

#include "gl/PerContextFramebuffer.h"
#include "gl/shading/ShaderObject.h"
#include "gl/shading/VertexLists.h"
#include "tracking/cpu/VolumeIntegrators.h"

// Error report lines of the GPU voxel fusion.
namespace voxel_fusion_lines {
inline constexpr int kBadLayout = 120;
inline constexpr int kNoAtlas = 122;
inline constexpr int kNoFramebuffer = 124;
inline constexpr int kNoDrawBuffers = 131;
inline constexpr int kTooFewTextureUnits = 133;
inline constexpr int kGridMismatch = 260;
} // namespace voxel_fusion_lines

// A dense n^3 volume on the GPU, fused key frame by key frame in one
// full-viewport draw per group of atlas textures, with the same arithmetic as
// the processor's denseVoxelizeQuince.
//
// Atlas: textures of T x T texels, each a grid of (T / n)^2 tiles of n x n;
// texture j holds slices j (T / n)^2 onwards, tile (tx, ty) slice
// j (T / n)^2 + ty (T / n) + tx, texel (x, y) of a tile voxel (x, y). A texel
// holds red = d / 2 + 1/2 (d the signed distance in [-1, 1]) and green = the
// weight; in bytes these are exactly the CPU grid's two bytes.
//
// Lifecycle: constructed empty (n = T = 0, no textures) by the live capture
// overlay; allocate() gives it a volume with the GL context current; every
// call after that needs the same context. fuseQuince never samples a texture
// it renders into: each group is copied to scratch textures first.
class VoxelFusion : public GpuVolumeIntegrator {
public:
    static constexpr unsigned int kNoName = 0xdeadbeef;

    VoxelFusion();
    ~VoxelFusion() override;
    VoxelFusion(const VoxelFusion&) = delete;
    VoxelFusion& operator=(const VoxelFusion&) = delete;

    // Makes the volume: n, T (a valid layout, else an internal error), the
    // atlas textures cleared to (0, 0) - as a zeroed CPU grid -, the scratch
    // textures, the framebuffer, the program and the quad.
    void allocate(int n, int atlasSize);
    // Queues the textures for deletion and forgets the volume; the program
    // and the quad stay.
    void releaseVolume();

    // A key frame's contribution (see GpuVolumeIntegrator::integrate). The
    // viewport and the disabled depth test, blending and culling are left as
    // the pass set them; the draw framebuffer binding is restored.
    void fuseQuince(unsigned int depthTexture, unsigned int weightTexture, const BasicCameraHelper& camera, int level,
                    const TooN::SIM3<double>& pose, float side);
    void integrate(unsigned int depthTexture, unsigned int weightTexture, const BasicCameraHelper& camera, int level,
                   const TooN::SIM3<double>& pose, float side) override
    {
        fuseQuince(depthTexture, weightTexture, camera, level, pose, side);
    }

    // The volume to and from a CPU grid of the same n (z-major, two bytes a
    // voxel).
    void upload(const VoxelGrid& grid);
    void readBack(const VoxelGrid& grid);

    int gridSize() const { return mGridSize; }
    int atlasSize() const { return mAtlasSize; }
    const std::vector<unsigned int>& atlasTextures() const { return mAtlasTextures; }
    const std::vector<unsigned int>& scratchTextures() const { return mScratchTextures; }
    bool hasFramebuffer() const { return mHasFramebuffer; }
    // Render targets per draw: GL_MAX_DRAW_BUFFERS, at most 8.
    static int drawBufferCount();

private:
    int tilesPerRow() const { return mAtlasSize / mGridSize; }
    int slicesPerTexture() const { return tilesPerRow() * tilesPerRow(); }
    void loadProgram();
    void requireGrid(const VoxelGrid& grid) const;

    int mGridSize = 0;
    int mAtlasSize = 0;
    std::vector<unsigned int> mAtlasTextures;
    std::vector<unsigned int> mScratchTextures;
    PerContextFramebuffer mFramebuffer;
    bool mHasFramebuffer = false;
    ShaderObject mProgram;
    gl_assets::DynamicTextured mQuad;
};
