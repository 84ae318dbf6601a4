#pragma once

#include <TooN/TooN.h>

#include <cstddef>
#include <cstdint>

#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

class BufferAllocator;
class ThreadPool;

// Small per-pixel conversions of the key frame's stored images and textures:
// a linear map of int values to bytes, unit normals quantised to signed
// bytes, the unpacking of the two 8-byte pyramid texels, and three helpers of
// the aligner and the global optimisation.
//
// mapIntRangeToBytes and normalsToSignedBytes are parallel kernels (see
// imaging/ParallelFrame.h); in the parallel path they refuse images of
// different sizes before any stripe starts. Everything else is serial.

namespace CVD {

namespace key_frame_conversion_lines {
inline constexpr int kMapSizes = 118;
inline constexpr int kMapEmptyRange = 121;
inline constexpr int kNormalSizes = 164;
} // namespace key_frame_conversion_lines

// Maps a to c and b to d: byte = trunc(clamp(value * g + f, 0, 255)) with
// g = (c - d) / (a - b) and f = d - b * g in single precision. Works on the
// overlap of the two images (the offset is not used). a = b has no slope and
// is refused.
void mapIntRangeToBytes(const SubImage<int>& source, int a, int b, unsigned char c, unsigned char d,
                        SubImage<unsigned char>& destination, ImageRef offset, unsigned char nParts, ThreadPool* pool);

// Each component clamped to [-1, 0.99] and rounded half away from zero to
// 1/128 steps (-128 to 127); 0 stays 0. Over the overlap of the two images.
void normalsToSignedBytes(const SubImage<TooN::Vector<3, float>>& normals,
                          SubImage<TooN::Vector<3, signed char>>& packed, unsigned char nParts, ThreadPool* pool);

// Unpacking over the overlap of the two images. A PackedGG's first field is
// read as its depth and its second field's low byte as its grey value; a
// PackedDGM's two flag bytes are the key frame's grey and mask.
void extractPackedDepth(const SubImage<PackedDGM>& packed, SubImage<unsigned short>& depth);
void extractPackedDepth(const SubImage<PackedGG>& packed, SubImage<unsigned short>& depth);
void extractPackedGradient(const SubImage<PackedDGM>& packed, SubImage<TooN::Vector<2, short>>& gradient);
void extractPackedGradient(const SubImage<PackedGG>& packed, SubImage<TooN::Vector<2, short>>& gradient);
void extractPackedGreyMask(const SubImage<PackedDGM>& packed, SubImage<TooN::Vector<2, unsigned char>>& greyMask);
void extractPackedGrey(const SubImage<PackedGG>& packed, SubImage<unsigned char>& grey);
// A PackedGG's grey and the low byte of its weight (what the two calls
// above read as its depth and grey) in one pass, over the overlap of the
// three images.
void extractPackedGreyAndWeight(const SubImage<PackedGG>& packed, SubImage<unsigned short>& grey,
                                SubImage<unsigned char>& weight);

// Bilinear depth at (x, y) from the four pixels around it, or 0 when any of
// them has no depth. A position whose 2 x 2 block does not lie inside the
// image gives 0 too.
float sampleDepthBilinearStrict(const SubImage<unsigned short>& depth, float x, float y);

// Copies the overlap; true, also for an empty overlap.
bool copyFloatOverlap(const SubImage<float>& source, SubImage<float>& destination);

// A scratch array taken from a BufferAllocator; data is null when empty.
template <typename T>
struct AllocatorBuffer {
    T* data = nullptr;
    std::uint64_t count = 0;
    BufferAllocator* allocator = nullptr;
};

// Fills `buffer` with `count` elements of that alignment under `slot` (-1 for
// none), zero-filled when the allocator's buffers need clearing; an empty
// handle when count or alignment is 0. Instances: float, int.
template <typename T>
void acquireAllocatorBuffer(AllocatorBuffer<T>& buffer, std::uint64_t count, BufferAllocator* allocator,
                            std::size_t alignment, int slot);

// Gives the array back when its allocator takes it now; the handle is emptied
// in every case. Instances: float, int.
template <typename T>
void releaseAllocatorBuffer(AllocatorBuffer<T>& buffer);

} // namespace CVD
