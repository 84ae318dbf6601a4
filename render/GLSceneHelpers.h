#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gl/GlStateSnapshot.h"
#include "gl/PerContextFramebuffer.h"
#include "gl/shading/ShaderObject.h"
#include "gl/shading/VertexLists.h"
#include "imaging/ImageRef.h"

class BasicCameraHelper;

// The GL textures of one key frame that the pyramid builders read and write.
// The scene model's key frame record hands its own names in through this
// (by reference, so created levels land in the record); 0xdeadbeef = none.
struct KeyFrameGlTextures {
    static constexpr int kLevels = 5;
    unsigned int fusedDepth = 0xdeadbeef;         // RGBA8, nibble-packed (8192 mm)
    unsigned int packedDepthLevel0 = 0xdeadbeef;  // 16-bit depth component
    unsigned int fusionInfo = 0xdeadbeef;         // RGBA8 fusion information
    std::array<unsigned int, kLevels> depthLevels;
    std::array<unsigned int, kLevels> infoLevels;
    std::array<unsigned int, kLevels> normals;
    float sensorMaxDepth = 0.0f;

    KeyFrameGlTextures()
    {
        depthLevels.fill(0xdeadbeef);
        infoLevels.fill(0xdeadbeef);
        normals.fill(0xdeadbeef);
    }
};

// Renders the normals of a depth texture at pyramid level `levelShift` of the
// camera into `normalsTexture` (created RGB8 when missing), through the given
// per-context framebuffer; every pass that derives normals goes through here.
void renderFusedNormals(PerContextFramebuffer& framebuffer, unsigned int depthTexture, int levelShift,
                        int depthEncoding, BasicCameraHelper& camera, ShaderObject& program,
                        gl_assets::DynamicTextured& quad, unsigned int& normalsTexture);

// The eight helper programs (some fifty variants). Compiling them takes
// seconds on a software renderer and leaves the heap fragmented, so every
// GLSceneHelpers of one thread and GL context shares one set, made at the
// first need and kept while that context stays current on the thread.
class SceneHelperPrograms {
public:
    // `context` is the GL context the set is kept for; null for a set that
    // belongs to one GLSceneHelpers alone.
    explicit SceneHelperPrograms(const void* context);
    ~SceneHelperPrograms();
    SceneHelperPrograms(const SceneHelperPrograms&) = delete;
    SceneHelperPrograms& operator=(const SceneHelperPrograms&) = delete;

    bool keptForContext() const { return mContext != nullptr; }
    // Whether this set is the one kept for `context` and still usable there.
    bool servesContext(const void* context) const;
    void clear();

    ShaderObject multiCopy;
    ShaderObject fusionDownsample;
    ShaderObject discMask;
    ShaderObject computeNormals;
    ShaderObject frustumSelection;
    ShaderObject depthFilter;
    ShaderObject depthTransfer;
    ShaderObject weightTextureGenerator;

private:
    const void* mContext;
};

// The calling thread's shared set for its current GL context (made on first
// use); a set of its own when the context cannot be told apart.
std::shared_ptr<SceneHelperPrograms> sceneHelperProgramsOfCurrentContext();

// GPU tools shared by the key-frame operations: a unit quad, per-context
// framebuffers, eight helper programs, the depth-level and normal passes and
// a bracket for passes into an off-screen framebuffer. It holds no scene
// data: every pass works on textures its caller names. Its owner runs
// releaseGlResources on its GL thread before dropping it; the programs of a
// shared set stay with the thread for the next helpers.
class GLSceneHelpers : public gl_assets::DynamicTextured {
    // First, so that the program references below bind to a live set.
    std::shared_ptr<SceneHelperPrograms> mPrograms;

public:
    static constexpr unsigned int kNoName = 0xdeadbeef;
    static constexpr int kMaxLevels = 10;

    enum ConstantKey : int { kTargetCount = 20, kSourceEncoding = 15, kTargetEncoding = 16, kFilterMode = 3 };

    GLSceneHelpers();
    void releaseGlResources();

    // Makes sure the single-channel dummy colour texture has `size` and
    // attaches it to the bound framebuffer at the given colour attachment.
    void dummyColorTexture(int attachmentIndex, CVD::ImageRef size);
    unsigned int dummyColorTextureName() const { return mDummyColorTexture; }

    void computeFusedNormals(unsigned int depthTexture, int levelShift, int depthEncoding, BasicCameraHelper& camera,
                             ShaderObject& program, gl_assets::DynamicTextured& quad, unsigned int& normalsTexture);
    void downsampleFusionTexturesOneLevel(unsigned int sourceDepth, unsigned int sourceInfo, int levelIndex,
                                          CVD::ImageRef sourceSize, int sourceEncoding, int targetEncoding,
                                          bool computeDiscontinuity, float maxDepth, unsigned int& targetDepth,
                                          unsigned int& targetInfo);
    void downsampleFusionPyramid(unsigned int sourceDepth, unsigned int sourceInfo, int firstLevel,
                                 CVD::ImageRef size, int levelCount, int sourceEncoding, int targetEncoding,
                                 float maxDepth, unsigned int* depthLevels, unsigned int* infoLevels);
    void buildKeyframePyramid(KeyFrameGlTextures& keyFrame, const BasicCameraHelper& camera, int levelCount,
                              bool fromPackedDepth);
    void buildKeyframePyramidAndNormals(KeyFrameGlTextures& keyFrame, BasicCameraHelper& camera, int levelCount,
                                        bool fromPackedDepth);

    void beginLongTermFboPass();
    void beginLongTermDepthPass();
    void endLongTermFboPass();

    // Diagnostics: this instance's copy of the information level (or 0xdeadbeef).
    unsigned int infoTexCopy(int levelIndex) const { return mInfoTexCopies.at(static_cast<std::size_t>(levelIndex)); }

    // Thresholds of one downsampling step (inverse-depth threshold first).
    static std::array<float, 4> downsampleThresholds(int levelIndex);

    PerContextFramebuffer mFbo;
    PerContextFramebuffer mFusedNormalsFbo;
    PerContextFramebuffer mLongTermFbo;
    ShaderObject& multiCopy;
    ShaderObject& fusionDownsample;
    ShaderObject& discMask;
    ShaderObject& computeNormals;
    ShaderObject& frustumSelection;
    ShaderObject& depthFilter;
    ShaderObject& depthTransfer;
    ShaderObject& weightTextureGenerator;

private:
    void buildPyramid(KeyFrameGlTextures& keyFrame, const BasicCameraHelper& camera, int levelCount,
                      bool fromPackedDepth);
    void drawQuad(ShaderObject& program);
    void markDiscontinuities(unsigned int targetDepth, unsigned int targetInfo, int levelIndex, int targetEncoding,
                             CVD::ImageRef targetSize);

    GlStateSnapshot mSavedState;
    CVD::ImageRef mDummySize;
    unsigned int mDummyColorTexture = kNoName;
    // Copies of the information levels for the discontinuity pass. Kept per
    // instance: the scene view, engine and capture threads each downsample
    // with their own helpers, so sharing one process-wide set would let them
    // overwrite each other's copies.
    std::array<unsigned int, kMaxLevels> mInfoTexCopies;
    std::array<CVD::ImageRef, kMaxLevels> mInfoTexCopySizes;
};
