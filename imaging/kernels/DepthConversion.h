#pragma once

#include <cstdint>

#include "imaging/SubImage.h"

class ThreadPool;

// Depth samples of any numeric type (16-bit or 32-bit integers, 32-bit or
// 64-bit floats, 0 = invalid) to the engine's 16-bit millimetres, each
// sample times a scale and rounded, optionally halving the image in the same
// pass. A result outside 0 ... 65535 or not finite is stored as 0 (no depth):
// wrapping it into 16 bits would turn, say, -0.5 m into a plausible 65 m.
//
// Striped over the destination (and for the plain conversion the source)
// with more than one part and a pool; the result is the serial one.

namespace depth_conversion_lines {
inline constexpr int kConvertSizes = 7012;
inline constexpr int kHalfSizes = 7068;
} // namespace depth_conversion_lines

namespace CVD {

// x * 65536 rounded half away from zero, in double.
std::int64_t toFixed16(double x);

// `half` set: halfSampleDepthToU16 with row offset 0, else convertDepthToU16.
// The float overload takes the scale as float, the others as double; only
// the halving of double sources keeps it in double.
void convertDepthImage(const SubImage<unsigned short>& source, SubImage<unsigned short>& destination, bool half,
                       double scale, unsigned char parts, ThreadPool* pool);
void convertDepthImage(const SubImage<int>& source, SubImage<unsigned short>& destination, bool half, double scale,
                       unsigned char parts, ThreadPool* pool);
void convertDepthImage(const SubImage<float>& source, SubImage<unsigned short>& destination, bool half, float scale,
                       unsigned char parts, ThreadPool* pool);
void convertDepthImage(const SubImage<double>& source, SubImage<unsigned short>& destination, bool half, double scale,
                       unsigned char parts, ThreadPool* pool);

// Per pixel: integer sources trunc(float(s) * scale + 0.5) in float; float
// sources trunc(scale * s + 0.5) in float; double sources the same in
// double. Source and destination of one size (internal error kConvertSizes).
template <typename T>
void convertDepthToU16(const SubImage<T>& source, SubImage<unsigned short>& destination, float scale,
                       unsigned char parts, ThreadPool* pool);

// Mean of the valid samples of each 2 x 2 block times the scale: destination
// row y reads source rows 2 (y + rowOffset) and the next. Floats in float
// (reciprocal 1/3 as 0.33333334), doubles summed as floats and scaled in
// double, 16-bit and int samples in 16.16 fixed point: t = (S q) >> 16 with
// q = toFixed16(scale), four valid t >> 2, else (t w + 0x7FFF) >> 16 with
// w = 65536, 32768, 21845. With row offset 0 the destination must be
// (trunc(w / 2), trunc(h / 2)); with another offset it must lie inside that
// (internal error kHalfSizes).
template <typename T, typename Scale>
void halfSampleDepthToU16(const SubImage<T>& source, SubImage<unsigned short>& destination, Scale scale, int rowOffset,
                          unsigned char parts, ThreadPool* pool);

} // namespace CVD
