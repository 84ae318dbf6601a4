#pragma once

#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

class BufferAllocator;
class PyramidResources;
class SensorProperties;
class ThreadPool;

// Filling the first set of a PyramidResources record from one colour-plus-
// depth frame: the grey pyramid, the depth pyramid with its invalid-depth
// statistics and mean depth, the clamped depth range, then per level the
// depth and grey gradients, the flag images, the inverse depth and the focus
// depth, and finally the packed texels that the alignment reads.
//
// The camera's image is level 1 of every pyramid built here (level 0 would
// be twice its size and is never held). Frame preparation calls, in this
// order: buildGreyPyramid (or buildGreyPyramidFromColour), rebuildDepthPyramid
// (of the depth limited to the depth range when one is set, as key frames
// halve the limited depth they keep), clampDepthPyramid when a range is set,
// buildPyramids and packPyramidTexels. Everything runs on the calling
// thread, which must own the pool; the parallel operations called use it
// with the part counts given.

namespace CVD {

namespace frame_pyramid_lines {
inline constexpr int kNoUsableDepthLevel = 353;
inline constexpr int kWeightImageSize = 499;
} // namespace frame_pyramid_lines

// The depth range the frame's depth pyramid limits its partial-block means
// and small-level hole filling by, in millimetres.
inline constexpr int kFrameDepthRange = 10000;

// Grey levels from `firstLevel` upward (values 0 to 255, 0xFFFF invalid),
// equalised when asked; with fillPyramid the record's greyPyramid receives the
// same levels without equalisation (the first of them kept in
// unequalisedGrey when equalising).
void buildGreyPyramid(PyramidResources& record, const SubImage<unsigned short>& grey, int firstLevel,
                      BufferAllocator* allocator, bool equalise, bool normalise, bool fillPyramid);

// The same from colour, whose key colour (245, 59, 229) becomes invalid grey.
void buildGreyPyramidFromColour(PyramidResources& record, const SubImage<Rgb<unsigned char>>& colour, int firstLevel,
                                BufferAllocator* allocator, bool equalise, bool normalise, bool fillPyramid);

// depthLevels from `firstLevel` upward with invalidCount and invalidFraction,
// half-sampled without mixing depths across discontinuities unless
// plainHalfSampling is set (then weighted by support when `weighted`).
// meanDepthOut may be null.
void rebuildDepthPyramid(PyramidResources& record, const SubImage<unsigned short>& depth, int firstLevel,
                         BufferAllocator* allocator, float* meanDepthOut, bool plainHalfSampling, bool weighted,
                         int parts, ThreadPool* pool);

// Clears every depth outside minimum ... maximum (no upper bound for a
// maximum of 0 or less) and recounts the invalid pixels; nothing happens
// unless the maximum lies in 1 ... 50000 or the minimum in 1 ... 5000. The
// mean depth comes from the level nearest 70 pixels; meanDepthOut may be null.
void clampDepthPyramid(PyramidResources& record, int maximum, int minimum, int parts, ThreadPool* pool,
                       float* meanDepthOut);

// Gradients, flags, inverse depth and focus depth of the first set. Levels
// smaller than 3 x 3 (a 640 x 480 frame can reach 2 x 1) cannot carry
// gradients: theirs are 0 and their invalid-gradient flags are all set.
// Fails (353) before writing anything when no depth level has 10 pixels.
void buildPyramids(PyramidResources& record, BufferAllocator* allocator, ThreadPool* pool);

// The same for a user that reads the gradients and flags only from
// `firstDerivedLevel` up: finer levels get only the edge flags that the votes
// of the coarser levels are made of, and their gradient and flag images are
// left empty. Every level from firstDerivedLevel up has the bytes of the full
// build above; the inverse depth keeps the finest level's values where no
// coarser level of more than 4000 pixels overwrote its corner.
void buildPyramids(PyramidResources& record, BufferAllocator* allocator, ThreadPool* pool, int firstDerivedLevel);

// packedGGLevels (grey, tracking weight, grey gradient) and, where depth is
// present, packedDGMLevels (depth, flags, depth gradient) of every level of
// more than 9 pixels. The weights are the sensor's tracking weight image for
// `baseSize` at the level, which must have the level's size (499).
void packPyramidTexels(PyramidResources& record, const SensorProperties& properties, ImageRef baseSize, int parts,
                       ThreadPool* pool);

} // namespace CVD
