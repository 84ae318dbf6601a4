// Read-backs, packing and the re-fusion of moved key frames.
#include <GL/glew.h>

#include <cmath>
#include <string>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/shading/CachedGPUBuffers.h"
#include "gl/transfer/DepthTexturePasses.h"
#include "render/GLSceneHelpers.h"
#include "render/SceneRenderer.h"
#include "render/ShadersForCapturing.h"
#include "render/overlay/OverlayAndFusionOSX.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"

namespace {

// Marks a texture that has not been created; the functions below either create one on meeting it
// or raise an error.
constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

// Writes the new name through the reference and leaves the active unit with no texture bound.
void createTexture(unsigned int& name, const char* label, CVD::ImageRef size, GLint internalFormat, GLenum format,
                   GLenum type)
{
    createClampNearestTexture(name, label, size.x, size.y, internalFormat, format, type);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The pass brackets the scene helpers' long-term depth pass: whatever the
// packing throws, the saved state comes back and queued deletions run.
struct DepthPassScope {
    explicit DepthPassScope(GLSceneHelpers& helpers) : helpers_(helpers) { helpers_.beginLongTermDepthPass(); }
    ~DepthPassScope()
    {
        // The pass is ended before the queued deletions run, so they run outside it. Since this is
        // a destructor, it also happens when packing throws.
        helpers_.endLongTermFboPass();
        flushGlObjectDeletions();
    }
    GLSceneHelpers& helpers_;
};

} // namespace

// Packs the live fused depth into a 16-bit depth texture of half the fusion size, so 640x480
// becomes 320x240.
void OverlayAndFusionOSX::packFusedDepth()
{
    // Two fusion sets alternate, and the lowest bit of mFusionSet names the live one: 6 picks set
    // 0 and 7 picks set 1.
    const unsigned int source = mCframeFusedDepthTex[mFusionSet & 1u];
    if (!hasFusionTextures() || source == kNoName)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::packFusedDepth: no live fused depth",
                                overlay_lines::kNoFusedDepth);
    const CVD::ImageRef size(mFusionSize.x / 2, mFusionSize.y / 2);
    // Created on the first call and reused afterwards at the size it was given then.
    if (mCframeFusedDepthPacked == kNoName)
        createTexture(mCframeFusedDepthPacked, "OverlayAndFusionOSX mCframeFusedDepthPacked", size,
                      GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    const GSGlobals& globals = GSGlobals::instance();
    // Without sensor properties the cut-off handed to the packing is 0.
    const int cutOff = globals.hasSensorProperties() ? globals.sensorProperties().maxDepthMm() : 0;
    GLSceneHelpers& helpers = sceneHelpers();
    DepthPassScope pass(helpers);
    packFusionDepthTexture(source, mCframeFusedDepthPacked, size, helpers, cutOff);
}

// Copies a normals texture into signed components. The size must be the texture's own, because GL
// writes the whole of level 0 into a buffer allocated from it; the check below compares only the
// caller's image with that size.
void OverlayAndFusionOSX::readKeyframeNormals(unsigned int normalsTexture, CVD::ImageRef size,
                                              CVD::SubImage<TooN::Vector<3, signed char>>& normals)
{
    if (normalsTexture == kNoName || normalsTexture == 0)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::readKeyframeNormals: the key frame has no normals texture",
                                overlay_lines::kNoNormalsTexture);
    if (normals.size() != size)
        GS_RAISE_INTERNAL_ERROR_DETAIL("OverlayAndFusionOSX::readKeyframeNormals: image size differs from the key "
                                       "frame's",
                                       overlay_lines::kNoNormalsTexture,
                                       std::to_string(normals.size().x) + "x" + std::to_string(normals.size().y));
    std::vector<unsigned char> texels(static_cast<std::size_t>(3 * size.x * size.y));
    glBindTexture(GL_TEXTURE_2D, normalsTexture);
    // Rows of three-byte texels seldom end on a multiple of four: a width of 161 gives 483 bytes,
    // which the default alignment would pad to 484, shifting each following row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned char* texel = &texels[static_cast<std::size_t>(3 * (y * size.x + x))];
            TooN::Vector<3, signed char>& out = normals[CVD::ImageRef(x, y)];
            // Only a texel with all three bytes zero means "no normal" and gives the zero vector.
            // A single zero byte is a real component of -127.
            const bool empty = texel[0] == 0 && texel[1] == 0 && texel[2] == 0;
            for (int c = 0; c < 3; ++c)
                out[c] = empty ? 0 : static_cast<signed char>(texel[c] == 255 ? 127 : int(texel[c]) - 127);
        }
}

// Renders a triangle mesh from the key frame's camera into a 16-bit texture, with a borrowed depth
// texture picking the nearest surface. The target is created when the name is still the sentinel;
// an existing one must already have the shifted size, for example 320x240 for a 640x480 camera and
// a shift of 1.
void OverlayAndFusionOSX::renderKeyframeMeshDepth(unsigned int& target, BasicCameraHelper& camera, int levelShift,
                                                  const std::vector<float>& vertices,
                                                  const std::vector<std::uint32_t>& indices, const FusionPose& pose)
{
    const CVD::ImageRef fullSize = camera.camera->size;
    const CVD::ImageRef size(fullSize.x >> levelShift, fullSize.y >> levelShift);
    if (target == kNoName)
        createTexture(target, "kf meshDepthTexture", size, GL_R16, GL_RED, GL_UNSIGNED_SHORT);
    // Borrowed from the texture cache, so it is detached at the end rather than deleted.
    unsigned int scratchDepth = 0;
    CachedGPUTextures::instance().getTextureDepth(size, 1, &scratchDepth);

    // Remembered so that the caller's framebuffer is bound again after mFbo has been used.
    GLint savedFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
    mFbo.bind("OverlayAndFusionOSX mFbo", GL_FRAMEBUFFER);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, scratchDepth, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    // The vertices and indices below are passed as client memory. With a buffer still bound, GL
    // would take those addresses for offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Triangles count from both sides, whatever their winding.
    glDisable(GL_CULL_FACE);

    // The projection of fuseFrame's splatting, at the target size.
    const GlMatrix4 projection = orthographicMatrix(-0.5f, static_cast<float>(size.x) - 0.5f, -0.5f,
                                                    static_cast<float>(size.y) - 0.5f, -300.0f, -10000.0f);
    // Taken for the target's size, not the camera's full one, because the projection above spans
    // the target's pixels.
    const TooN::Vector<4, float> k = camera.camera->intrinsicsForSize(size);
    const TooN::Vector<5, float> distortion = camera.camera->distortionCoefficients();
    const float intrinsics[4] = {k[0], k[1], k[2], k[3]};
    const float radial[3] = {distortion[0], distortion[1], distortion[2]};
    const float tangential[2] = {distortion[3], distortion[4]};
    // Selects the shader variant and so has to precede bind and the uniforms.
    mMeshDepth.selectCompileTimeConstant(12, camera.camera->hasTangentialDistortion() ? 1 : 0);
    mMeshDepth.bind();
    mMeshDepth.setUniformVector(40, intrinsics, 4, false);
    mMeshDepth.setUniformVector(41, radial, 3, false);
    mMeshDepth.setUniformVector(42, tangential, 2, false);
    mMeshDepth.setUniformMatrix(17, projection.data(), 4, false);
    mMeshDepth.setUniformMatrix(16, SceneRenderer::similarityToMatrix(pose).data(), 4, false);
    mMeshDepth.setAttributeArray(4, 3, GL_FLOAT, false, 0, vertices.data());
    // An empty mesh is valid: nothing is drawn and the target stays as cleared.
    if (!indices.empty())
        mMeshDepth.drawElements(GL_TRIANGLES, static_cast<std::int32_t>(indices.size()), GL_UNSIGNED_INT,
                                indices.data());
    mMeshDepth.disableAttributes();
    glDisable(GL_DEPTH_TEST);
    // mFbo is shared, so it must not go on holding a texture that belongs to the cache.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
}

// Reads the texture straight into the caller's image, which must be at least as large as the
// texture, since GL writes all of level 0.
void OverlayAndFusionOSX::readKeyframeMeshDepth(unsigned int texture, CVD::SubImage<unsigned short>& depth)
{
    if (texture == kNoName || texture == 0)
        GS_RAISE_INTERNAL_ERROR("OverlayAndFusionOSX::readKeyframeMeshDepth: no mesh-depth texture",
                                overlay_lines::kNoMeshDepthTexture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows of 16-bit values need an alignment of 2: 161 pixels take 322 bytes, which an alignment
    // of 4 would pad to 324.
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    // The stride lets the image be a window in a wider one: with 320 pixels in a stride of 400,
    // each row starts 400 pixels after the last. Both settings then return to GL's defaults so
    // that later read-backs are not skewed.
    glPixelStorei(GL_PACK_ROW_LENGTH, depth.stride());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_SHORT, depth.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Takes the logarithm of a similarity: translation first, then rotation in radians; the seventh
// value, the scale, is not considered. Either part exceeding its limit is enough, and equality is
// not. A translation of length 1.5 with no rotation passes the fine limit of 1 but not the coarse
// limit of 4.
bool OverlayAndFusionOSX::movedEnoughToRefuse(const TooN::Vector<7, double>& motionLog, bool coarseMotion)
{
    const TooN::Vector<3, double> translation = motionLog.slice<0, 3>();
    const TooN::Vector<3, double> rotation = motionLog.slice<3, 3>();
    const double translationLimit = coarseMotion ? 4.0 : 1.0;
    const double rotationLimit = coarseMotion ? 0.007 : 0.002;
    return std::sqrt(translation * translation) > translationLimit ||
           std::sqrt(rotation * rotation) > rotationLimit;
}

// Examines the key frames in order, fuses the live depth into those whose motion test passes, and
// returns how many were fused, not how many were examined. The counter and reference pose are
// members, so both carry over from one call to the next.
int OverlayAndFusionOSX::fuseMovedKeyframes(std::vector<RefusionKeyFrame>& keyFrames, const FusionPose& currentPose,
                                            BasicCameraHelper& liveCamera, const SensorOptions& options,
                                            FusionDepthRange thresholds)
{
    int fused = 0;
    for (RefusionKeyFrame& keyFrame : keyFrames) {
        bool fuse = false;
        // The very first key frame counted has no reference pose to compare with, so it sets one
        // and is fused unconditionally.
        if (mFusedKeyFrameCounter++ == 0) {
            mLastFusedPose = currentPose;
            fuse = true;
        } else {
            // The reference pose follows the camera a quarter of the way per
            // key frame examined, so each later key frame is tested against
            // the advanced pose.
            const TooN::Vector<7, double> motion = (currentPose * mLastFusedPose.inverse()).ln();
            // Advanced after the motion is measured, and also for key frames that are then
            // skipped. With the camera still at a pure translation of 8 from the reference,
            // successive key frames see 8, 6, 4.5 and 3.375, so under the coarse limit of 4 the
            // first three are fused and the fourth is not.
            mLastFusedPose = FusionPose::exp(0.25 * motion) * mLastFusedPose;
            fuse = movedEnoughToRefuse(motion, keyFrame.coarseMotion);
        }
        if (!fuse)
            continue;
        FusionMeshInput mesh;
        // The mesh is the live frame's and the same for each key frame. It only points into this
        // object's arrays, with the discontinuity buffers taken from whichever of the two sets is
        // current.
        const std::size_t d = mDiscontinuitySet & 1u;
        mesh.depthVbos = mCdepthVboNum.data();
        mesh.fusionWeightVbos = mFusionWeightsVbos.data();
        mesh.discontinuityVbos = mDiscontinuityMaskVboNum[d].data();
        mesh.indexVbos = mCdepthIndicesVboNum.data();
        mesh.indexCounts = mCdepthIndexCounts.data();
        mesh.indexTypes = mCdepthIndexTypes.data();
        // Both directions of the transform are passed, live to key frame first. The helper is
        // dereferenced here, so it has to be set for each key frame that may be fused.
        fuseFrame(keyFrame.fusedDepth, keyFrame.fusionInfo, mCframeDepthTex, mCframeMaskTexForFusion, mesh,
                  keyFrame.toLiveCamera.inverse(), keyFrame.toLiveCamera, false, 0, mCdepthVboFlag,
                  *keyFrame.helper, liveCamera, options, thresholds);
        // Optional, and run only after fusion because it works from the depth just written.
        if (keyFrame.finish)
            keyFrame.finish();
        ++fused;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return fused;
}
