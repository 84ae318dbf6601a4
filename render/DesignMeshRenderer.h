#pragma once

#include <array>

#include "gl/PerContextFramebuffer.h"
#include "gl/shading/ShaderObject.h"
#include "gl/shading/VertexLists.h"
#include "imaging/ImageRef.h"
#include "render/SceneRenderSettings.h"

class Scene;
class SceneRenderer;
struct PrimitiveDetectionResult;
struct DesignCompareSceneData;

// Error report lines of the design overlay.
namespace design_overlay_lines {
inline constexpr int kMissingOverlay = 118;
inline constexpr int kUnsizedOverlay = 124;
inline constexpr int kEmptyTarget = 131;
} // namespace design_overlay_lines

// The design comparison overlay of the 3-D scene view: the aligned design
// mesh drawn into a framebuffer of its own, merged per pixel by depth with the
// scan the scene renderer drew, each with its own opacity; and the alignment
// picks drawn as dots.
//
// How a frame calls it (render thread, renderer lock held, scene target bound;
// the scene renderer owns one, made by initBaseGL):
//   1. the scan and the primitives are drawn into the target;
//   2. drawDesignPicks(renderer, false, ...) draws the scan-side picks;
//   3. when settings.designOpacity > 0: compositeDesignOverlay(...) replaces
//      both target attachments with the merge (the general overlays are then
//      not drawn in that frame); otherwise the general overlays are drawn.
//
// Depth in the plain-depth images (this overlay's and the scan's) is packed
// into RGBA8 as the 32-bit little-endian word depth_mm x 8192, that is
// 4096 d / F in 16.16 fixed point with F = 32768 (one unit is 8 mm).
class DesignMeshRenderer {
public:
    static constexpr float kDepthScale = 32768.0f;
    static constexpr unsigned int kNoName = 0xdeadbeef;

    DesignMeshRenderer();
    // Queues the textures for deletion and clears the programs; the
    // framebuffer goes with its holder.
    ~DesignMeshRenderer();
    DesignMeshRenderer(const DesignMeshRenderer&) = delete;
    DesignMeshRenderer& operator=(const DesignMeshRenderer&) = delete;

    // The whole overlay pass of one frame: the design into its own targets
    // (above opacity 0.01), then the merge into the target's two attachments.
    void compositeDesignOverlay(SceneRenderer& renderer, const SceneRenderSettings& settings, Scene& scene,
                                const SceneRenderTarget& target);
    // The design mesh into the bound framebuffer: colour to draw buffer 0,
    // packed depth to draw buffer 1. Needs sized targets.
    // designToScan places the centred mesh in the scan (the design data's
    // inverseDesignPose; the identity before an alignment).
    void drawDesignMesh(SceneRenderer& renderer, const PrimitiveDetectionResult& mesh,
                        const TooN::SE3<double>& designToScan);
    // One side's three pick meshes as dots at their vertices, when picking is on and the side's
    // opacity is above 0.01. The design side needs sized targets; the scan
    // side draws into the scene target and does not.
    void drawDesignPicks(SceneRenderer& renderer, bool designSide, const SceneRenderSettings& settings,
                         Scene& scene);

    // The per-pixel merge of steps after the copies: reads the four inputs on
    // texture units 0-3 and writes colour, then packed depth, into the two
    // target textures through the bound framebuffer. Exposed for the checks
    // of the merge rule on tiny textures.
    struct MergeInputs {
        unsigned int scanColour;
        unsigned int scanDepth;
        unsigned int designColour;
        unsigned int designDepth;
    };
    void mergeLayers(const MergeInputs& inputs, const SceneRenderTarget& target, float scanOpacity,
                     float designOpacity);

    CVD::ImageRef storedSize() const { return CVD::ImageRef(mWidth, mHeight); }
    unsigned int designColourTexture() const { return mDesignColour; }
    unsigned int designPlainDepthTexture() const { return mDesignPlainDepth; }

private:
    void ensureTextures(int width, int height);
    void drawDesignIntoOwnTargets(SceneRenderer& renderer, const SceneRenderSettings& settings, Scene& scene);
    void requireSized(const char* operation) const;

    int mWidth = -1;
    int mHeight = -1;
    unsigned int mDesignColour = kNoName;
    unsigned int mDesignDepthBuffer = kNoName;
    unsigned int mDesignPlainDepth = kNoName;
    unsigned int mColourCopy = kNoName;
    unsigned int mScanPlainDepthCopy = kNoName;
    PerContextFramebuffer mFramebuffer;
    ShaderObject mBlendShader;
    ShaderObject mMeshShader;
    ShaderObject mPointShader;
};

// Packs a depth in millimetres as the overlay's RGBA8 texel (red = low byte).
std::array<unsigned char, 4> packDesignDepth(double millimetres);
// The reverse, in millimetres.
double unpackDesignDepth(const unsigned char texel[4]);
