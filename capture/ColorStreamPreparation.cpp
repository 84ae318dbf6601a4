/*
 * Fits a colour or grey camera stream to the output size and fills a matching pair of RGB and
 * 16-bit grey images. The stream is first halved as often as its width allows, then remapped
 * through a colour map, copied or resized bilinearly. The two sensor steps at the end check the
 * stream format, choose the primary or secondary outputs and hand the work to the colour or the
 * grey routine. Raw stream bytes are only read; equalising works on copies.
 */
#include "capture/ColorStreamPreparation.h"

#include "capture/FrameRecords.h"
#include "capture/PostGrabProcessor.h"
#include "drivers/RawDriverFrame.h"

#include <algorithm>
#include <cstring>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ColourResampling.h"
#include "imaging/FormatConversions.h"
#include "imaging/HalfSampling.h"
#include "imaging/Histograms.h"
#include "imaging/ImageCopies.h"
#include "imaging/ImageReductions.h"
#include "imaging/ManagedImage.h"
#include "imaging/geometry/DistortionMaps.h"

namespace {

int stepParts()
{
    return std::min(GSGlobals::instance().workerThreadCount(), 4);
}

// Resolving twice does no harm: the sensor steps pass on an allocator that is already resolved,
// and it comes back unchanged.
BufferAllocator* scratchAllocator(BufferAllocator* given)
{
    return given != nullptr ? given : GSGlobals::instance().defaultBufferAllocator();
}

// The size the stream is reduced towards; a map needs the size its positions
// refer to.
CVD::ImageRef reductionTarget(CVD::ImageRef outputSize, const CVD::SubImage<ColorMapPixel>* map,
                              CVD::ImageRef mapSourceSize, int reportLine)
{
    if (map == nullptr)
        return outputSize;
    // Without a positive size neither the octave count nor the remap scale could be computed. The
    // reported line comes from the caller, so the two preparation routines can be told apart in
    // the error.
    if (mapSourceSize.x <= 0 || mapSourceSize.y <= 0)
        ::gs::raiseInternalError(GS_SCRAMBLED("Colour map without the size its positions refer to"),
                                 GS_SCRAMBLED_SOURCE_FILE(), __func__, reportLine);
    return mapSourceSize;
}

// Halves `source` `octaves` times, alternating between two scratch buffers of
// a half and a quarter of its size; returns a view of the result.
template <typename T>
CVD::BasicImage<T> reduceByOctaves(const CVD::BasicImage<T>& source, int octaves, CVD::ManagedImage<T>& half,
                                   CVD::ManagedImage<T>& quarter, int parts, ThreadPool* pool)
{
    // The const_cast is only for the view type: the first halving reads from here and writes into
    // a scratch buffer. With zero octaves the returned view still points at the source, so callers
    // must not write through it.
    CVD::BasicImage<T> current(const_cast<T*>(source.data()), source.size());
    // The views here are built from a pointer and a size alone, so a padded source would have its
    // padding taken for pixels.
    if (source.stride() != source.size().x) {
        // Views with padding are not expected from the frame streams.
        GS_RAISE_INTERNAL_ERROR("Colour stream view with row padding", 2311);
    }
    for (int i = 0; i < octaves; ++i) {
        const CVD::ImageRef next(current.size().x >> 1, current.size().y >> 1);
        // Stops before a side would shrink to zero, so a very flat image may get fewer halvings
        // than asked for.
        if (next.x < 1 || next.y < 1)
            break;
        // Source and destination always differ. For a 1280 wide source, 640 goes to half, 320 to
        // quarter and 160 back into half, whose old content has been used up by then.
        CVD::ManagedImage<T>& into = (i % 2 == 0) ? half : quarter;
        CVD::BasicImage<T> view(into.data(), next);
        CVD::halfSample<T>(current, view, CVD::ImageRef(0, 0), std::uint8_t(parts), pool);
        current = view;
    }
    // The view owns nothing: it points into one of the scratch buffers or the source, which must
    // outlive it.
    return current;
}

// Counts the halvings that keep the width at or above the target, looking at width only. 1280 to
// 320 gives 4 and so 2 octaves; 1280 to 500 gives 2 and so 1 octave, leaving 640 for the final
// resize.
int octavesFor(CVD::ImageRef source, CVD::ImageRef target)
{
    if (target.x <= 0)
        return 0;
    return CVD::floorLog2(source.x / target.x);
}

} // namespace

void prepareColorStreamImages(const CVD::BasicImage<CVD::Rgb<unsigned char>>& source,
                              CVD::BasicImage<CVD::Rgb<unsigned char>>& color, CVD::BasicImage<unsigned short>& grey,
                              BufferAllocator* allocator, const CVD::SubImage<ColorMapPixel>* map,
                              CVD::ImageRef mapSourceSize, ThreadPool* pool)
{
    const CVD::ImageRef target = reductionTarget(color.size(), map, mapSourceSize, 2291);
    const int parts = stepParts();
    BufferAllocator* scratch = scratchAllocator(allocator);
    const int octaves = octavesFor(source.size(), target);
    // The scratch images stay empty unless their octave is needed. They are declared here because
    // the reduced view may point into them until the end of the function.
    CVD::ManagedImage<CVD::Rgb<unsigned char>> half(octaves > 0 ? CVD::ImageRef(source.size().x >> 1, source.size().y >> 1)
                                                                 : CVD::ImageRef(),
                                                     scratch);
    CVD::ManagedImage<CVD::Rgb<unsigned char>> quarter(
        octaves > 1 ? CVD::ImageRef(source.size().x >> 2, source.size().y >> 2) : CVD::ImageRef(), scratch);
    const CVD::BasicImage<CVD::Rgb<unsigned char>> reduced =
        reduceByOctaves(source, octaves, half, quarter, parts, pool);

    if (map != nullptr) {
        // Map positions refer to the target size, but the reduced image can be larger. A 1600 wide
        // source with a 640 wide map source is halved once to 800, so the scale is 1.25.
        const float scale = float(reduced.size().x) / float(target.x);
        remapColour(reduced, *map, kKeyColor, color, scale, parts, pool);
    } else if (reduced.size() == target) {
        // Copied row by row, because the output may have a different stride from the reduced
        // image.
        for (int y = 0; y < target.y; ++y)
            std::memcpy(color.data() + std::ptrdiff_t(y) * color.stride(), reduced.data() + std::ptrdiff_t(y) * reduced.stride(),
                        std::size_t(target.x) * sizeof(CVD::Rgb<unsigned char>));
    } else {
        CVD::resizeBilinear<CVD::Rgb<unsigned char>>(reduced, color, 0, 0.0, std::uint8_t(parts), pool);
    }
    // Grey is derived from the finished colour image, so this must come last; that way both images
    // share the same resize or remap. The two key values are passed as a pair so that they
    // correspond in both images.
    CVD::convertRgbToU16WithKey(color, kKeyColor, kKeyGrey, grey, parts, pool);
}

// The reverse of the colour routine: the output size is read from the grey image, and with a map
// or a resize the colour image is derived from the finished grey one.
void prepareGreyStreamImages(const CVD::BasicImage<unsigned char>& source, bool equalize,
                             CVD::BasicImage<CVD::Rgb<unsigned char>>& color, CVD::BasicImage<unsigned short>& grey,
                             BufferAllocator* allocator, const CVD::SubImage<ColorMapPixel>* map,
                             CVD::ImageRef mapSourceSize, ThreadPool* pool)
{
    const CVD::ImageRef target = reductionTarget(grey.size(), map, mapSourceSize, 2341);
    const int parts = stepParts();
    BufferAllocator* scratch = scratchAllocator(allocator);
    const int octaves = octavesFor(source.size(), target);
    CVD::ManagedImage<unsigned char> half(
        octaves > 0 ? CVD::ImageRef(source.size().x >> 1, source.size().y >> 1) : CVD::ImageRef(), scratch);
    CVD::ManagedImage<unsigned char> quarter(
        octaves > 1 ? CVD::ImageRef(source.size().x >> 2, source.size().y >> 2) : CVD::ImageRef(), scratch);
    CVD::BasicImage<unsigned char> reduced = reduceByOctaves(source, octaves, half, quarter, parts, pool);

    // Equalising writes its image: never the stream's own bytes, which belong
    // to the raw frame the engine keeps.
    CVD::ManagedImage<unsigned char> equalized(equalize ? reduced.size() : CVD::ImageRef(), scratch);
    if (equalize) {
        // One copy for the whole image is enough, as the reduced view has no row padding:
        // reduceByOctaves rejects padded sources and packs its own results.
        std::memcpy(equalized.data(), reduced.data(), std::size_t(reduced.size().x) * std::size_t(reduced.size().y));
        std::int32_t bins[CVD::kHistogramBins] = {};
        CVD::histogram<unsigned char>(equalized, bins);
        CVD::equalizeImageHistogram<unsigned char>(equalized, bins);
        // From here on the equalised copy stands in for the reduced image. It is declared outside
        // this block because the steps below still read it.
        reduced = CVD::BasicImage<unsigned char>(equalized.data(), equalized.size());
    }

    if (map != nullptr) {
        const float scale = float(reduced.size().x) / float(target.x);
        remapGrey(reduced, *map, kKeyGrey, grey, scale, parts, pool);
        // Colour is made from the remapped grey, so the map is applied once and key pixels carry
        // over to colour.
        CVD::convertU16ToRgbWithKey(grey, kKeyColor, kKeyGrey, color, std::uint8_t(parts), pool);
    } else if (reduced.size() == target) {
        CVD::convertImage<unsigned char, unsigned short>(reduced, grey);
        CVD::convertGreyToRgb(reduced, color, std::uint8_t(parts), pool);
    } else {
        // The resize runs on 8-bit pixels in a scratch image, and the result is widened to 16 bits
        // afterwards.
        CVD::ManagedImage<unsigned char> resized(target, scratch);
        CVD::resizeBilinear<unsigned char>(reduced, resized, 0, 0.0, std::uint8_t(parts), pool);
        CVD::convertImage<unsigned char, unsigned short>(resized, grey);
        CVD::convertU16ToRgbWithKey(grey, kKeyColor, kKeyGrey, color, std::uint8_t(parts), pool);
    }
}

namespace {

// Holds references into the caller's output image, so it must not outlive that image.
struct StreamOutputs {
    CVD::BasicImage<CVD::Rgb<unsigned char>>& color;
    CVD::BasicImage<unsigned short>& grey;
};

StreamOutputs outputsOf(cameraDrivers::RGBDImage& output, bool secondary)
{
    if (secondary)
        return {output.mSecondColor, output.mSecondGrey};
    return {output.mColor, output.mGrey};
}

// An equalised copy of a grey stream: the stream's bytes belong to the raw
// frame the engine keeps, so they are never written.
CVD::ManagedImage<unsigned char> equalizedCopy(const CVD::BasicImage<unsigned char>& stream, BufferAllocator* allocator)
{
    // The copy is made row by row to allow for a stream with its own stride. Callers then pass it
    // on as a view of pointer and size.
    CVD::ManagedImage<unsigned char> copy(stream.size(), allocator);
    for (int y = 0; y < stream.size().y; ++y)
        std::memcpy(copy.data() + std::ptrdiff_t(y) * copy.stride(), stream.data() + std::ptrdiff_t(y) * stream.stride(),
                    std::size_t(stream.size().x));
    std::int32_t bins[CVD::kHistogramBins] = {};
    CVD::histogram<unsigned char>(copy, bins);
    CVD::equalizeImageHistogram<unsigned char>(copy, bins);
    return copy;
}

} // namespace

// Format 12 takes the grey routine and format 0 the colour routine; other formats raise before an
// output is touched.
void processRealsenseColorStream(const ColorStreamStep& step, bool secondary)
{
    const int stream = secondary ? step.secondaryStream : step.primaryStream;
    const int format = step.raw->dataFormat(stream);
    if (format != 0 && format != 12)
        GS_RAISE_INTERNAL_ERROR("Unsupported RealSense colour stream format", 2462);
    const CVD::SubImage<ColorMapPixel>* map = nullptr;
    CVD::ImageRef mapSourceSize;
    // Only the primary stream is remapped. The secondary one keeps a null map, and its source size
    // is then ignored.
    if (step.useColorMap && !secondary && step.processor != nullptr) {
        map = &step.processor->mColorMap;
        mapSourceSize = CVD::ImageRef(step.processor->mColorMapSourceSize[0], step.processor->mColorMapSourceSize[1]);
    }
    StreamOutputs out = outputsOf(*step.output, secondary);
    BufferAllocator* scratch = scratchAllocator(step.allocator);
    if (format == 12) {
        const CVD::BasicImage<unsigned char> view = step.raw->imageAsUchar(stream);
        if (step.equalizeGrey) {
            CVD::ManagedImage<unsigned char> equalized = equalizedCopy(view, scratch);
            // Equalisation happens here at full stream size, before the reduction, so false is
            // passed to keep the grey routine from doing it again. The copy has to live until that
            // call returns.
            prepareGreyStreamImages(CVD::BasicImage<unsigned char>(equalized.data(), equalized.size()), false,
                                    out.color, out.grey, scratch, map, mapSourceSize, step.pool);
        } else {
            prepareGreyStreamImages(view, false, out.color, out.grey, scratch, map, mapSourceSize, step.pool);
        }
        return;
    }
    prepareColorStreamImages(step.raw->imageAsRgb(stream), out.color, out.grey, scratch, map, mapSourceSize,
                             step.pool);
}

// No colour map is used for either stream here, so images are only reduced, copied or resized.
// Format 14 is accepted besides the two that the RealSense step takes.
void processStructureCoreColorStream(const ColorStreamStep& step, bool secondary)
{
    const int stream = secondary ? step.secondaryStream : step.primaryStream;
    const int format = step.raw->dataFormat(stream);
    if (format != 0 && format != 12 && format != 14)
        GS_RAISE_INTERNAL_ERROR("Unsupported Structure Core colour stream format", 2518);
    StreamOutputs out = outputsOf(*step.output, secondary);
    BufferAllocator* scratch = scratchAllocator(step.allocator);
    if (format == 0) {
        prepareColorStreamImages(step.raw->imageAsRgb(stream), out.color, out.grey, scratch, nullptr, CVD::ImageRef(),
                                 step.pool);
    } else if (format == 12) {
        const CVD::BasicImage<unsigned char> view = step.raw->imageAsUchar(stream);
        if (step.equalizeGrey) {
            // Equalised once here and once more after the reduction, as the
            // Structure Core colour step always has.
            CVD::ManagedImage<unsigned char> equalized = equalizedCopy(view, scratch);
            prepareGreyStreamImages(CVD::BasicImage<unsigned char>(equalized.data(), equalized.size()), true,
                                    out.color, out.grey, scratch, nullptr, CVD::ImageRef(), step.pool);
        } else {
            prepareGreyStreamImages(view, false, out.color, out.grey, scratch, nullptr, CVD::ImageRef(), step.pool);
        }
    } else {
        const CVD::BasicImage<unsigned short> view = step.raw->imageAsUshort(stream);
        // The 16-bit stream is packed into RGB at full size and then follows the colour path. The
        // grey output is therefore computed from the packed and resized colour, not directly from
        // the 16-bit values.
        CVD::ManagedImage<CVD::Rgb<unsigned char>> packed(view.size(), scratch);
        CVD::packU16IntoRgb(view, packed, 4, step.pool);
        prepareColorStreamImages(CVD::BasicImage<CVD::Rgb<unsigned char>>(packed.data(), packed.size()), out.color,
                                 out.grey, scratch, nullptr, CVD::ImageRef(), step.pool);
    }
}
