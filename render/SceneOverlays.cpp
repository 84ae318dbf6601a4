/*
 * Draws the marks that accompany the rendered scan: plane and cylinder meshes, measurement
 * ribbons, the dimensioning box, the fill volume, picked points, coordinate axes, photo frusta and
 * tag quads. drawPrimitives asks primitiveAppearance how a primitive looks, uploads its waiting
 * mesh and draws it with the caller's program. The other passes flatten their points and hand them
 * to drawLineRibbon or to renderer members. They share mProjection, and drawOverlays holds the
 * lock of one section at a time.
 */
#include "render/SceneOverlays.h"

#include <GL/glew.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "gl/GLObjectRegistry.h"
#include "gl/GlStateSnapshot.h"
#include "gl/shading/ShaderObject.h"
#include "render/LineRibbon.h"
#include "render/SceneRenderer.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

// The same range that drawLineRibbon passes, so that primitives and ribbons write depths on one
// scale in logarithmic mode.
constexpr float kNear = 150.0f;
constexpr float kFar = 75000.0f;
constexpr int kAttribNormal = 5;
constexpr int kSelectedFlag = 21;
constexpr int kFocusPoint = 54;
constexpr int kMeasuredFlag = 85;

using Vec3 = TooN::Vector<3, double>;

Vec3 toVector(const std::array<float, 3>& p)
{
    return TooN::makeVector<double>(p[0], p[1], p[2]);
}

RibbonViewSettings ribbonSettings(const SceneRenderSettings& settings)
{
    return RibbonViewSettings{settings.orthoBlend, settings.imageBased};
}

bool refersTo(const MeasurementPrimitiveReference& end, int kind, std::int32_t id)
{
    return end.kind == kind && end.id == id;
}

// A polygon as a fan of triangles around its first point, three floats per
// vertex, for the filled fill-volume base.
std::vector<float> fanTriangles(const std::vector<std::array<float, 3>>& outline)
{
    // Outline A, B, C, D becomes ABC and ACD, 18 floats. Testing i + 1 < size() avoids subtracting
    // from an unsigned size, so fewer than three points give an empty result. A fan fits convex
    // outlines; a concave one could be filled outside its edge.
    std::vector<float> triangles;
    for (std::size_t i = 1; i + 1 < outline.size(); ++i)
        for (const auto* p : {&outline[0], &outline[i], &outline[i + 1]})
            triangles.insert(triangles.end(), p->begin(), p->end());
    return triangles;
}

std::vector<float> flatPoints(const std::vector<std::array<float, 3>>& points)
{
    std::vector<float> flat;
    flat.reserve(points.size() * 3);
    for (const auto& p : points)
        flat.insert(flat.end(), p.begin(), p.end());
    return flat;
}

// The name is generated on the first call and reused afterwards, since glBufferData replaces the
// old contents. The target is left with buffer 0 bound.
template <typename T>
void fillBuffer(unsigned int& name, GLenum target, const std::vector<T>& values, const char* label)
{
    if (name == ScenePrimitiveBase::kNoBuffer)
        GLObjectRegistry::genBuffers(1, &name, label);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(values.size() * sizeof(T)), values.data(), GL_STATIC_DRAW);
    glBindBuffer(target, 0);
}

} // namespace

// Must run with the render thread's context current. A mesh that is set pending again later
// refills the same three buffers.
void uploadPendingPrimitiveMesh(ScenePrimitiveBase& primitive)
{
    if (!primitive.meshPending)
        return;
    const PrimitiveDetectionResult& mesh = primitive.pendingMesh;
    fillBuffer(primitive.vertexBuffer, GL_ARRAY_BUFFER, mesh.vertices, "SimpleMeshVBO vertices");
    fillBuffer(primitive.normalBuffer, GL_ARRAY_BUFFER, mesh.normals, "SimpleMeshVBO vertexNormals");
    fillBuffer(primitive.indexBuffer, GL_ELEMENT_ARRAY_BUFFER, mesh.faceIndices, "SimpleMeshVBO faceIndices");
    // mesh refers to pendingMesh, so the counts have to be read before the reset below empties it.
    // vertexFloatCount counts floats, not vertices.
    primitive.vertexFloatCount = static_cast<std::int32_t>(mesh.vertices.size());
    primitive.indexCount = static_cast<std::int32_t>(mesh.faceIndices.size());
    primitive.pendingMesh = PrimitiveDetectionResult{};
    primitive.meshPending = false;
}

// Walks the hue circle in steps of 0.3 so that neighbouring ids look distinct. Id 0 is red; id 1
// has h = 0.3, sector 1 and f = 0.8, giving (0.2, 1, 0); id 10 is red again. Subtracting the floor
// keeps h from going negative: id -1 gives 0.7.
std::array<float, 4> primitiveHueColour(std::int32_t id)
{
    const double scaled = id * 0.3;
    const double h = scaled - std::floor(scaled);
    const int sector = static_cast<int>(std::floor(6.0 * h));
    const auto f = static_cast<float>(6.0 * h - sector);
    switch (sector) {
    case 0: return {1.0f, f, 0.0f, 1.0f};
    case 1: return {1.0f - f, 1.0f, 0.0f, 1.0f};
    case 2: return {0.0f, 1.0f, f, 1.0f};
    case 3: return {0.0f, 1.0f - f, 1.0f, 1.0f};
    case 4: return {f, 0.0f, 1.0f, 1.0f};
    default: return {1.0f, 0.0f, 1.0f - f, 1.0f};
    }
}

PrimitiveAppearance primitiveAppearance(int kind, std::int32_t id, bool annotationVisible, bool used,
                                        const MeasurementPrimitiveReference& firstEnd,
                                        const MeasurementPrimitiveReference& secondEnd, bool inProgressVisible,
                                        const SceneRenderSettings& settings)
{
    PrimitiveAppearance a;
    // The second end counts only when the first is of another kind. With ends plane 3 and cylinder
    // 5 both are referenced; with plane 3 and plane 5 only plane 3 is.
    const bool referenced =
        refersTo(firstEnd, kind, id) || (firstEnd.kind != kind && refersTo(secondEnd, kind, id));
    const bool kindShown = kind == ScenePrimitiveBase::kPlane ? settings.renderPlanes : settings.renderCylinders;
    // There are two independent ways to be drawn: as an annotation whose kind is switched on, or
    // as part of a measurement. The second ignores annotationVisible and the kind switches, so a
    // plane in use stays on screen while its annotation is hidden.
    a.drawn = (kindShown && settings.showAnnotations && annotationVisible)
              || (settings.showMeasurements && (used || (referenced && inProgressVisible)));
    // With annotations off, used primitives turn green and merely referenced ones orange. Use wins
    // when both hold, and the stripe flags below keep the same precedence, so at most one of them
    // is set.
    if (settings.showAnnotations || (!used && !referenced))
        a.colour = primitiveHueColour(id);
    else if (used)
        a.colour = {142.0f / 255.0f, 173.0f / 255.0f, 17.0f / 255.0f, 1.0f};
    else
        a.colour = {1.0f, 175.0f / 255.0f, 20.0f / 255.0f, 1.0f};
    a.selectedStripes = !settings.showAnnotations && referenced && !used;
    a.measuredStripes = !settings.showAnnotations && used;
    return a;
}

// The state capture and the model-view push enclose the loop and are undone in reverse order. The
// push has to come before mModelView is overwritten, or the earlier matrix would be lost.
void SceneRenderer::drawPrimitives(Scene& scene, ShaderObject& program, const SceneRenderSettings& settings)
{
    GlStateSnapshot state;
    state.capture();
    pushModelView();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    mModelView = poseToMatrix(mViewPose);
    {
        // Both locks last for the whole loop, because inProgress refers into the measurements and
        // the primitives belong to the annotations. Code that nests these two should take them in
        // the same order, or two threads could block each other.
        GuardedValue<SceneMeasurementSet>::ReadAccess measurements(scene.mShared.measurements);
        GuardedValue<SceneAnnotationSet>::ReadAccess annotations(scene.mShared.annotations);
        const auto& inProgress = measurements->inProgress;
        const float focus[3] = {measurements->currentPoint[0], measurements->currentPoint[1],
                                measurements->currentPoint[2]};
        for (const auto& annotation : annotations->annotations) {
            // Yields null for an empty entry as well as for other annotation types, so one test
            // skips both.
            auto* primitive = dynamic_cast<ScenePrimitiveBase*>(annotation.get());
            if (!primitive
                || (primitive->kind() != ScenePrimitiveBase::kPlane
                    && primitive->kind() != ScenePrimitiveBase::kCylinder))
                continue;
            const PrimitiveAppearance look = primitiveAppearance(
                primitive->kind(), primitive->id, primitive->visible, primitive->measurementUseCount > 0,
                inProgress.primitives[0], inProgress.primitives[1], inProgress.visible, settings);
            // The mesh becomes buffers when the primitive is first drawn, on
            // this thread; a primitive without a mesh has nothing to draw.
            if (look.drawn)
                uploadPendingPrimitiveMesh(*primitive);
            // Needed even after the upload: without a pending mesh the buffers may never have been
            // made, and an empty mesh leaves indexCount at 0.
            if (!look.drawn || primitive->vertexBuffer == ScenePrimitiveBase::kNoBuffer
                || primitive->indexBuffer == ScenePrimitiveBase::kNoBuffer || primitive->indexCount <= 0)
                continue;
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            program.setLogDepth(kNear, kFar, settings.imageBased);
            program.setUniformVector(ShaderObject::kUniformColor, look.colour.data(), 4, false);
            program.setUniformBool(kSelectedFlag, look.selectedStripes, false);
            program.setUniformBool(kMeasuredFlag, look.measuredStripes, false);
            program.setUniformVector(kFocusPoint, focus, 3, false);
            program.setUniformMatrix(ShaderObject::kUniformModelView, mModelView.data(), 4, false);
            program.setUniformMatrix(ShaderObject::kUniformProjection, mProjection.data(), 4, false);
            program.setAttributeBuffer(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, primitive->vertexBuffer, 0);
            // Normals are optional. The attributes are disabled after each draw so that one
            // primitive's normals do not serve the next that has none.
            if (primitive->normalBuffer != ScenePrimitiveBase::kNoBuffer)
                program.setAttributeBuffer(kAttribNormal, 3, GL_FLOAT, false, 0, primitive->normalBuffer, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, primitive->indexBuffer);
            // With indexBuffer bound, nullptr means offset 0 in that buffer.
            program.drawElements(GL_TRIANGLES, primitive->indexCount, GL_UNSIGNED_INT, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            program.disableAttributes();
        }
    }
    popModelView();
    state.apply();
}

// drawCoordinateAxes takes no pose and reads mViewPose, so viewPose must equal it for the axes to
// line up with the rest.
void SceneRenderer::drawOverlays(Scene& scene, const TooN::SE3<double>& viewPose, const SceneRenderSettings& settings)
{
    const TooN::Matrix<3, 3, double> intrinsics = viewIntrinsicMatrix();
    const RibbonViewSettings ribbon = ribbonSettings(settings);
    const GlMatrix4 viewMatrix = poseToMatrix(viewPose);
    // A dash count of 1 spans stripes 0 to 1, so these lines are solid.
    const auto ribbonLine = [&](const Vec3& a, const Vec3& b, const float colour[4]) {
        drawLineRibbon(a, b, true, colour, viewPose, mProjection.data(), intrinsics, ribbon, 1);
    };

    // 1. Point-to-point measurements.
    if (settings.showMeasurements) {
        GuardedValue<SceneMeasurementSet>::ReadAccess measurements(scene.mShared.measurements);
        for (std::size_t i = 0; i < measurements->measurements.size(); ++i) {
            const auto& m = measurements->measurements[i];
            if (!m || !m->visible || m->numPoints < 2)
                continue;
            // selectedIndex counts list positions, skipped entries included; a value outside the
            // list, such as -1, selects nothing.
            const bool selected = static_cast<int>(i) == measurements->selectedIndex;
            if (m->usesAuxiliaryPoints) {
                static const float kAux[4] = {1.0f, 0.686f, 0.078f, 1.0f};
                static const float kAuxSelected[4] = {1.0f, 1.0f, 0.118f, 1.0f};
                ribbonLine(toVector(m->auxiliaryStart), toVector(m->auxiliaryEnd), selected ? kAuxSelected : kAux);
            } else {
                static const float kPlain[4] = {0.4f, 0.6f, 0.902f, 1.0f};
                static const float kPlainSelected[4] = {0.6f, 0.898f, 1.0f, 1.0f};
                ribbonLine(toVector(m->start), toVector(m->end), selected ? kPlainSelected : kPlain);
            }
        }
    }

    // 2 and 3. The point sets and the box of the dimensioning.
    {
        // Held through the draws, since lists points at the engine's own vectors and the box
        // corners are read in place.
        std::lock_guard<std::mutex> hold(scene.mDimensioning.mutex());
        const DimensioningEngine& box = scene.mDimensioning;
        const bool enabled[3] = {settings.drawFloorInliers, settings.drawFloorOutliers, settings.drawFilteredPoints};
        const std::vector<DimensioningEngine::Point>* lists[3] = {&box.floorInliers, &box.floorOutliers,
                                                                  &box.filteredPoints};
        static const float kColours[3][4] = {
            {0.1f, 0.6f, 0.1f, 0.3f}, {0.1f, 0.1f, 0.6f, 0.3f}, {0.6f, 0.6f, 0.0f, 0.3f}};
        for (int i = 0; i < 3; ++i) {
            PointPileRenderer& renderer = mDebugPointRenderers[i];
            renderer.maxPoints = 0;
            renderer.setColour(kColours[i][0], kColours[i][1], kColours[i][2], kColours[i][3]);
            if (!enabled[i])
                continue;
            renderer.setPoints(*lists[i]);
            renderer.draw(mProjection.data(), viewMatrix.data(), settings.imageBased, 5.0f);
        }
        if (box.hasBox && settings.drawDimensioningBox) {
            static const float kEven[4] = {0.8f, 0.1f, 0.1f, 0.5f};
            static const float kOdd[4] = {0.1f, 0.8f, 0.1f, 0.5f};
            static const float kVertical[4] = {0.1f, 0.1f, 0.8f, 0.5f};
            // Corners 0 to 3 form one ring and 4 to 7 the other, with i + 4 across from i. Each
            // turn draws one edge of both rings and the edge joining them, twelve in all; at i =
            // 3, next wraps to 0 and closes the rings.
            for (int i = 0; i < 4; ++i) {
                const float* colour = i % 2 == 0 ? kEven : kOdd;
                const int next = (i + 1) % 4;
                ribbonLine(toVector(box.corners[i]), toVector(box.corners[next]), colour);
                ribbonLine(toVector(box.corners[i + 4]), toVector(box.corners[next + 4]), colour);
                ribbonLine(toVector(box.corners[i]), toVector(box.corners[i + 4]), kVertical);
            }
        }
    }

    // 4. The fill volume: its top outline, then its base in the plane frame.
    const FillVolume& volume = scene.mFillVolume;
    // A unique_lock, so that it can be released before the later sections rather than at the end
    // of the function.
    std::unique_lock<std::mutex> holdVolume(volume.mutex());
    if (settings.renderFillVolume && volume.outline.size() >= 3) {
        if (volume.topOutline.size() > 2)
            mPolygonRenderer.drawOutline(mProjection.data(), viewMatrix.data(), flatPoints(volume.topOutline),
                                         settings.imageBased);
        // Applies plane to world first, then world to camera. planeFrame is a similarity, so the
        // rigid view pose is lifted to one with scale 1 before the two are multiplied. The top
        // outline needs only viewMatrix because its points are not in the plane frame.
        const TooN::SIM3<double> placed = TooN::SIM3<double>(viewPose.get_rotation(), viewPose.get_translation(), 1.0)
                                          * volume.planeFrame;
        const GlMatrix4 volumeMatrix = similarityToMatrix(placed);
        static const float kVolumeColour[4] = {0.8f, 0.1f, 0.1f, 0.5f};
        mPolygonRenderer.setColour(kVolumeColour);
        // The triangulation follows concave outlines; the fan serves outlines
        // set without one.
        const std::vector<float> triangles = volume.triangleVertices.empty() ? fanTriangles(volume.outline)
                                                                             : flatPoints(volume.triangleVertices);
        mPolygonRenderer.drawFilled(mProjection.data(), volumeMatrix.data(), triangles, settings.imageBased);
    }
    holdVolume.unlock();

    // 5. The points that define a user coordinate system.
    if (settings.drawConstraints) {
        for (int i = 0; i < 2; ++i) {
            // A negative axis marks an unused slot. Colour follows axis % 3: 0 and 3 are red, 1
            // and 4 green, 2 and 5 blue.
            const int axis = settings.constraintAxes[static_cast<std::size_t>(i)];
            if (axis < 0)
                continue;
            PointPileRenderer& renderer = mPickedPointRenderers[i];
            const auto& points = settings.constraintPoints[static_cast<std::size_t>(i)];
            if (!points.empty())
                renderer.setPoints(points);
            renderer.setColour(axis % 3 == 0 ? 1.0f : 0.0f, axis % 3 == 1 ? 1.0f : 0.0f, axis % 3 == 2 ? 1.0f : 0.0f,
                               1.0f);
            renderer.draw(mProjection.data(), viewMatrix.data(), settings.imageBased, 15.0f);
        }
    }

    // 6. The axes of the active coordinate system.
    if (settings.axesCode != -1)
        drawCoordinateAxes(scene, settings);

    // 7. Frusta of the high-resolution photographs.
    if (settings.showHiResFrusta) {
        // Filled under the lock and drawn after its release, so that others who need the shots do
        // not wait for the draw. Clearing the member vector keeps its capacity for the next frame.
        mHiResFrusta.clear();
        {
            GuardedValue<SceneHiResShotSet>::ReadAccess shots(scene.mShared.hiResShots);
            for (const HiResShot& shot : shots->shots)
                mHiResFrusta.push_back(ViewFrustum::fromHiResShot(shot));
        }
        if (!mHiResFrusta.empty()) {
            pushModelView();
            mModelView = viewMatrix;
            mFrustaRenderer.draw(mProjection.data(), mModelView.data(), settings.imageBased, settings.orthoBlend,
                                 mHiResFrusta);
            popModelView();
        }
    }
}

void SceneRenderer::drawAprilTagPoseRecords(Scene& scene, const TooN::SE3<double>& viewPose,
                                            const SceneRenderSettings& settings)
{
    // Two triangles per tag, corners carried from their key frame's camera
    // into the scene.
    std::vector<float> triangles;
    // A tag recorded by several key frames gives one quad per record, 18 floats each, split along
    // the diagonal from corner 0 to corner 2.
    for (const Quince* q : scene.mQuinces)
        for (const auto& [id, record] : q->mAprilTagPoseRecords) {
            std::array<Vec3, 4> corners;
            for (std::size_t c = 0; c < 4; ++c)
                corners[c] = q->mInversePose * TooN::makeVector<double>(record.corners[c][0], record.corners[c][1],
                                                                         record.corners[c][2]);
            for (const std::size_t c : {0, 1, 2, 0, 2, 3})
                for (int axis = 0; axis < 3; ++axis)
                    triangles.push_back(static_cast<float>(corners[c][axis]));
        }
    if (triangles.empty())
        return;
    static const float kTagColour[4] = {0.95f, 0.55f, 0.1f, 0.85f};
    mPolygonRenderer.setColour(kTagColour);
    // The corners are already in scene coordinates, so the view pose alone serves as model-view
    // matrix. The temporary array lives until drawFilled returns.
    mPolygonRenderer.drawFilled(mProjection.data(), poseToMatrix(viewPose).data(), triangles, settings.imageBased);
}

// The visibility pass takes the target, user and auto-detected poses from here too, so those axis
// tips are tested where they are drawn. A code not listed gives the identity, which puts the axes
// at the scene's origin.
TooN::SE3<double> axesPoseForCode(Scene& scene, int code)
{
    switch (code) {
    case kCoordsTargets:
    case kCoordsUser:
    case kCoordsAutoDetected:
    case kCoordsDesign:
        return scene.getCoordinateTransform(code);
    default:
        return TooN::SE3<double>();
    }
}

void SceneRenderer::drawCoordinateAxes(Scene& scene, const SceneRenderSettings& settings)
{
    const TooN::SE3<double> axesPose = axesPoseForCode(scene, settings.axesCode);
    // Zero in the axes' frame is their own origin, used unless a user system supplies a point. For
    // axes moved by (100, 0, 0) without rotation, a user origin at (150, 0, 0) becomes (50, 0, 0).
    Vec3 marked = TooN::Zeros;
    // Set on every call so that the purple of an earlier user system does not carry over to other
    // axes.
    mAxesRenderer.setColour(0.9f, 0.9f, 0.9f);
    if (settings.axesCode == kCoordsUser) {
        const UserCoordinateSystem::Snapshot user = scene.mUserCoordinateSystem.snapshot();
        if (user.hasOrigin) {
            mAxesRenderer.setColour(0.7f, 0.25f, 0.8f);
            // The marker takes the point in the axes' own frame.
            marked = axesPose.get_rotation().inverse() * (user.originGlobalPoint - axesPose.get_translation());
        }
    }
    mAxesRenderer.draw(mViewPose, mProjection.data(), viewIntrinsicMatrix(), ribbonSettings(settings), axesPose, marked,
                       settings.axisLength);
}
