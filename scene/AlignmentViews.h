#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/AlignmentRecords.h"

class BasicCameraHelper;
class SensorProperties;

// How one side of a dense alignment presents its pyramids: either the packed
// texel pyramids or the unpacked planes (pyramid fields a form does not use
// stay null). The records point into their owner's images and stay valid
// while those are neither rebuilt nor released.

template <typename T>
using PyramidLevels = std::array<CVD::Image<T>, 10>;

// The key frame a frame (or another key frame) is aligned to.
struct AlignmentReferenceView {
    std::shared_ptr<BasicCameraHelper> cameraHelper;
    KeyFrameScore score;
    float focusDepth = 0.0f;
    std::shared_ptr<SensorProperties> sensor;
    int invalidDepth = 0xFFFF;
    const PyramidLevels<PackedDGM>* packedDgm = nullptr;
    const PyramidLevels<PackedGG>* packedGg = nullptr;
    const PyramidLevels<unsigned short>* depth = nullptr;
    const PyramidLevels<TooN::Vector<2, short>>* depthGradients = nullptr;
    const std::array<CVD::Image<TooN::Vector<2, unsigned char>>, 11>* masks = nullptr;
    const PyramidLevels<unsigned short>* intensity = nullptr;
    const PyramidLevels<TooN::Vector<2, short>>* intensityGradients = nullptr;
    const PyramidLevels<unsigned char>* weights = nullptr;
    const PyramidLevels<TooN::Vector<3, signed char>>* normals = nullptr;
};

// The aligned side: a key frame in a key-frame pair term, or a prepared frame
// (then also called the frame view).
struct AlignmentTargetView {
    AlignmentTargetView() = default;
    // The frame side built from explicit pyramids: both packed fields null,
    // the pose the identity.
    AlignmentTargetView(const PyramidLevels<unsigned short>* intensityLevels,
                        const PyramidLevels<unsigned short>* depthLevels, const PyramidLevels<unsigned char>* weightLevels,
                        std::shared_ptr<BasicCameraHelper> helper, const std::array<std::int32_t, 10>& invalidCounts,
                        const KeyFrameScore& frameScore, float focus, std::shared_ptr<SensorProperties> sensorProperties,
                        int invalid, const PyramidLevels<TooN::Vector<3, signed char>>* normalLevels,
                        const void* furtherPointer);

    const PyramidLevels<unsigned short>* intensity = nullptr;
    const PyramidLevels<unsigned short>* depth = nullptr;
    const PyramidLevels<unsigned char>* weights = nullptr;
    std::shared_ptr<BasicCameraHelper> cameraHelper;
    std::array<std::int32_t, 10> invalidCount{};
    KeyFrameScore score;
    float focusDepth = 0.0f;
    std::shared_ptr<SensorProperties> sensor;
    int invalidDepth = 0xFFFF;
    const PyramidLevels<PackedDGM>* packedDgm = nullptr;
    const PyramidLevels<PackedGG>* packedGg = nullptr;
    const PyramidLevels<TooN::Vector<3, signed char>>* normals = nullptr;
    const void* further = nullptr;
    TooN::SIM3<double> pose;

    // Frame-view fields (filled by makeAlignmentView).
    const void* opaque = nullptr;
    FrameDepthStats frameStats;
    TooN::Matrix<3, 3, double> rotation = TooN::Identity;
    double unitScale = 1.0;
};
using AlignmentFrameView = AlignmentTargetView;

// Describe the first (second) set of a frame's pyramids to the alignment:
// grey and depth levels, invalid counts, depth statistics, focus depth, and
// the grey invalid value 0xFFFF. No weight or packed pyramids.
AlignmentFrameView& makeAlignmentView(AlignmentFrameView& view, const PyramidResources& pyramids,
                                      const void* opaque, std::shared_ptr<BasicCameraHelper> camera,
                                      const void* further);
AlignmentFrameView& makeAlignmentView2(AlignmentFrameView& view, const PyramidResources& pyramids,
                                       const void* opaque, std::shared_ptr<BasicCameraHelper> camera,
                                       const void* further);
