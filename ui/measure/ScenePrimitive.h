#pragma once

#include <cstdint>

#include "ui/annotations/SceneAnnotation.h"
#include "ui/measure/DetectedPrimitives.h"

// A detected primitive (plane or cylinder), held among the scan's
// annotations: its kind and id, how many stored measurements use it, and the
// GL buffers of its mesh (positions and normals as float triples, 32-bit
// triangle indices; 0xdeadbeef until made) with the index count.
class ScenePrimitiveBase : public SceneAnnotation {
public:
    static constexpr int kPlane = 2;
    static constexpr int kCylinder = 3;
    static constexpr unsigned int kNoBuffer = 0xdeadbeef;

    ScenePrimitiveBase(int primitiveKind, std::int32_t primitiveId, const TooN::Vector<3, double>& position)
        : SceneAnnotation(position), mKind(primitiveKind), id(primitiveId)
    {
    }

    int kind() const override { return mKind; }

private:
    int mKind;

public:
    std::int32_t id;
    std::int32_t measurementUseCount = 0;
    unsigned int vertexBuffer = kNoBuffer;   // "SimpleMeshVBO vertices"
    unsigned int normalBuffer = kNoBuffer;   // "SimpleMeshVBO vertexNormals"
    unsigned int indexBuffer = kNoBuffer;    // "SimpleMeshVBO faceIndices"
    std::int32_t indexCount = 0;
};

// A detected plane among the annotations, with its fit and covered extent:
// measurements attach to it and show their feet on it.
class ScenePrimitivePlane : public ScenePrimitiveBase {
public:
    ScenePrimitivePlane(std::int32_t primitiveId, const DetectedPlane& detected,
                        const TooN::Vector<3, double>& position)
        : ScenePrimitiveBase(kPlane, primitiveId, position), plane(detected)
    {
    }
    DetectedPlane plane;
};

class ScenePrimitiveCylinder : public ScenePrimitiveBase {
public:
    ScenePrimitiveCylinder(std::int32_t primitiveId, const DetectedCylinder& detected,
                           const TooN::Vector<3, double>& position)
        : ScenePrimitiveBase(kCylinder, primitiveId, position), cylinder(detected)
    {
    }
    DetectedCylinder cylinder;
};
