/*
 * Draws the small marks of a 3-D scene with OpenGL and turns rectangles of a colour-coded depth
 * texture back into 16-bit depth. The renderers follow one path: build the program if that has not
 * happened yet, open a StateGuard, set GL state and uniforms, then issue the draw calls; the guard
 * puts the state back on leaving the scope. The GLSL sources share attribute and matrix names, so
 * one helper can set up all three programs. Depth is either the projection's own or logarithmic,
 * chosen per draw by a flag. The depth reader is separate from this and has its own framebuffer
 * and scratch images.
 */
#include "render/SmallSceneRenderers.h"

#include "gl/GlUtilities.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/InternalError.h"
#include "gl/GlStateSnapshot.h"
#include "imaging/DepthWordUnpacking.h"

namespace {

// Scene units are millimetres, so the logarithmic depth range runs from 0.15 m to 75 m. All the
// renderers here pass the same pair to setLogDepth; with different pairs their depths could not be
// compared with each other.
constexpr float kNear = 150.0f;
constexpr float kFar = 75000.0f;

// Keys that link the setUniform calls below to the GLSL names registered in buildFlatProgram. The
// three programs share them although none declares all three names: uSize, for instance, occurs
// only in the shaded vertex source.
enum Key : int { kPointSize = 35, kDepthOffset = 55, kSize = 43 };

// View-space z grows away from the camera, so the fixed -0.5 and a negative uDepthOffset bring a
// vertex nearer. The shift comes before the projection, so under perspective it also moves the
// vertex slightly on screen. In the logarithmic branch z equal to the near value gives log(1) = 0
// and thus depth -1; the factor clip.w cancels the later perspective divide.
const char* const kFlatVertex = R"(//CC LOG_DEPTH 0 1
attribute vec3 aVeCA0Z;
uniform mat4 uMoCQ0Z;
uniform mat4 uPrCR0Z;
uniform float uPointSize;
uniform float uDepthOffset;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
void main()
{
    vec4 v = uMoCQ0Z * vec4(aVeCA0Z, 1.0);
    v.z = v.z - 0.5 + uDepthOffset;
    vec4 clip = uPrCR0Z * v;
#if LOG_DEPTH == 1
    clip.z = (2.0 * log(v.z / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
#endif
    gl_Position = clip;
    gl_PointSize = uPointSize;
}
)";

const char* const kFlatFragment = R"(
uniform vec4 uUnCL0Z;
void main()
{
    gl_FragColor = uUnCL0Z;
}
)";

// Here uDepthOffset is a switch, not a distance as in the flat source: when on, depth is computed
// as if the vertex were 105 units nearer, while its place on screen stays the same. Without
// logarithmic depth, a point on the view axis at the shifted z is projected and its depth ratio
// reused. If that point's w is within 0.1 of zero the division is avoided, and -1.1 * clip.w puts
// the vertex outside the clip range for a positive w.
const char* const kAxesVertex = R"(//CC LOG_DEPTH 0 1
attribute vec3 aVeCA0Z;
attribute vec3 aCoFW0Z;
uniform bool uCoCK0Z;
uniform vec4 uUnCL0Z;
uniform float uPointSize;
uniform bool uDepthOffset;
uniform mat4 uMoCQ0Z;
uniform mat4 uPrCR0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
varying vec4 vColour;
void main()
{
    vColour = uCoCK0Z ? vec4(aCoFW0Z, 1.0) : uUnCL0Z;
    vec4 z = uMoCQ0Z * vec4(aVeCA0Z, 1.0);
    vec4 clip = uPrCR0Z * z;
    float offset = uDepthOffset ? 105.0 : 0.0;
#if LOG_DEPTH == 1
    clip.z = (2.0 * log((z.z - offset) / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
#else
    vec4 m = uPrCR0Z * vec4(0.0, 0.0, z.z - offset, 1.0);
    clip.z = abs(m.w) > 0.1 ? m.z / m.w * clip.w : -1.1 * clip.w;
#endif
    gl_Position = clip;
    gl_PointSize = uPointSize;
}
)";

const char* const kAxesFragment = R"(
varying vec4 vColour;
void main()
{
    gl_FragColor = vColour;
}
)";

// The quad's corners are scaled by uSize before the model-view transform, so corners at -1 and 1
// make uSize half the side length. The normal is the third column of the model-view matrix, which
// is where draw() stores the element's normal; the whole quad therefore gets one colour.
const char* const kShadedVertex = R"(//CC LOG_DEPTH 0 1
attribute vec3 aVeCA0Z;
uniform float uSize;
uniform mat4 uMoCQ0Z;
uniform mat4 uPrCR0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
varying vec3 vNormal;
void main()
{
    vec4 v = uMoCQ0Z * vec4(aVeCA0Z * uSize, 1.0);
    vec4 clip = uPrCR0Z * v;
#if LOG_DEPTH == 1
    clip.z = (2.0 * log(v.z / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
#endif
    gl_Position = clip;
    vNormal = uMoCQ0Z[2].xyz;
}
)";

// Maps each normal component from [-1, 1] to [0, 1]. A view-space normal of (0, 0, -1) becomes the
// colour (0.5, 0.5, 0).
const char* const kShadedFragment = R"(
varying vec3 vNormal;
void main()
{
    gl_FragColor = vec4(normalize(vNormal) * 0.5 + 0.5, 1.0);
}
)";

// Serves the shaded program as well as the flat ones. Mapping LOG_DEPTH to kConstantLogDepth ties
// the #if branches in the vertex sources to the constant that the shader object knows.
void buildFlatProgram(ShaderObject& shader, const char* vertex, const char* fragment)
{
    shader.loadShader(vertex, fragment);
    shader.mapCompileTimeConstant("LOG_DEPTH", ShaderObject::kConstantLogDepth);
    shader.registerUniform("uPointSize", kPointSize);
    shader.registerUniform("uDepthOffset", kDepthOffset);
    shader.registerUniform("uSize", kSize);
}

// Restores the captured state however the draw ends.
class StateGuard {
public:
    // State is captured on construction, so a guard has to be declared before the first state
    // change of a draw. It keeps only a reference to the shader, which must outlive it.
    explicit StateGuard(ShaderObject& shader) : shader_(shader) { state_.capture(); }
    ~StateGuard()
    {
        state_.apply();
        shader_.disableAttributes();
    }
    // A copy would restore the state a second time, possibly after later code has changed it.
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

private:
    ShaderObject& shader_;
    GlStateSnapshot state_;
};

std::array<float, 16> multiply(const std::array<float, 16>& a, const std::array<float, 16>& b)
{
    return multiplyMatrices(a, b);
}

} // namespace

// ---------------------------------------------------------------- DepthPatchReader

DepthPatchReader::~DepthPatchReader()
{
    releaseGL();
}

// Does nothing unless initGL has set the flag. The flag is cleared afterwards, so an explicit
// release followed by the destructor releases the framebuffer once.
void DepthPatchReader::releaseGL()
{
    if (!mGlReady)
        return;
    mFramebuffer.release();
    mGlReady = false;
}

// Clips the patch to the texture, reads the remaining RGBA pixels, unpacks them to depth and
// places them at their offset in the output. For a 640 x 480 texture, origin (-10, 5) and a 32 x
// 32 patch, start becomes (0, 5) and size 22 x 32; the result is copied to column 10 onward, and
// columns 0 to 9 stay 0.
void DepthPatchReader::readDepthPatch(unsigned int texture, CVD::ImageRef textureSize, CVD::ImageRef origin,
                                      CVD::ImageRef patchSize, CVD::Image<unsigned short>& out)
{
    if (patchSize.x <= 0 || patchSize.y <= 0 || origin.x >= textureSize.x || origin.y >= textureSize.y)
        return;
    CVD::ImageRef start = origin;
    CVD::ImageRef size = patchSize;
    // A negative origin shortens the patch by the part that lies outside before start moves to 0.
    // The right and lower limits below depend on the corrected start.
    if (start.x < 0) {
        size.x += start.x;
        start.x = 0;
    }
    if (start.y < 0) {
        size.y += start.y;
        start.y = 0;
    }
    size.x = std::min(size.x, textureSize.x - start.x);
    size.y = std::min(size.y, textureSize.y - start.y);
    // Reached with a size below 1 when the patch lies wholly to the left of or above the texture;
    // the first check covers only the other two sides.
    if (size.x < 1 || size.y < 1)
        return;

    // Compared with the requested rectangle, not the clipped one: a larger patch that happens to
    // cover the whole texture still goes through the framebuffer path. The early returns above
    // leave the previous value in place.
    mLastWhole = origin == CVD::ImageRef(0, 0) && patchSize == textureSize;
    if (mLastWhole) {
        if (mScratch.size() != textureSize)
            mScratch.resize(textureSize);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, mScratch.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        // readColorPatchImpl insists on an exact size match, so the scratch image is fitted to the
        // clipped size first.
        if (mScratch.size() != size)
            mScratch.resize(size);
        readColorPatchImpl(texture, start, size, mScratch);
    }

    if (out.size() != patchSize)
        out.resize(patchSize);
    // Clearing gives the pixels outside the texture their 0, since the row copy below writes only
    // the clipped part.
    out.zero();
    const bool clipped = start != origin || size != patchSize;
    if (!clipped) {
        CVD::unpackRgbaToDepthParallel(mScratch, out, 1, nullptr);
        return;
    }
    // The unpacked part is narrower or lower than the output, so it goes through an image of its
    // own and is then copied row by row.
    if (mClippedDepth.size() != size)
        mClippedDepth.resize(size);
    CVD::unpackRgbaToDepthParallel(mScratch, mClippedDepth, 1, nullptr);
    // Offset of the clipped part inside the patch. It is never negative, because clipping only
    // moves start right or down.
    const CVD::ImageRef at = start - origin;
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&out[CVD::ImageRef(at.x, at.y + y)], &mClippedDepth[CVD::ImageRef(0, y)],
                    static_cast<std::size_t>(size.x) * sizeof(unsigned short));
}

// Attaches the texture to the reader's own framebuffer, reads the rectangle and binds the earlier
// framebuffer again. The rectangle is not clipped here, so the caller passes one that lies inside
// the texture.
void DepthPatchReader::readColorPatchImpl(unsigned int texture, CVD::ImageRef origin, CVD::ImageRef size,
                                          CVD::SubImage<CVD::Rgba<unsigned char>>& image)
{
    // Checked before any GL state changes, so a mismatch leaves the bindings as they were.
    // glReadPixels writes size.x by size.y pixels whatever the view holds, and a smaller view
    // would be overrun.
    if (image.size() != size)
        GS_RAISE_INTERNAL_ERROR("DepthPatchReader::readColorPatchImpl: image view size differs from the patch", 143);
    GLint previousFramebuffer = 0;
    GLint previousReadBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer);
    mFramebuffer.bind("DepthPatchReader FBO", GL_FRAMEBUFFER);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The framebuffer is kept between calls, so everything but attachment 0 is detached; a
    // leftover attachment would still count towards its completeness.
    for (GLenum attachment : {GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3})
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts the row length in pixels. Passing the stride lets the target be a view into a
    // wider image, whose rows do not follow each other directly.
    glPixelStorei(GL_PACK_ROW_LENGTH, image.stride());
    glReadPixels(origin.x, origin.y, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    // Pack state is global to the context. At 0 the row length follows the width read, which the
    // glGetTexImage path relies on because it sets no row length itself.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The read buffer selection belongs to the bound framebuffer, so the old one has to be bound
    // before its selection is put back.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    if (previousReadBuffer != GL_BACK)
        glReadBuffer(static_cast<GLenum>(previousReadBuffer));
}

// ---------------------------------------------------------------- AxesRenderer

AxesRenderer::AxesRenderer()
    : mShader("Simple"), mSpherePoints(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, "AxesRenderer mSpherePointsVBO")
{
}

AxesRenderer::~AxesRenderer()
{
    mSpherePoints.release();
}

void AxesRenderer::setColour(float r, float g, float b)
{
    mBallColour[0] = r;
    mBallColour[1] = g;
    mBallColour[2] = b;
}

// The buffer gets its GL name first and its sphere vertices second. The resolution used here must
// be the one drawBall uses for its vertex ranges.
void AxesRenderer::initialise()
{
    buildFlatProgram(mShader, kAxesVertex, kAxesFragment);
    mSpherePoints.create(0);
    fillSphereVertexBuffer(mSpherePoints, 15.0, mSphereResolution);
    // Set last, so that if a step above throws, the next draw tries again.
    mInitialised = true;
}

// The guard ends with this function, so the ribbons that draw() adds afterwards start from the
// caller's state.
void AxesRenderer::drawBall(const TooN::SE3<double>& viewPose, const float projection[16],
                            const RibbonViewSettings& settings, const TooN::SE3<double>& axesPose)
{
    StateGuard guard(mShader);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    // axesPose takes marker coordinates to the scene and viewPose takes those to the camera, so
    // the product places the ball at the marker's origin.
    const std::array<float, 16> modelView = poseToMatrix(viewPose * axesPose);
    mShader.setLogDepth(kNear, kFar, settings.imageBased);
    // The buffer holds positions only, so the shader has to take its colour from the uniform.
    mShader.setUniformBool(ShaderObject::kUniformUseVertexColor, false, false);
    const float colour[4] = {mBallColour[0], mBallColour[1], mBallColour[2], 1.0f};
    mShader.setUniformVector(ShaderObject::kUniformColor, colour, 4, false);
    mShader.setUniformFloat(kPointSize, 10.0f, false);
    // A bool, because the axes source declares uDepthOffset as one; the flat programs take a float
    // under the same key.
    mShader.setUniformBool(kDepthOffset, true, false);
    mShader.setUniformMatrix(ShaderObject::kUniformModelView, modelView.data(), 4, false);
    mShader.setUniformMatrix(ShaderObject::kUniformProjection, projection, 4, false);
    mShader.setAttributeBuffer(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, mSpherePoints.name, 0);
    const int n = mSphereResolution;
    // Two end caps as fans, then the body as one strip. With n = 15 the fans have 17 vertices
    // each, starting at 0 and 17, and the strip starts at 34 with 2 * 12 * 16 = 384 vertices.
    // These ranges must match the layout that fillSphereVertexBuffer writes.
    mShader.drawArrays(GL_TRIANGLE_FAN, 0, n + 2);
    mShader.drawArrays(GL_TRIANGLE_FAN, n + 2, n + 2);
    mShader.drawArrays(GL_TRIANGLE_STRIP, 2 * (n + 2), 2 * (n - 3) * (n + 1));
}

void AxesRenderer::draw(const TooN::SE3<double>& viewPose, const float projection[16],
                        const TooN::Matrix<3, 3, double>& intrinsics, const RibbonViewSettings& settings,
                        const TooN::SE3<double>& axesPose, const TooN::Vector<3, double>& direction,
                        double axisLength)
{
    if (!mInitialised)
        initialise();
    drawBall(viewPose, projection, settings, axesPose);

    const TooN::Vector<3, double> origin = axesPose.get_translation();
    const TooN::Matrix<3, 3, double> rotation = axesPose.get_rotation().get_matrix();
    // The direction is given in the marker's own frame and rotated into the scene. At a length of
    // 0.001 or less there is no usable direction and the line is left out.
    if (std::sqrt(direction * direction) > 0.001) {
        const float grey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        drawLineRibbon(origin, origin + rotation * direction, false, grey, viewPose, projection, intrinsics, settings,
                       12);
    }
    // Distance is measured from the camera to the marker's origin. The ball and the direction line
    // are already drawn at this point, so the limit removes only the three axis lines.
    const TooN::Vector<3, double> inCamera = viewPose * origin;
    if (std::sqrt(inCamera * inCamera) > 40000.0)
        return;
    // Axis 0 is red, 1 green and 2 blue, each at axisIntensity. With axisLength 100, axis 1 gives
    // along = (0, 100, 0), which is then rotated and added to the origin.
    for (int axis = 0; axis < 3; ++axis) {
        float colour[4] = {0, 0, 0, 1};
        colour[axis] = axisIntensity;
        TooN::Vector<3, double> along = TooN::Zeros;
        along[axis] = axisLength;
        drawLineRibbon(origin, origin + rotation * along, false, colour, viewPose, projection, intrinsics, settings, 1);
    }
}

// ---------------------------------------------------------------- PointPileRenderer

PointPileRenderer::PointPileRenderer()
    : mShader("PointRenderer"), mPointsBuffer(GL_ARRAY_BUFFER, GL_STATIC_DRAW, false, "PointPileRenderer mPointsVBO")
{
    // Room for x, y and z of the default maximum, so setPoints does not reallocate until maxPoints
    // is raised or lifted.
    mPoints.reserve(3 * kDefaultMaxPoints);
}

PointPileRenderer::~PointPileRenderer()
{
    mPointsBuffer.release();
}

void PointPileRenderer::initialise()
{
    buildFlatProgram(mShader, kFlatVertex, kFlatFragment);
    // 12 bytes are three floats per point, 60000 bytes in all. This is only a starting size, as
    // setPoints replaces the storage on upload.
    mPointsBuffer.create(static_cast<std::int64_t>(kDefaultMaxPoints) * 12);
    mInitialised = true;
}

void PointPileRenderer::setColour(float r, float g, float b, float a)
{
    mColour[0] = r;
    mColour[1] = g;
    mColour[2] = b;
    mColour[3] = a;
}

// Copies x, y and z of the kept points and uploads them tightly packed. With maxPoints = 2 and
// three points given, 6 floats or 24 bytes go up and pointCount() is 2. A current context is
// needed even for an empty list, since the first call builds the program.
void PointPileRenderer::setPoints(const std::vector<std::array<float, 4>>& points)
{
    const std::size_t kept =
        maxPoints > 0 ? std::min(points.size(), static_cast<std::size_t>(maxPoints)) : points.size();
    mPoints.clear();
    for (std::size_t k = 0; k < kept; ++k)
        mPoints.insert(mPoints.end(), points[k].begin(), points[k].begin() + 3);
    if (!mInitialised)
        initialise();
    // The buffer keeps its old contents here, but draw() goes by mPoints and so shows nothing.
    if (mPoints.empty())
        return;
    mPointsBuffer.bind();
    // glBufferData allocates new storage of the size needed, so a list longer than the initial
    // size fits too. The call bypasses the wrapper, which is why allocatedSize is updated by hand
    // below.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mPoints.size() * sizeof(float)), mPoints.data(),
                 GL_STATIC_DRAW);
    mPointsBuffer.allocatedSize = static_cast<std::int64_t>(mPoints.size() * sizeof(float));
    mPointsBuffer.unbind();
}

void PointPileRenderer::draw(const float projection[16], const float modelView[16], bool logDepth, float pointSize)
{
    if (mPoints.empty())
        return;
    if (!mInitialised)
        initialise();
    StateGuard guard(mShader);
    glEnable(GL_DEPTH_TEST);
    // Points are tested against the scene but leave no depth, so translucent ones do not hide what
    // is drawn after them.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // GL ignores the gl_PointSize written by the vertex shader unless this is enabled.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    mShader.setLogDepth(kNear, kFar, logDepth);
    mShader.setUniformFloat(kDepthOffset, 0.0f, false);
    mShader.setUniformVector(ShaderObject::kUniformColor, mColour, 4, false);
    mShader.setUniformFloat(kPointSize, pointSize, false);
    mShader.setUniformMatrix(ShaderObject::kUniformModelView, modelView, 4, false);
    mShader.setUniformMatrix(ShaderObject::kUniformProjection, projection, 4, false);
    mShader.setAttributeBuffer(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, mPointsBuffer.name, 0);
    mShader.drawArrays(GL_POINTS, 0, pointCount());
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
}

// ---------------------------------------------------------------- PolygonRenderer

PolygonRenderer::PolygonRenderer() : mShader("PolygonRenderer") {}

void PolygonRenderer::initialise()
{
    buildFlatProgram(mShader, kFlatVertex, kFlatFragment);
    mInitialised = true;
}

void PolygonRenderer::setColour(const float rgba[4])
{
    std::copy(rgba, rgba + 4, mColour);
}

// Takes a flat list of x, y, z with three vertices per triangle; nothing is triangulated here.
// Nine floats make one triangle.
void PolygonRenderer::drawFilled(const float projection[16], const float modelView[16],
                                 const std::vector<float>& vertices, bool logDepth)
{
    // Counts floats, not vertices: fewer than three do not make up a single point.
    if (vertices.size() < 3)
        return;
    if (!mInitialised)
        initialise();
    StateGuard guard(mShader);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Triangles may be wound either way and are visible from both sides.
    glDisable(GL_CULL_FACE);
    mShader.setLogDepth(kNear, kFar, logDepth);
    mShader.setUniformFloat(kDepthOffset, 0.0f, false);
    mShader.setUniformVector(ShaderObject::kUniformColor, mColour, 4, false);
    mShader.setAttributeArray(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, vertices.data());
    mShader.setUniformMatrix(ShaderObject::kUniformModelView, modelView, 4, false);
    mShader.setUniformMatrix(ShaderObject::kUniformProjection, projection, 4, false);
    mShader.drawArrays(GL_TRIANGLES, 0, static_cast<std::int32_t>(vertices.size() / 3));
}

// Takes the vertices in order around the polygon; GL_LINE_LOOP joins the last to the first.
// mColour plays no part, as the two colours are fixed.
void PolygonRenderer::drawOutline(const float projection[16], const float modelView[16],
                                  const std::vector<float>& vertices, bool logDepth)
{
    if (vertices.size() < 3)
        return;
    if (!mInitialised)
        initialise();
    StateGuard guard(mShader);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    mShader.setLogDepth(kNear, kFar, logDepth);
    mShader.setAttributeArray(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, vertices.data());
    mShader.setUniformMatrix(ShaderObject::kUniformModelView, modelView, 4, false);
    mShader.setUniformMatrix(ShaderObject::kUniformProjection, projection, 4, false);
    // Negative values move toward the camera. With logarithmic depth a vertex at z = 1000 is drawn
    // at 1000 - 0.5 - 50 = 949.5 for the black loop and 948.5 for the white one.
    const float offset = logDepth ? -50.0f : -10.0f;
    const auto count = static_cast<std::int32_t>(vertices.size() / 3);
    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    mShader.setUniformFloat(kDepthOffset, offset, false);
    mShader.setUniformVector(ShaderObject::kUniformColor, black, 4, false);
    glLineWidth(5.5f);
    // Black has to come first: depth writes are off, so the later loop covers the earlier one, and
    // the wide line would bury the thin one.
    mShader.drawArrays(GL_LINE_LOOP, 0, count);
    mShader.setUniformFloat(kDepthOffset, offset - 1.0f, false);
    mShader.setUniformVector(ShaderObject::kUniformColor, white, 4, false);
    glLineWidth(2.0f);
    mShader.drawArrays(GL_LINE_LOOP, 0, count);
}

// ---------------------------------------------------------------- SolidShadedQuadRenderer

SolidShadedQuadRenderer::SolidShadedQuadRenderer() : mShader("SolidShadedQuadRenderer")
{
    // Strip order, left pair then right pair, so that the two triangles share the diagonal.
    // Listing the corners around the edge would not fill the square.
    mQuad.append(-1, -1, 0);
    mQuad.append(-1, 1, 0);
    mQuad.append(1, -1, 0);
    mQuad.append(1, 1, 0);
}

void SolidShadedQuadRenderer::initialise()
{
    buildFlatProgram(mShader, kShadedVertex, kShadedFragment);
    mInitialised = true;
}

void SolidShadedQuadRenderer::draw(
    const TooN::SE3<double>& viewPose, const float projection[16],
    const std::vector<std::pair<TooN::Vector<3, float>, TooN::Vector<3, float>>>& elements, float halfSize,
    bool logDepth)
{
    if (elements.empty())
        return;
    if (!mInitialised)
        initialise();
    StateGuard guard(mShader);
    glEnable(GL_DEPTH_TEST);
    // These quads are opaque and write depth, so they hide each other correctly in whatever order
    // the elements come.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    mShader.setLogDepth(kNear, kFar, logDepth);
    mShader.setUniformMatrix(ShaderObject::kUniformProjection, projection, 4, false);
    mShader.setUniformFloat(kSize, halfSize, false);
    const std::array<float, 16> view = poseToMatrix(viewPose);
    // Each element gets its own model matrix and draw call; projection, size and depth mode are
    // set once before the loop.
    for (const auto& [position, normal] : elements) {
        using V3 = TooN::Vector<3, float>;
        const float normalLength = std::sqrt(normal * normal);
        // A zero normal gives no plane, and dividing by its length would fill the matrix with NaN.
        if (normalLength == 0.0f)
            continue;
        const V3 n = normal / normalLength;
        // The cross product is perpendicular to the normal and so lies in the quad's plane. It
        // vanishes when the normal points along the position vector or the position is the origin.
        V3 a = n ^ position;
        float aLength = std::sqrt(a * a);
        if (aLength < 1e-6f) {
            // Normal along the position vector: any axis across the normal will do.
            a = std::abs(n[0]) < 0.9f ? V3(n ^ TooN::makeVector(1.0f, 0.0f, 0.0f))
                                      : V3(n ^ TooN::makeVector(0.0f, 1.0f, 0.0f));
            // Neither fallback can come out near zero. With |n.x| < 0.9 the product with the x
            // axis is longer than sqrt(1 - 0.81), about 0.44; otherwise |n.y| is at most 0.44 and
            // the product with the y axis is at least 0.9 long.
            aLength = std::sqrt(a * a);
        }
        a /= aLength;
        // Already of unit length, since n and a are perpendicular unit vectors.
        const V3 b = n ^ a;
        // Stored column by column: the quad's x axis maps to a, y to b and z to the normal, and
        // its centre to the position. The shader reads the normal back from the third column.
        const std::array<float, 16> model = {a[0], a[1], a[2], 0, b[0], b[1], b[2], 0,
                                             n[0], n[1], n[2], 0, position[0], position[1], position[2], 1};
        const std::array<float, 16> modelView = multiply(view, model);
        mShader.setUniformMatrix(ShaderObject::kUniformModelView, modelView.data(), 4, false);
        mQuad.draw(mShader, GL_TRIANGLE_STRIP);
    }
}
