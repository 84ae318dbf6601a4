// The key frame's fusion, weight, distance and selection textures, the
// transfers between them and its CPU images, and the operations built on
// them. The shader passes are the renderers' (QuinceGpuPasses.h).
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "imaging/ManagedImage.h"
#include "imaging/kernels/DepthOutlierFilter.h"
#include "imaging/pyramids/PyramidResources.h"
#include "imaging/pyramids/SimpleImagePyramid.h"
#include "scene/FusionWeightRules.h"
#include "scene/Quince.h"
#include "scene/KeyFrameFusionTextures.h"
#include "scene/QuinceGpuPasses.h"
#include "scene/TrackingHooks.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"

namespace {

// Report lines of the failures below.
constexpr int kPackWithoutPending = 201;
constexpr int kPackAfterPostProcessing = 202;
constexpr int kFusedDepthLevel = 203;
constexpr int kNoFusedDepthAtLevel = 204;
constexpr int kNoWeightTexture = 205;
constexpr int kNoPackedDepth = 206;
// Shared by several failures: a missing source camera, missing sensor properties, and a camera
// helper that is absent or has no camera. The message text tells them apart, not the number.
constexpr int kNoCamera = 207;
constexpr int kReadBackSize = 208;

bool named(unsigned name) { return name != kNoGlName; }

CVD::ImageRef cameraSizeOf(const Quince& keyFrame)
{
    // Textures here take their size from the source camera, so without one there is no size to
    // fall back on and the call raises instead.
    if (!keyFrame.mSourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no source camera for its textures", kNoCamera);
    return keyFrame.mSourceCamera->size;
}

// The shift rounds down, so an odd camera size loses its last column or row: 641 x 481 becomes 320
// x 240. Code that maps full-size pixels to half-size ones has to allow for that leftover pixel.
CVD::ImageRef halfOf(CVD::ImageRef size) { return CVD::ImageRef(size.x >> 1, size.y >> 1); }

// An 8-bit or 16-bit single-channel texture with nearest or linear
// filtering and edge clamping, created when missing, filled with `image`.
template <typename T>
void uploadSingleChannel(unsigned& name, const char* label, const CVD::SubImage<T>& image, GLint internalFormat,
                         GLenum format, GLenum type, bool linear)
{
    // The name is created once and reused, but glTexImage2D below specifies the storage anew on
    // each call, so an image of another size may follow. The caller must pass a `type` that
    // matches T, since the pixels go to GL as an untyped pointer.
    if (!named(name))
        GLObjectRegistry::genTextures(1, &name, label);
    glBindTexture(GL_TEXTURE_2D, name);
    if (linear)
        setTextureClampLinear();
    else
        setTextureClampNearest();
    // GL's default alignment of 4 would expect padded rows: a 322-byte row of 8-bit pixels would
    // be read as 324 bytes and the image would shear. The row length, counted in pixels, lets
    // images with a stride wider than their width through. Both settings are global GL state, so
    // they are put back to the defaults afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image.stride());
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, image.size().x, image.size().y, 0, format, type, image.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

template <typename T>
void readTexture(unsigned name, GLenum format, GLenum type, CVD::SubImage<T>& image)
{
    // Leaves texture unit 0 active, whatever unit was active before, and its 2D binding cleared.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // A read-back into a smaller image would write past it.
    if (width != image.size().x || height != image.size().y || image.stride() != image.size().x) {
        // Unbinds before raising, so that the failure does not leave the texture bound. The stride
        // is part of the test above because no pack row length is set: GL writes the rows back to
        // back, which is right just when stride and width agree.
        glBindTexture(GL_TEXTURE_2D, 0);
        GS_RAISE_INTERNAL_ERROR_DETAIL("Texture read-back into an image of another size", kReadBackSize,
                                       std::to_string(width) + "x" + std::to_string(height) + " into " +
                                           std::to_string(image.size().x) + "x" + std::to_string(image.size().y));
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, type, image.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Guards the index into the per-level texture arrays: levels 0 to 4 pass, and negative ones are
// refused as well.
void checkFusedLevel(int level)
{
    if (level < 0 || level > 4)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Fused-depth level above 4", kFusedDepthLevel, std::to_string(level));
}

std::string keyFrameTag(const Quince* keyFrame)
{
    std::ostringstream text;
    text << ": KF " << static_cast<const void*>(keyFrame);
    return text.str();
}

// Makes both textures at full camera size with null data, so their contents are undefined until a
// fusion pass has drawn into them. The two names are overwritten without releasing what they held,
// so the caller must come with names that are not in use.
void createKeyFrameFusionTexturesImpl(CVD::ImageRef size, unsigned& depthName, unsigned& infoName)
{
    GLObjectRegistry::genTextures(1, &depthName, "RGBA Fusion Depth for kf");
    glBindTexture(GL_TEXTURE_2D, depthName);
    setTextureClampNearest();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLObjectRegistry::genTextures(1, &infoName, "Fusion info texture for kf");
    glBindTexture(GL_TEXTURE_2D, infoName);
    setTextureClampNearest();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, size.x, size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

void createKeyFrameFusionTextures(CVD::ImageRef size, unsigned& depthName, unsigned& infoName)
{
    createKeyFrameFusionTexturesImpl(size, depthName, infoName);
}

bool Quince::initialiseFusion(KeyFrameFusionRenderer& fusionRenderer, const BasicCameraHelper& cameraHelper,
                              bool fuseTwice, bool useDepthRange)
{
    // The depth name alone decides whether the pair is created, so the depth and info textures
    // have to be made together. On a later call the existing pair is reused and the camera helper
    // is not looked at.
    if (!named(mFusedDepthTexnum)) {
        if (!cameraHelper.camera)
            GS_RAISE_INTERNAL_ERROR("Camera helper without a camera", kNoCamera);
        createKeyFrameFusionTextures(cameraHelper.camera->size, mFusedDepthTexnum, mFusionInfoTexnum);
    }
    // The optional first pass runs with its flag set and, if asked for, the renderer's depth
    // range; otherwise the range is 0 to 0. The second pass runs in either case, into the same two
    // textures, with the flag cleared and no range. The level textures are built last because they
    // depend on the finished fusion.
    if (fuseTwice) {
        const std::array<float, 2> range = useDepthRange ? fusionRenderer.depthRange() : std::array<float, 2>{0, 0};
        fusionRenderer.fuseFrame(*this, mFusedDepthTexnum, mFusionInfoTexnum, true, range[0], range[1], 1000.0f, 0.03f);
    }
    fusionRenderer.fuseFrame(*this, mFusedDepthTexnum, mFusionInfoTexnum, false, 0.0f, 0.0f, 1000.0f, 0.03f);
    return fusionRenderer.buildFusionLevelTextures(*this, 3, false);
}

void Quince::packFusedDepthTexture(KeyFrameFusionRenderer& fusionRenderer, bool deletePending)
{
    if (!named(mFusedDepthTexnum))
        GS_RAISE_INTERNAL_ERROR("No pending fusion depth to pack", kPackWithoutPending);
    // Packing is refused once the key frame is post-processed, because it would write
    // mFusedDepthTexnumPacked again from the raw fusion result and lose the changes made to it
    // since.
    if (mPostProcessed)
        GS_RAISE_INTERNAL_ERROR("Fusion depth packed after post-processing", kPackAfterPostProcessing);
    // Without sensor properties the limit is 0, and a negative setting is raised to 0 too, so the
    // renderer does not receive a negative depth limit.
    const float maxDepth = mSensorProperties ? float(std::max(0, mSensorProperties->maxFusedDepthMm())) : 0.0f;
    glActiveTexture(GL_TEXTURE0);
    fusionRenderer.packFusionDepthTexture(mFusedDepthTexnum, mFusedDepthTexnumPacked, 3, cameraSizeOf(*this),
                                          maxDepth);
    // Just the pending depth goes here. The fusion info texture has to outlive packing, since
    // computeFusionWeights still draws from it and reads it back.
    if (deletePending)
        releaseTextureName(mFusedDepthTexnum);
    flushGlObjectDeletions();
}

void Quince::uploadFusedDepthTexture(const CVD::BasicImage<unsigned short>& depth, bool markRedraw)
{
    const CVD::ImageRef size = depth.size();
    // Storage is allocated only when there is no packed texture yet. Later uploads replace pixels
    // inside the existing storage through glTexSubImage2D, so a later image must fit the size the
    // texture was first given; this differs from uploadSingleChannel, which reallocates.
    if (!named(mFusedDepthTexnumPacked)) {
        GLObjectRegistry::genTextures(1, &mFusedDepthTexnumPacked, "kf mFusedDepthTexnumPacked");
        glBindTexture(GL_TEXTURE_2D, mFusedDepthTexnumPacked);
        setTextureClampNearest();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size.x, size.y, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, mFusedDepthTexnumPacked);
    // Rows of 16-bit depths start on 2-byte boundaries. With an odd width the default alignment of
    // 4 would skip two bytes per row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, depth.stride());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.x, size.y, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (markRedraw)
        mNeedsRedraw = true;
}

unsigned Quince::fusedDepthTexture(int level) const
{
    // Level 0 is the packed texture itself and levels 1 to 4 come from the level array, whose
    // entry 0 is not returned here. The result may be kNoGlName, which is what
    // hasFusedDepthTexture tests for.
    checkFusedLevel(level);
    return level == 0 ? mFusedDepthTexnumPacked : mFusedDepthLevelTexnums[level];
}

bool Quince::hasFusedDepthTexture(int level) const { return named(fusedDepthTexture(level)); }

void Quince::readFusedDepthTextureFromGpu(CVD::BasicImage<unsigned short>& depth, int level) const
{
    // The image must already have the level's exact size and a stride equal to its width, because
    // readTexture raises rather than resizing. An invalid level raises earlier, inside
    // hasFusedDepthTexture.
    if (!hasFusedDepthTexture(level))
        GS_RAISE_INTERNAL_ERROR_DETAIL("No fused-depth texture at this level", kNoFusedDepthAtLevel,
                                       std::to_string(level));
    readTexture(fusedDepthTexture(level), GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth);
    flushGlObjectDeletions();
}

void Quince::uploadWeightTexture(const CVD::BasicImage<unsigned char>& weights)
{
    uploadSingleChannel(mWeightTexnum, "kf mWeightTexnum", weights, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false);
}

void Quince::readWeightTextureFromGpu(CVD::Image<unsigned char>& weights) const
{
    if (!named(mWeightTexnum))
        GS_RAISE_INTERNAL_ERROR("No weight texture to read", kNoWeightTexture);
    // The weight texture is rendered at half the camera's size. The image is resized to match, and
    // readTexture then raises if the texture turns out to have another size.
    const CVD::ImageRef half = halfOf(cameraSizeOf(*this));
    if (weights.size() != half)
        weights.resize(half);
    readTexture(mWeightTexnum, GL_RED, GL_UNSIGNED_BYTE, weights);
}

namespace {

// The pyramid level whose pixel count is nearest the reference's (ties: the
// smaller level).
int nearestLevel(CVD::ImageRef size, std::int64_t referencePixels)
{
    int best = 0;
    std::int64_t bestDistance = -1;
    // Tries each level until a side shrinks to zero. For 640 x 480 and a reference of 10000
    // pixels, level 2 has 19200 (off by 9200), level 3 has 4800 (off by 5200) and level 4 has 1200
    // (off by 8800), so the result is 3. The strict comparison keeps the smaller level on a tie.
    for (int level = 0; (size.x >> level) > 0 && (size.y >> level) > 0; ++level) {
        const std::int64_t pixels = std::int64_t(size.x >> level) * (size.y >> level);
        const std::int64_t distance = std::llabs(pixels - referencePixels);
        if (bestDistance < 0 || distance < bestDistance) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

int fusionBackgroundBin(const std::array<std::int64_t, 256>& histogram, std::int64_t pixelCount)
{
    // Takes bins off the total from 0 upwards until less than 17 % is left, then returns the bin
    // before the one that crossed the mark. With 100 pixels and bins 50, 20 and 15, the rest is
    // 50, 30 and 15, so c is 2 and the result is 1. If bin 0 alone crosses the mark the result is
    // -1, and if bins 0 to 12 do not suffice it is 13. The count must not be zero, as it is the
    // divisor.
    std::int64_t remaining = pixelCount;
    for (int c = 0; c <= 12; ++c) {
        remaining -= histogram[c];
        if (double(remaining) / double(pixelCount) < 0.17)
            return c - 1;
    }
    return 13;
}

void clearBackgroundWeights(const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<unsigned char>& infoRed,
                            int bin, float farDepth, CVD::SubImage<unsigned char>& weights)
{
    const CVD::ImageRef size = depth.size();
    for (int i = 0; i < size.y; ++i) {
        // Odd camera sizes: the last row or column has no half-size pixel.
        if (i / 2 >= weights.size().y)
            continue;
        for (int j = 0; j < size.x && j / 2 < weights.size().x; ++j) {
            const CVD::ImageRef p(j, i);
            // Each weight pixel stands for a 2 x 2 block of depth pixels, and one match in the
            // block is enough to zero it. Both tests are strict: bin 1 clears only where red is 0,
            // bin 0 clears nothing, and a depth of exactly farDepth is kept.
            if (infoRed[p] < bin && float(depth[p]) > farDepth)
                weights[CVD::ImageRef(j / 2, i / 2)] = 0;
        }
    }
}

void Quince::computeFusionWeights(BufferAllocator& allocator, KeyFrameFusionRenderer& fusionRenderer,
                                  bool keepWeightImage, bool removeBackground)
{
    if (!mSensorProperties)
        GS_RAISE_INTERNAL_ERROR("Key frame has no sensor properties for its weights", kNoCamera);
    const CVD::ImageRef cameraSize = cameraSizeOf(*this);
    const float range = float(mSensorProperties->maxDepthMm());
    // The weight texture must be drawn before anything below, since the background step reads it
    // back, edits it and uploads it again. The depth limit lies 20 % beyond the sensor's range:
    // 5000 gives 6000.
    fusionRenderer.renderWeightTexture(mFusedDepthTexnumPacked, mFusionInfoTexnum, mWeightTexnum, mFocusDepth,
                                       1.2f * range, halfOf(cameraSize));
    const SensorProperties& sensor = *mSensorProperties;
    const std::int64_t referencePixels =
        std::int64_t(sensor.multiScaleFilterWidth()) * std::int64_t(sensor.multiScaleFilterHeight());
    if (removeBackground && sensor.multiScaleFilterValue() > 0.0f && referencePixels > 0) {
        // The depth is filtered in a CPU copy used only to decide what counts as background; it is
        // not uploaded, so the packed texture keeps its values.
        CVD::ManagedImage<unsigned short> depth(cameraSize, &allocator);
        readFusedDepthTextureFromGpu(depth, 0);
        SimpleImagePyramid<unsigned short> depthPyramid;
        SimpleImagePyramid<unsigned int> weightPyramid;
        CVD::filterDepthMultiScale(depth, depthPyramid, weightPyramid, nearestLevel(cameraSize, referencePixels),
                                   sensor.multiScaleFilterValue(), 0, &allocator, 1, nullptr, nullptr);
        const float farDepth = 0.7f * range;
        CVD::ManagedImage<CVD::Rgba<unsigned char>> info(cameraSize, &allocator);
        // The texture is stored as RGB, but reading four components matches the Rgba pixel type;
        // GL fills the absent alpha with its maximum.
        readTexture(mFusionInfoTexnum, GL_RGBA, GL_UNSIGNED_BYTE, info);
        CVD::ManagedImage<unsigned char> red(cameraSize, &allocator);
        std::array<std::int64_t, 256> histogram{};
        for (int y = 0; y < cameraSize.y; ++y)
            for (int x = 0; x < cameraSize.x; ++x) {
                const CVD::ImageRef p(x, y);
                red[p] = info[p].red;
                // Only valid depths beyond 70 % of the sensor's range are counted, while the total
                // passed on below is the whole image. Near and empty pixels therefore stay in the
                // remainder, and a cut is found early only when far pixels with low red values
                // fill more than 83 % of the image.
                if (depth[p] != 0 && float(depth[p]) > farDepth)
                    ++histogram[red[p]];
            }
        const int bin = fusionBackgroundBin(histogram, std::int64_t(cameraSize.x) * cameraSize.y);
        CVD::Image<unsigned char> scratch;
        // Edits the member image in place when the caller wants to keep it, so that it ends up
        // equal to the uploaded texture; otherwise a local image serves and mWeightImage is left
        // alone.
        CVD::Image<unsigned char>& weights = keepWeightImage ? mWeightImage : scratch;
        readWeightTextureFromGpu(weights);
        if (bin >= 0)
            clearBackgroundWeights(depth, red, bin, farDepth, weights);
        uploadWeightTexture(weights);
    } else if (keepWeightImage) {
        readWeightTextureFromGpu(mWeightImage);
    }
    // The info texture is given up here, after the weight pass and the background step have both
    // used it. Computing the weights again needs a new fusion first.
    releaseTextureName(mFusionInfoTexnum);
    flushGlObjectDeletions();
}

void Quince::uploadDistanceMap(const CVD::BasicImage<unsigned short>& distances)
{
    // GL_R16 is a normalised format, so a shader samples value / 65535: a stored 13107 reads as
    // 0.2. Linear filtering blends neighbouring distances, unlike the nearest filtering of the
    // weights.
    uploadSingleChannel(mDistanceTexnum, "kf mDistanceTexnum", distances, GL_R16, GL_RED, GL_UNSIGNED_SHORT, true);
}

void Quince::releaseDistanceTexture() { releaseTextureName(mDistanceTexnum); }

void Quince::resetSelectionMask()
{
    const CVD::ImageRef size = cameraSizeOf(*this);
    if (!named(mSelectionMaskTexnum)) {
        GLObjectRegistry::genTextures(1, &mSelectionMaskTexnum, "resetSelectionMask mSelectionMaskTexnum");
        glBindTexture(GL_TEXTURE_2D, mSelectionMaskTexnum);
        setTextureClampNearest();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Attaches the mask to whichever framebuffer is bound, so the caller must have bound a
    // framebuffer object beforehand. The mask stays attached on return, and the draw buffer and
    // clear colour stay changed. The clear sets the mask to 1 and also gives a newly allocated one
    // its first defined contents.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mSelectionMaskTexnum, 0);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

namespace {

// Column-order 4 x 4 of the similarity p -> s R p + t.
std::array<float, 16> columnOrderMatrix(const TooN::SIM3<double>& transform)
{
    const TooN::Matrix<3, 3, double> r = transform.get_rotation().get_matrix() * transform.get_scale();
    const TooN::Vector<3, double>& t = transform.get_translation();
    std::array<float, 16> m{};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[column * 4 + row] = float(r(row, column));
    for (int row = 0; row < 3; ++row)
        m[12 + row] = float(t[row]);
    m[15] = 1.0f;
    return m;
}

} // namespace

void Quince::applyFrustumBoolOpToSelectionMask(bool invert, bool select, const TooN::SIM3<double>& viewTransform,
                                               const TooN::Matrix<4, 4, float>& projection,
                                               unsigned unprojectionTexture, const std::array<float, 4>& frustumRect,
                                               FrustumSelectionRenderer& selectionRenderer)
{
    // A generated name becomes a texture only once it has been bound, hence the second test. A
    // missing mask is logged and skipped rather than raised, so the caller is not told that
    // nothing was drawn.
    if (!named(mSelectionMaskTexnum) || !glIsTexture(mSelectionMaskTexnum)) {
        Tlog::line().markError() << __func__ << keyFrameTag(this) << ": not a texture: " << mSelectionMaskTexnum
                                 << std::endl;
        return;
    }
    const CVD::ImageRef size = cameraSizeOf(*this);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mSelectionMaskTexnum, 0);
    // The pass combines the new frustum with the previous mask, and sampling a texture while
    // drawing into it is undefined in GL. The old mask is therefore copied from the attached
    // framebuffer first and the pass reads the copy.
    unsigned copy = kNoGlName;
    GLObjectRegistry::genTextures(1, &copy, "applyFrustumBoolOpToSelectionMask selectionMaskCopyTexnum");
    try {
        glBindTexture(GL_TEXTURE_2D, copy);
        setTextureClampNearest();
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 0, 0, size.x, size.y, 0);
        const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &drawBuffer);
        glViewport(0, 0, size.x, size.y);
        glActiveTexture(GL_TEXTURE0);
        // Unit 0 carries the depth, unit 1 the unprojection and unit 2 the old mask. Without a
        // packed depth, unit 0 is bound to no texture and the pass is still drawn.
        glBindTexture(GL_TEXTURE_2D, named(mFusedDepthTexnumPacked) ? mFusedDepthTexnumPacked : 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, unprojectionTexture);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, copy);
        glActiveTexture(GL_TEXTURE0);

        FrustumSelectionUniforms uniforms;
        // Camera coordinates of this key frame to world (the inverse of mPose),
        // then into the selection camera.
        uniforms.keyFrameToSelection = columnOrderMatrix(viewTransform * mPose.inverse());
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                uniforms.projection[column * 4 + row] = projection(row, column);
        uniforms.frustumRect = frustumRect;
        uniforms.select = select;
        uniforms.invert = invert;
        selectionRenderer.drawFrustumSelection(uniforms, size);
    } catch (...) {
        // The temporary copy belongs to this call alone, so it is released here as well before the
        // error travels on.
        releaseTextureName(copy);
        flushGlObjectDeletions();
        throw;
    }
    // Unit 0 comes last so that it is the active one afterwards.
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    releaseTextureName(copy);
    flushGlObjectDeletions();
}

void Quince::cropFusedDepthToSelection(DepthFilterRenderer& depthFilterRenderer)
{
    const bool depthIsTexture = named(mFusedDepthTexnumPacked) && glIsTexture(mFusedDepthTexnumPacked);
    const bool maskIsTexture = named(mSelectionMaskTexnum) && glIsTexture(mSelectionMaskTexnum);
    // Both textures are needed; if both are missing, just the depth is reported.
    if (!depthIsTexture || !maskIsTexture) {
        if (!depthIsTexture)
            Tlog::line().markError() << __func__ << keyFrameTag(this)
                                     << ": depth not a texture: " << mFusedDepthTexnumPacked << std::endl;
        else
            Tlog::line().markError() << __func__ << keyFrameTag(this)
                                     << ": sel. mask not a texture: " << mSelectionMaskTexnum << std::endl;
        return;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSelectionMaskTexnum);
    // Pass 2 gets the mask and no weights, whereas clearLowWeightFusedDepth runs pass 1 with the
    // weights, a threshold and no mask. Both rewrite the packed depth in place, so what they
    // remove cannot be brought back from that texture.
    depthFilterRenderer.applyDepthFilterPass(2, mFusedDepthTexnumPacked, cameraSizeOf(*this), kNoGlName, 0.0f,
                                             mSelectionMaskTexnum);
    glBindTexture(GL_TEXTURE_2D, 0);
    mNeedsRedraw = true;
}

void Quince::releaseSelectionMask() { releaseTextureName(mSelectionMaskTexnum); }

void Quince::clearLowWeightFusedDepth(float threshold, DepthFilterRenderer& depthFilterRenderer)
{
    if (!named(mFusedDepthTexnumPacked))
        GS_RAISE_INTERNAL_ERROR("No fused depth to clear", kNoPackedDepth);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mWeightTexnum);
    depthFilterRenderer.applyDepthFilterPass(1, mFusedDepthTexnumPacked, cameraSizeOf(*this), mWeightTexnum,
                                             threshold, kNoGlName);
    glBindTexture(GL_TEXTURE_2D, 0);
    mNeedsRedraw = true;
}

void Quince::applyScale(double factor, PyramidResources& work, BufferAllocator& allocator, ThreadPool* /*pool*/)
{
    const CVD::ImageRef cameraSize = cameraSizeOf(*this);
    if (named(mFusedDepthTexnumPacked)) {
        CVD::ManagedImage<unsigned short> depth(cameraSize, &allocator);
        // The packed depth is scaled on the CPU: read back, multiplied, uploaded. Results are cut
        // to whole units and held at the 16-bit limit: 1001 times 1.5 becomes 1501, and 40000
        // times 2 becomes 65535 instead of wrapping round. An empty depth of 0 stays 0. The factor
        // must not be negative.
        readFusedDepthTextureFromGpu(depth, 0);
        for (int y = 0; y < cameraSize.y; ++y)
            for (int x = 0; x < cameraSize.x; ++x) {
                unsigned short& d = depth[CVD::ImageRef(x, y)];
                d = static_cast<unsigned short>(std::min(65535.0, double(d) * factor));
            }
        uploadFusedDepthTexture(depth, true);
    }
    // The inverse pose's translation is the camera centre in the world, so scaling it moves the
    // camera along with the scene: (100, 0, 50) times 2 becomes (200, 0, 100), with the rotation
    // unchanged. mPose is then derived from it so that the two remain inverses.
    TooN::SIM3<double> inverse = mInversePose;
    inverse.get_translation() *= factor;
    mInversePose = inverse;
    mPose = inverse.inverse();
    const float f = float(factor);
    for (TargetObservation& observation : mTargetObservations) {
        observation.X *= f;
        observation.Y *= f;
        observation.Z *= f;
    }
    for (auto& [id, tag] : mScanningAprilTags) {
        for (auto& corner : tag.corners)
            for (float& value : corner)
                value *= f;
        for (float& value : tag.center)
            value *= f;
    }
    for (int y = 0; y < mDepth.size().y; ++y)
        for (int x = 0; x < mDepth.size().x; ++x) {
            unsigned short& d = mDepth[CVD::ImageRef(x, y)];
            d = static_cast<unsigned short>(std::min(65535.0, double(d) * factor));
        }
    // Comes last, because the images are derived anew from the depth that has just been scaled.
    scene_hooks::rederiveKeyFrameImages()(*this, work, false, 1.0f);
    mNeedsRedraw = true;
}

namespace {

// Per-level textures made only for one read-back go again on leaving.
struct TemporaryFusedLevels {
    Quince& keyFrame;
    bool keep;
    // Runs on errors too, so a build or read-back that raises does not leave level textures
    // behind. With `keep` set, the levels stay for whoever had them before the call.
    ~TemporaryFusedLevels()
    {
        if (keep)
            return;
        for (int level = 1; level <= 4; ++level) {
            releaseTextureName(keyFrame.mFusedDepthLevelTexnums[level]);
            releaseTextureName(keyFrame.mFusionInfoLevelTexnums[level]);
        }
    }
};

// The returned reference points into the object that `holder` owns, so the caller has to keep
// `holder` alive for as long as it uses the helper.
const BasicCameraHelper& sourceCameraHelper(const Quince& keyFrame, CameraHelperCache& helpers,
                                            std::shared_ptr<BasicCameraHelper>& holder)
{
    if (!named(keyFrame.mFusedDepthTexnumPacked))
        GS_RAISE_INTERNAL_ERROR("No fused depth to update the key frame from", kNoPackedDepth);
    if (!keyFrame.mSourceCamera)
        GS_RAISE_INTERNAL_ERROR("Key frame has no source camera for its textures", kNoCamera);
    holder = helpers.findHelperFor(*keyFrame.mSourceCamera);
    if (!holder)
        GS_RAISE_INTERNAL_ERROR("No camera helper for the key frame's camera", kNoCamera);
    return *holder;
}

} // namespace

void Quince::readHalfSizeFusedDepthFromGpu(FusedLevelBuilder& fusedLevelBuilder, CameraHelperCache& helpers)
{
    const bool hadLevel1 = hasFusedDepthTexture(1);
    // Declared before the build, so that levels made by a build that fails halfway are released as
    // well. An existing level 1 is read as it is, without rebuilding.
    TemporaryFusedLevels release{*this, hadLevel1};
    if (!hadLevel1) {
        std::shared_ptr<BasicCameraHelper> holder;
        fusedLevelBuilder.buildFusedDepthLevels(*this, sourceCameraHelper(*this, helpers, holder), 1, true);
    }
    // The packed level 0 has the camera's size; the half-size depth image
    // takes level 1.
    const CVD::ImageRef half = halfOf(cameraSizeOf(*this));
    mDepth.resize(half);
    readFusedDepthTextureFromGpu(mDepth, 1);
}

bool Quince::updateDepthDataFromGpu(FusedLevelBuilder& fusedLevelBuilder, CameraHelperCache& helpers,
                                    PyramidResources& work)
{
    std::shared_ptr<BasicCameraHelper> holder;
    const BasicCameraHelper& helper = sourceCameraHelper(*this, helpers, holder);
    TemporaryFusedLevels release{*this, hasFusedDepthTexture(1)};
    // Builds the levels even if level 1 already exists, unlike readHalfSizeFusedDepthFromGpu, so
    // the read-back below reflects the present packed depth.
    fusedLevelBuilder.buildFusedDepthLevels(*this, helper, 3, true);
    mNeedsRedraw = true;
    const CVD::ImageRef half = halfOf(mSourceCamera->size);
    mDepth.resize(half);
    readFusedDepthTextureFromGpu(mDepth, 1);
    const float invalidFraction = scene_hooks::rederiveKeyFrameImages()(*this, work, true, 0.955f);
    // A fraction of exactly 0.955 still counts as success, while 0.96 returns false. By then
    // mDepth has already been replaced, so a false result does not mean the key frame is
    // unchanged.
    return invalidFraction <= 0.955f;
}
