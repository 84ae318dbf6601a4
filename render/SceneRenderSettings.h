#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <TooN/se3.h>

// What the scene view hands to every render, copied by its framebuffer
// renderer for each frame. Fields keep the scene view's record order; the
// defaults are those of a freshly built record.
struct SceneRenderSettings {
    bool viewChanged = false;
    std::int32_t keyframeRenderMode = -1;
    // True while the view manipulator moves: the visibility pass then reads no
    // depth and reports labels hidden.
    bool viewMoving = false;
    bool alwaysOne = true;
    // Coordinate-system code of the drawn axes; -1 draws none.
    std::int32_t axesCode = -1;
    float axisLength = 500.0f;
    bool drawConstraints = false;
    bool drawFloorInliers = false;
    bool drawFloorOutliers = false;
    bool drawFilteredPoints = false;
    bool drawDimensioningBox = false;
    bool clearTarget = true;
    // Key frames drawn image-based; the overlay passes take it as their
    // logarithmic-depth switch.
    bool imageBased = true;
    bool showMeasurements = false;
    bool showAnnotations = false;
    bool renderPlanes = false;
    bool renderCylinders = false;
    bool showHiResFrusta = false;
    bool renderFillVolume = false;
    bool renderFillVolumeOutline = false;
    bool savePrerendered = false;
    bool usePrerendered = false;
    bool depthReadBackWanted = false;
    bool colorReadBackWanted = false;
    bool measurementVisibility = true;
    bool annotationVisibility = true;
    bool centreOfInterestPick = false;
    bool frustumVisibility = false;
    std::int32_t axesCodeForVisibility = -1;
    bool boxCornerVisibility = true;
    // Key-frame colouring: 0 plain, 1 quality threshold, 2 selection mask.
    std::int32_t colouringMode = 0;
    float colouringThreshold = 0.5f;
    // The points that define a user coordinate system, each list with the
    // axis it constrains (negative: not drawn).
    std::array<std::vector<std::array<float, 4>>, 2> constraintPoints;
    std::array<std::int32_t, 2> constraintAxes{-1, -1};
    TooN::SE3<double> viewPose;
    double orbitDistance = 1000.0;
    // 0 perspective, 1 orthographic at the orbit distance.
    float orthoBlend = 0.0f;
    // Key-frame axes and graph lines.
    bool extraLines = false;
    std::array<std::int32_t, 2> keyframeRange{-1, 0};
    bool designPicking = false;
    float scanOpacity = 1.0f;
    float designOpacity = 0.0f;
    float pointSize = 1.0f;
    bool keepGpuBuffers = false;
    std::int32_t highlightedKeyframe = -1;
    bool distanceColouring = false;
    float distanceLimit = 500.0f;

    // Scan and design opacity from the view's design blend factor b in [0, 1]:
    // the scan fades out over the upper half, the design in over the lower.
    void setDesignBlend(float b)
    {
        scanOpacity = b <= 0.5f ? 1.0f : (1.0f - b) * 2.0f;
        designOpacity = b < 0.5f ? b * 2.0f : 1.0f;
    }
};

// The frame being drawn: its size and the two RGBA attachments (colour and
// packed plain depth) of the scene view's framebuffer object.
struct SceneRenderTarget {
    int width = 0;
    int height = 0;
    unsigned int colorTexture = 0xdeadbeef;
    unsigned int plainDepthTexture = 0xdeadbeef;
};
