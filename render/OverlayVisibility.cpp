// The visibility pass of the scene view's labels: after each render, which
// label points are in view and not hidden behind the rendered surface.

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <mutex>

#include "render/RenderedDepthPick.h"
#include "render/SceneOverlays.h"
#include "render/SceneRenderer.h"
#include "render/ViewFrustum.h"
#include "scene/Scene.h"
#include "sensors/LinearCamera.h"
#include "scene/annotations/SceneAnnotation.h"

namespace {

// A point more than this far behind the surface is hidden by it.
constexpr double kOcclusionMargin = 80.0;
constexpr float kSurfacePickWeight = 0.2f;
// Half sizes in pixels: labels are tested on a 16 x 16 patch, axis tips on 6 x 6.
constexpr int kLabelHalfSize = 8;
constexpr int kAxisTipHalfSize = 3;
// Photo-frustum labels are shown only beyond this view depth.
constexpr double kFrustumLabelDepth = 550.0;

// Comparisons with NaN are false, so the range tests after projection would let it through; it has
// to be caught before them.
bool finite(const FrustumParameters& f)
{
    return std::isfinite(f.left) && std::isfinite(f.right) && std::isfinite(f.bottom) && std::isfinite(f.top)
           && std::isfinite(f.nearPlane) && std::isfinite(f.farPlane);
}

TooN::Vector<3, double> toVector(const std::array<float, 3>& p)
{
    return TooN::makeVector<double>(p[0], p[1], p[2]);
}

} // namespace

// Camera and pose in one column-major matrix: K(Rp + t) equals KRp + Kt, so the upper rows hold KR
// and, in the last column, Kt.
GlMatrix4 SceneRenderer::viewCameraMatrix() const
{
    const TooN::Matrix<3, 3, double> k = viewIntrinsicMatrix();
    const TooN::Matrix<3, 3, double> r = mViewPose.get_rotation().get_matrix();
    const TooN::Vector<3, double> t = mViewPose.get_translation();
    const TooN::Matrix<3, 3, double> kr = k * r;
    const TooN::Vector<3, double> kt = k * t;
    GlMatrix4 m{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m[col * 4 + row] = static_cast<float>(kr(row, col));
        m[12 + row] = static_cast<float>(kt[row]);
    }
    m[15] = 1.0f;
    return m;
}

// Projects the point, reads the rendered depth around its pixel and compares the two depths.
// Non-finite input, a point behind the camera or a pixel outside the target gives kNotInView
// before any read; no surface near the pixel gives kVisible. The target must hold a frame rendered
// with the same view that cameraMatrix and frustum describe, or the depths cannot be compared.
int SceneRenderer::testPointOcclusion(const TooN::Vector<3, double>& point, const SceneRenderTarget& target,
                                      const FrustumParameters& frustum, const GlMatrix4& cameraMatrix, int halfSize,
                                      bool orthographic)
{
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]) || !finite(frustum))
        return kNotInView;
    for (float value : cameraMatrix)
        if (!std::isfinite(value))
            return kNotInView;
    CVD::ImageRef pixel;
    TooN::Vector<4, double> viewPoint;
    if (!projectPointToView(point, orthographic, frustum, cameraMatrix, pixel, viewPoint))
        return kNotInView;
    const double depth = viewPoint[2];
    if (depth < 0.0 || pixel.x < 0 || pixel.y < 0 || pixel.x >= target.width || pixel.y >= target.height)
        return kNotInView;

    const CVD::ImageRef size(2 * halfSize, 2 * halfSize);
    // The patch is kept between calls and reallocated only when the half size differs from the
    // last test.
    if (mOcclusionPatch.size() != size)
        mOcclusionPatch.resize(size);
    // Zero means nothing drawn, so a pixel the read leaves untouched counts as no surface instead
    // of keeping a depth from an earlier test.
    mOcclusionPatch.zero();
    mPatchReader.readDepthPatch(target.plainDepthTexture, CVD::ImageRef(target.width, target.height),
                                pixel - CVD::ImageRef(halfSize, halfSize), size, mOcclusionPatch);
    ++mOcclusionPatchReads;
    CVD::ImageRef surface;
    if (!pickClosestDepthPixel(mOcclusionPatch, CVD::ImageRef(halfSize, halfSize), surface, kSurfacePickWeight))
        return kVisible;
    // A point at depth 1000 behind a surface at 900 is hidden, since 100 exceeds 80. With the
    // surface at 950 it stays visible, so a label lying on the surface is not hidden by small
    // depth differences.
    const double s = mOcclusionPatch[surface];
    return s > 0.0 && depth - s > kOcclusionMargin ? kHidden : kVisible;
}

// Has to run after the frame is drawn, since the tests read that frame's depth. While the view
// moves, the occlusion flags are set to hidden without any depth read. A changed flag holds for
// one pass: the next pass compares again and clears it when nothing differs.
void SceneRenderer::updateOverlayVisibility(Scene& scene, const SceneRenderTarget& target,
                                            const SceneRenderSettings& settings)
{
    const GlMatrix4 cameraMatrix = viewCameraMatrix();
    const double aspect = mViewSize.y > 0 ? static_cast<double>(mViewSize.x) / mViewSize.y : -1.0;
    const FrustumParameters frustum = viewCamera().frustumParameters(mViewSize, kNearPlane, kFarPlane, aspect);
    const bool orthographic = settings.orthoBlend == 1.0f;
    const bool moving = settings.viewMoving;
    const auto test = [&](const TooN::Vector<3, double>& p, int halfSize) {
        return testPointOcclusion(p, target, frustum, cameraMatrix, halfSize, orthographic);
    };

    // The flags below are written, so each record is held for writing even
    // where readers of the user interface only read it.
    if (settings.measurementVisibility) {
        GuardedValue<SceneMeasurementSet>::WriteAccess measurements(scene.mShared.measurements);
        for (const auto& m : measurements->measurements) {
            if (!m || m->numPoints <= 1)
                continue;
            for (int end = 0; end < 2; ++end) {
                const bool previous = m->endHidden[end];
                // The short circuit skips the depth read while moving. An end out of view counts
                // as not hidden here, unlike a box corner.
                const bool hidden = moving || test(toVector(m->endPoint(end)), kLabelHalfSize) == kHidden;
                m->endHidden[end] = hidden;
                m->endChanged[end] = hidden != previous;
            }
        }
    }

    if (settings.annotationVisibility) {
        GuardedValue<SceneAnnotationSet>::WriteAccess annotations(scene.mShared.annotations);
        for (const auto& annotation : annotations->annotations) {
            if (!annotation)
                continue;
            const bool previous = annotation->hidden;
            if (moving) {
                annotation->hidden = true;
                annotation->changed = !previous;
                continue;
            }
            const int result = test(annotation->position(), kLabelHalfSize);
            if (result == kNotInView) {
                // Leaving the view hides the label without announcing it.
                annotation->hidden = true;
                annotation->changed = false;
            } else {
                annotation->hidden = result == kHidden;
                // An annotation that left the view is stored as hidden, so its return to plain
                // sight is announced as a change although its leaving was not.
                annotation->changed = annotation->hidden != previous;
            }
        }
    }

    if (settings.axesCodeForVisibility >= 0) {
        const int code = settings.axesCodeForVisibility;
        const TooN::SE3<double> axesPose = code == kCoordsTargets || code == kCoordsUser || code == kCoordsAutoDetected
                                               ? axesPoseForCode(scene, code)
                                               : TooN::SE3<double>();
        // Starts as hidden so that a moving view publishes three hidden tips.
        std::array<bool, 3> hidden{true, true, true};
        if (!moving) {
            for (int axis = 0; axis < 3; ++axis) {
                TooN::Vector<3, double> tip = TooN::Zeros;
                tip[axis] = settings.axisLength;
                hidden[static_cast<std::size_t>(axis)] = test(axesPose * tip, kAxisTipHalfSize) == kHidden;
            }
        }
        // Locked only after the depth reads, so readers wait just for the copy.
        GuardedValue<SceneAxisOcclusion>::WriteAccess occlusion(scene.mShared.axisOcclusion);
        occlusion->tipHidden = hidden;
    }

    if (settings.frustumVisibility) {
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(scene.mShared.hiResShots);
        for (const HiResShot& shot : shots->shots) {
            const ViewFrustum frustumRecord = ViewFrustum::fromHiResShot(shot);
            const ViewFrustum::CornerPoints corners = frustumRecord.cornerPoints();
            const TooN::SIM3<double> cameraToWorld = shot.pose.inverse();
            // Stays true only while each of the five corners tests as hidden. The first one that
            // is visible or out of view ends the loop, so a label in plain sight costs at most one
            // depth read instead of five.
            bool hidden = true;
            if (!moving) {
                for (int i = 0; i < 5 && hidden; ++i) {
                    const TooN::Vector<3, double> inCamera =
                        TooN::makeVector<double>(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
                    hidden = test(cameraToWorld * inCamera, kLabelHalfSize) == kHidden;
                }
            }
            // The shot's display flags are atomics made to be written under the
            // list's shared access while the user interface reads them.
            HiResShot& flags = const_cast<HiResShot&>(shot);
            // exchange stores the new value and returns the old one in a single step, which is
            // what the change flag is compared with.
            const bool previousHidden = flags.isOccluded.exchange(hidden);
            flags.occlusionChanged.store(hidden != previousHidden);
            const TooN::Vector<3, double> centre = mViewPose * cameraToWorld.get_translation();
            // isVisible records this distance test alone, also while the view moves: a camera
            // centre at view depth 600 sets it, one at 500 clears it.
            const bool far = centre[2] > kFrustumLabelDepth;
            const bool previousFar = flags.isVisible.exchange(far);
            flags.visibilityChanged.store(far != previousFar);
        }
    }

    if (settings.boxCornerVisibility) {
        std::array<std::array<float, 3>, 8> corners;
        bool hasBox = false;
        {
            // The corners are copied and the lock released so that the depth reads run without it.
            // It is a std::mutex that is locked again below, so the caller must not hold it.
            std::lock_guard<std::mutex> hold(scene.mDimensioning.mutex());
            hasBox = scene.mDimensioning.hasBox;
            corners = scene.mDimensioning.corners;
        }
        if (hasBox) {
            // Corners out of view count as hidden.
            std::array<bool, 8> hidden;
            hidden.fill(true);
            if (!moving)
                for (std::size_t i = 0; i < 8; ++i)
                    hidden[i] = test(toVector(corners[i]), kLabelHalfSize) != kVisible;
            // The user interface reads the flags under the same lock.
            std::lock_guard<std::mutex> hold(scene.mDimensioning.mutex());
            scene.mDimensioning.cornerHidden = hidden;
        }
    }

    if (settings.centreOfInterestPick && !moving) {
        // A 640 x 480 view gives (312, 232). The offset of 8 has to be half the size of
        // mCentrePatch, because the picker searches from the middle of the patch and that must
        // fall on the middle of the view.
        const CVD::ImageRef origin(mViewSize.x / 2 - 8, mViewSize.y / 2 - 8);
        mCentrePatch.zero();
        mPatchReader.readDepthPatch(target.plainDepthTexture, CVD::ImageRef(target.width, target.height), origin,
                                    mCentrePatch.size(), mCentrePatch);
        TooN::Vector<3, double> point;
        const bool found = pickPointInRenderedDepth(mCentrePatch, mFieldOfView, mViewPose, settings.orbitDistance,
                                                    settings.orthoBlend, point, origin, mViewSize);
        GuardedValue<SceneCentreOfInterest>::WriteAccess centre(scene.mShared.centreOfInterest);
        if (found) {
            centre->point = {point[0], point[1], point[2]};
            centre->valid = true;
        } else {
            // The last point stays stored and only loses its validity; a moving view leaves both
            // as they were.
            centre->valid = false;
        }
    }
}
