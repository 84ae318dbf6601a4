#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"

// Fill-volume measurement state of a scan: how much material would fill the
// surface below a reference plane inside a user-drawn outline. Holds the
// outline (scene coordinates, and in the plane as `outline`), its
// triangulation in the plane, the plane frames (fitted, and moved by height
// and tilt), the depth region under the outline taken from an orthographic
// view with its mask, the saved camera views and the two results. The
// computation lives in measure/fillvolume; the scene view calls it on the GUI
// thread, the renderer draws the outline and triangles.
//
// A measurement is committed in one step under mutex(), which the renderer
// takes while it reads, so it never sees half of an old and half of a new one.
class FillVolume {
public:
    using Point = std::array<float, 3>;

    FillVolume() = default;
    FillVolume(const FillVolume&) = delete;
    FillVolume& operator=(const FillVolume&) = delete;

    std::mutex& mutex() const { return mMutex; }

    // The outline in plane coordinates (z 0), in outline order.
    std::vector<Point> outline;
    // The outline in scene coordinates, as last measured.
    std::vector<Point> topOutline;
    // Plane to scene, moved by height and tilt; scale 1.
    TooN::SIM3<double> planeFrame;
    // Three vertices per triangle, plane coordinates (z 0).
    std::vector<Point> triangleVertices;
    // The fitted frame, centred on the outline's area centroid.
    TooN::SIM3<double> basePlaneFrame;
    // Unit normal of the plane, pointing towards the viewer of the measurement.
    TooN::Vector<3, double> planeNormal = TooN::Zeros;
    float heightMm = 0.0f;
    float tiltX = 0.0f; // radians
    float tiltY = 0.0f; // radians

    // The view shown before the birds-eye view (written by the scene view),
    // and the view looking from there at the measured outline.
    TooN::SE3<double> savedViewPose;
    double savedViewDistance = 0.0;
    float savedViewProjection = 0.0f;
    TooN::SE3<double> fillViewPose;
    double fillViewDistance = 0.0;

    // The hole-filled view depth under the outline (mm, 0 = nothing) and the
    // mask of its pixels inside the outline (255), placed at regionOrigin in
    // the view's depth image of size depthImageSize.
    CVD::Image<unsigned short> depthRegion;
    CVD::Image<unsigned char> mask;
    CVD::ImageRef regionOrigin;
    CVD::ImageRef depthImageSize;
    // World to view of the orthographic view, and its bounds: left, right,
    // bottom, top, near, far (mm).
    TooN::SE3<double> viewPose;
    std::array<double, 6> viewBounds{};

    double volumeMm3 = 0.0;
    double topAreaMm2 = 0.0;

    // The triangulation library's context for this fill volume (opaque here,
    // created and finished by the measurement code).
    std::shared_ptr<void> triangulationContext;

private:
    mutable std::mutex mMutex;
};
