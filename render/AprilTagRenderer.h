#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "gl/GLVertexBuffer.h"
#include "gl/shading/ShaderObject.h"
#include "imaging/ImageRef.h"

class BasicCamera;

// One AprilTag detection made while scanning: corners in the key frame's
// camera frame, millimetres, in the detector's order.
struct AprilTagSighting {
    int id = 0;
    bool flagged = false;
    std::array<TooN::Vector<3, double>, 4> corners;
};

// A key frame as the tag overlay needs it: its world-to-camera pose and its
// detections in ascending id order. The engine's key-frame walk supplies
// these, breadth first from the reference key frame.
struct TaggedKeyFrame {
    TooN::SIM3<double> pose;
    std::vector<AprilTagSighting> tags;
};

// Draws, over the live image, the AprilTags seen in the key frames around the
// reference key frame: each a filled quad in its scale bar's colour inside a
// soft white glow ring.
class AprilTagRenderer {
public:
    using Points = std::array<float, 48>;  // 16 points of three floats
    // The colour of the scale bar that uses a tag id, if any.
    using ScaleBarColour = std::function<std::optional<std::array<float, 4>>(int tagId)>;

    AprilTagRenderer(const bool& drawUnflaggedTags, const BasicCamera* camera);
    virtual ~AprilTagRenderer();
    AprilTagRenderer(const AprilTagRenderer&) = delete;
    AprilTagRenderer& operator=(const AprilTagRenderer&) = delete;

    void setCamera(const BasicCamera* camera) { mCamera = camera; }

    // keyFrames: the reference key frame first, then its neighbours in
    // breadth-first order. cameraPose: the reference key frame's pose
    // relative to the live camera. Any exception inside the GL part restores
    // the state it changed.
    void draw(const std::vector<TaggedKeyFrame>& keyFrames, const TooN::SIM3<double>& cameraPose,
              const ScaleBarColour& scaleBarColour, CVD::ImageRef viewportOrigin, CVD::ImageRef viewportSize);

    // The 16 mesh points of a tag from its four corners.
    static Points tagMesh(const std::array<TooN::Vector<3, double>, 4>& corners);

    const std::map<int, Points>& flaggedTags() const { return mFlaggedTags; }
    const std::map<int, Points>& unflaggedTags() const { return mUnflaggedTags; }
    int tagsDrawnLastTime() const { return mTagsDrawn; }

private:
    void collectTags(const std::vector<TaggedKeyFrame>& keyFrames, const TooN::SIM3<double>& cameraPose);
    bool drawTag(const Points& points, const float colour[4], CVD::ImageRef viewportSize);

    bool mDrawUnflaggedTags;
    const BasicCamera* mCamera;
    ShaderObject mShader;
    GLVertexBuffer mTagTrianglesVBO;
    GLVertexBuffer mBorderTrianglesVBO;
    GLVertexBuffer mTagTexCoordsVBO;
    std::map<int, Points> mFlaggedTags;
    std::map<int, Points> mUnflaggedTags;
    int mTagsDrawn = 0;
};
