/*
 * Keeps a voxel volume in atlas textures and blends one key frame at a time into it on the GPU.
 * allocate() creates the textures, framebuffer, program and quad, and has to run before
 * fuseQuince(), upload() or readBack(). fuseQuince() walks the atlas in groups: it copies a group
 * to the scratch textures, then draws the quad so that the fragment shader reads the copies and
 * writes the originals. upload() and readBack() move two bytes per voxel between the atlas and a
 * processor grid through forEachSliceRow(). Grid size and atlas size tie these together, since
 * they fix which slice lies in which tile.
 */
#include "render/overlay/VoxelFusion.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "sensors/CameraHelper.h"

namespace {

// Bounds the sampler name table, the draw buffer array in fuseQuince() and the outputs written in
// the shader, whose NUMAZ0Z list also ends at 8. A larger value needs all of them extended
// together.
constexpr int kMaxTargets = 8;
// Unit on which scratch textures are bound as copy destinations. It lies apart from units 0 and 1
// (depth, weight) and 2 to 9 (copies), so binding there leaves the shader's inputs alone.
constexpr int kScratchUnit = 31;
constexpr int kFirstCopyUnit = 2;

// Keys of the program's constants and uniforms.
constexpr int kConstantTargets = 30;
constexpr int kConstantTangential = 31;
constexpr int kDepthSampler = 100;
constexpr int kWeightSampler = 101;
constexpr int kFirstCopySampler = 102;  // .. 109
constexpr int kIntrinsics = 110;
constexpr int kRadial = 111;
constexpr int kTangential = 112;
constexpr int kImageSize = 113;
constexpr int kAtlasSizeKey = 114;
constexpr int kNormalisingDivisor = 115;
constexpr int kDepthScale = 116;
constexpr int kDistanceGain = 117;
constexpr int kDistanceClamp = 118;
constexpr int kWeightDivisor = 119;
constexpr int kSide = 120;
constexpr int kTilesPerRow = 121;
constexpr int kResolution = 122;
constexpr int kFirstSlice = 123;

// Entry i belongs to output gl_FragData[i], uniform key kFirstCopySampler + i and texture unit
// kFirstCopyUnit + i, so the order here must follow the shader's.
const char* const kCopySamplers[kMaxTargets] = {"uExBD0Z", "uExBE0Z", "uExBF0Z", "uExBG0Z",
                                                "uExBH0Z", "uExBI0Z", "uExBJ0Z", "uExBK0Z"};

// Places the quad only. The fragment shader takes its position from gl_FragCoord, so no texture
// coordinate is passed on.
const char* const kVertex = R"(
attribute vec3 aVeCA0Z;
uniform mat4 uMoCF0Z;
void main()
{
    gl_Position = uMoCF0Z * vec4(aVeCA0Z, 1.0);
}
)";

// A fragment is one atlas texel, thus one voxel per output. With n = 128 and T = 1024, texel (300,
// 130) is tile (2, 1), voxel (44, 2) and slice uSlBY0Z + 10. fuse() keeps a weighted mean:
// distance 0.5 at weight 0.2 met by target 1 at gain 0.2 gives 0.75 at weight 0.4, stored as red
// 0.875. Points far behind the surface, outside the image or beside a depth below 10 get gain 0,
// which keeps the old mean. The bound of size - 1.01 keeps base + 1 inside the image: at width
// 640, base reaches 638.
const char* const kFragment = R"(//CC NUMAZ0Z 1 2 3 4 5 6 7 8
//CC HAVEP0Z 0 1
uniform mat4 uPoFX0Z;
uniform sampler2D uObBB0Z;
uniform sampler2D uObBC0Z;
uniform sampler2D uExBD0Z;
#if NUMAZ0Z > 1
uniform sampler2D uExBE0Z;
#endif
#if NUMAZ0Z > 2
uniform sampler2D uExBF0Z;
#endif
#if NUMAZ0Z > 3
uniform sampler2D uExBG0Z;
#endif
#if NUMAZ0Z > 4
uniform sampler2D uExBH0Z;
#endif
#if NUMAZ0Z > 5
uniform sampler2D uExBI0Z;
#endif
#if NUMAZ0Z > 6
uniform sampler2D uExBJ0Z;
#endif
#if NUMAZ0Z > 7
uniform sampler2D uExBK0Z;
#endif
uniform vec4 uLiBL0Z;
uniform vec3 uDiBM0Z;
uniform vec2 uTaBN0Z;
uniform vec2 uObBU0Z;
uniform vec2 uBiBT0Z;
uniform float uMuBO0Z;
uniform float uTaBP0Z;
uniform float uReBQ0Z;
uniform float uScBR0Z;
uniform float uWeBS0Z;
uniform float uVoBV0Z;
uniform int uSlBW0Z;
uniform int uReBX0Z;
uniform int uSlBY0Z;

float depthTexel(vec2 p)
{
    return texture2D(uObBB0Z, (p + 0.5) / uObBU0Z).r * 65535.0;
}
float weightTexel(vec2 p)
{
    return texture2D(uObBC0Z, (p + 0.5) / uObBU0Z).r;
}

// One voxel's new (distance, weight) from its previous texel and its point in
// the key frame's camera.
vec4 fuse(vec4 previous, vec3 c)
{
    float gain = 0.0;
    float target = 0.0;
    if (c.z >= 15.0) {
        vec2 xy = c.xy / c.z;
        float r2 = dot(xy, xy);
        vec2 d = xy * (1.0 + r2 * (uDiBM0Z.x + r2 * (uDiBM0Z.y + r2 * uDiBM0Z.z)));
#if HAVEP0Z == 1
        d += vec2(2.0 * uTaBN0Z.x * xy.x * xy.y + uTaBN0Z.y * (r2 + 2.0 * xy.x * xy.x),
                  2.0 * uTaBN0Z.y * xy.x * xy.y + uTaBN0Z.x * (r2 + 2.0 * xy.y * xy.y));
#endif
        vec2 pixel = uLiBL0Z.xy * d + uLiBL0Z.zw;
        if (pixel.x >= 0.0 && pixel.y >= 0.0 && pixel.x <= uObBU0Z.x - 1.01 && pixel.y <= uObBU0Z.y - 1.01) {
            // The four pixels around the sample, read at their centres and
            // blended here, so the texture's own filtering plays no part.
            vec2 base = floor(pixel);
            vec2 f = pixel - base;
            float a = depthTexel(base);
            float b = depthTexel(base + vec2(1.0, 0.0));
            float e = depthTexel(base + vec2(0.0, 1.0));
            float g = depthTexel(base + vec2(1.0, 1.0));
            float w = mix(mix(weightTexel(base), weightTexel(base + vec2(1.0, 0.0)), f.x),
                          mix(weightTexel(base + vec2(0.0, 1.0)), weightTexel(base + vec2(1.0, 1.0)), f.x), f.y);
            if (min(min(a, b), min(e, g)) >= 10.0 && w >= 0.01) {
                float depth = mix(mix(a, b, f.x), mix(e, g, f.x), f.y);
                float k = 1.0 / (depth + 1.0);
                float sd = clamp((depth - c.z) * uReBQ0Z * k * min(5.0, uTaBP0Z * k), -uScBR0Z, uScBR0Z);
                float scaled = sd / uMuBO0Z;
                target = clamp(scaled, -1.0, 1.0);
                gain = scaled < -1.0 ? 0.0 : w / uWeBS0Z;
            }
        }
    }
    float known = previous.g;
    float distance = 2.0 * previous.r - 1.0;
    float total = gain + known;
    float fused = (distance * known + gain * target) / (total < 0.0001 ? 1.0 + total : total);
    return vec4(fused * 0.5 + 0.5, min(total, 1.0), 0.0, 0.0);
}

void main()
{
    float n = float(uReBX0Z);
    float tiles = float(uSlBW0Z);
    vec2 texel = floor(gl_FragCoord.xy);
    vec2 tile = floor(texel / n);
    vec2 voxel = texel - tile * n;
    float slice = float(uSlBY0Z) + tile.y * tiles + tile.x;
    float s = uVoBV0Z / n;
    vec3 c = (uPoFX0Z * vec4(voxel.x * s, voxel.y * s, slice * s, 1.0)).xyz;
    // The same texel of the next texture of the group lies (T / n)^2 slices on.
    vec3 next = uPoFX0Z[2].xyz * (tiles * tiles * s);
    vec2 uv = gl_FragCoord.xy / uBiBT0Z;
    gl_FragData[0] = fuse(texture2D(uExBD0Z, uv), c);
#if NUMAZ0Z > 1
    gl_FragData[1] = fuse(texture2D(uExBE0Z, uv), c + next);
#endif
#if NUMAZ0Z > 2
    gl_FragData[2] = fuse(texture2D(uExBF0Z, uv), c + 2.0 * next);
#endif
#if NUMAZ0Z > 3
    gl_FragData[3] = fuse(texture2D(uExBG0Z, uv), c + 3.0 * next);
#endif
#if NUMAZ0Z > 4
    gl_FragData[4] = fuse(texture2D(uExBH0Z, uv), c + 4.0 * next);
#endif
#if NUMAZ0Z > 5
    gl_FragData[5] = fuse(texture2D(uExBI0Z, uv), c + 5.0 * next);
#endif
#if NUMAZ0Z > 6
    gl_FragData[6] = fuse(texture2D(uExBJ0Z, uv), c + 6.0 * next);
#endif
#if NUMAZ0Z > 7
    gl_FragData[7] = fuse(texture2D(uExBK0Z, uv), c + 7.0 * next);
#endif
}
)";

// Writes the generated name through the reference into the caller's vector slot. The four-channel
// format matches the RGBA transfers of upload() and readBack(), although a voxel fills only red
// and green.
void makeVolumeTexture(unsigned int& name, const char* label, int size)
{
    GLObjectRegistry::genTextures(1, &name, label);
    allocateTexture2D(name, GL_RGBA8, size, size, GL_RGBA, GL_UNSIGNED_BYTE);
}

} // namespace

VoxelFusion::VoxelFusion() : mProgram("VoxelFusion") {}

VoxelFusion::~VoxelFusion()
{
    // The quad and the program are dropped here because releaseVolume() leaves them for the next
    // allocate().
    mQuad.clear();
    mProgram.clear(true);
    releaseVolume();
    mAtlasTextures.shrink_to_fit();
    mScratchTextures.shrink_to_fit();
}

// The count starts at 0, so a query that GL rejects yields 0: allocate() then still makes one
// scratch texture, while fuseQuince() raises an error.
int VoxelFusion::drawBufferCount()
{
    GLint maxDrawBuffers = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers);
    return std::min(static_cast<int>(maxDrawBuffers), kMaxTargets);
}

void VoxelFusion::loadProgram()
{
    // The program outlives releaseVolume(), so a second allocate() finds it valid and registers
    // nothing again.
    if (mProgram.isValid())
        return;
    mProgram.loadShader(kVertex, kFragment);
    mProgram.mapCompileTimeConstant("NUMAZ0Z", kConstantTargets);
    mProgram.mapCompileTimeConstant("HAVEP0Z", kConstantTangential);
    mProgram.registerUniform("uObBB0Z", kDepthSampler);
    mProgram.registerUniform("uObBC0Z", kWeightSampler);
    // All eight samplers are registered once, although a variant with fewer targets declares only
    // the first few of them.
    for (int i = 0; i < kMaxTargets; ++i)
        mProgram.registerUniform(kCopySamplers[i], kFirstCopySampler + i);
    const std::pair<const char*, int> uniforms[] = {
        {"uLiBL0Z", kIntrinsics},       {"uDiBM0Z", kRadial},       {"uTaBN0Z", kTangential},
        {"uObBU0Z", kImageSize},        {"uBiBT0Z", kAtlasSizeKey}, {"uMuBO0Z", kNormalisingDivisor},
        {"uTaBP0Z", kDepthScale},       {"uReBQ0Z", kDistanceGain}, {"uScBR0Z", kDistanceClamp},
        {"uWeBS0Z", kWeightDivisor},    {"uVoBV0Z", kSide},         {"uSlBW0Z", kTilesPerRow},
        {"uReBX0Z", kResolution},       {"uSlBY0Z", kFirstSlice}};
    for (const auto& [name, key] : uniforms)
        mProgram.registerUniform(name, key);
}

// The layout is checked before the old volume is released, so a refused call leaves the existing
// one as it was. A valid call replaces the volume and loses its contents.
void VoxelFusion::allocate(int n, int atlasSize)
{
    if (!isValidVoxelAtlasLayout(n, atlasSize))
        GS_RAISE_INTERNAL_ERROR_DETAIL("VoxelFusion::allocate: invalid atlas layout", voxel_fusion_lines::kBadLayout,
                                       std::to_string(n) + " / " + std::to_string(atlasSize));
    // Has to come before the vectors are reassigned, or the names of the old textures would be
    // overwritten without being released.
    releaseVolume();
    // Both sizes must be set before slicesPerTexture() is called, which divides one by the other.
    mGridSize = n;
    mAtlasSize = atlasSize;
    // With n = 256 and T = 1024 a texture holds 4 x 4 = 16 slices, so 256 / 16 = 16 textures are
    // made.
    const int textures = n / slicesPerTexture();
    mAtlasTextures.assign(static_cast<std::size_t>(textures), kNoName);
    for (auto& name : mAtlasTextures)
        makeVolumeTexture(name, "VoxelFusion atlas texture", atlasSize);
    // One scratch texture for each atlas texture that a single draw can write: 8 draw buffers and
    // 16 textures need 8, while 8 draw buffers and 2 textures need only 2.
    const int scratch = std::min(std::max(drawBufferCount(), 1), textures);
    mScratchTextures.assign(static_cast<std::size_t>(scratch), kNoName);
    for (auto& name : mScratchTextures)
        makeVolumeTexture(name, "VoxelFusion scratch texture", atlasSize);

    // A zeroed grid: distance byte 0, weight 0.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    mFramebuffer.bind("VoxelFusion framebuffer", GL_FRAMEBUFFER);
    mHasFramebuffer = true;
    GLfloat clearColour[4];
    // The clear colour is context state that other drawing may rely on, so it is read here and put
    // back after the clears.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0, 0, 0, 0);
    const GLenum attachment0 = GL_COLOR_ATTACHMENT0;
    // Each atlas texture is cleared alone on attachment 0, so one output is enough; fuseQuince()
    // sets its own list for every group.
    glDrawBuffers(1, &attachment0);
    // The scratch textures are not cleared, because fuseQuince() copies over their whole area
    // before the shader samples them.
    for (unsigned int name : mAtlasTextures) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Detaches the last cleared texture, so the framebuffer does not keep hold of it.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

    loadProgram();
    // Filled on the first allocate() only, as the quad survives releaseVolume().
    if (mQuad.isEmpty()) {
        mQuad.clear();
        // Corners in triangle strip order over the unit square. The first triangle runs clockwise,
        // a back face under GL's default winding, so the draw depends on culling being disabled.
        mQuad.addVertex(0, 0, 0, 0, 0);
        mQuad.addVertex(0, 1, 0, 0, 1);
        mQuad.addVertex(1, 0, 0, 1, 0);
        mQuad.addVertex(1, 1, 0, 1, 1);
    }
}

void VoxelFusion::releaseVolume()
{
    // The names must be handed over before the vectors are cleared, since nothing else here holds
    // them.
    for (auto& name : mAtlasTextures)
        releaseTextureName(name);
    for (auto& name : mScratchTextures)
        releaseTextureName(name);
    mAtlasTextures.clear();
    mScratchTextures.clear();
    mFramebuffer.release();
    mHasFramebuffer = false;
    // With a grid size of 0, tilesPerRow() would divide by zero, so neither it nor
    // slicesPerTexture() may be called until the next allocate().
    mGridSize = mAtlasSize = 0;
}

// Checks everything first, so an error leaves the atlas and the bindings untouched. The pose takes
// volume coordinates to the key frame's camera, in the same unit as the raw 16-bit depth, because
// the shader subtracts one from the other.
void VoxelFusion::fuseQuince(unsigned int depthTexture, unsigned int weightTexture, const BasicCameraHelper& camera,
                             int level, const TooN::SIM3<double>& pose, float side)
{
    if (!isValidVoxelAtlasLayout(mGridSize, mAtlasSize))
        GS_RAISE_INTERNAL_ERROR("VoxelFusion::fuseQuince: invalid atlas layout", voxel_fusion_lines::kBadLayout);
    if (mAtlasTextures.empty())
        GS_RAISE_INTERNAL_ERROR("VoxelFusion::fuseQuince: no atlas texture", voxel_fusion_lines::kNoAtlas);
    if (!mHasFramebuffer)
        GS_RAISE_INTERNAL_ERROR("VoxelFusion::fuseQuince: no framebuffer", voxel_fusion_lines::kNoFramebuffer);
    const BasicCamera& model = *camera.camera;
    // The shift rounds down: 641 x 481 at level 1 becomes 320 x 240. The shader divides pixel
    // positions by this size, so both input textures must show the image at that level.
    const CVD::ImageRef size(model.size.x >> level, model.size.y >> level);

    GLint previousDraw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    const int c = drawBufferCount();
    if (c <= 0)
        GS_RAISE_INTERNAL_ERROR("VoxelFusion::fuseQuince: no draw buffers", voxel_fusion_lines::kNoDrawBuffers);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    if (units < c)
        GS_RAISE_INTERNAL_ERROR("VoxelFusion::fuseQuince: fewer texture units than draw buffers",
                                voxel_fusion_lines::kTooFewTextureUnits);
    // allocate() sized the scratch set by the same draw buffer count, so this fails if the count
    // has since grown and a group would need more copies than exist.
    if (static_cast<int>(mScratchTextures.size()) < std::min(c, static_cast<int>(mAtlasTextures.size())))
        GS_RAISE_INTERNAL_ERROR("VoxelFusion::fuseQuince: fewer scratch textures than draw buffers",
                                voxel_fusion_lines::kTooFewTextureUnits);

    // GL_FRAMEBUFFER binds the draw and the read target together. Both are needed: the quad is
    // drawn into the atlas, and the scratch copies are read from it.
    mFramebuffer.bind("VoxelFusion framebuffer", GL_FRAMEBUFFER);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    for (int i = 0; i < c; ++i)
        glFramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, 0, 0);

    // The viewport must equal the texture size, so that the quad yields one fragment per texel and
    // gl_FragCoord gives atlas positions directly.
    glViewport(0, 0, mAtlasSize, mAtlasSize);
    const std::array<float, 16> poseMatrix = sim3ToGlMatrix(pose);
    glDisable(GL_DEPTH_TEST);
    // The shader already writes the finished mean; GL blending would mix it with the old texel a
    // second time.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // While no buffer is bound, GL takes attribute pointers as client memory; one left bound by
    // earlier drawing would turn them into offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, weightTexture);

    // The second argument is a position in the value list at the top of the fragment shader, not
    // the value: c = 8 passes 7, which is the entry 8. For HAVEP0Z position and value coincide.
    mProgram.selectCompileTimeConstant(kConstantTargets, c - 1);
    mProgram.selectCompileTimeConstant(kConstantTangential, model.hasTangentialDistortion() ? 1 : 0);
    // Uniform values go to the program in use, so the variant must be selected and bound before
    // they are set.
    mProgram.bind();
    // Maps the unit square of the quad to the whole of clip space, and so to the full viewport.
    const GlMatrix4 screen = orthographicMatrix(0, 1, 0, 1, -1, 1);
    const TooN::Vector<4, float> intrinsics = model.intrinsicsAtLevel(static_cast<std::uint8_t>(level));
    const TooN::Vector<5, float> distortion = model.distortionCoefficients();
    // The first three coefficients are the radial terms, applied to r2, its square and its cube;
    // the last two are the tangential terms.
    const float radial[3] = {distortion[0], distortion[1], distortion[2]};
    const float tangential[2] = {distortion[3], distortion[4]};
    const float imageSize[2] = {static_cast<float>(size.x), static_cast<float>(size.y)};
    const float atlas[2] = {static_cast<float>(mAtlasSize), static_cast<float>(mAtlasSize)};
    // The shader multiplies by the first two values and adds the last two, so the order is both
    // focal lengths, then the centre.
    const float lin[4] = {intrinsics[0], intrinsics[1], intrinsics[2], intrinsics[3]};
    mProgram.setUniformMatrix(ShaderObject::kUniformScreenTransform, screen.data(), 4, true);
    mProgram.setUniformMatrix(ShaderObject::kUniformPose, poseMatrix.data(), 4, true);
    mProgram.setUniformInt(kDepthSampler, 0, true);
    mProgram.setUniformInt(kWeightSampler, 1, true);
    mProgram.setUniformVector(kIntrinsics, lin, 4, true);
    mProgram.setUniformVector(kRadial, radial, 3, true);
    // With HAVEP0Z 0 the shader never reads this uniform, so the GLSL compiler may drop it from
    // the program.
    mProgram.setUniformVector(kTangential, tangential, 2, false);
    mProgram.setUniformVector(kImageSize, imageSize, 2, true);
    mProgram.setUniformVector(kAtlasSizeKey, atlas, 2, true);
    mProgram.setUniformFloat(kNormalisingDivisor, static_cast<float>(voxelfusion::kNormalisingDivisor), true);
    mProgram.setUniformFloat(kDepthScale, static_cast<float>(voxelfusion::kDepthScale), true);
    mProgram.setUniformFloat(kDistanceGain, static_cast<float>(voxelfusion::kDistanceGain), true);
    mProgram.setUniformFloat(kDistanceClamp, static_cast<float>(voxelfusion::kDistanceClamp), true);
    mProgram.setUniformFloat(kWeightDivisor, static_cast<float>(voxelfusion::kWeightDivisor), true);
    // Edge length of the whole volume; the shader divides it by n to get the spacing of voxels.
    mProgram.setUniformFloat(kSide, side, true);
    mProgram.setUniformInt(kTilesPerRow, tilesPerRow(), true);
    mProgram.setUniformInt(kResolution, mGridSize, true);

    const int textures = static_cast<int>(mAtlasTextures.size());
    // Rounds up so that a partial group is drawn as well: 16 textures with c = 6 give (16 + 5) / 6
    // = 3 groups, of 6, 6 and 4.
    const int groups = (textures + c - 1) / c;
    for (int g = 0; g < groups; ++g) {
        const int attached = std::min(c, textures - g * c);
        GLenum buffers[kMaxTargets];
        // Runs over all c slots, not just the attached ones, so that a short last group detaches
        // what the previous group left in the higher slots.
        for (int i = 0; i < c; ++i) {
            const auto attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
            const unsigned int name = i < attached ? mAtlasTextures[static_cast<std::size_t>(g * c + i)] : 0;
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, name, 0);
            // Outputs without a texture are not written.
            buffers[i] = i < attached ? attachment : GL_NONE;
        }
        glDrawBuffers(c, buffers);

        glActiveTexture(GL_TEXTURE0 + kScratchUnit);
        // Copies must be taken before the draw: sampling a texture that is also a render target
        // gives undefined results in GL. glReadBuffer picks which attachment the copy reads.
        for (int i = 0; i < attached; ++i) {
            glBindTexture(GL_TEXTURE_2D, mScratchTextures[static_cast<std::size_t>(i)]);
            glReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i));
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, mAtlasSize, mAtlasSize);
        }
        glBindTexture(GL_TEXTURE_2D, 0);

        for (int i = 0; i < c; ++i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kFirstCopyUnit + i));
            // Slots beyond the attached ones get no texture. The shader still computes those
            // outputs, but GL_NONE discards them.
            glBindTexture(GL_TEXTURE_2D, i < attached ? mScratchTextures[static_cast<std::size_t>(i)] : 0);
            mProgram.setUniformInt(kFirstCopySampler + i, kFirstCopyUnit + i, false);
        }
        glActiveTexture(GL_TEXTURE0);
        // Slice held by tile (0, 0) of the group's first texture. With n = 256, T = 1024 and c =
        // 8, group 1 starts at 8 * 1 * 16 = 128.
        mProgram.setUniformInt(kFirstSlice, c * g * slicesPerTexture(), true);
        mQuad.draw(mProgram, GL_TRIANGLE_STRIP);
    }

    mProgram.disableAttributes();
    for (int i = 0; i < c; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kFirstCopyUnit + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
}

// Keeps upload() and readBack() from running past the grid's storage. After releaseVolume() the
// size is 0, which a grid with n = 0 would match, so the empty atlas is tested too.
void VoxelFusion::requireGrid(const VoxelGrid& grid) const
{
    if (grid.storage == nullptr || grid.n != mGridSize || mAtlasTextures.empty())
        GS_RAISE_INTERNAL_ERROR("VoxelFusion: the grid does not match the volume", voxel_fusion_lines::kGridMismatch);
}

namespace {

// Calls visit(slice, texel offset in the texture's RGBA bytes) for every row
// start of every slice of texture j.
template <class Visit>
void forEachSliceRow(int j, int n, int atlasSize, Visit visit)
{
    // visit also receives the row y, between the slice and the offset. For n = 128, T = 1024, j =
    // 1 and t = 10 the slice is 74 in tile (2, 1), and row y = 2 starts at ((128 + 2) * 1024 +
    // 256) * 4 = 533504.
    const int tiles = atlasSize / n;
    for (int t = 0; t < tiles * tiles; ++t) {
        const int slice = j * tiles * tiles + t;
        const int tx = t % tiles, ty = t / tiles;
        for (int y = 0; y < n; ++y)
            visit(slice, y, (static_cast<std::size_t>(ty * n + y) * atlasSize + static_cast<std::size_t>(tx * n)) * 4);
    }
}

} // namespace

// Builds each texture in one processor-side buffer and sends it whole. The buffer is reused, as
// the tiles cover the same texels every time; blue and alpha stay 0.
void VoxelFusion::upload(const VoxelGrid& grid)
{
    requireGrid(grid);
    const int n = mGridSize;
    std::vector<unsigned char> texels(static_cast<std::size_t>(mAtlasSize) * mAtlasSize * 4, 0);
    for (std::size_t j = 0; j < mAtlasTextures.size(); ++j) {
        forEachSliceRow(static_cast<int>(j), n, mAtlasSize, [&](int slice, int y, std::size_t at) {
            // Two bytes a voxel, slice after slice: for n = 128, slice 1 and row 2 the row starts
            // at byte 2 * (16384 + 256) = 33280.
            const unsigned char* row = grid.storage + 2 * (static_cast<std::size_t>(slice) * n * n
                                                           + static_cast<std::size_t>(y) * n);
            for (int x = 0; x < n; ++x) {
                texels[at + 4 * x] = row[2 * x];
                texels[at + 4 * x + 1] = row[2 * x + 1];
            }
        });
        glBindTexture(GL_TEXTURE_2D, mAtlasTextures[j]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mAtlasSize, mAtlasSize, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The inverse of upload(), with the same row walk. The grid is const, but the bytes its storage
// points to are overwritten.
void VoxelFusion::readBack(const VoxelGrid& grid)
{
    requireGrid(grid);
    const int n = mGridSize;
    std::vector<unsigned char> texels(static_cast<std::size_t>(mAtlasSize) * mAtlasSize * 4);
    for (std::size_t j = 0; j < mAtlasTextures.size(); ++j) {
        glBindTexture(GL_TEXTURE_2D, mAtlasTextures[j]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Waits until earlier draws into the texture are done, then fills the whole buffer, so no
        // texel from the previous texture remains in it.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        forEachSliceRow(static_cast<int>(j), n, mAtlasSize, [&](int slice, int y, std::size_t at) {
            unsigned char* row = grid.storage + 2 * (static_cast<std::size_t>(slice) * n * n
                                                     + static_cast<std::size_t>(y) * n);
            for (int x = 0; x < n; ++x) {
                row[2 * x] = texels[at + 4 * x];
                row[2 * x + 1] = texels[at + 4 * x + 1];
            }
        });
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}
