#include "render/AprilTagRenderer.h"

#include <GL/glew.h>

#include <cstdint>

#include "gl/GlUtilities.h"
#include "sensors/BasicCamera.h"

namespace {

using Vec3 = TooN::Vector<3, double>;

const char* const kVertex = R"(
attribute vec2 aVeCA0Z;
attribute vec2 aTeAV0Z;
uniform mat4 uMoCF0Z;
varying vec2 vTexCoord;
void main()
{
    vTexCoord = aTeAV0Z;
    gl_Position = uMoCF0Z * vec4(aVeCA0Z, 1.0, 1.0);
}
)";

// Inside the unit square the tag colour; outside, a white glow of 0.7 at the
// tag's edge falling off with the squared distance from it.
const char* const kFragment = R"(
uniform vec4 uUnCL0Z;
varying vec2 vTexCoord;
void main()
{
    vec2 v = abs(vTexCoord - vec2(0.5));
    float m = max(v.x, v.y);
    if (m <= 0.5) {
        gl_FragColor = uUnCL0Z;
        return;
    }
    vec2 beyond = v - vec2(0.5);
    float r = (v.x > 0.5 && v.y > 0.5) ? dot(beyond, beyond) : (m - 0.5) * (m - 0.5);
    gl_FragColor = vec4(1.0, 1.0, 1.0, 0.7 * exp(-3.0 * r));
}
)";

const std::uint8_t kTagTriangles[6] = {0, 1, 2, 0, 2, 3};
const std::uint8_t kBorderTriangles[48] = {4,  0, 15, 4,  5,  0, 5,  0,  1,  5,  6,  1,  6,  1,  8, 6,
                                           7,  8, 1,  8,  9,  1, 9,  2,  2,  9,  10, 2,  10, 11, 3, 2,
                                           11, 3, 11, 12, 14, 3, 12, 14, 12, 13, 15, 3,  14, 15, 0, 3};
const float kTexCoords[32] = {0, 1, 1, 1, 1, 0, 0, 0, -1, 2, 0, 2, 1, 2, 2, 2,
                              2, 1, 2, 0, 2, -1, 1, -1, 0, -1, -1, -1, -1, 0, -1, 1};

void fill(GLVertexBuffer& buffer, GLenum target, std::size_t bytes, const void* data)
{
    glBindBuffer(target, buffer.name);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    buffer.allocatedSize = static_cast<std::int64_t>(bytes);
}

Vec3 apply(const TooN::SIM3<double>& pose, const Vec3& x)
{
    return pose * x;
}

} // namespace

AprilTagRenderer::AprilTagRenderer(const bool& drawUnflaggedTags, const BasicCamera* camera)
    : mDrawUnflaggedTags(drawUnflaggedTags),
      mCamera(camera),
      mShader(kVertex, kFragment, "AprilTagRenderer"),
      mTagTrianglesVBO(GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW, true, "AprilTagRenderer mTagTrianglesVBO"),
      mBorderTrianglesVBO(GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW, true, "AprilTagRenderer mBorderTrianglesVBO"),
      mTagTexCoordsVBO(GL_ARRAY_BUFFER, GL_STATIC_DRAW, true, "AprilTagRenderer mTagTexCoordsVBO")
{
    fill(mTagTrianglesVBO, GL_ELEMENT_ARRAY_BUFFER, sizeof(kTagTriangles), kTagTriangles);
    fill(mBorderTrianglesVBO, GL_ELEMENT_ARRAY_BUFFER, sizeof(kBorderTriangles), kBorderTriangles);
    fill(mTagTexCoordsVBO, GL_ARRAY_BUFFER, sizeof(kTexCoords), kTexCoords);
}

AprilTagRenderer::~AprilTagRenderer()
{
    mFlaggedTags.clear();
    mUnflaggedTags.clear();
    mTagTrianglesVBO.release();
    mBorderTrianglesVBO.release();
    mTagTexCoordsVBO.release();
}

AprilTagRenderer::Points AprilTagRenderer::tagMesh(const std::array<Vec3, 4>& corners)
{
    const Vec3& c0 = corners[0];
    const Vec3& c1 = corners[1];
    const Vec3& c2 = corners[2];
    const Vec3& c3 = corners[3];
    std::array<Vec3, 16> p;
    p[0] = c0;
    p[1] = c1;
    p[2] = c2;
    p[3] = c3;
    p[4] = c0 - (c2 - c0) / 2.0;  // R0
    p[10] = c2 + (c2 - c0) / 2.0; // R6
    const Vec3 c = (c1 - c0) / 2.0;
    const Vec3 d = (c1 - c2) / 2.0;
    p[7] = c1 + c + d;  // R3
    p[6] = p[7] - c;    // R2
    p[5] = p[7] - 2.0 * c;  // R1
    p[8] = p[7] - d;    // R4
    p[9] = p[7] - 2.0 * d;  // R5
    const Vec3 a = (c2 - c3) / 2.0;
    const Vec3 b = (c0 - c3) / 2.0;
    p[13] = c3 - a - b;  // R9
    p[12] = p[13] + a;   // R8
    p[11] = p[13] + 2.0 * a;  // R7
    p[14] = p[13] + b;   // R10
    p[15] = p[13] + 2.0 * b;  // R11
    Points out{};
    for (std::size_t k = 0; k < 16; ++k)
        for (int i = 0; i < 3; ++i)
            out[3 * k + static_cast<std::size_t>(i)] = static_cast<float>(p[k][i]);
    return out;
}

void AprilTagRenderer::collectTags(const std::vector<TaggedKeyFrame>& keyFrames, const TooN::SIM3<double>& cameraPose)
{
    mFlaggedTags.clear();
    mUnflaggedTags.clear();
    if (keyFrames.empty())
        return;
    const TooN::SIM3<double>& reference = keyFrames.front().pose;
    for (const TaggedKeyFrame& keyFrame : keyFrames) {
        // Key-frame camera -> world -> reference camera -> live camera.
        const TooN::SIM3<double> toCamera = cameraPose * reference * keyFrame.pose.inverse();
        for (const AprilTagSighting& tag : keyFrame.tags) {
            std::map<int, Points>* target = tag.flagged ? &mFlaggedTags : (mDrawUnflaggedTags ? &mUnflaggedTags : nullptr);
            if (target == nullptr || target->count(tag.id) != 0)
                continue;
            std::array<Vec3, 4> corners;
            for (std::size_t k = 0; k < 4; ++k)
                corners[k] = apply(toCamera, tag.corners[k]);
            (*target)[tag.id] = tagMesh(corners);
        }
    }
}

void AprilTagRenderer::draw(const std::vector<TaggedKeyFrame>& keyFrames, const TooN::SIM3<double>& cameraPose,
                            const ScaleBarColour& scaleBarColour, CVD::ImageRef viewportOrigin,
                            CVD::ImageRef viewportSize)
{
    mTagsDrawn = 0;
    collectTags(keyFrames, cameraPose);
    if (mCamera == nullptr)
        return;

    const bool depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    GLint sourceAlpha = 0;
    GLint destinationAlpha = 0;
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha);
    const auto restore = [&] {
        mShader.disableAttributes();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        if (!blend)
            glDisable(GL_BLEND);
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
        glBlendFunc(static_cast<GLenum>(sourceAlpha), static_cast<GLenum>(destinationAlpha));
    };
    try {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(viewportOrigin.x, viewportOrigin.y, viewportSize.x, viewportSize.y);
        mShader.bind();
        const GlMatrix4 projection = orthographicMatrix(0, static_cast<float>(viewportSize.x), 0,
                                                        static_cast<float>(viewportSize.y), -1, 1);
        mShader.setUniformMatrix(ShaderObject::kUniformScreenTransform, projection.data(), 4, false);
        mShader.setAttributeBuffer(ShaderObject::kAttribTexCoord, 2, GL_FLOAT, false, 0, mTagTexCoordsVBO.name, 0);
        static const float kNoScaleBar[4] = {1.0f, 0.75f, 0.35f, 0.8f};
        static const float kUnflagged[4] = {0.7f, 0.0f, 0.0f, 0.55f};
        for (const auto& [id, points] : mFlaggedTags) {
            const std::optional<std::array<float, 4>> colour = scaleBarColour ? scaleBarColour(id) : std::nullopt;
            mTagsDrawn += drawTag(points, colour ? colour->data() : kNoScaleBar, viewportSize) ? 1 : 0;
        }
        for (const auto& [id, points] : mUnflaggedTags)
            mTagsDrawn += drawTag(points, kUnflagged, viewportSize) ? 1 : 0;
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool AprilTagRenderer::drawTag(const Points& points, const float colour[4], CVD::ImageRef viewportSize)
{
    // Projected at the camera's own image size and scaled to the viewport per
    // axis, so an overlay whose size was rounded still shows its tags.
    const float scaleX = static_cast<float>(viewportSize.x) / static_cast<float>(mCamera->size.x);
    const float scaleY = static_cast<float>(viewportSize.y) / static_cast<float>(mCamera->size.y);
    float pixels[32];
    for (std::size_t k = 0; k < 16; ++k) {
        const float z = points[3 * k + 2];
        if (z <= 1.0f)
            return false;
        const TooN::Vector<2, float> pixel =
            mCamera->project(TooN::makeVector(points[3 * k] / z, points[3 * k + 1] / z));
        const float x = pixel[0] * scaleX;
        const float y = pixel[1] * scaleY;
        if (x < 0 || y < 0 || x > static_cast<float>(viewportSize.x) - 1.01f
            || y > static_cast<float>(viewportSize.y) - 1.01f)
            return false;
        pixels[2 * k] = x;
        pixels[2 * k + 1] = y;
    }
    mShader.setUniformVector(ShaderObject::kUniformColor, colour, 4, false);
    mShader.setAttributeArray(ShaderObject::kAttribVertex, 2, GL_FLOAT, false, 0, pixels);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mTagTrianglesVBO.name);
    mShader.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mBorderTrianglesVBO.name);
    mShader.drawElements(GL_TRIANGLES, 48, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}
