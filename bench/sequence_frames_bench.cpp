/*
 * Times PNG encoding and decoding of one colour and depth pair, with a memcpy of the same pixels
 * as the baseline. The benchmarks all draw on a single frame that is rendered on first use and
 * then kept for the process. The compression arrives as the benchmark argument, is cast to the
 * enum and comes back as the label of the result. The two encode helpers are the timed work of one
 * benchmark and the untimed preparation of another.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "imaging/io/PngFormat.h"
#include "testsupport/synthetic/SyntheticSequence.h"

// Writing and reading one frame of a test sequence, as the build writes them
// and the playback camera reads them: a rendered studio frame with realistic
// noise at the playback camera's sizes (1280 x 720 colour, 848 x 480 depth),
// encoded at each compression and decoded again, next to a plain copy of its
// pixels (the yardstick).

namespace {

using Rgb8 = CVD::Rgb<unsigned char>;

struct Frame {
    CVD::Image<Rgb8> colour;
    CVD::Image<unsigned short> depth;
};

const Frame& renderedFrame()
{
    // The lambda runs once, on the first call, and later calls return the same object, so
    // references to it stay valid. Both images are taken at index 40 and therefore belong to the
    // same moment of the sequence.
    static const Frame frame = [] {
        synthetic::SyntheticSequenceOptions options = synthetic::playbackCameraDefaults();
        options.scene = synthetic::SceneKind::Studio;
        options.noise = synthetic::NoiseLevel::Realistic;
        options.frames = 150;
        const synthetic::SyntheticRenderer renderer(options);
        return Frame{renderer.colourFrame(40), renderer.depthFrame(40)};
    }();
    return frame;
}

CVD::PngCompression compressionOf(const benchmark::State& state)
{
    // The cast is unchecked: the registered range 0 to 2 has to match the enum's values.
    return static_cast<CVD::PngCompression>(state.range(0));
}

const char* nameOf(CVD::PngCompression c)
{
    switch (c) {
    case CVD::PngCompression::Standard:
        return "standard";
    case CVD::PngCompression::Fast:
        return "fast";
    case CVD::PngCompression::Stored:
        return "stored";
    }
    return "?";
}

std::vector<unsigned char> encodedColour(CVD::PngCompression compression)
{
    std::vector<unsigned char> bytes;
    CVD::pngEncodeRgb8(bytes, renderedFrame().colour, compression, CVD::PngLayout::Exact);
    return bytes;
}

std::vector<unsigned char> encodedDepth(CVD::PngCompression compression)
{
    std::vector<unsigned char> bytes;
    CVD::pngEncodeGrey16(bytes, renderedFrame().depth, compression);
    return bytes;
}

void BM_CopyFramePixels(benchmark::State& state)
{
    const Frame& frame = renderedFrame();
    CVD::Image<Rgb8> colour(frame.colour.size());
    CVD::Image<unsigned short> depth(frame.depth.size());
    for (auto _ : state) {
        // Treats each image as one contiguous block. With sizeof first, the product is computed in
        // size_t rather than int.
        std::memcpy(colour.data(), frame.colour.data(), sizeof(Rgb8) * colour.size().x * colour.size().y);
        std::memcpy(depth.data(), frame.depth.data(), sizeof(unsigned short) * depth.size().x * depth.size().y);
        benchmark::DoNotOptimize(colour.data());
        benchmark::DoNotOptimize(depth.data());
    }
}
BENCHMARK(BM_CopyFramePixels);

void BM_EncodeFrame(benchmark::State& state)
{
    const CVD::PngCompression compression = compressionOf(state);
    std::size_t bytes = 0;
    // Assigned, not summed, so the counter reports the size of one frame, both PNGs together.
    for (auto _ : state)
        bytes = encodedColour(compression).size() + encodedDepth(compression).size();
    state.SetLabel(nameOf(compression));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_DecodeFrame(benchmark::State& state)
{
    const CVD::PngCompression compression = compressionOf(state);
    // Encoded before the loop, so that only decoding is timed.
    const std::vector<unsigned char> colourBytes = encodedColour(compression);
    const std::vector<unsigned char> depthBytes = encodedDepth(compression);
    CVD::Image<Rgb8> colour;
    CVD::Image<unsigned short> depth;
    for (auto _ : state) {
        // A failed colour decode skips the depth decode. SkipWithError does not leave the loop by
        // itself, hence the break.
        if (!CVD::pngDecodeRgb8(colourBytes, colour) || !CVD::pngDecodeGrey16(depthBytes, depth)) {
            state.SkipWithError("a frame did not decode");
            break;
        }
        benchmark::DoNotOptimize(colour.data());
    }
    state.SetLabel(nameOf(compression));
}
BENCHMARK(BM_DecodeFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
