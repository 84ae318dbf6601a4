#include "render/CaptureShaderSources.h"

namespace capture_glsl {
namespace {

// Depth held in textures: the four encodings and their readers and writers.
// The fused key-frame depth is always nibble-packed with a range of 8192 mm.
const char* const kDepthCodec = R"(
float unpackNibble(vec4 t, float range)
{
    float major = range / 16.0;
    float minor = range / 256.0;
    return dot(t.xyz, vec3(15.0 * major, 15.0 * minor, minor));
}
vec4 packNibble(float d, float range)
{
    float major = range / 16.0;
    float minor = range / 256.0;
    float high = floor(d / major);
    float rest = (d - high * major) / minor;
    return vec4(high / 15.0, floor(rest) / 15.0, fract(rest), 0.0);
}
float unpackFixed(vec4 t)
{
    return dot(t, vec4(5.96046e-08, 1.52588e-05, 0.00390625, 1.0)) * 16384.0;
}
vec4 packFixed(float d)
{
    vec4 f = fract((d / 16384.0) * vec4(1.67772e+07, 65536.0, 256.0, 1.0));
    return f - f.xxyz * vec4(0.0, 0.00390625, 0.00390625, 0.00390625);
}
)";

// Reader of the depth encoding the program was built for.
const char* const kSourceDepthReader = R"(
uniform float uNibbleRange;
float readDepth(vec4 t)
{
#if SOURCE_DEPTH_ENCODING == 2
    return unpackFixed(t);
#elif SOURCE_DEPTH_ENCODING == 3
    return unpackNibble(t, uNibbleRange);
#else
    return t.x * 65535.0;
#endif
}
)";

// Whether two depths belong to one surface.
const char* const kDiscontinuityTest = R"(
uniform vec4 uDiscThresholds;
bool continuousDepths(float d, float e)
{
    float inverseDifference = abs(uDiscThresholds.y / (d + 0.1) - uDiscThresholds.y / (e + 0.1));
    float difference = abs(d - e);
    return (inverseDifference < uDiscThresholds.x && difference < uDiscThresholds.w) || difference < uDiscThresholds.z;
}
// 1 when the pixel or one of its three earlier neighbours has no depth or
// one of those neighbours lies on another surface.
float discontinuityFlag(float centre, float left, float below, float belowRight)
{
    if (centre < 10.0 || left < 10.0 || below < 10.0 || belowRight < 10.0)
        return 1.0;
    if (!continuousDepths(left, centre) || !continuousDepths(below, centre) || !continuousDepths(belowRight, centre))
        return 1.0;
    return 0.0;
}
)";

// Pinhole projection with radial and, when built with it, tangential distortion.
const char* const kDistortedProjection = R"(
uniform vec4 uIntrinsics;
uniform vec3 uRadial;
uniform vec2 uTangential;
vec2 projectDistorted(vec3 p)
{
    vec2 n = p.xy / p.z;
    float r2 = dot(n, n);
    float radial = 1.0 + r2 * (uRadial.x + r2 * (uRadial.y + r2 * uRadial.z));
    vec2 q = radial * n;
#if HAVE_TANGENTIAL == 1
    q += vec2(2.0 * uTangential.x * n.x * n.y + uTangential.y * (r2 + 2.0 * n.x * n.x),
              2.0 * uTangential.y * n.x * n.y + uTangential.x * (r2 + 2.0 * n.y * n.y));
#endif
    return uIntrinsics.xy * q + uIntrinsics.zw;
}
bool outsideImage(vec2 pixel, vec2 size)
{
    return pixel.x < 0.0 || pixel.y < 0.0 || pixel.x > size.x - 1.01 || pixel.y > size.y - 1.01;
}
)";

// Strength of the edge glow shared by the radiation and guidance passes: 0 at
// the centre of the viewport, largest at its left and right edges.
const char* const kEdgeFalloff = R"(
uniform vec2 uSize;
uniform vec2 uViewportOrigin;
float edgeFalloff()
{
    vec2 a = abs(2.0 * ((gl_FragCoord.xy - uViewportOrigin) / uSize - 0.5));
    return 1.0 - a.x * max(1.0 - a.y * a.y * a.y, 0.5);
}
)";

std::string join(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* part : parts)
        text += part;
    return text;
}

} // namespace

const std::string& texturedQuadVertex()
{
    static const std::string text = R"(
attribute vec3 aVeCA0Z;
attribute vec2 aTeAV0Z;
uniform mat4 uMoCF0Z;
varying vec2 vTexCoord;
void main()
{
    vTexCoord = aTeAV0Z;
    gl_Position = uMoCF0Z * vec4(aVeCA0Z, 1.0);
}
)";
    return text;
}

const std::string& texturedQuadVertex130()
{
    static const std::string text = R"(#version 130
in vec3 aVeCA0Z;
in vec2 aTeAV0Z;
uniform mat4 uMoCF0Z;
out vec2 vTexCoord;
void main()
{
    vTexCoord = aTeAV0Z;
    gl_Position = uMoCF0Z * vec4(aVeCA0Z, 1.0);
}
)";
    return text;
}

const std::string& colouredTexturedQuadVertex()
{
    static const std::string text = R"(
attribute vec3 aVeCA0Z;
attribute vec2 aTeAV0Z;
attribute vec3 aCoFW0Z;
uniform mat4 uMoCF0Z;
varying vec2 vTexCoord;
varying vec3 vColour;
void main()
{
    vTexCoord = aTeAV0Z;
    vColour = aCoFW0Z;
    gl_Position = uMoCF0Z * vec4(aVeCA0Z, 1.0);
}
)";
    return text;
}

const std::string& flatColourVertex()
{
    static const std::string text = R"(
attribute vec3 aVeCA0Z;
uniform mat4 uMoCF0Z;
uniform vec4 uUnCL0Z;
varying vec4 vColour;
void main()
{
    vColour = uUnCL0Z;
    gl_Position = uMoCF0Z * vec4(aVeCA0Z, 1.0);
}
)";
    return text;
}

const std::string& infoArVertex()
{
    static const std::string text = R"(//CC DEPTH_ONLY 0 1
attribute float aDepth;
attribute vec2 aNcc;
attribute vec2 aTeAV0Z;
uniform mat4 uMoCF0Z;
uniform mat4 uPoFX0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
uniform float uThreshold;
uniform float uScale;
uniform float uAux;
varying vec2 vTexCoord;
varying float vTargetDepth;
varying float vSourceDepth;
void main()
{
    vec4 p = vec4(aDepth * aNcc, aDepth, 1.0);
    vec4 clip = uMoCF0Z * p;
    float z = (uPoFX0Z * p).z;
#if DEPTH_ONLY == 1
    clip.z = (2.0 * log(z / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
#else
    // Pulled toward the camera so that the quality pass wins over the depth pass.
    float pull = uThreshold * (z / uAux) * (z / uScale);
    clip.z = (2.0 * log((z - pull) / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
#endif
    gl_Position = clip;
    vTexCoord = aTeAV0Z;
    vTargetDepth = z;
    vSourceDepth = aDepth;
}
)";
    return text;
}

const std::string& infoArFragment()
{
    static const std::string text = R"(//CC DEPTH_ONLY 0 1
uniform sampler2D uTex0;
uniform float uFallOff;
varying vec2 vTexCoord;
varying float vTargetDepth;
varying float vSourceDepth;
void main()
{
#if DEPTH_ONLY == 1
    gl_FragColor = vec4(1.0);
#else
    vec4 info = texture2D(uTex0, vTexCoord);
    float ratio = vSourceDepth / uFallOff;
    float distanceFactor = max(1.0 / pow(1.0 + ratio * ratio, 4.0), 0.1);
    float countShortfall = 1.0 - min(255.0 * info.x / 70.0, 1.0);
    float countFactor = 1.0 - countShortfall * countShortfall;
    float quality = clamp(info.z * countFactor * distanceFactor, 1.0 / 255.0, 0.999);
    gl_FragColor = vec4(quality, quality, quality, 1.0);
#endif
}
)";
    return text;
}

const std::string& fusionVertex()
{
    static const std::string text = join({R"(//CC POINTS_FROM_TEXTURES 0 1
//CC HAVE_TANGENTIAL 0 1
attribute float aDepth;
attribute vec2 aNcc;
attribute float aDisc;
attribute float aWeight;
attribute float aIndex;
uniform mat4 uPoFX0Z;
uniform mat4 uPrCR0Z;
uniform vec2 uIndexGridSize;
uniform vec2 uImageSize;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
varying vec3 vIncoming;
varying float vTargetDepth;
varying float vDiscontinuity;
varying float vRejected;
)",
                                          kDepthCodec, kDistortedProjection, R"(
void main()
{
    float d;
#if POINTS_FROM_TEXTURES == 1
    float i = aIndex + 0.1;
    float row = floor(i / uIndexGridSize.x);
    float column = floor(i - row * uIndexGridSize.x);
    vec2 uv = (vec2(column, row) + 0.5) / uIndexGridSize;
    d = unpackNibble(texture2DLod(uTex2, uv, 0.0), 8192.0);
    vIncoming = texture2DLod(uTex3, uv, 0.0).xyz;
#else
    d = aDepth;
    vIncoming = vec3(0.0, 0.0, aWeight);
#endif
    d = max(d, 1.0);
    vec4 p = uPoFX0Z * vec4(d * aNcc, d, 1.0);
    p.z = max(p.z, 1.0);
    vec2 pixel = projectDistorted(p.xyz);
    bool rejected = d < 15.0 || p.z < 15.0 || outsideImage(pixel, uImageSize);
    gl_Position = uPrCR0Z * vec4(pixel, p.z, 1.0);
    if (rejected)
        gl_Position.xyz = vec3(-1.0, -1.0, 1e7);
    vRejected = rejected ? 1.0 : 0.0;
    vTargetDepth = p.z;
    vDiscontinuity = aDisc;
}
)"});
    return text;
}

const std::string& fusionFragment()
{
    static const std::string text = join({R"(//CC RESTRICT_TO_BOX 0 1
//CC FILL_GAPS 0 1
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uThreshold;
uniform float uScale;
uniform vec2 uSize;
uniform vec2 uBoxLow;
uniform vec2 uBoxHigh;
uniform float uNibbleRange;
varying vec3 vIncoming;
varying float vTargetDepth;
varying float vDiscontinuity;
varying float vRejected;
)",
                                          kDepthCodec, R"(
void main()
{
    vec2 uv = gl_FragCoord.xy / uSize;
    vec4 oldDepth = texture2D(uTex0, uv);
    vec4 info = texture2D(uTex1, uv);
    float l = unpackNibble(oldDepth, 8192.0);
    float c = clamp(info.x, 0.0, 1.0);
    float h = info.y;
    float b = info.z;
    float g = vTargetDepth;
    float x = vIncoming.z;
    float increment = max(0.0059 * x, 0.00392157);
    float n = clamp(x / (h + 0.001), 0.0, 1.0);

    bool empty = l < 15.0 || c <= 0.001;
    bool refused = g < 15.0 || vDiscontinuity > 0.95 || vRejected > 0.5 || n < 0.2;
#if RESTRICT_TO_BOX == 1
    refused = refused || any(lessThan(gl_FragCoord.xy, uBoxLow)) || any(greaterThan(gl_FragCoord.xy, uBoxHigh))
              || g > 1.3 * uNibbleRange;
#endif
    bool conflict = l >= 255.0 && abs(uScale / (g + 1.0) - uScale / (l + 1.0)) >= uThreshold;

    float rate = min(1.0 / (255.0 * c + 1.0), 0.08);
    float blend = clamp(max(rate, 0.01 * n) * n, 0.0, 1.0);
    float blendedDepth = l + blend * (g - l);
    float blendedWeight = b + blend * (x - b);
#if POINTS_FROM_TEXTURES == 1
    float newConfidence = vIncoming.x;
    float newLargest = max(vIncoming.y, h);
#else
    float newConfidence = c + increment;
    float newLargest = max(blendedWeight, h);
#endif

    vec4 depthOut = oldDepth;
    vec4 infoOut = vec4(c, h, b, 0.0);
    if (!(refused || conflict)) {
        if (empty) {
#if FILL_GAPS == 1
            depthOut = packNibble(g, 8192.0);
            infoOut = vec4(newConfidence, newLargest, x, 0.0);
#endif
        } else {
            depthOut = packNibble(blendedDepth, 8192.0);
            infoOut = vec4(newConfidence, newLargest, blendedWeight, 0.0);
        }
    }
    gl_FragData[0] = depthOut;
    gl_FragData[1] = infoOut;
}
)"});
    return text;
}

const std::string& meshDepthVertex()
{
    static const std::string text = join({R"(//CC HAVE_TANGENTIAL 0 1
attribute vec3 aVeCA0Z;
uniform mat4 uPoFX0Z;
uniform mat4 uPrCR0Z;
varying float vDepth;
)",
                                          kDistortedProjection, R"(
void main()
{
    vec4 p = uPoFX0Z * vec4(aVeCA0Z, 1.0);
    vec2 pixel = projectDistorted(p.xyz);
    vDepth = p.z;
    gl_Position = uPrCR0Z * vec4(pixel, p.z, 1.0);
}
)"});
    return text;
}

const std::string& meshDepthFragment()
{
    static const std::string text = R"(
varying float vDepth;
void main()
{
    float d = vDepth > 10.0 ? vDepth / 65535.0 : 0.0;
    gl_FragColor = vec4(d, d, d, 1.0);
}
)";
    return text;
}

const std::string& visArFragment()
{
    static const std::string text = R"(
uniform sampler2D uTex0;
varying vec2 vTexCoord;
void main()
{
    float v = texture2D(uTex0, vTexCoord).x;
    if (v < 1.0 / 255.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    float f = 1.999 * v;
    float i = floor(f);
    float r = fract(f);
    float w0 = (1.0 - i) * (1.0 - r);
    float w1 = (1.0 - i) * r + i * (1.0 - r);
    float w2 = i * r;
    gl_FragColor = w0 * vec4(0.8, 0.8, 1.0, 0.9) + w1 * vec4(1.0, 1.0, 0.0, 0.9) + w2 * vec4(0.0, 0.59, 0.0, 1.0);
}
)";
    return text;
}

const std::string& drawArFragment()
{
    static const std::string text = R"(//CC USE_UNIFORM_COLOR 0 1
uniform sampler2D uTex0;
uniform float uAmount;
uniform vec3 uUnCL0Z;
varying vec2 vTexCoord;
void main()
{
    vec4 texel = texture2D(uTex0, vTexCoord);
#if USE_UNIFORM_COLOR == 1
    gl_FragColor = vec4(uUnCL0Z, uAmount * texel.a);
#else
    gl_FragColor = vec4(texel.rgb, uAmount * texel.a);
#endif
}
)";
    return text;
}

const std::string& fusionVerificationFragment()
{
    static const std::string text = join({R"(//CC CLEAR_CONFLICTS 0 1
//CC HAVE_TANGENTIAL 0 1
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
uniform sampler2D uTex4;
uniform float uThreshold;
uniform float uScale;
uniform float uFallOff;
uniform float uAux;
uniform vec2 uImageSize;
uniform mat4 uPoFX0Z;
varying vec2 vTexCoord;
)",
                                          kDepthCodec, kDistortedProjection, R"(
// Whether the new frame sees through the fused point of this pixel.
bool seenThrough(vec4 depthTexel, vec4 infoTexel)
{
    float x = unpackNibble(depthTexel, 8192.0);
    if (x < 15.0 || 255.0 * infoTexel.x > 5.0)
        return false;
    vec4 q = uPoFX0Z * vec4(x * texture2D(uTex2, vTexCoord).xy, x, 1.0);
    if (q.z < 15.0)
        return false;
    vec2 pixel = projectDistorted(q.xyz);
    if (outsideImage(pixel, uImageSize))
        return false;
    vec2 uv = (pixel + 0.5) / uImageSize;
    float observed = texture2D(uTex3, uv).x * 65535.0;
    if (observed < 15.0 || texture2D(uTex4, uv).x > 0.01)
        return false;
    float score = clamp((observed - q.z) * uAux / (observed + 1.0) * min(uScale / (observed + 1.0), 5.0),
                        -uFallOff, uFallOff);
    return score > uThreshold;
}
void main()
{
    vec4 depthTexel = texture2D(uTex0, vTexCoord);
    vec4 infoTexel = texture2D(uTex1, vTexCoord);
#if CLEAR_CONFLICTS == 1
    if (seenThrough(depthTexel, infoTexel)) {
        gl_FragData[0] = vec4(0.0);
        gl_FragData[1] = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
#endif
    gl_FragData[0] = depthTexel;
    gl_FragData[1] = infoTexel;
}
)"});
    return text;
}

const std::string& fusionTransferFragment()
{
    static const std::string text = join({R"(//CC SOURCE_DEPTH_ENCODING 0 1 2 3
//CC TARGET_DEPTH_ENCODING 0 1 2 3
uniform sampler2D uTex0;
uniform float uCutOff;
varying vec2 vTexCoord;
)",
                                          kDepthCodec, kSourceDepthReader, R"(
void main()
{
    float d = readDepth(texture2D(uTex0, vTexCoord));
    if (d > uCutOff)
        d = 0.0;
#if TARGET_DEPTH_ENCODING == 0
    gl_FragDepth = d / 65535.0;
    gl_FragData[0] = vec4(1.0);
#elif TARGET_DEPTH_ENCODING == 1
    gl_FragData[0] = vec4(d / 65535.0, 0.0, 0.0, 1.0);
#elif TARGET_DEPTH_ENCODING == 2
    gl_FragData[0] = packFixed(d);
#else
    gl_FragData[0] = packNibble(d, uNibbleRange);
#endif
}
)"});
    return text;
}

const std::string& fusionBlendCframeFragment()
{
    static const std::string text = join({R"(//CC FILL_GAPS 0 1
//CC STORE_DISCONTINUITY 0 1
//CC CLEAR_CONFLICTS 0 1
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
uniform sampler2D uTex4;
uniform sampler2D uTex5;
uniform float uThreshold;
uniform float uScale;
uniform vec2 uStep;
uniform float uWeightScale;
varying vec2 vTexCoord;
)",
                                          kDepthCodec, kDiscontinuityTest, R"(
float fusedDepthAt(vec2 offset)
{
    return unpackNibble(texture2D(uTex0, vTexCoord + offset * uStep), 8192.0);
}
void main()
{
    vec4 oldDepth = texture2D(uTex0, vTexCoord);
    vec4 info = texture2D(uTex1, vTexCoord);
    float t = unpackNibble(oldDepth, 8192.0);
    float l = clamp(info.x, 0.0, 1.0);
    float largest = info.y;
    float g = info.z;
    float x = texture2D(uTex2, vTexCoord).x * 65535.0;
    float b = texture2D(uTex5, vTexCoord).x * uWeightScale;
    bool masked = texture2D(uTex3, vTexCoord).x > 0.0 || texture2D(uTex4, vTexCoord).x > 0.0;
    float increment = max(0.0059 * b, 0.00392157);
    float c = l + increment;
    float n = clamp(b / (largest + 0.001), 0.0, 1.0);
    bool border = any(lessThan(vTexCoord, vec2(0.07))) || any(greaterThan(vTexCoord, vec2(0.93)));

    bool empty = t < 15.0 || l <= 0.001;
    bool refused = x < 15.0 || masked || n < 0.2;
    bool conflict = abs(uScale / (x + 1.0) - uScale / (t + 1.0)) >= uThreshold;

    float blend = clamp(max(min(1.0 / (255.0 * l + 1.0), 0.08), 0.01 * n) * n, 0.0, 1.0);
    float p = t + blend * (x - t);
    float w = g + blend * (b - g);
    float y = max(w, largest);

    vec4 depthOut = oldDepth;
    vec4 infoOut = vec4(l, largest, g, 0.0);
    if (refused) {
    } else if (empty) {
#if FILL_GAPS == 0
        if (border)
#endif
        {
            depthOut = packNibble(x, 8192.0);
            infoOut = vec4(c, y, b, 0.0);
        }
    } else if (conflict) {
#if CLEAR_CONFLICTS == 1
        depthOut = vec4(0.0);
        infoOut = vec4(0.0);
#else
        depthOut = packNibble(x, 8192.0);
        infoOut = vec4(c, y, b, 0.0);
#endif
    } else {
        depthOut = packNibble(p, 8192.0);
        infoOut = vec4(c, y, w, 0.0);
    }
#if STORE_DISCONTINUITY == 1
    infoOut.w = discontinuityFlag(t, fusedDepthAt(vec2(-1.0, 0.0)), fusedDepthAt(vec2(0.0, -1.0)),
                                  fusedDepthAt(vec2(1.0, -1.0)));
#endif
    gl_FragData[0] = depthOut;
    gl_FragData[1] = infoOut;
}
)"});
    return text;
}

const std::string& fusionDownsampleFragment()
{
    static const std::string text = join({R"(//CC SOURCE_DEPTH_ENCODING 0 1 2 3
//CC TARGET_DEPTH_ENCODING 0 1 2 3
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uCutOff;
uniform vec2 uStep;
varying vec2 vTexCoord;
)",
                                          kDepthCodec, kSourceDepthReader, kDiscontinuityTest, R"(
void main()
{
    vec2 o = uStep;
    vec2 offsets[4];
    offsets[0] = vec2(-o.x, -o.y);
    offsets[1] = vec2(o.x, -o.y);
    offsets[2] = vec2(o.x, o.y);
    offsets[3] = vec2(-o.x, o.y);
    float depths[4];
    vec4 colour = vec4(0.0);
    float sum = 0.0;
    float valid = 0.0;
    for (int k = 0; k < 4; ++k) {
        depths[k] = readDepth(texture2D(uTex0, vTexCoord + offsets[k]));
        colour += texture2D(uTex1, vTexCoord + offsets[k]);
        sum += depths[k];
        if (depths[k] > 10.0)
            valid += 1.0;
    }
    float mean = valid > 0.0 ? sum / valid : 0.0;
    bool oneSurface = true;
    for (int k = 0; k < 4; ++k) {
        if (depths[k] > 10.0 && !continuousDepths(depths[k], mean))
            oneSurface = false;
    }
    float r = oneSurface ? mean : 0.0;
    if (r > uCutOff)
        r = 0.0;
    colour = vec4(colour.rgb * 0.25, 0.0);
#if TARGET_DEPTH_ENCODING == 0
    gl_FragDepth = r / 65535.0;
    gl_FragData[0] = colour;
#elif TARGET_DEPTH_ENCODING == 1
    gl_FragData[0] = vec4(r / 65535.0, 0.0, 0.0, 1.0);
    gl_FragData[1] = colour;
#elif TARGET_DEPTH_ENCODING == 2
    gl_FragData[0] = packFixed(r);
    gl_FragData[1] = colour;
#else
    gl_FragData[0] = packNibble(r, uNibbleRange);
    gl_FragData[1] = colour;
#endif
}
)"});
    return text;
}

const std::string& computeDiscMaskFragment()
{
    static const std::string text = join({R"(//CC SOURCE_DEPTH_ENCODING 0 1 2 3
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec2 uStep;
varying vec2 vTexCoord;
)",
                                          kDepthCodec, kSourceDepthReader, kDiscontinuityTest, R"(
float depthAt(vec2 offset)
{
    return readDepth(texture2D(uTex0, vTexCoord + offset * uStep));
}
void main()
{
    float flag = discontinuityFlag(depthAt(vec2(0.0)), depthAt(vec2(-1.0, 0.0)), depthAt(vec2(0.0, -1.0)),
                                   depthAt(vec2(1.0, -1.0)));
    gl_FragColor = vec4(texture2D(uTex1, vTexCoord).rgb, flag);
}
)"});
    return text;
}

const std::string& radiationFragment()
{
    static const std::string text = join({R"(
uniform vec4 uSecondColor;
uniform float uAmount;
varying vec4 vColour;
)",
                                          kEdgeFalloff, R"(
void main()
{
    float f = edgeFalloff();
    gl_FragColor = vec4(uSecondColor.rgb, uSecondColor.a * uAmount / (7.0 * f + 1.0 / (uAmount + 0.01)));
}
)"});
    return text;
}

const std::string& maskedBackgroundFragment()
{
    static const std::string text = R"(
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uSize;
uniform vec3 uSecondColor;
varying vec2 vTexCoord;
varying vec3 vColour;
void main()
{
    vec3 colour = texture2D(uTex0, vTexCoord).rgb;
    vec3 fromKey = colour - uSecondColor;
    if (dot(fromKey, fromKey) < 0.001)
        colour = vec3(0.0);
    vec2 cell = floor((gl_FragCoord.xy - 0.5) / uSize);
    float grey = mod(cell.x + cell.y, 2.0) < 0.5 ? 0.95 : 1.0;
    float mask = texture2D(uTex1, vTexCoord).x;
    gl_FragColor = vec4(mix(colour, vec3(grey - 0.1), mask), 1.0);
}
)";
    return text;
}

const std::string& planeOverlayFragment()
{
    static const std::string text = R"(
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec3 uUnCL0Z;
uniform vec4 uIntrinsics;
varying vec2 vTexCoord;
void main()
{
    vec3 colour = texture2D(uTex0, vTexCoord).rgb;
    float luminance = dot(colour, vec3(0.35, 0.55, 0.1));
    vec3 dimmed = mix(colour, vec3(luminance), 0.7) * 0.5;
    float k = uIntrinsics.z;
    float mask = texture2D(uTex1, vTexCoord).x;
    gl_FragColor = vec4(mix(dimmed, k * uUnCL0Z, mask * k), 1.0);
}
)";
    return text;
}

const std::string& relocImagesFragment()
{
    static const std::string text = join({R"(
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uAmount;
uniform vec3 uSecondColor;
varying vec2 vTexCoord;
)",
                                          kEdgeFalloff, R"(
void main()
{
    vec3 live = texture2D(uTex0, vTexCoord).rgb;
    vec3 fromKey = live - uSecondColor;
    if (dot(fromKey, fromKey) < 0.001)
        live = vec3(0.0);
    vec3 guidance = texture2D(uTex1, vTexCoord).rgb;
    float e = uAmount / (3.5 * edgeFalloff() + 1.0 / (uAmount + 0.01));
    gl_FragColor = vec4(mix(live, guidance, e), 1.0);
}
)"});
    return text;
}

const std::string& unicolorRecoveryFragment()
{
    static const std::string text = R"(
varying vec4 vColour;
void main()
{
    gl_FragColor = vColour;
}
)";
    return text;
}

const std::string& computeNormalsFragment()
{
    static const std::string text = join({R"(//CC SOURCE_DEPTH_ENCODING 0 1 2 3
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec2 uStep;
varying vec2 vTexCoord;
)",
                                          kDepthCodec, kSourceDepthReader, kDiscontinuityTest, R"(
void main()
{
    vec2 right = vec2(uStep.x, 0.0);
    vec2 up = vec2(0.0, uStep.y);
    float dR = readDepth(texture2D(uTex0, vTexCoord + right));
    float dL = readDepth(texture2D(uTex0, vTexCoord - right));
    float dU = readDepth(texture2D(uTex0, vTexCoord + up));
    float dD = readDepth(texture2D(uTex0, vTexCoord - up));
    vec2 c0 = texture2D(uTex1, vTexCoord).xy;
    vec2 cR = texture2D(uTex1, vTexCoord + right).xy;
    vec2 cU = texture2D(uTex1, vTexCoord + up).xy;
    vec2 cL = 2.0 * c0 - cR;
    vec2 cD = 2.0 * c0 - cU;
    bool invalid = dR < 10.0 || dL < 10.0 || dU < 10.0 || dD < 10.0 || !continuousDepths(dL, dR)
                   || !continuousDepths(dD, dU);
    if (invalid) {
        gl_FragColor = vec4(0.0);
        return;
    }
    vec3 h = vec3(cR, 1.0) * dR - vec3(cL, 1.0) * dL;
    vec3 v = vec3(cU, 1.0) * dU - vec3(cD, 1.0) * dD;
    gl_FragColor = vec4(normalize(cross(h, v)) * 0.5 + 0.5, 1.0);
}
)"});
    return text;
}

const std::string& dilateMaskFragment()
{
    static const std::string text = R"(//CC EIGHT_NEIGHBOURS 0 1
//CC MARK_BORDER 0 1
uniform sampler2D uTex0;
uniform float uScale;
uniform vec4 uAux;
uniform vec2 uStep;
varying vec2 vTexCoord;
bool setAt(vec2 p)
{
    return texture2D(uTex0, p).x != 0.0;
}
void main()
{
    vec2 p = vTexCoord * uAux.xy + uAux.zw;
    vec2 sx = vec2(uStep.x, 0.0);
    vec2 sy = vec2(0.0, uStep.y);
    bool set = setAt(p) || setAt(p + sx) || setAt(p - sx) || setAt(p + sy) || setAt(p - sy);
#if EIGHT_NEIGHBOURS == 1
    set = set || setAt(p + sx + sy) || setAt(p + sx - sy) || setAt(p - sx + sy) || setAt(p - sx - sy);
#endif
#if MARK_BORDER == 1
    vec2 pixel = fwidth(vTexCoord);
    set = set || any(lessThan(vTexCoord, pixel)) || any(greaterThan(vTexCoord, vec2(1.0) - pixel));
#endif
    gl_FragColor = set ? vec4(uScale, uScale, uScale, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
)";
    return text;
}

const std::string& downsampleMaskFragment()
{
    static const std::string text = R"(
uniform sampler2D uTex0;
uniform int uThreshold;
uniform float uScale;
uniform vec4 uAux;
uniform vec2 uStep;
varying vec2 vTexCoord;
void main()
{
    vec2 p = vTexCoord * uAux.xy + uAux.zw;
    int count = 0;
    if (texture2D(uTex0, p + vec2(-uStep.x, -uStep.y)).x != 0.0) count += 1;
    if (texture2D(uTex0, p + vec2(uStep.x, -uStep.y)).x != 0.0) count += 1;
    if (texture2D(uTex0, p + vec2(uStep.x, uStep.y)).x != 0.0) count += 1;
    if (texture2D(uTex0, p + vec2(-uStep.x, uStep.y)).x != 0.0) count += 1;
    gl_FragColor = count >= uThreshold ? vec4(uScale, uScale, uScale, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
)";
    return text;
}

const std::string& computeDfFragment()
{
    static const std::string text = R"(
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec4 uAux;
uniform vec2 uStep;
uniform vec2 uDfValues;
varying vec2 vTexCoord;
bool setAt(vec2 p)
{
    return texture2D(uTex0, p).x != 0.0;
}
void main()
{
    vec2 p = vTexCoord * uAux.xy + uAux.zw;
    float candidate = 0.0;
    if (setAt(p)) {
        bool inner = setAt(p + vec2(uStep.x, 0.0)) && setAt(p - vec2(uStep.x, 0.0)) && setAt(p + vec2(0.0, uStep.y))
                     && setAt(p - vec2(0.0, uStep.y));
        candidate = inner ? uDfValues.x : uDfValues.y;
    }
    float value = max(texture2D(uTex1, p).x, candidate);
    gl_FragColor = vec4(value, value, value, 1.0);
}
)";
    return text;
}

const std::string& boxFilterFragment130()
{
    static const std::string text = R"(#version 130
uniform sampler2D uTex0;
uniform float uScale;
in vec2 vTexCoord;
void main()
{
    ivec2 size = textureSize(uTex0, 0);
    ivec2 centre = ivec2(gl_FragCoord.xy);
    float own = texelFetch(uTex0, centre, 0).x;
    float result = uScale;
    if (own != uScale) {
        float sum = 0.0;
        float count = 0.0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                ivec2 at = clamp(centre + ivec2(dx, dy), ivec2(0), size - 1);
                float value = texelFetch(uTex0, at, 0).x;
                if (value != uScale) {
                    sum += value;
                    count += 1.0;
                }
            }
        }
        result = sum / count;
    }
    gl_FragData[0] = vec4(result, result, result, 1.0);
}
)";
    return text;
}

const std::string& fillColorFragment()
{
    static const std::string text = R"(
uniform vec4 uSecondColor;
varying vec2 vTexCoord;
void main()
{
    gl_FragColor = uSecondColor;
}
)";
    return text;
}

const std::string& multiCopyFragment()
{
    static const std::string text = R"(//CC TARGET_COUNT 1 2 3 4 5 6 7 8
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
uniform sampler2D uTex4;
uniform sampler2D uTex5;
uniform sampler2D uTex6;
uniform sampler2D uTex7;
varying vec2 vTexCoord;
void main()
{
    gl_FragData[0] = texture2D(uTex0, vTexCoord);
#if TARGET_COUNT > 1
    gl_FragData[1] = texture2D(uTex1, vTexCoord);
#endif
#if TARGET_COUNT > 2
    gl_FragData[2] = texture2D(uTex2, vTexCoord);
#endif
#if TARGET_COUNT > 3
    gl_FragData[3] = texture2D(uTex3, vTexCoord);
#endif
#if TARGET_COUNT > 4
    gl_FragData[4] = texture2D(uTex4, vTexCoord);
#endif
#if TARGET_COUNT > 5
    gl_FragData[5] = texture2D(uTex5, vTexCoord);
#endif
#if TARGET_COUNT > 6
    gl_FragData[6] = texture2D(uTex6, vTexCoord);
#endif
#if TARGET_COUNT > 7
    gl_FragData[7] = texture2D(uTex7, vTexCoord);
#endif
}
)";
    return text;
}

const std::string& multiCopyTexelFetchFragment130()
{
    static const std::string text = R"(#version 130
//CC TARGET_COUNT 1 2 3 4 5 6 7 8
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
uniform sampler2D uTex4;
uniform sampler2D uTex5;
uniform sampler2D uTex6;
uniform sampler2D uTex7;
in vec2 vTexCoord;
void main()
{
    ivec2 at = ivec2(gl_FragCoord.xy);
    gl_FragData[0] = texelFetch(uTex0, at, 0);
#if TARGET_COUNT > 1
    gl_FragData[1] = texelFetch(uTex1, at, 0);
#endif
#if TARGET_COUNT > 2
    gl_FragData[2] = texelFetch(uTex2, at, 0);
#endif
#if TARGET_COUNT > 3
    gl_FragData[3] = texelFetch(uTex3, at, 0);
#endif
#if TARGET_COUNT > 4
    gl_FragData[4] = texelFetch(uTex4, at, 0);
#endif
#if TARGET_COUNT > 5
    gl_FragData[5] = texelFetch(uTex5, at, 0);
#endif
#if TARGET_COUNT > 6
    gl_FragData[6] = texelFetch(uTex6, at, 0);
#endif
#if TARGET_COUNT > 7
    gl_FragData[7] = texelFetch(uTex7, at, 0);
#endif
}
)";
    return text;
}

const std::string& affineValueMapFragment130()
{
    static const std::string text = R"(#version 130
//CC CHANNEL_COUNT 1 2 3 4
//CC USE_SCALE_IMAGE 0 1
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec2 uIntrinsics;
uniform vec2 uSize;
in vec2 vTexCoord;
void main()
{
    vec4 value = texelFetch(uTex0, ivec2(gl_FragCoord.xy), 0);
    float factor = 1.0;
#if USE_SCALE_IMAGE == 1
    factor = texture(uTex1, gl_FragCoord.xy / uSize).x;
#endif
    for (int k = 0; k < CHANNEL_COUNT; ++k)
        value[k] = (uIntrinsics.x * value[k] + uIntrinsics.y) * factor;
    gl_FragData[0] = value;
}
)";
    return text;
}

const std::string& extractChannelFragment130()
{
    static const std::string text = R"(#version 130
//CC CHANNEL 0 1 2 3
uniform sampler2D uTex0;
in vec2 vTexCoord;
void main()
{
    float value = texelFetch(uTex0, ivec2(gl_FragCoord.xy), 0)[CHANNEL];
    gl_FragData[0] = vec4(value);
}
)";
    return text;
}

const KeyName kUniformKeys[] = {
    {"uTex0", 24},          {"uTex1", 25},         {"uTex2", 26},          {"uTex3", 27},
    {"uTex4", 28},          {"uTex5", 29},         {"uTex6", 30},          {"uTex7", 31},
    {"uAmount", 36},        {"uThreshold", 38},    {"uScale", 39},         {"uIntrinsics", 40},
    {"uRadial", 41},        {"uTangential", 42},   {"uSize", 43},          {"uNibbleRange", 47},
    {"uCutOff", 48},        {"uFallOff", 49},      {"uBoxLow", 53},        {"uBoxHigh", 54},
    {"uViewportOrigin", 55}, {"uNeCN0Z", 56},      {"uLoCP0Z", 57},        {"uSecondColor", 58},
    {"uIndexGridSize", 60}, {"uImageSize", 61},    {"uAux", 63},           {"uStep", 67},
    {"uWeightScale", 68},   {"uDiscThresholds", 69}, {"uDfValues", 72},
};
const int kUniformKeyCount = static_cast<int>(sizeof(kUniformKeys) / sizeof(kUniformKeys[0]));

const KeyName kAttributeKeys[] = {
    {"aDepth", 1}, {"aNcc", 3}, {"aDisc", 7}, {"aWeight", 9}, {"aIndex", 10},
};
const int kAttributeKeyCount = static_cast<int>(sizeof(kAttributeKeys) / sizeof(kAttributeKeys[0]));

} // namespace capture_glsl
