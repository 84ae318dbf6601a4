#pragma once

// Annotations of a scan as plain records: a base with a random identifier and
// a 3D position, the photo field, and the annotation a photo starts before
// the user has given it a class.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
// The depth pickers once lived here; their users include this header.
#include "ui/annotations/DepthPicking.h"

// The photo of an annotation: JPEG bytes, their size, the picture's width
// and height, an optional thumbnail and the name of the source camera.
struct AnnotationFieldPhoto {
    std::vector<std::uint8_t> bytes;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t size = 0;
    std::vector<std::uint8_t> thumbnail;
    std::string sourceName;
    std::string format;

    // Stores `size` bytes from `data` (null with size 0 stores none).
    void setPhoto(const std::uint8_t* data, std::int32_t pictureWidth, std::int32_t pictureHeight, std::uint32_t size,
                  const std::vector<std::uint8_t>* thumbnailBytes, const std::string& source,
                  const std::string& pictureFormat);
    void clear();
    bool hasPhoto() const { return size > 0; }
};

class SceneAnnotation {
public:
    explicit SceneAnnotation(const TooN::Vector<3, double>& position);
    virtual ~SceneAnnotation() = default;

    const std::array<std::uint8_t, 16>& identifier() const { return mIdentifier; }
    const TooN::Vector<3, double>& position() const { return mPosition; }
    // What the annotation marks: 0 a plain annotation, 2 a plane, 3 a
    // cylinder, 6 one still without a class.
    virtual int kind() const { return 0; }

    // Display state the scene view reads: shown at all, its label hidden
    // behind the rendered surface, and whether that last changed. The render
    // thread writes the last two under the annotation set's write access.
    bool visible = true;
    bool hidden = false;
    bool changed = false;

    // The caption the annotation list and measurement captions show.
    std::wstring caption;
    std::wstring getCaption() const { return caption; }
    // Measurement targets: bit i while the annotation is offered as the
    // target of measurement point i; bit 0 while it is the start target of a
    // measurement, bit 1 while it is an end target.
    std::uint8_t measurementTargetOptions = 0;
    std::uint8_t measurementTargetChoices = 0;

private:
    std::array<std::uint8_t, 16> mIdentifier{};
    TooN::Vector<3, double> mPosition;
};

// An annotation without a class yet, as the engine places it while scanning.
class SceneAnnotationUnfinished : public SceneAnnotation {
public:
    using SceneAnnotation::SceneAnnotation;

    static constexpr int kUnfinished = 6;
    int kind() const override { return kUnfinished; }

    AnnotationFieldPhoto photo;
    bool photoFromSeparateCamera = false;
    TooN::SIM3<double> cameraPose;
    float centreDepth = 0.0f;
    std::array<std::uint8_t, 16> quinceIdentifier{};
};
