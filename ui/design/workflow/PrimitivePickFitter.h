#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <TooN/se3.h>

#include "ui/design/workflow/DesignCompareHandler.h"

class QObject;
class TarnOperator;
struct PrimitiveDetectionResult;

namespace PrimitiveDetection {
class PrimitiveDetector;
}

namespace designpick {

// What the pick fitter needs from the program: the views' cameras, the
// engine's prepared detector, and the thread the detector may run on.
struct PickFitterHooks {
    // The view's scene-to-camera pose; nothing when the object shows no
    // camera (the fit is refused rather than oriented at random).
    std::function<std::optional<TooN::SE3<double>>(QObject* view)> cameraPose;
    // The engine's plane and cylinder detector, prepared for detections
    // (null: the engine has none).
    std::function<PrimitiveDetection::PrimitiveDetector*(TarnOperator& engine)> preparedDetector;
    // Runs the fit and waits for it. The detector has no lock of its own, so
    // the program runs it on the engine thread; empty: on the calling thread.
    std::function<void(const std::function<void()>& work)> onEngineThread;
    // The scene points of the depth the view read back around its last
    // sample, that is around the pick; empty when the view kept no patch
    // (then the pick is fitted on the scan's key frames or the design mesh).
    std::function<std::vector<TooN::Vector<3, float>>(QObject* view)> depthPatchPoints;
};

// The workflow's fitter on the real detection: scan picks on the engine's
// key frames, design picks on the scene's design mesh (centred design
// coordinates, as the design view shows it).
DesignCompareHandler::PickFitter makePrimitivePickFitter(PickFitterHooks hooks);

// The plane through `points` that the pick lies on, fitted robustly
// (confidence 0.99, inlier distance 5 mm, at most 5000 points), the normal
// facing the camera and the point moved to the pick's foot; the inliers are
// the fit's highlighted points. Nothing when the points give no plane.
std::optional<DesignCompareHandler::PlaneFit> fitPlaneOnPoints(std::vector<TooN::Vector<3, float>> points,
                                                               const TooN::Vector<3, double>& picked,
                                                               const TooN::SE3<double>& cameraPose);

// The plane a design pick lies on: the corners of the design triangles that
// pass within the inlier distance of the pick, fitted robustly (confidence
// 0.99, inlier distance 5 mm, at most 5000 points), the normal facing the
// camera and the point moved to the pick's foot. Nothing when no triangle
// passes there or the corners give no plane.
std::optional<DesignCompareHandler::PlaneFit> fitPlaneOnDesignMesh(const PrimitiveDetectionResult& mesh,
                                                                   const TooN::Vector<3, double>& picked,
                                                                   const TooN::SE3<double>& cameraPose);

// Turns a plane's normal to face the camera: negated when the direction from
// the camera to the pick and the normal, both in camera coordinates, point
// the same way.
void turnNormalTowardsCamera(TooN::Vector<3, double>& normal, const TooN::Vector<3, double>& picked,
                             const TooN::SE3<double>& cameraPose);

} // namespace designpick
