#pragma once

#include <vector>

#include <TooN/TooN.h>

#include "measure/primitives/DetectionPipeline.h"
#include "tracking/engine/PrincipalPlanes.h"
#include "scene/measure/DetectedPrimitives.h"

class PyramidResources;
class Quince;
class TarnOperator;

namespace PrimitiveDetection {

// What the user asks to detect; other values do nothing.
enum PrimitiveType : int { Plane = 2, Cylinder = 3 };

// Plane and cylinder detection on the key frames of one scan. `prepare`
// copies the engine's key-frame list and makes the depth and normal images
// of the detection level available; every later detection reads that copy,
// so key frames added afterwards are seen only after another `prepare`.
// No lock of its own: preparation, detections and tolerance changes run on
// the engine thread one at a time.
class PrimitiveDetector : public engine::PrimitiveDetector {
public:
    PrimitiveDetector() = default;
    PrimitiveDetector(const PrimitiveDetector&) = delete;
    PrimitiveDetector& operator=(const PrimitiveDetector&) = delete;
    // Logs "PrimitiveDetector Dtor." and releases the key frames' pyramids;
    // a failure there is logged, never thrown.
    ~PrimitiveDetector() override;

    // The engine's dominant-plane search: prepared means the key-frame data
    // is ready.
    bool isPrepared() const override { return prepared_ && keyFrameDataReady_; }
    void prepare(TarnOperator& engine, bool buildKeyFrameData, bool buildNeighbourLists) override;
    void appendPlanes(int keyFrameIndex, std::vector<engine::DetectedPlane>& out) override;

    bool prepared() const { return prepared_; }
    bool keyFrameDataReady() const { return keyFrameDataReady_; }
    bool neighbourListsReady() const { return neighbourListsReady_; }
    const std::vector<Quince*>& keyFrames() const { return data_.keyFrames; }
    const KeyFrameNeighbourLists& keyFrameNeighbours() const { return data_.keyFrameNeighbours; }

    // Releases every prepared key frame's pyramid levels and normals; the
    // list and the flags stay.
    void shutDown();

    // The plane or cylinder at a picked point (world, mm); `valid` tells
    // success. The plane keeps only samples facing against the view
    // direction; the cylinder uses every sample.
    void detectPlane(DetectedPlane& plane, PrimitiveDetectionResult& result, float& sizeValue,
                     const TooN::Vector<3, double>& picked, const TooN::Vector<3, double>& viewDirection);
    void detectCylinder(DetectedCylinder& cylinder, PrimitiveDetectionResult& result, float& sizeValue,
                        const TooN::Vector<3, double>& picked);

    // A cylinder without extent, on a design mesh (its `vertices` and
    // `faceIndices`) or on the prepared key frames; the result's vertices
    // receive the inlier samples.
    static bool estimateCylinderOnMesh(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                                       const TooN::Vector<3, double>& picked, const PrimitiveDetectionResult& mesh);
    bool estimateCylinder(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                          const TooN::Vector<3, double>& picked);

    // Up to nine planes of key frame k (one per cell of a 3 x 3 split of
    // its detection-level image), in world coordinates.
    void detectPlanesInKeyFrame(std::vector<PlaneParameters>& out, int k);

    // Rewrites the process-wide detection parameters for tolerance s.
    static void setDetectionTolerance(float s);

protected:
    // One key frame's share of `shutDown` (a seam for the failure tests).
    virtual void releaseKeyFrame(Quince& keyFrame);

private:
    void prepareKeyFrame(TarnOperator& engine, Quince& keyFrame, PyramidResources& work);
    void buildNeighbourLists(TarnOperator& engine);
    void shutDownQuietly() noexcept;

    PreparedKeyFrames data_;
    bool prepared_ = false;
    bool keyFrameDataReady_ = false;
    bool neighbourListsReady_ = false;
};

// Installs the maker of this detector behind the engine's seam.
void installPrimitiveDetector();

} // namespace PrimitiveDetection
