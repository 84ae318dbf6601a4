#pragma once

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

class BufferAllocator;
class ThreadPool;

// Marks colour pixels without a source; grey images hold 0xFFFF there.
inline const CVD::Rgb<unsigned char> kKeyColor(245, 59, 229);
inline constexpr unsigned short kKeyGrey = 0xFFFF;

using ColorMapPixel = HVVector<2, float, float>;

// Brings an Rgb stream to the output: reduces it by whole octaves towards the
// target (the colour image's size, or `mapSourceSize` with a map), then maps,
// copies or resizes it into `color`, and derives `grey` with the key colour
// kept as 0xFFFF. Outputs must already have their final size.
void prepareColorStreamImages(const CVD::BasicImage<CVD::Rgb<unsigned char>>& source,
                              CVD::BasicImage<CVD::Rgb<unsigned char>>& color, CVD::BasicImage<unsigned short>& grey,
                              BufferAllocator* allocator, const CVD::SubImage<ColorMapPixel>* map,
                              CVD::ImageRef mapSourceSize, ThreadPool* pool);

// The same for an 8-bit grey stream. With `equalize` the reduced image (a
// scratch copy, never the stream itself) is histogram-equalised first.
void prepareGreyStreamImages(const CVD::BasicImage<unsigned char>& source, bool equalize,
                             CVD::BasicImage<CVD::Rgb<unsigned char>>& color, CVD::BasicImage<unsigned short>& grey,
                             BufferAllocator* allocator, const CVD::SubImage<ColorMapPixel>* map,
                             CVD::ImageRef mapSourceSize, ThreadPool* pool);

class PostGrabProcessor;
namespace cameraDrivers {
class RawDriverFrame;
class RGBDImage;
} // namespace cameraDrivers

// The values of a running post-grab step that the colour streams are made from.
struct ColorStreamStep {
    int primaryStream = 2;
    int secondaryStream = 6;
    cameraDrivers::RawDriverFrame* raw = nullptr;
    cameraDrivers::RGBDImage* output = nullptr;
    bool useColorMap = false;
    const PostGrabProcessor* processor = nullptr;
    BufferAllocator* allocator = nullptr;
    ThreadPool* pool = nullptr;
    bool equalizeGrey = false;
};

// The primary stream fills mColor and mGrey, the secondary mSecondColor and
// mSecondGrey. RealSense streams are Rgb (0) or 8-bit grey (12); only the
// primary stream uses the processor's colour map.
void processRealsenseColorStream(const ColorStreamStep& step, bool secondary);
// Structure Core streams are Rgb (0), 8-bit grey (12) or 16-bit grey (14),
// never mapped.
void processStructureCoreColorStream(const ColorStreamStep& step, bool secondary);
