#pragma once

// What the annotation model's operation tests share: a scene view stand-in
// with a camera, and an exception receiver standing in for the application.

#include <QObject>
#include <QString>

#include <vector>

#include "shell/ExceptionReporting.h"
#include "ui/annotations/models/AnnotationSceneView.h"

namespace annotation_ops_test {

class CameraSceneView : public QObject, public AnnotationSceneView {
    Q_OBJECT
public:
    boost::weak_ptr<TarnOperator> annotationEngine() const override { return engine; }
    TooN::SE3<double> activeCoordinateSystem() const override { return {}; }
    bool isConnectingAnnotations() const override { return false; }
    TooN::SE3<double> viewCameraPose() const override { return pose; }
    double viewCameraScale() const override { return scale; }

    boost::weak_ptr<TarnOperator> engine;
    TooN::SE3<double> pose;
    double scale = 1500.0;
    int redraws = 0;

public slots:
    void makeDirtyUsePrerender() { ++redraws; }
};

class SlotExceptionCatcher : public QObject {
    Q_OBJECT
public:
    SlotExceptionCatcher() { registerExceptionReceiver(this); }
    ~SlotExceptionCatcher() override { unregisterExceptionReceiver(this); }

    std::vector<QString> messages;

public slots:
    void exception(QString message) { messages.push_back(message); }
};

} // namespace annotation_ops_test
