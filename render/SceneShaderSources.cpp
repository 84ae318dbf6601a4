/*
 * Supplies the GLSL text of five programs, each a vertex and fragment pair, several of them joined
 * from shared snippets for depth packing, key-frame rays and key-frame colouring. Varyings tie the
 * two stages together, so renaming one means changing both texts of the pair. Key frames, meshes
 * and point clouds write colour and packed view depth to two outputs, while the image-based pair
 * writes weighted colour that the normalising pair later divides by the summed weight.
 */
#include "render/SceneShaderSources.h"

namespace scene_glsl {
namespace {

// Adds no separators: the snippets bring their own line breaks, which matter because an #if has to
// start on its own line.
std::string join(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* part : parts)
        text += part;
    return text;
}

// View depth (mm) into four 8-bit channels: with u = 4096 d / scale, the
// integer part in B (low) and A (high), the fraction times 65536 in R (low)
// and G (high). Read back as a little-endian word shifted right by 13, a
// scale of 32768 gives whole millimetres. A 1/1024 mm lift keeps a depth
// that single-precision arithmetic computes a hair below a whole millimetre
// (999.99994 for 1000) from reading back one millimetre short.
const char* const kDepthPacking = R"(
vec4 packViewDepth(float d, float scale)
{
    float u = 4096.0 * (max(d, 0.0) + 1.0 / 1024.0) / scale;
    float whole = floor(u);
    float part = floor(fract(u) * 65536.0);
    return vec4(mod(part, 256.0), floor(part / 256.0), mod(whole, 256.0), floor(whole / 256.0)) / 255.0;
}
)";

// Ray and texture coordinate of a key-frame pixel: from the pixel index for
// a pinhole camera, else from per-pixel buffers.
const char* const kKeyframeRay = R"(
attribute float aInFI0Z;
attribute vec2 aNcFJ0Z;
attribute vec2 aTeAV0Z;
uniform vec4 uLiFN0Z;
uniform vec2 uFrFO0Z;
void keyframeRay(out vec2 ray, out vec2 tex)
{
#if HAVFC0Z == 1
    float i = aInFI0Z + 0.1;
    float row = floor(i / uFrFO0Z.x);
    float column = floor(i - row * uFrFO0Z.x);
    ray = (vec2(column, row) - uLiFN0Z.zw) / uLiFN0Z.xy;
    tex = (vec2(column, row) + 0.5) / uFrFO0Z;
#else
    ray = aNcFJ0Z;
    tex = aTeAV0Z;
#endif
}
)";

// Key-frame colouring: quality threshold (1) or selection mask (2), then
// optionally the distance hue.
const char* const kKeyframeColouring = R"(
uniform sampler2D uQuEF0Z;
uniform sampler2D uSeEG0Z;
uniform sampler2D uDiFM0Z;
uniform float uQtEH0Z;
uniform float uDiFQ0Z;
vec4 reddened(vec4 c) { return c * vec4(1.0, 0.4, 0.4, 1.0) + vec4(0.2, 0.0, 0.0, 0.0); }
vec3 hueColour(float h)
{
    h = fract(h) * 6.0;
    vec3 c = clamp(vec3(abs(h - 3.0) - 1.0, 2.0 - abs(h - 2.0), 2.0 - abs(h - 4.0)), 0.0, 1.0);
    return c;
}
bool colourKeyframe(inout vec4 c, vec2 tex)
{
#if SELEE0Z == 1
    float q = texture2D(uQuEF0Z, tex).r;
    c = q >= uQtEH0Z ? c + vec4(0.2) : reddened(c);
#elif SELEE0Z == 2
    float s = texture2D(uSeEG0Z, tex).r;
    if (s > 0.25 && s <= 0.75)
        return false;
    c = s > 0.75 ? c + vec4(0.2) : reddened(c);
#endif
#if DISFF0Z == 1
    float x = min(1.0, 65535.0 * texture2D(uDiFM0Z, tex).r / uDiFQ0Z);
    c = vec4(hueColour(4.0 / 6.0 - 0.75 * x), c.a);
#endif
    return true;
}
)";

} // namespace

// For a pinhole camera the pixel index is split into row and column, with 0.1 added against
// rounding in the division: at width 640, index 1283 gives row 2, column 3. Depth scales a ray
// whose z is 1. Colour alpha below 0.999 forces depth to 0, and depth 0 puts the point at z 100
// with w 1, outside the clip volume, so it is not drawn.
const std::string& quinceVertex()
{
    static const std::string text = join({R"(//CC HAVFC0Z 0 1
//CC HAVFR0Z 0 1 2
)",
                                          kKeyframeRay, R"(
attribute float aDeFG0Z;
uniform mat4 uMoCF0Z;
uniform vec4 uMoFP0Z;
uniform float uPoCM0Z;
uniform sampler2D uDeDW0Z;
uniform sampler2D uRgFK0Z;
varying vec2 vTex;
varying float vViewDepth;
void main()
{
    vec2 ray;
    keyframeRay(ray, vTex);
#if HAVFR0Z == 0
    float d = aDeFG0Z;
#elif HAVFR0Z == 1
    float d = texture2DLod(uDeDW0Z, vTex, 0.0).r * 65535.0;
#else
    float d = dot(texture2DLod(uDeDW0Z, vTex, 0.0).rgb, vec3(7680.0, 480.0, 32.0));
#endif
    if (texture2DLod(uRgFK0Z, vTex, 0.0).a < 0.999)
        d = 0.0;
    vec4 p = vec4(d * ray, d, 1.0);
    vViewDepth = dot(uMoFP0Z, p);
    gl_Position = d == 0.0 ? vec4(0.0, 0.0, 100.0, 1.0) : uMoCF0Z * p;
    gl_PointSize = uPoCM0Z;
}
)"});
    return text;
}

// With mask tinting, values above 0.25 and up to 0.75 are discarded, so neither colour nor depth
// is written there. Distance colouring runs last and replaces the tinted rgb but keeps alpha; its
// hue goes from blue at distance 0 through green to just past red at uDiFQ0Z.
const std::string& quinceFragment()
{
    static const std::string text = join({R"(//CC SELEE0Z 0 1 2
//CC DISFF0Z 0 1
uniform bool uSeEY0Z;
uniform sampler2D uRgFK0Z;
uniform float uFaDL0Z;
varying vec2 vTex;
varying float vViewDepth;
)",
                                          kDepthPacking, kKeyframeColouring, R"(
void main()
{
    vec4 c = uSeEY0Z ? vec4(0.0, 1.0, 0.0, 0.7) : texture2D(uRgFK0Z, vTex);
    if (!colourKeyframe(c, vTex))
        discard;
    gl_FragData[0] = c;
    gl_FragData[1] = packViewDepth(vViewDepth, uFaDL0Z);
}
)"});
    return text;
}

// The pulled depth is divided by its own w and multiplied by the original w, so the perspective
// divide leaves the screen position alone and moves only the depth: eye depth 1000 is tested as
// 895. A pulled w within 0.1 of zero would make that division unstable, so z is then placed just
// outside the near plane.
const std::string& simpleMeshVertex()
{
    static const std::string text = R"(//CC LOGCI0Z 0 1
attribute vec3 aVeCA0Z;
attribute vec3 aVeCZ0Z;
uniform mat4 uMoCQ0Z;
uniform mat4 uPrCR0Z;
uniform vec3 uMeFA0Z;
varying vec3 vNormal;
varying float vEyeDepth;
varying float vMeasureDistance;
void main()
{
    vec4 eye = uMoCQ0Z * vec4(aVeCA0Z, 1.0);
    vNormal = (uMoCQ0Z * vec4(aVeCZ0Z, 0.0)).xyz;
    vEyeDepth = eye.z;
    vMeasureDistance = distance(aVeCA0Z, uMeFA0Z);
    gl_Position = uPrCR0Z * eye;
#if LOGCI0Z == 0
    // Lines and surfaces drawn on the scan stay in front of it: depth is
    // taken 105 mm nearer.
    vec4 pulled = uPrCR0Z * vec4(eye.xy, eye.z - 105.0, eye.w);
    gl_Position.z = abs(pulled.w) <= 0.1 ? -1.1 * gl_Position.w : pulled.z / pulled.w * gl_Position.w;
#endif
}
)";
    return text;
}

// Opacity runs from 0.4 where n.z is 0 or less to 0.85 where it is 1, before the flags lower it.
// The measuring fade reaches zero at 300 mm; at 150 mm its factor is (1 - 0.25) * 0.5 = 0.375.
// Packed depth uses the unshifted eye depth, so the 105 mm pull affects depth testing but not
// read-back.
const std::string& simpleMeshFragment()
{
    static const std::string text = join({R"(//CC LOGCI0Z 0 1
uniform vec4 uUnCL0Z;
uniform bool uSeEY0Z;
uniform bool uMeEZ0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
varying vec3 vNormal;
varying float vEyeDepth;
varying float vMeasureDistance;
)",
                                          kDepthPacking, R"(
void main()
{
    vec3 n = normalize(vNormal);
    vec4 c = vec4(uUnCL0Z.rgb * (max(n.z, 0.0) * 0.5 + 0.5), max(1.0 - (1.0 - n.z) * (1.0 - n.z), 0.0) * 0.45 + 0.4);
    if ((uSeEY0Z || uMeEZ0Z) && mod(gl_FragCoord.x + gl_FragCoord.y, 20.0) < 10.0)
        c.rgb *= 0.5;
    if (uSeEY0Z)
        c.a *= 0.4;
    if (uMeEZ0Z) {
        float r = vMeasureDistance / 300.0;
        c.a *= clamp(1.0 - r * r, 0.0, 1.0) * 0.5;
    }
#if LOGCI0Z == 1
    gl_FragDepth = log(max(vEyeDepth - 105.0, 1.0) / uNeCN0Z) / uLoCP0Z;
#endif
    gl_FragData[0] = c;
    gl_FragData[1] = packViewDepth(vEyeDepth, 32768.0);
}
)"});
    return text;
}

// Uses the built-in model-view and projection matrices, which must be loaded before drawing; the
// other programs take their matrices as uniforms.
const std::string& simplePointCloudVertex()
{
    static const std::string text = R"(
attribute vec3 aVeFV0Z;
attribute vec3 aCoFW0Z;
uniform mat4 uPoFX0Z;
varying vec3 vColour;
varying float vViewDepth;
void main()
{
    vec4 view = gl_ModelViewMatrix * uPoFX0Z * vec4(aVeFV0Z, 1.0);
    vViewDepth = view.z;
    vColour = aCoFW0Z;
    gl_Position = gl_ProjectionMatrix * view;
    gl_PointSize = 1.0;
}
)";
    return text;
}

// The literal 32768 repeats kDepthPackingScale. Key-frame programs take their scale from uFaDL0Z,
// which must agree for one read-back to decode both.
const std::string& simplePointCloudFragment()
{
    static const std::string text = join({R"(
varying vec3 vColour;
varying float vViewDepth;
)",
                                          kDepthPacking, R"(
void main()
{
    gl_FragData[0] = vec4(vColour, 1.0);
    gl_FragData[1] = packViewDepth(vViewDepth, 32768.0);
}
)"});
    return text;
}

// With the default depth range, window depth becomes log(z / uNeCN0Z) / uLoCP0Z, the same curve
// the logarithmic mesh variant writes to gl_FragDepth, so both can share a depth buffer.
// Multiplying by clip.w cancels the perspective divide. The 100 mm offset follows the copy into
// vViewDepth, so packed depth stays unshifted.
const std::string& quinceImageBasedVertex()
{
    static const std::string text = join({R"(//CC HAVFC0Z 0 1
//CC Z_OFE0Z 0 1
)",
                                          kKeyframeRay, R"(
attribute float aDeFG0Z;
uniform mat4 uMoCF0Z;
uniform vec4 uMoFP0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
varying vec2 vTex;
varying float vViewDepth;
varying float vOwnDepth;
void main()
{
    vec2 ray;
    keyframeRay(ray, vTex);
    float d = aDeFG0Z;
    vec4 p = vec4(d * ray, d, 1.0);
    float z = dot(uMoFP0Z, p);
    vViewDepth = z;
    vOwnDepth = d;
    vec4 clip = uMoCF0Z * p;
#if Z_OFE0Z == 1
    z -= 100.0;
#endif
    clip.z = (2.0 * log(max(z, 1.0) / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
    gl_Position = clip;
}
)"});
    return text;
}

// Variant 1 of DEPFD0Z writes no colour and serves the depth buffer alone. Validity is taken
// before tinting, which can add 0.2 to alpha: 0.9 would become 1.1 and floor to 1 instead of 0. At
// t 0.5 and own depth 1000 the weight is 0.3125 * 0.25, about 0.078; below 500 mm the distance
// factor stays at 2.
const std::string& quinceImageBasedFragment()
{
    static const std::string text = join({R"(//CC DEPFD0Z 0 1 2
//CC SELEE0Z 0 1 2
//CC DISFF0Z 0 1
uniform sampler2D uRgFK0Z;
uniform sampler2D uWeFL0Z;
uniform float uFaDL0Z;
varying vec2 vTex;
varying float vViewDepth;
varying float vOwnDepth;
)",
                                          kDepthPacking, kKeyframeColouring, R"(
void main()
{
#if DEPFD0Z == 2
    gl_FragData[0] = packViewDepth(vViewDepth, uFaDL0Z);
#elif DEPFD0Z == 0
    float t = texture2D(uWeFL0Z, vTex).r;
    float shaped = 0.25 * t + 0.75 * t * t;
    vec4 c = texture2D(uRgFK0Z, vTex);
    float weight = shaped * 0.25 * min(1000.0 / vOwnDepth, 2.0);
    float valid = floor(c.a);
    if (!colourKeyframe(c, vTex))
        discard;
    gl_FragData[0] = vec4(c.rgb, weight * valid);
#endif
}
)"});
    return text;
}

const std::string& normalizeAlphaVertex()
{
    static const std::string text = R"(
attribute vec3 aVeCA0Z;
attribute vec2 aTeAV0Z;
uniform mat4 uMoCF0Z;
varying vec2 vTex;
void main()
{
    vTex = aTeAV0Z;
    gl_Position = uMoCF0Z * vec4(aVeCA0Z, 1.0);
}
)";
    return text;
}

// Expects rgb to hold summed colour times weight and alpha the summed weights: red 0.8 at weight
// 0.25 plus 0.2 at 0.125 gives 0.225 / 0.375 = 0.6. Zero alpha means nothing accumulated, and the
// branch avoids dividing by it.
const std::string& normalizeAlphaFragment()
{
    static const std::string text = R"(
uniform sampler2D uSoBZ0Z;
uniform float uBaFB0Z;
varying vec2 vTex;
void main()
{
    vec4 s = texture2D(uSoBZ0Z, vTex);
    gl_FragColor = s.a == 0.0 ? vec4(0.0, 0.0, 0.0, uBaFB0Z) : vec4(s.rgb / s.a, 1.0);
}
)";
    return text;
}

} // namespace scene_glsl
