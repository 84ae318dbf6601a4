/*
 * Keeps the fused depth views of a live capture up to date on the GPU, where a view is a pair of
 * textures, one for depth and one for fusion information. fuseFrame takes a depth mesh seen from
 * another pose: it copies the old view into scratch textures, splats the mesh over that copy and
 * writes the result back, checked against an observer's depth when verification applies.
 * blendCurrentFrame covers depth already on the view's grid with one full-viewport draw. Both copy
 * the old view first because they overwrite it. Steps hand state to each other through texture
 * units, draw buffers and the bound program, so the order of GL calls matters.
 */
#include "render/overlay/OverlayAndFusionOSX.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <string>
#include <vector>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/GpuCapabilities.h"
#include "gl/shading/CachedGPUBuffers.h"
#include "render/AprilTagRenderer.h"
#include "render/GLSceneHelpers.h"
#include "render/SceneRenderer.h"
#include "render/ShadersForCapturing.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"

namespace {

// Marks a texture name as unset. GL gives this value no special meaning, so the binding and
// attaching helpers below turn it into 0, which is GL's own "no texture".
constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

// Maps x and y from 0..1 onto the whole viewport: 0 goes to -1 and 1 to +1 in clip space. The
// matrix is built on the first call and shared by the full-view passes after that.
const GlMatrix4& unitSquareProjection()
{
    static const GlMatrix4 projection = orthographicMatrix(0, 1, 0, 1, -1, 1);
    return projection;
}

// Leaves `unit` as the active texture unit, so a later plain glBindTexture acts on it. The
// clean-up loops count down for this reason: their last step makes unit 0 active again.
void bindUnit(int unit, unsigned int texture)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture == kNoName ? 0 : texture);
}

// Overwrites `name` without releasing what it held, so a caller that replaces a texture releases
// the old one first, as initFusionTextures does.
void createRgba8(unsigned int& name, const char* label, CVD::ImageRef size)
{
    createClampNearestTexture(name, label, size.x, size.y, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Works on whatever framebuffer is bound to GL_FRAMEBUFFER, so bind it first. Depth is detached
// because a depth texture left by another pass would count towards completeness and, if smaller,
// would limit the area drawn. Shader output 0 goes to `first` and output 1 to `second`.
void attachColours(unsigned int first, unsigned int second)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first == kNoName ? 0 : first, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second == kNoName ? 0 : second, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
}

} // namespace

// The quality size is half the output size with odd pixels dropped: 641x481 gives 320x240.
OverlayAndFusionOSX::OverlayAndFusionOSX(std::shared_ptr<ShadersForCapturing> library, CVD::ImageRef outputSize)
    : AsyncGpuTransferInterface(std::move(library)), mOutputSize(outputSize),
      mQualitySize(outputSize.x >> 1, outputSize.y >> 1)
{
    createOverlayResources();
}

OverlayAndFusionOSX::~OverlayAndFusionOSX()
{
    // The base queues the live fused views and every upload texture; the
    // framebuffers go with their holders.
    releaseTextureName(mRelocGuidanceImageTex);
    releaseTextureName(mArWarpedEncodedQualityTexture);
    releaseTextureName(mArDepthBuffer);
    releaseTextureName(mArResultVisTexture);
    mFbo.release();
    mFusionFbo.release();
}

void OverlayAndFusionOSX::uploadRelocGuidanceImage(const CVD::BasicImage<CVD::Rgb<unsigned char>>& image)
{
    const CVD::ImageRef size = image.size();
    // The first image and a change of size both come through here, the one place that allocates
    // storage. An image of the same size goes straight to glTexSubImage2D, which only rewrites the
    // texels.
    if (mRelocGuidanceImageTex == kNoName || mRelocGuidanceSize != size) {
        releaseTextureName(mRelocGuidanceImageTex);
        GLObjectRegistry::genTextures(1, &mRelocGuidanceImageTex, "OverlayAndFusionOSX mRelocGuidanceImageTex");
        glBindTexture(GL_TEXTURE_2D, mRelocGuidanceImageTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, size.x, size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        setTextureClampNearest();
        mRelocGuidanceSize = size;
    }
    glBindTexture(GL_TEXTURE_2D, mRelocGuidanceImageTex);
    // GL expects rows to start on 4-byte boundaries by default, but a row of 5 RGB pixels takes 15
    // bytes and would be read as 16. The row length carries the stride, counted in pixels, so
    // padding at the row ends is skipped. It goes back to 0 afterwards because it is context state
    // and would skew later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.stride());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The caller sets the framebuffer, its two draw buffers, the viewport and the blend state first.
// The source pair stays bound on units 0 and 1 after return, and fuseFrame relies on that for its
// splat.
void OverlayAndFusionOSX::copyViewIntoDrawBuffers(unsigned int depth, unsigned int info)
{
    bindUnit(0, depth);
    bindUnit(1, info);
    ShaderObject& copy = *mMultiCopy;
    // The constant is chosen before bind because it selects the program variant, and the uniforms
    // follow because they go to the bound program. The other passes keep the same order.
    copy.selectCompileTimeConstant(ShadersForCapturing::kTargetCount, 1);  // two targets
    copy.bind();
    copy.setUniformInt(24, 0, false);
    copy.setUniformInt(25, 1, false);
    copy.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    mQuad.draw(copy, GL_TRIANGLE_STRIP);
    copy.disableAttributes();
}

// Created on the first request and kept, so later calls reuse the same helper. The reference stays
// good while mSceneHelpers holds it.
GLSceneHelpers& OverlayAndFusionOSX::sceneHelpers()
{
    // Own helpers, so the per-level information copies of the downsampling
    // are never shared with the scene view's or another thread's passes.
    if (!mSceneHelpers)
        mSceneHelpers = std::make_shared<GLSceneHelpers>();
    return *mSceneHelpers;
}

void OverlayAndFusionOSX::initFusionTextures(CVD::ImageRef size)
{
    if (size == mFusionSize)
        return;
    // A side of 1 would halve to 0 and leave a texture without texels. Odd sides round down:
    // 641x481 gives views of 320x240.
    if (size.x < 2 || size.y < 2)
        GS_RAISE_INTERNAL_ERROR_DETAIL("OverlayAndFusionOSX::initFusionTextures: size too small",
                                       overlay_lines::kBadFusionSize,
                                       std::to_string(size.x) + "x" + std::to_string(size.y));
    const CVD::ImageRef half(size.x / 2, size.y / 2);
    for (int slot = 0; slot < 2; ++slot) {
        releaseTextureName(mCframeFusedDepthTex[static_cast<std::size_t>(slot)]);
        releaseTextureName(mCframeFusionInfoTex[static_cast<std::size_t>(slot)]);
        createRgba8(mCframeFusedDepthTex[static_cast<std::size_t>(slot)], "OverlayAndFusionOSX mCframeFusedDepthTex",
                    half);
        createRgba8(mCframeFusionInfoTex[static_cast<std::size_t>(slot)], "OverlayAndFusionOSX mCframeFusionInfoTex",
                    half);
    }
    uploadDefaultFusionInfo(size);
    // Recorded last, so an exception while the textures are made does not leave the new size
    // marked as ready, and the next call with that size tries again.
    mFusionSize = size;
}

// Returns without touching the current default texture when there are no sensor properties or no
// weight image for this size.
void OverlayAndFusionOSX::uploadDefaultFusionInfo(CVD::ImageRef size)
{
    // Key frames without fusion information of their own show the sensor's
    // fusion weights with a low sample count in the quality layer.
    const GSGlobals& globals = GSGlobals::instance();
    if (!globals.hasSensorProperties())
        return;
    const CVD::Image<unsigned char>* weights = globals.sensorProperties().getFusionWeightImage(size, 3);
    if (weights == nullptr)
        return;
    // One texel stands for 8x8 pixels: 640x480 gives 80x60 texels, or 14400 bytes at three bytes
    // each. Texel (2, 1) then starts at byte 3 * (1 * 80 + 2) = 246.
    const CVD::ImageRef eighth(size.x / 8, size.y / 8);
    std::vector<unsigned char> texels(static_cast<std::size_t>(3 * eighth.x * eighth.y));
    for (int y = 0; y < eighth.y; ++y)
        for (int x = 0; x < eighth.x; ++x) {
            // Clamped in case the weight image is smaller than the grid: with 79 columns of
            // weights for 80 texels, x = 79 reads column 78 again.
            const CVD::ImageRef at(std::min(x, weights->size().x - 1), std::min(y, weights->size().y - 1));
            unsigned char* texel = &texels[static_cast<std::size_t>(3 * (y * eighth.x + x))];
            texel[0] = 20;
            texel[1] = texel[2] = (*weights)[at];
        }
    releaseTextureName(mDefaultFusionInfoTexnum);
    GLObjectRegistry::genTextures(1, &mDefaultFusionInfoTexnum, "OverlayAndFusionOSX mDefaultFusionInfoTexnum");
    glBindTexture(GL_TEXTURE_2D, mDefaultFusionInfoTexnum);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, eighth.x, eighth.y, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    setTextureClampNearest();
    glBindTexture(GL_TEXTURE_2D, 0);
}

namespace {

} // namespace

// 65535 vertices need indices up to 65534, which fit in 16 bits; from 65536 vertices on, the
// indices are 32-bit. The buffer's contents must have been written with the same rule, or the draw
// reads them at the wrong width.
unsigned int meshIndexType(int vertexCount)
{
    return vertexCount <= 65535 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
}

namespace {

// Compares squared lengths, so the real limits are their roots: about 3.2e-6 radians of rotation
// and 0.001 of translation. A turn of 1e-5 radians squares to 1e-10 and already counts as motion.
// Scale is compared directly, within 1e-5 of 1.
bool isIdentity(const FusionPose& pose)
{
    const TooN::Vector<3, double> rotationLog = pose.get_rotation().ln();
    return (rotationLog * rotationLog) < 1e-11 && (pose.get_translation() * pose.get_translation()) < 1e-6 &&
           std::abs(pose.get_scale() - 1.0) < 1e-5;
}

// The program must be bound. The intrinsics are scaled for `size`, which has to match the image
// size the caller puts in uniform 61; otherwise points project to the wrong pixels. The five
// distortion values are split into the first three and the last two.
void setCameraUniforms(ShaderObject& program, const BasicCamera& camera, CVD::ImageRef size)
{
    const TooN::Vector<4, float> intrinsics = camera.intrinsicsForSize(size);
    const TooN::Vector<5, float> distortion = camera.distortionCoefficients();
    const float k[4] = {intrinsics[0], intrinsics[1], intrinsics[2], intrinsics[3]};
    const float radial[3] = {distortion[0], distortion[1], distortion[2]};
    const float tangential[2] = {distortion[3], distortion[4]};
    program.setUniformVector(40, k, 4, false);
    program.setUniformVector(41, radial, 3, false);
    program.setUniformVector(42, tangential, 2, false);
}

} // namespace

// sourceToTarget takes mesh samples into the target camera, and targetToObserver takes the merged
// view into the observer, which uses sourceCamera. On return mFusionFbo is still bound with the
// target pair attached, the viewport has the target's size, and blending, depth test and culling
// are off.
void OverlayAndFusionOSX::fuseFrame(unsigned int targetDepth, unsigned int targetInfo, unsigned int observedDepth,
                                    unsigned int observedMask, const FusionMeshInput& mesh,
                                    const FusionPose& sourceToTarget, const FusionPose& targetToObserver,
                                    bool clearTarget, int levelShift, std::uint8_t depthVboFlag,
                                    BasicCameraHelper& targetCamera, BasicCameraHelper& sourceCamera,
                                    const SensorOptions& options, FusionDepthRange range)
{
    // Both checks come before any GL call: a half-uploaded mesh or a
    // previous view without its information would fuse garbage.
    if (depthVboFlag != 1)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::fuseFrame: depth mesh not uploaded for fusion",
                                overlay_lines::kMeshNotReady);
    // The two sides differ only when exactly one name is set; both set or both unset passes.
    if ((mesh.previousFusedDepth == kNoName) != (mesh.previousFusionInfo == kNoName))
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::fuseFrame: previous fused depth and information differ",
                                overlay_lines::kOneSidedPrevious);
    // A previous view replaces the mesh's uploaded depths and weights as the source of the
    // samples. The flag therefore has to agree in three places: the shader variant, the textures
    // on units 2 and 3, and the attributes splatMesh binds.
    const bool previous = mesh.previousFusedDepth != kNoName;
    // Verification needs depth textures; a fresh view fused from its own
    // camera has nothing to contradict.
    const bool verify = GpuCapabilities::instance().hasDepthTextures && options.allowFloatTargets != 0 &&
                        !(clearTarget && isIdentity(sourceToTarget));
    // Reached only if verification is on, so callers may leave observedDepth unset when depth
    // textures or float targets are unavailable, or when a cleared target is fused from its own
    // pose.
    if (verify && observedDepth == kNoName)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::fuseFrame: verification without the observer's depth",
                                overlay_lines::kNoObserverDepth);

    const CVD::ImageRef fullSize = targetCamera.camera->size;
    // Full resolution shifted down by the level: 640x480 at levelShift 1 gives 320x240. The mesh
    // grid is half the source camera's size whatever the level.
    const CVD::ImageRef targetSize(fullSize.x >> levelShift, fullSize.y >> levelShift);
    const CVD::ImageRef sourceGrid(sourceCamera.camera->size.x / 2, sourceCamera.camera->size.y / 2);
    std::array<unsigned int, 2> merged{};
    CachedGPUTextures::instance().getTextureRGBA8(targetSize, 2, merged.data());
    unsigned int scratchDepth = 0;
    // Serves only the depth test of the splat. Like the merged pair it comes from the shared
    // cache, and this function does not release it.
    CachedGPUTextures::instance().getTextureDepth(targetSize, 1, &scratchDepth);

    mFusionFbo.bind("OverlayAndFusionOSX mFusionFbo", GL_FRAMEBUFFER);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetDepth, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, targetInfo, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, merged[0], 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT3, GL_TEXTURE_2D, merged[1], 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, scratchDepth, 0);
    glViewport(0, 0, targetSize.x, targetSize.y);
    glClear(GL_DEPTH_BUFFER_BIT);
    const GLenum targets[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    const GLenum scratch[2] = {GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
    // Clearing the target before it is copied makes the scratch pair start empty too, so nothing
    // of the old view reaches the merge.
    if (clearTarget) {
        glDrawBuffers(2, targets);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The old view into the scratch pair: samples merge into it, and pixels
    // no sample reaches keep it.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Draws now land in the scratch pair while units 0 and 1 read the target's old content. This
    // holds through the splat, until the draw buffers switch back for the write-back.
    glDrawBuffers(2, scratch);
    glClear(GL_COLOR_BUFFER_BIT);
    copyViewIntoDrawBuffers(targetDepth, targetInfo);

    // Splatting: pixel (x, y) of the full image lands on its texel of the
    // smaller target; 300 to 10000 mm span the depth range.
    const GlMatrix4 projection = orthographicMatrix(-0.5f, static_cast<float>(fullSize.x) - 0.5f, -0.5f,
                                                    static_cast<float>(fullSize.y) - 0.5f, -300.0f, -10000.0f);
    glViewport(0, 0, targetSize.x, targetSize.y);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_DEPTH_TEST);
    // Several samples can fall on one texel; the one with the smallest depth value wins, whatever
    // the drawing order.
    glDepthFunc(GL_LESS);
    glDisable(GL_PROGRAM_POINT_SIZE);
    // GL rejects a point size of zero or less, hence the lower bound of 1. With program point size
    // off, this value sets the size of the splats when splatMesh draws points.
    glPointSize(std::max(options.value20, 1.0f));
    ShaderObject& fusion = mShaders->fusion;
    fusion.selectCompileTimeConstant(ShadersForCapturing::kRestrictToBox, 0);
    fusion.selectCompileTimeConstant(ShadersForCapturing::kFillGapsFusion, clearTarget || options.flag0 != 0);
    fusion.selectCompileTimeConstant(ShadersForCapturing::kHaveTangential,
                                     targetCamera.camera->hasTangentialDistortion() ? 1 : 0);
    fusion.selectCompileTimeConstant(ShadersForCapturing::kPointsFromTextures, previous ? 1 : 0);
    fusion.bind();
    // Units 0 and 1 still hold the target's old pair from copyViewIntoDrawBuffers, so the splat
    // reads the old view from there. Rebinding either unit in between would feed it something
    // else.
    fusion.setUniformInt(24, 0, false);
    fusion.setUniformInt(25, 1, false);
    fusion.setUniformFloat(38, range.farMm, false);
    fusion.setUniformFloat(39, range.nearMm, false);
    const float grid[2] = {static_cast<float>(sourceGrid.x), static_cast<float>(sourceGrid.y)};
    const float full[2] = {static_cast<float>(fullSize.x), static_cast<float>(fullSize.y)};
    const float target[2] = {static_cast<float>(targetSize.x), static_cast<float>(targetSize.y)};
    fusion.setUniformVector(60, grid, 2, false);
    fusion.setUniformVector(61, full, 2, false);
    fusion.setUniformVector(43, target, 2, false);
    setCameraUniforms(fusion, *targetCamera.camera, fullSize);
    fusion.setUniformMatrix(17, projection.data(), 4, false);
    fusion.setUniformMatrix(16, SceneRenderer::similarityToMatrix(sourceToTarget).data(), 4, false);
    if (previous) {
        bindUnit(2, mesh.previousFusedDepth);
        bindUnit(3, mesh.previousFusionInfo);
        fusion.setUniformInt(26, 2, false);
        fusion.setUniformInt(27, 3, false);
    }
    // A cleared target is drawn as triangles even when flag16 asks for points.
    splatMesh(mesh, previous, options.flag16 != 0 && !clearTarget, sourceGrid, sourceCamera);

    // The merged view back into the target, cleared where the observer's
    // depth sees through it when verifying.
    glDrawBuffers(2, targets);
    glClear(GL_COLOR_BUFFER_BIT);
    writeBackVerified(merged, verify, observedDepth, observedMask, targetToObserver, levelShift, targetCamera,
                      sourceCamera, options);

    // Ends on unit 0, the unit that plain glBindTexture calls elsewhere in this file expect to
    // change.
    for (int unit = 4; unit >= 0; --unit)
        bindUnit(unit, kNoName);
    // The scratch textures belong to the cache, so they are detached to keep this framebuffer from
    // holding on to them when the cache hands them out again. The target pair stays on attachments
    // 0 and 1.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT3, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

// Expects fuseFrame to have bound the fusion program and set its uniforms, draw buffers and depth
// test. The grid is drawn in horizontal bands, each with its own buffers, so the indices of a band
// count from that band's first vertex.
void OverlayAndFusionOSX::splatMesh(const FusionMeshInput& mesh, bool previous, bool asPoints,
                                    CVD::ImageRef sourceGrid, BasicCameraHelper& sourceCamera)
{
    ShaderObject& fusion = mShaders->fusion;
    const std::uint32_t* coordinates = nullptr;
    const int bands = sourceCamera.nccVertexBuffers(1, 0, coordinates);
    const unsigned int* pointIndices = nullptr;
    // Indexed by the same band number as the coordinates, so both caches must cut the grid into
    // the same bands.
    if (previous)
        CachedGPUBuffers::instance().getVertexIndexVbo(sourceGrid, 0, pointIndices, true);
    // Clockwise triangles count as front faces here and the others are culled. Points are not
    // affected by culling. The counter-clockwise default is restored at the end.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    // The lower bound of 1 avoids a division by zero when there are no bands; the loop then draws
    // nothing.
    const int bandHeight = sourceGrid.y / std::max(bands, 1);
    for (int band = 0; band < bands; ++band) {
        // Each band but the last takes one extra row, the first row of the next band, so triangles
        // can close the seam. A 320x240 grid in two bands draws 121 rows (38720 vertices), then
        // 240 - 120 = 120 rows. The last band also takes the rows left over by the division.
        const int rows = band + 1 < bands ? bandHeight + 1 : sourceGrid.y - band * bandHeight;
        const int vertices = sourceGrid.x * rows;
        fusion.setAttributeBuffer(3, 2, GL_FLOAT, false, 0, coordinates[band], 0);
        fusion.setAttributeBuffer(7, 1, GL_UNSIGNED_BYTE, true, 0, mesh.discontinuityVbos[band], 0);
        if (previous) {
            fusion.setAttributeBuffer(10, 1, GL_FLOAT, false, 0, pointIndices[band], 0);
        } else {
            // Depth goes in unnormalised, so a stored 1500 reaches the shader as 1500.0, while
            // weights and discontinuities are scaled from 0..255 to 0..1.
            fusion.setAttributeBuffer(1, 1, GL_UNSIGNED_SHORT, false, 0, mesh.depthVbos[band], 0);
            fusion.setAttributeBuffer(9, 1, GL_UNSIGNED_BYTE, true, 0, mesh.fusionWeightVbos[band], 0);
        }
        if (asPoints) {
            fusion.drawArrays(GL_POINTS, 0, vertices);
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexVbos[band]);
            // The types recorded with the mesh take precedence; without them the type is derived
            // from the band's vertex count, including the shared row.
            const unsigned int indexType = mesh.indexTypes != nullptr ? mesh.indexTypes[band]
                                                                      : meshIndexType(vertices);
            fusion.drawElements(GL_TRIANGLES, mesh.indexCounts[band], indexType, nullptr);
        }
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    fusion.disableAttributes();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

// Draws the merged pair over the whole target. Without `verify` the observer inputs are not bound
// and the program variant that clears conflicts is not chosen.
void OverlayAndFusionOSX::writeBackVerified(const std::array<unsigned int, 2>& merged, bool verify,
                                            unsigned int observedDepth, unsigned int observedMask,
                                            const FusionPose& targetToObserver, int levelShift,
                                            BasicCameraHelper& targetCamera, BasicCameraHelper& sourceCamera,
                                            const SensorOptions& options)
{
    const CVD::ImageRef fullSize = targetCamera.camera->size;
    glViewport(0, 0, fullSize.x >> levelShift, fullSize.y >> levelShift);
    ShaderObject& verification = mShaders->fusionVerification;
    verification.selectCompileTimeConstant(ShadersForCapturing::kClearConflictsVerification, verify ? 1 : 0);
    // Asks the source camera, whereas the splat asks the target camera: each pass projects into a
    // different image, here the observer's.
    verification.selectCompileTimeConstant(ShadersForCapturing::kHaveTangential,
                                           sourceCamera.camera->hasTangentialDistortion() ? 1 : 0);
    verification.bind();
    if (verify) {
        // The observer's intrinsics and uniform 61 both use half the source camera's size, so
        // observedDepth and observedMask are expected to cover that same half-size image.
        const CVD::ImageRef observerSize(sourceCamera.camera->size.x / 2, sourceCamera.camera->size.y / 2);
        bindUnit(2, static_cast<unsigned int>(targetCamera.nccTexture(levelShift, 0)));
        bindUnit(3, observedDepth);
        bindUnit(4, observedMask);
        verification.setUniformInt(26, 2, false);
        verification.setUniformInt(27, 3, false);
        verification.setUniformInt(28, 4, false);
        setCameraUniforms(verification, *sourceCamera.camera, observerSize);
        verification.setUniformMatrix(16, SceneRenderer::similarityToMatrix(targetToObserver).data(), 4, false);
        verification.setUniformFloat(38, options.value4, false);
        verification.setUniformFloat(39, 2000.0f, false);
        verification.setUniformFloat(63, 510.0f, false);
        verification.setUniformFloat(49, 255.0f, false);
        const float observer[2] = {static_cast<float>(observerSize.x), static_cast<float>(observerSize.y)};
        verification.setUniformVector(61, observer, 2, false);
    }
    // Replaces the target pair that units 0 and 1 have held since the first copy. The draw below
    // writes that pair, so it must not be its own input.
    bindUnit(0, merged[0]);
    bindUnit(1, merged[1]);
    verification.setUniformInt(24, 0, false);
    verification.setUniformInt(25, 1, false);
    verification.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    mQuad.draw(verification, GL_TRIANGLE_STRIP);
    verification.disableAttributes();
}

// targetDepth is dereferenced without a test and must not be null. targetInfo may be null when the
// caller has no use for the information; a local name set to kNoName then takes its place.
void OverlayAndFusionOSX::downsampleFusionTexturesOneLevel(unsigned int sourceDepth, unsigned int sourceInfo,
                                                           int level, CVD::ImageRef sourceSize, int sourceEncoding,
                                                           int targetEncoding, bool flag, float extra,
                                                           unsigned int* targetDepth, unsigned int* targetInfo)
{
    unsigned int ignoredInfo = kNoName;
    sceneHelpers().downsampleFusionTexturesOneLevel(sourceDepth, sourceInfo, level, sourceSize, sourceEncoding,
                                                    targetEncoding, flag, extra, *targetDepth,
                                                    targetInfo != nullptr ? *targetInfo : ignoredInfo);
}

// Reads straight into client memory, so the call waits until the GPU has finished the packed
// texture. `depth` must have room for the whole texture in rows without gaps, because no pack row
// length is set.
void OverlayAndFusionOSX::readFusedDepth(CVD::SubImage<unsigned short>& depth)
{
    if (mCframeFusedDepthPacked == kNoName)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::readFusedDepth: no packed fused depth",
                                overlay_lines::kNoPackedDepth);
    glBindTexture(GL_TEXTURE_2D, mCframeFusedDepthPacked);
    // Rows of 16-bit values with an odd width do not end on GL's default 4-byte boundary: 5 pixels
    // take 10 bytes and would be written as 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Needs no mesh and no pose, because each pixel of the view is blended with the depth at the same
// place. On return mFbo is still bound with the target pair attached, and units 0 to 5 are empty.
void OverlayAndFusionOSX::blendCurrentFrame(unsigned int targetDepth, unsigned int targetInfo,
                                            unsigned int depthTexture, unsigned int fusionMaskTexture,
                                            unsigned int discontinuityTexture, unsigned int fusionWeightsTexture,
                                            BasicCameraHelper&, float weight, CVD::ImageRef size, int flag,
                                            std::uint8_t blendFlag, FusionDepthRange range)
{
    std::array<unsigned int, 2> copies{};
    CachedGPUTextures::instance().getTextureRGBA8(size, 2, copies.data());
    // The step is the distance between neighbouring texels in texture coordinates, 1/320 across a
    // 320x240 view. The first threshold grows as the view shrinks: 640 / 320 * 0.03 = 0.06 there,
    // against 0.03 at a width of 640.
    const float step[2] = {1.0f / static_cast<float>(size.x), 1.0f / static_cast<float>(size.y)};
    const float thresholds[4] = {640.0f / static_cast<float>(std::max(size.x, size.y)) * 0.03f, 1000.0f, 15.0f,
                                 130.0f};

    mFbo.bind("OverlayAndFusionOSX mFbo", GL_FRAMEBUFFER);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The old view into scratch copies, so the blend reads it while writing
    // the view itself.
    attachColours(copies[0], copies[1]);
    glClear(GL_COLOR_BUFFER_BIT);
    copyViewIntoDrawBuffers(targetDepth, targetInfo);

    // Switches the output from the copies to the view itself. The loop below then puts the copies
    // on units 0 and 1 in place of the view, which has to happen before the draw.
    attachColours(targetDepth, targetInfo);
    const std::array<unsigned int, 6> inputs = {copies[0],         copies[1],           depthTexture,
                                                fusionMaskTexture, discontinuityTexture, fusionWeightsTexture};
    for (int unit = 0; unit < 6; ++unit)
        bindUnit(unit, inputs[static_cast<std::size_t>(unit)]);
    ShaderObject& blend = mShaders->fusionBlendCframe;
    blend.selectCompileTimeConstant(ShadersForCapturing::kFillGapsBlend, flag != 0 ? 1 : 0);
    blend.selectCompileTimeConstant(ShadersForCapturing::kStoreDiscontinuity, 1);
    blend.selectCompileTimeConstant(ShadersForCapturing::kClearConflictsBlend, blendFlag != 0 ? 1 : 0);
    blend.bind();
    // Sampler uniforms 24 to 29 follow the units in order, so the order of `inputs` is what ties
    // each texture to its role in the shader.
    for (int unit = 0; unit < 6; ++unit)
        blend.setUniformInt(24 + unit, unit, false);
    blend.setUniformFloat(38, range.farMm, false);
    blend.setUniformFloat(39, range.nearMm, false);
    blend.setUniformFloat(68, weight, false);
    blend.setUniformVector(67, step, 2, false);
    blend.setUniformVector(69, thresholds, 4, false);
    blend.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquareProjection().data(), 4, false);
    mQuad.draw(blend, GL_TRIANGLE_STRIP);
    blend.disableAttributes();

    for (int unit = 5; unit >= 0; --unit)
        bindUnit(unit, kNoName);
    // Leaves the framebuffer with a single draw buffer, so a later pass that writes one output
    // does not touch the information texture on attachment 1.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

// The new object shares ownership of the shader library, so the programs its passes use stay alive
// as long as it does.
std::unique_ptr<OverlayAndFusionOSX> createOverlayAndFusion(CVD::ImageRef outputSize)
{
    return std::make_unique<OverlayAndFusionOSX>(ShadersForCapturing::shared(), outputSize);
}
