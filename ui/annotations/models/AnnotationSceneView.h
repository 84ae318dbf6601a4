#pragma once

// What the annotation models need of the 3D view's scene view item: the
// engine of the loaded scan (weakly: an expired pointer means no scene), the
// view's active coordinate system, and whether annotations are being
// connected. The models read these from HvSceneViewItem itself; a view of
// another kind (a stand-in in tests, a preview) may offer them through this
// interface.

#include <boost/weak_ptr.hpp>
#include <TooN/se3.h>

class TarnOperator;

class AnnotationSceneView {
public:
    virtual ~AnnotationSceneView() = default;

    virtual boost::weak_ptr<TarnOperator> annotationEngine() const = 0;
    // Scene coordinates of the active user coordinate system (rotation R,
    // origin t): a scene point p is R^T (p - t) in it.
    virtual TooN::SE3<double> activeCoordinateSystem() const = 0;
    virtual bool isConnectingAnnotations() const = 0;
    // The view's camera (scene to camera) and its orbit distance, stored with
    // annotations so that the view can return to them.
    virtual TooN::SE3<double> viewCameraPose() const { return {}; }
    virtual double viewCameraScale() const { return 0.0; }
};
