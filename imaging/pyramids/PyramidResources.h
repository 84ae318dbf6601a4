#pragma once

#include <TooN/TooN.h>

#include <array>
#include <cstdint>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/pyramids/SimpleImagePyramid.h"

// The analysis figures of one frame that its depth pre-processing computes.
// score: larger means the depth geometry constrains the pose less well;
// invalidDepthFraction: share of the level-2 depth pixels without depth;
// meanIntensity: mean grey of the valid pixels at the analysis level;
// centreDepth: depth at the image centre. The pyramid record only
// initialises, copies and exchanges them; the alignment reads them.
struct FrameDepthStats {
    float score = 99999.9f;
    float invalidDepthFraction = 1.0f;
    float meanDepth = 0.0f;
    float meanIntensity = 0.0f;
    std::int32_t centreDepth = 0;
    bool operator==(const FrameDepthStats&) const = default;
};
static_assert(sizeof(FrameDepthStats) == 20, "five 32-bit fields, no padding");

// Everything the tracking step needs from one frame at ten resolutions: grey
// and depth pyramids with their gradients and flags, the packed texels the
// alignment reads, an inverse-depth image, per-level invalid-depth counts, a
// focus-weighted mean depth and the frame's depth statistics.
//
// The per-level members exist twice, as a first and a second set, so that the
// engine can keep the pyramids of two frames and exchange them without
// copying pixels. The record owns its images through their reference counts.
// It is used by one thread at a time (parallel operations may work on stripes
// of its images while that thread waits); copies are explicit (copyFrom).
class PyramidResources {
public:
    static constexpr int kLevels = 10;
    template <typename T>
    using Levels = std::array<CVD::Image<T>, kLevels>;
    using Gradient = TooN::Vector<2, short>;
    using Flags = TooN::Vector<2, unsigned char>;

    PyramidResources() = default;
    PyramidResources(const PyramidResources&) = delete;
    PyramidResources& operator=(const PyramidResources&) = delete;
    ~PyramidResources() = default;

    // Releases the images of both sets and the single images and zeroes both
    // focus depths. byteLevels, the per-level counts and fractions, the grey
    // pyramid, the statistics and hasColour stay.
    void clear();

    // Deep copy of `source` into this record. Images are copied only where the
    // source has pixels (a source image without pixels leaves this record's
    // image as it is, unless clearFirst emptied it before), reusing this
    // record's buffers where the size matches and nobody else holds them. The
    // second set, its counts, focus depth and statistics are copied only with
    // copySecondSet.
    void copyFrom(const PyramidResources& source, bool copySecondSet, bool clearFirst);

    // Swaps the first and the second set (images by reference, per-level
    // invalid counts, focus depths, statistics). The invalid fractions, the
    // single images and the grey pyramid stay where they are.
    void exchangeSets();

    // Whether some level of the second set's depth holds from 101 to
    // 9,999,999 pixels.
    bool hasSecondDepth() const;

    // First set.
    Levels<unsigned short> greyLevels;   // 0 to 255, 0xFFFF = invalid
    Levels<unsigned short> depthLevels;  // millimetres, 0 = invalid
    Levels<unsigned char> byteLevels;    // kept by clear; filled outside this record
    Levels<Gradient> greyGradientLevels;
    Levels<Gradient> depthGradientLevels;
    Levels<Flags> flagLevels;  // component 0 edge flag, 1 invalid-gradient flag
    CVD::Image<Flags> flagImage;
    Levels<PackedDGM> packedDGMLevels;
    Levels<PackedGG> packedGGLevels;
    CVD::Image<float> inverseDepth;  // 1000 / depth of the finest depth level
    CVD::Image<int> intImage;
    CVD::Image<unsigned short> unequalisedGrey;  // first grey level before equalisation

    // Second set.
    Levels<unsigned short> greyLevels2;
    Levels<unsigned short> depthLevels2;
    Levels<Gradient> greyGradientLevels2;
    Levels<Gradient> depthGradientLevels2;
    Levels<Flags> flagLevels2;
    Levels<PackedDGM> packedDGMLevels2;
    Levels<PackedGG> packedGGLevels2;

    CVD::Image<unsigned char> byteImageA;
    CVD::Image<unsigned char> byteImageB;
    CVD::Image<unsigned char> focusWeightImage;
    CVD::Image<unsigned short> depthImage;  // filled by the frame preparation
    CVD::Image<unsigned char> planeMask;    // the live centre-plane fit's inliers, half the frame size

    std::array<float, kLevels> invalidFraction{};
    std::array<std::int32_t, kLevels> invalidCount{};
    std::array<std::int32_t, kLevels> invalidCount2{};
    SimpleImagePyramid<unsigned short> greyPyramid;  // without histogram equalisation
    float focusDepth = 0.0f;                         // millimetres, 0 until computed
    float focusDepth2 = 0.0f;
    FrameDepthStats frameStats;
    FrameDepthStats frameStats2;
    bool hasColour = true;

    // What the record's owner reads of a prepared frame, so that the frame
    // preparation makes nothing more: gradients and flags from
    // firstDerivedLevel up (0: at every level), the packed texels only when
    // wanted, the frame's own full-size inverse depth and depth-edge mask
    // only when wanted. What is not made is left empty. Settings of the
    // owner, not frame data: clear, copyFrom and exchangeSets keep them.
    int firstDerivedLevel = 0;
    bool packedTexelsWanted = true;
    bool frameEdgesWanted = true;

private:
    void copyLevelOfFirstSet(const PyramidResources& source, int level);
    void copyLevelOfSecondSet(const PyramidResources& source, int level);
};
