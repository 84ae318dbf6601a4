#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <TooN/TooN.h>

#include "scene/annotations/SceneAnnotation.h"
#include "scene/measure/DetectedPrimitives.h"

// A detected primitive (plane or cylinder), held among the scan's
// annotations: its kind and number, how many stored measurements use it, and
// the GL buffers of its mesh (positions and normals as float triples, 32-bit
// triangle indices; 0xdeadbeef until made) with the index count.
//
// The detection runs on the engine thread, which keeps the mesh in
// `pendingMesh`; the drawing thread makes the buffers from it the first time
// it draws the primitive (render/), so no GL object is made for a primitive
// that is never drawn. The buffers are queued for deletion with the record.
class ScenePrimitiveBase : public SceneAnnotation {
public:
    static constexpr int kPlane = 2;
    static constexpr int kCylinder = 3;
    static constexpr unsigned int kNoBuffer = 0xdeadbeef;

    ScenePrimitiveBase(int primitiveKind, std::int32_t primitiveId, const TooN::Vector<3, double>& position)
        : SceneAnnotation(position), mKind(primitiveKind), id(primitiveId)
    {
    }
    ~ScenePrimitiveBase() override;
    ScenePrimitiveBase(const ScenePrimitiveBase&) = delete;
    ScenePrimitiveBase& operator=(const ScenePrimitiveBase&) = delete;

    int kind() const override { return mKind; }

    // Keeps a detection's mesh for the next draw (which replaces any buffers
    // made before).
    void setMesh(PrimitiveDetectionResult mesh);
    bool hasPendingMesh() const { return meshPending; }

private:
    int mKind;

public:
    std::int32_t id;   // the primitive number; -1 none
    std::int32_t measurementUseCount = 0;
    unsigned int vertexBuffer = kNoBuffer;   // "SimpleMeshVBO vertices"
    unsigned int normalBuffer = kNoBuffer;   // "SimpleMeshVBO vertexNormals"
    unsigned int indexBuffer = kNoBuffer;    // "SimpleMeshVBO faceIndices"
    std::int32_t vertexFloatCount = 0;
    std::int32_t indexCount = 0;
    PrimitiveDetectionResult pendingMesh;
    bool meshPending = false;
};

// A detected plane as an annotation: its parameters and covered cells;
// measurements attach to it and show their feet on it.
class ScenePrimitivePlane : public ScenePrimitiveBase {
public:
    ScenePrimitivePlane(std::int32_t number, const TooN::Vector<3, double>& position)
        : ScenePrimitiveBase(kPlane, number, position)
    {
    }
    ScenePrimitivePlane(std::int32_t number, const DetectedPlane& detected, const TooN::Vector<3, double>& position)
        : ScenePrimitiveBase(kPlane, number, position), plane(detected)
    {
    }
    DetectedPlane plane;
};

// A detected cylinder as an annotation: its parameters, covered cells and
// the length they span along the axis.
class ScenePrimitiveCylinder : public ScenePrimitiveBase {
public:
    ScenePrimitiveCylinder(std::int32_t number, const TooN::Vector<3, double>& position)
        : ScenePrimitiveBase(kCylinder, number, position)
    {
    }
    ScenePrimitiveCylinder(std::int32_t number, const DetectedCylinder& detected,
                           const TooN::Vector<3, double>& position)
        : ScenePrimitiveBase(kCylinder, number, position), cylinder(detected)
    {
    }
    // `length` from the covered cells: their extent along the axis (mm).
    void computeLength();

    DetectedCylinder cylinder;
    float length = 0.0f;
};

using AnnotationList = std::vector<std::shared_ptr<SceneAnnotation>>;

// "Plane 4", "Cylinder 12"; empty for every other kind.
std::string makePrimitiveCaption(int kind, int number);

// The smallest number no primitive of the list uses. A number used twice is
// an internal error.
std::int32_t nextPrimitiveNumber(const AnnotationList& list);

// A new plane or cylinder at `position`, numbered with the next free number
// and then appended; null (and nothing appended) for another kind. A
// duplicate number in the list throws before anything is appended.
std::shared_ptr<ScenePrimitiveBase> createScenePrimitiveAnnotation(AnnotationList& list, int kind,
                                                                   const TooN::Vector<3, double>& position);

// The first primitive of that kind with that number; empty for a negative
// number or none.
std::shared_ptr<ScenePrimitiveBase> findPrimitiveAnnotation(const AnnotationList& list, int kind, int number);
