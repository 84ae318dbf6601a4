#pragma once

#include <cstdint>

#include "imaging/Image.h"
#include "imaging/SubImage.h"
#include "imaging/pyramids/PyramidResources.h"
#include "imaging/pyramids/SimpleImagePyramid.h"

class BasicCameraHelper;
class BufferAllocator;
class SensorProperties;
class ThreadPool;

// The weights of the two residual terms of the frame analysis (and of the
// dense alignment that follows it). Only the two scales are read here.
struct DepthPreprocessingParams {
    float photometricScale = 0.125f;
    float geometricScale = 0.08643042f;
    const void* firstLink = nullptr;
    const void* secondLink = nullptr;
    float upperFraction = 0.79f;
    float lowerFraction = 0.14f;
    std::int32_t count = 6;
};

// The report lines of the pre-processing's refusals.
namespace depth_preprocessing_lines {
inline constexpr int kLevelOrSize = 225;
inline constexpr int kParameterCount3 = 229;
inline constexpr int kSizeMismatch = 234;
inline constexpr int kTinyIntensityLevel = 357;
inline constexpr int kMaskLevel = 483;
inline constexpr int kSingularValueCount = 605;
} // namespace depth_preprocessing_lines

// Builds the frame's depth pyramid from the input level down and fills the
// analysis figures of `stats`: how weakly a depth-only alignment of the frame
// with itself is constrained (score; larger = weaker), the mean intensity of
// a coarse level, the depth at the image centre and the two values passed in.
//
// intensity and depth: the frame's level-`level` images (65535 / 0 = none).
// mask: optional exclusion flags at maskLevel (-1 = none), the camera's size
// at that level. intensityNotEqualised: when given, non-zero means leave the
// intensity alone; when null the histogram decides. depthPyramid: kept by the
// caller (reallocated only when it does not fit), or null for a local one.
void preprocessDepthFrame(const CVD::SubImage<unsigned short>& intensity, const CVD::SubImage<unsigned short>& depth,
                          float invalidDepthFraction, float meanDepth, const DepthPreprocessingParams& params,
                          const BasicCameraHelper& cameraHelper, int level, int parameterCount, ThreadPool* pool,
                          std::uint8_t parts, BufferAllocator* allocator, FrameDepthStats& stats,
                          const SensorProperties* sensorProperties,
                          const CVD::SubImage<TooN::Vector<2, unsigned char>>* mask, int maskLevel,
                          const unsigned char* intensityNotEqualised, SimpleImagePyramid<unsigned short>* depthPyramid);

// Blends the weighted scores of the coarse and the fine analysis level: two
// scores on the same side of the 2700 .. 8500 range blend towards the smaller,
// scores spread across it give the larger.
float blendAnalysisScores(float coarse, float fine);

// 2 x 2 half-sampling over min(source / 2, destination): a block holding the
// invalid value gives outputValue, others the floor of their mean. Returns the
// number of blocks that gave outputValue.
int halfSampleStrict(const CVD::SubImage<unsigned short>& source, unsigned short outputValue,
                     unsigned short invalidValue, CVD::SubImage<unsigned short>& destination);

// Half-samples component 1 of a flag image: an output flag is set to value
// when at least 2 of its 4 source flags equal it, else 0; component 0 is not
// written. Source and destination may be the same image (the output lies in
// its upper-left quarter). Returns the number of flags set.
int halfSampleFlagVote(const CVD::SubImage<TooN::Vector<2, unsigned char>>& source, unsigned char value,
                       CVD::SubImage<TooN::Vector<2, unsigned char>>& destination);
