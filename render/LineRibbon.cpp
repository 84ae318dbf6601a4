/*
 * Turns a world segment into a seven-point ribbon mesh and draws it in one call from client
 * memory. buildLineRibbon settles length, width and facing from the view pose and makes no GL
 * calls; drawLineRibbon feeds its result to one shader program shared by all callers. The mesh
 * points are already in world space, so the model-view matrix is the view pose alone. GL state is
 * captured before the draw and put back after it, also when a call in between throws.
 */
#include "render/LineRibbon.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "gl/GlStateSnapshot.h"
#include "gl/shading/ShaderObject.h"
#include "render/LockedSharedHolder.h"

namespace {

using Vec3 = TooN::Vector<3, double>;

// Only clip.z is changed, so the ribbon keeps its place on screen: a vertex at view depth 1105 is
// tested as if at 1000. Both branches multiply by clip.w because the later perspective division
// takes it out again. When m.w is near zero, -1.1 * clip.w puts the vertex before the near plane
// instead of dividing by it.
const char* const kVertex = R"(//CC LOGCI0Z 0 1
attribute vec3 aVeCA0Z;
attribute float aStEQ0Z;
uniform mat4 uMoCQ0Z;
uniform mat4 uPrCR0Z;
uniform float uNeCN0Z;
uniform float uLoCP0Z;
varying float vStripe;
void main()
{
    vStripe = aStEQ0Z;
    vec4 z = uMoCQ0Z * vec4(aVeCA0Z, 1.0);
    vec4 clip = uPrCR0Z * z;
    // Depth-tested as if 105 mm nearer, so the ribbon stays in front of the
    // surface it lies on.
    float u = z.z - 105.0;
#if LOGCI0Z == 1
    clip.z = (2.0 * log(u / uNeCN0Z) / uLoCP0Z - 1.0) * clip.w;
#else
    vec4 m = uPrCR0Z * vec4(0.0, 0.0, u, 1.0);
    clip.z = abs(m.w) > 0.1 ? m.z / m.w * clip.w : -1.1 * clip.w;
#endif
    gl_Position = clip;
}
)";

const char* const kFragment = R"(
uniform vec4 uUnCL0Z;
varying float vStripe;
void main()
{
    if (mod(vStripe, 2.0) > 1.0)
        discard;
    gl_FragColor = uUnCL0Z;
}
)";

constexpr int kAttribStripe = 13;
constexpr double kLongest = 20000.0;
// Faces 0-1-2, 0-2-3 and 0-3-1 form the three-sided point, 2-1-4 and 2-4-5 the flat body, 4-6-5
// the flat tail. The indices follow the row order of local in buildLineRibbon.
const std::uint32_t kTriangles[18] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 2, 1, 4, 2, 4, 5, 4, 6, 5};

std::shared_ptr<ShaderObject> lineShader()
{
    // Kept until the process ends and never destroyed (see the capture library).
    static auto* holder = new LockedSharedHolder<ShaderObject>();
    return holder->getOrMake([] {
        auto shader = std::make_shared<ShaderObject>(kVertex, kFragment, "lineShader");
        shader->mapCompileTimeConstant("LOGCI0Z", ShaderObject::kConstantLogDepth);
        shader->registerAttribute("aStEQ0Z", kAttribStripe);
        return shader;
    });
}

Vec3 unit(const Vec3& v)
{
    return v / std::sqrt(v * v);
}

// A rotation taking the x axis to u (unit).
TooN::Matrix<3, 3, double> rotationFromXAxis(const Vec3& u)
{
    const Vec3 x = TooN::makeVector(1.0, 0.0, 0.0);
    const double c = x * u;
    // The formula below divides by 1 + c, which goes to zero as u turns opposite to x, so
    // directions within about 2.6 degrees of that take a fixed matrix.
    if (c < -0.999) {
        // Half a turn about z.
        return TooN::Data(-1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 1.0);
    }
    const Vec3 v = x ^ u;
    TooN::Matrix<3, 3, double> k = TooN::Data(0.0, -v[2], v[1], v[2], 0.0, -v[0], -v[1], v[0], 0.0);
    return TooN::Identity + k + k * k * (1.0 / (1.0 + c));
}

} // namespace

std::array<float, 16> poseToMatrix(const TooN::SE3<double>& pose)
{
    std::array<float, 16> m{};
    const TooN::Matrix<3, 3, double> r = pose.get_rotation().get_matrix();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m[4 * col + row] = static_cast<float>(r(row, col));
        m[12 + row] = static_cast<float>(pose.get_translation()[row]);
    }
    m[15] = 1.0f;
    return m;
}

LineRibbonGeometry buildLineRibbon(Vec3 start, Vec3 end, bool pointed, const TooN::SE3<double>& viewPose,
                                   const TooN::Matrix<3, 3, double>& intrinsics, const RibbonViewSettings& settings,
                                   int dashCount)
{
    LineRibbonGeometry g;
    Vec3 d = end - start;
    double t = std::sqrt(d * d);
    // Shortening moves the start and keeps the end: a segment of 30000 keeps its last 20000.
    if (t > kLongest) {
        start = end - d * (kLongest / t);
        d = end - start;
        t = kLongest;
    }
    g.start = start;
    g.end = end;
    const Vec3 m = (start + end) * 0.5;
    const Vec3 u = t > 0 ? Vec3(d / t) : Vec3(TooN::makeVector(1.0, 0.0, 0.0));
    const double e = t / 2.0;

    // Width: at least about 5 pixels until the ribbon is 50 mm wide.
    const Vec3 inCamera = viewPose * m;
    const double r = std::sqrt(inCamera * inCamera);
    // Pixels that a width of 10 covers at this distance. With a focal length of 500, distance 1000
    // gives 5 and width 10, distance 2000 gives 2.5 and width 20, and distance 10000 gives 0.5,
    // where the cap holds the width at 50.
    const double pixels = r > 0 ? 10.0 * intrinsics(1, 1) / r : 1e9;
    const double c = pixels >= 5.0 ? 10.0 : std::min(50.0 / pixels, 50.0);
    // Capped at half of e so that point and tail never meet: length 20 and width 10 give e = 10
    // and h = 5, not 12.
    const double h = pointed ? std::min(1.2 * c, e / 2.0) : 0.0;
    const double f = e - h;
    g.width = static_cast<float>(c);
    g.headLength = static_cast<float>(h);

    const double local[7][3] = {{e, 0, 0},      {f, c / 2, 0}, {f, -c / 2, 0}, {f, 0, -c / 2},
                                {-f, c / 2, 0}, {-f, -c / 2, 0}, {-e, 0, 0}};

    // Facing: toward the camera centre, blended toward the view direction.
    const TooN::Matrix<3, 3, double> viewRotation = viewPose.get_rotation().get_matrix();
    const Vec3 centre = -(viewRotation.T() * viewPose.get_translation());
    const Vec3 forward = viewRotation.T() * TooN::makeVector(0.0, 0.0, 1.0);
    const Vec3 v = unit(centre - m);
    const double o = settings.orthoBlend;
    const Vec3 n = v * (1.0 - o) - forward * o;
    TooN::Matrix<3, 3, double> frame;
    const Vec3 nxu = n ^ u;
    // Seen end-on, the facing direction runs along the ribbon and gives no sideways axis, so any
    // roll about u will do.
    if (std::sqrt(nxu * nxu) < 0.001) {
        frame = rotationFromXAxis(u);
    } else {
        const Vec3 y = unit(nxu);
        const Vec3 z = unit(u ^ y);
        frame.T()[0] = u;
        frame.T()[1] = y;
        frame.T()[2] = z;
    }
    // The three-sided point always lies at the end nearer the viewer.
    if ((viewRotation * u)[2] > 0)
        frame.T()[0] = -frame.T()[0];

    // Stripes run from 0 at the tail to 2 * dashCount - 1 at the point, and the fragment shader
    // drops the odd intervals. Three dashes give 0 to 5 with gaps at 1-2 and 3-4; one dash gives a
    // solid line.
    const double stripeScale = (2.0 * dashCount - 1.0) / (t > 0 ? t : 1.0);
    for (int i = 0; i < 7; ++i) {
        const Vec3 p = TooN::makeVector(local[i][0], local[i][1], local[i][2]);
        const Vec3 q = frame * p + m;
        for (int k = 0; k < 3; ++k)
            g.positions[static_cast<std::size_t>(3 * i + k)] = static_cast<float>(q[k]);
        g.stripes[static_cast<std::size_t>(i)] = static_cast<float>((e + local[i][0]) * stripeScale);
    }
    return g;
}

void drawLineRibbon(const Vec3& start, const Vec3& end, bool pointed, const float colour[4],
                    const TooN::SE3<double>& viewPose, const float projection[16],
                    const TooN::Matrix<3, 3, double>& intrinsics, const RibbonViewSettings& settings, int dashCount)
{
    const LineRibbonGeometry g = buildLineRibbon(start, end, pointed, viewPose, intrinsics, settings, dashCount);
    const std::shared_ptr<ShaderObject> shader = lineShader();
    GlStateSnapshot state;
    state.capture();
    try {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        // Negating the x axis in buildLineRibbon mirrors the mesh and reverses its winding, so
        // with culling on such ribbons would lose faces.
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // With buffer 0 bound, the pointers below are read as client memory, so g must outlive
        // drawElements.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        shader->setLogDepth(150.0f, 75000.0f, settings.imageBased);
        shader->setUniformVector(ShaderObject::kUniformColor, colour, 4, false);
        const std::array<float, 16> modelView = poseToMatrix(viewPose);
        shader->setUniformMatrix(ShaderObject::kUniformModelView, modelView.data(), 4, false);
        shader->setUniformMatrix(ShaderObject::kUniformProjection, projection, 4, false);
        shader->setAttributeArray(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, g.positions.data());
        shader->setAttributeArray(kAttribStripe, 1, GL_FLOAT, false, 0, g.stripes.data());
        shader->drawElements(GL_TRIANGLES, 18, GL_UNSIGNED_INT, kTriangles);
        shader->disableAttributes();
    } catch (...) {
        shader->disableAttributes();
        state.apply();
        throw;
    }
    state.apply();
}
