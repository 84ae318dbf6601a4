#pragma once

// The vocabulary between the live scanning item (GUI thread) and its capture
// renderer (render thread): the record the item hands over once per frame,
// and the event bits that come back with each frame's outcome.

#include <QSize>

#include <boost/weak_ptr.hpp>

#include <string>
#include <vector>

#include "capture/SensorCapture.h"
#include "geo/GnssData.h"

namespace CaptureEvent {
enum : int {
    ScanFinished = 0x0001,
    NoFrameProcessed = 0x0002,
    CameraDriverError = 0x0004,
    DiscardToGallery = 0x0010,
    DiscardToSceneView = 0x0020,
    EmergencyStop = 0x0040,
    DiscardScan = 0x0080,
    HiResShotTaken = 0x0100,
    HiResShotFailed = 0x0200,
    PlanePickDone = 0x0400,
    PlanePickSucceeded = 0x0800,
    AnnotationPickSucceeded = 0x1000,
    AnnotationPickFailed = 0x2000,
    AttachSucceeded = 0x4000,
    AttachFailed = 0x8000,
};
} // namespace CaptureEvent

// Codes the item queues; the renderer runs them in order at its next frame.
namespace CaptureCommandCode {
enum : int {
    StartTracking = 0,
    StopTracking = 1,
    HiResShotFrom3DCamera = 2,
    HiResShotFromPhoto = 3,
    AnnotationPhotoFromPhoto = 4,
    EstimatePlaneOn = 5,
    EstimatePlaneOff = 6,
    TryPickPlane = 7,
    DiscardToGallery = 9,
    DiscardToSceneView = 10,
    EmergencyStop = 11,
    DiscardScan = 12,
    EnableFrameProcessing = 13,
    DisableFrameProcessing = 14,
    TryPickAnnotation = 15,
};
} // namespace CaptureCommandCode

struct CaptureRenderData {
    boost::weak_ptr<ApiSensor> sensor;
    QSize size;
    std::string photoPath;
    int relocalizerMode = 0;
    int relocalisationCode = 0;
    bool enableHighResSensorFramesExport = false;
    bool enableHighResATDetection = true;
    bool do6DofPosePrediction = true;
    bool trackingChecksSuspended = false;
    std::vector<int> commands;
    std::vector<GnssData> gnssFixes;
};
