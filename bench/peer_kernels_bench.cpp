/*
 * Times image kernels on synthetic frames that are built before the timed loop, so only the loop
 * body is measured. A benchmark of the CVD kernels first builds a PathChoice from its argument and
 * keeps it until it returns, while its OpenCV partner takes no argument and mostly works on the
 * same image types through viewOf headers. The registrations at the end must agree with this:
 * everyPath supplies the number that PathChoice reads, peer supplies none, and pixelBytes feeds
 * the copy. OpenCV's thread count is set once for the process by a global object.
 */
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include <TooN/TooN.h>

#include "imaging/BoxFilter.h"
#include "imaging/ColourConversions.h"
#include "imaging/ColourResampling.h"
#include "imaging/CpuDispatch.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/FormatConversions.h"
#include "imaging/HalfSampling.h"
#include "imaging/Histograms.h"
#include "imaging/Image.h"
#include "imaging/ImageGradients.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/IntensityPyramids.h"
#include "bench/FrameBenchSupport.h"

// Each per-frame kernel beside the nearest operation of OpenCV on the same
// 640 x 480 input, single-threaded, plus a copy of the input as the yardstick
// of the memory-bound ones. Run pinned, e.g.
//   taskset -c 0,1 build/bench/peer_kernels_bench --benchmark_repetitions=5
//       (add --benchmark_report_aggregates_only=true for medians only)
// The `path:1` and `path:0` variants cap our kernels at SSE4.1 and at the
// portable reference, so one run shows every path and the peer. OpenCV is
// linked into this program only.

namespace {

using namespace frame_bench;

using Rgb8 = CVD::Rgb<unsigned char>;
using Bgrx8 = CVD::Bgrx<unsigned char>;

// Both sides divide by 4, so the half size (320 x 240) and the three-quarter size (480 x 360) are
// exact in integer arithmetic. The packed 4:2:2 frame also needs an even width, and the NV21 frame
// an even width and height, because their colour samples are shared between neighbouring pixels.
const ImageRef kFrame(640, 480);

// The header borrows the pixels without copying or owning them, so the image must outlive the
// cv::Mat. This constructor takes rows before columns, hence y first, and with no step given
// OpenCV assumes packed rows without padding. The parameter is a non-const reference, so a source
// viewed this way cannot be declared const.
cv::Mat viewOf(Image<unsigned char>& image) { return cv::Mat(image.size().y, image.size().x, CV_8UC1, image.data()); }
cv::Mat viewOf(Image<unsigned short>& image)
{
    return cv::Mat(image.size().y, image.size().x, CV_16UC1, image.data());
}
cv::Mat viewOf(Image<float>& image) { return cv::Mat(image.size().y, image.size().x, CV_32FC1, image.data()); }
// CV_8UC3 steps three bytes per pixel and CV_8UC4 below steps four, so the two views fit only
// while the pixel structs have exactly those sizes. The Mat type does not record the channel
// order; the conversion code given to cvtColor does.
cv::Mat viewOf(Image<Rgb8>& image) { return cv::Mat(image.size().y, image.size().x, CV_8UC3, image.data()); }
cv::Mat viewOf(Image<Bgrx8>& image) { return cv::Mat(image.size().y, image.size().x, CV_8UC4, image.data()); }

// Our kernels run at most on the path the argument names: 2 = AVX2, 1 =
// SSE4.1, 0 = the portable reference (a kernel without a path of the
// limit's level takes the best one below it).
class PathChoice {
public:
    // Reads range(0), so a benchmark that uses this class must be registered with an argument. The
    // number is cast straight to Path, which means the values in everyPath have to match the
    // enumerators.
    explicit PathChoice(const benchmark::State& state) : limit(static_cast<CVD::simd::Path>(state.range(0))) {}

private:
    // Each benchmark holds the PathChoice in a named local, which keeps this member alive through
    // the timed loop. An unnamed temporary would be destroyed at the end of its own statement.
    CVD::simd::ScopedPathLimit limit;
};

// Each Arg makes a separate run, so one registration gives three result lines, tagged path:2,
// path:1 and path:0.
void everyPath(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("path")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
}

// Sets no argument, so a benchmark registered with it must not read state.range(0). The unit is
// the one everyPath uses, which lets the times be compared directly.
void peer(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMicrosecond);
}

// The argument is the number of bytes per pixel, so a kernel can be held against the copy of its
// own input: 1 for grey, 2 for 16-bit depth or packed 4:2:2, 3 for RGB, 4 for BGRX or float.
void pixelBytes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("bytes")->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
}

// Runs OpenCV on one thread, as our kernels run here.
struct SingleThreadedPeer {
    // The setting is process-wide, so constructing this one global object covers the OpenCV calls
    // of all the benchmarks here.
    SingleThreadedPeer() { cv::setNumThreads(1); }
} singleThreadedPeer;

// ---- copy yardstick ----

void BM_CopyInput(benchmark::State& state)
{
    // The size of a whole frame: 307200 bytes at 1 byte per pixel and 1228800 at 4. The frame is
    // laid out as a single row, since only the length matters to memcpy.
    const std::size_t bytes = static_cast<std::size_t>(kFrame.x) * kFrame.y * static_cast<std::size_t>(state.range(0));
    const Image<unsigned char> source = randomImage<unsigned char>(ImageRef(static_cast<int>(bytes), 1));
    Image<unsigned char> destination(ImageRef(static_cast<int>(bytes), 1));
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        // Makes the compiler assume that memory is read here, so the writes of a pass count as
        // used and are not dropped because the next pass overwrites them. The other loops in this
        // program call it for the same reason.
        benchmark::ClobberMemory();
    }
}

// ---- colour to grey ----

void BM_RgbToGrey(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<Rgb8> source = randomImage<Rgb8>(kFrame);
    Image<unsigned char> destination(kFrame);
    for (auto _ : state) {
        CVD::convertRgbToGrey(source, destination, 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvRgbToGrey(benchmark::State& state)
{
    Image<Rgb8> source = randomImage<Rgb8>(kFrame);
    Image<unsigned char> destination(kFrame);
    // The view already has the size and type of the result, so OpenCV writes into the
    // destination's own pixels. With a mismatch it would allocate a new buffer, leave the image
    // untouched and add the allocation to the measured time. The same holds for the other output
    // views below.
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        // Building the source view in every pass only fills in a small header, which is negligible
        // beside converting 307200 pixels.
        cv::cvtColor(viewOf(source), out, cv::COLOR_RGB2GRAY);
        benchmark::ClobberMemory();
    }
}

void BM_RgbToLuminance(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<Rgb8> source = randomImage<Rgb8>(kFrame);
    Image<unsigned char> destination(kFrame);
    for (auto _ : state) {
        CVD::convertRgbToLuminance(source, destination, 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_BgrxToLuminance(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<Bgrx8> source = randomImage<Bgrx8>(kFrame);
    // The result has 16 bits per pixel, so this kernel writes 614400 bytes where BM_CvBgraToGrey
    // writes 307200 for an input of the same size.
    Image<unsigned short> destination(kFrame);
    for (auto _ : state) {
        CVD::convertBgrxToLuminance(source, destination, 1, nullptr);
        benchmark::ClobberMemory();
    }
}

// Uses the same kind of random three-byte frame as BM_CvRgbToGrey but reads it in the opposite
// channel order. That changes which weight each byte gets, not how much data is read or written.
void BM_CvBgrToGrey(benchmark::State& state)
{
    Image<Rgb8> source = randomImage<Rgb8>(kFrame);
    Image<unsigned char> destination(kFrame);
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        cv::cvtColor(viewOf(source), out, cv::COLOR_BGR2GRAY);
        benchmark::ClobberMemory();
    }
}

void BM_CvBgraToGrey(benchmark::State& state)
{
    Image<Bgrx8> source = randomImage<Bgrx8>(kFrame);
    Image<unsigned char> destination(kFrame);
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        // The fourth byte of each pixel is loaded but has no influence on the grey value.
        cv::cvtColor(viewOf(source), out, cv::COLOR_BGRA2GRAY);
        benchmark::ClobberMemory();
    }
}

// ---- packed 4:2:2 to colour ----

Image<CVD::Yuv422Xn> yuvFrame()
{
    // One element holds four bytes and covers two pixels side by side, hence half the width: 320 x
    // 480 elements are 614400 bytes, or 2 bytes for each of the 640 x 480 pixels.
    Image<CVD::Yuv422Xn> frame(ImageRef(kFrame.x / 2, kFrame.y));
    // The fixed seed gives both benchmarks of this format the same bytes in every run. The braced
    // list below is evaluated from left to right, so the order of the draws is fixed too.
    std::mt19937 rng(5);
    for (int i = 0; i < frame.size().x * frame.size().y; ++i)
        frame.data()[i] = CVD::Yuv422Xn{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                        static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
    return frame;
}

void BM_Yuv422ToRgb(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<CVD::Yuv422Xn> source = yuvFrame();
    Image<Rgb8> destination(kFrame);
    for (auto _ : state) {
        CVD::convertYuv422ToRgb(source, destination, 1, nullptr);
        benchmark::ClobberMemory();
    }
}

// Bytes U Y0 V Y1: OpenCV's UYVY.
void BM_CvUyvyToRgb(benchmark::State& state)
{
    Image<CVD::Yuv422Xn> source = yuvFrame();
    Image<Rgb8> destination(kFrame);
    // There is no viewOf for this pixel type, so the header is written out. It reads the same
    // buffer as 640 two-byte pixels per row instead of 320 four-byte elements; the row length
    // stays 1280 bytes. It borrows the pixels, so source has to live through the loop.
    const cv::Mat in(kFrame.y, kFrame.x, CV_8UC2, source.data());
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        cv::cvtColor(in, out, cv::COLOR_YUV2RGB_UYVY);
        benchmark::ClobberMemory();
    }
}

// ---- semi-planar NV21 to colour ----

// 480 luma rows and 240 rows of V, U pairs, random bytes.
Image<unsigned char> nv21Frame()
{
    // Both planes sit in one single-channel image of 640 x 720, the layout OpenCV also expects, so
    // the two NV21 benchmarks can share this frame.
    return randomImage<unsigned char>(ImageRef(kFrame.x, kFrame.y + kFrame.y / 2));
}

void BM_Nv21ToRgb(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<unsigned char> source = nv21Frame();
    Image<Rgb8> destination(kFrame);
    for (auto _ : state) {
        CVD::convertNv21ToRgb(source, destination, ImageRef(), 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvNv21ToRgb(benchmark::State& state)
{
    Image<unsigned char> source = nv21Frame();
    Image<Rgb8> destination(kFrame);
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        // OpenCV takes the picture height as two thirds of the input rows, 720 * 2 / 3 = 480,
        // which matches the destination and so keeps its buffer in use.
        cv::cvtColor(viewOf(source), out, cv::COLOR_YUV2RGB_NV21);
        benchmark::ClobberMemory();
    }
}

// ---- bilinear colour resize to three quarters ----

void BM_ResizeBilinearRgb(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<Rgb8> source = randomImage<Rgb8>(kFrame);
    Image<Rgb8> destination(ImageRef(kFrame.x * 3 / 4, kFrame.y * 3 / 4));
    for (auto _ : state) {
        CVD::resizeBilinear<Rgb8>(source, destination, 0, 0.0, 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvResizeLinearRgb(benchmark::State& state)
{
    Image<Rgb8> source = randomImage<Rgb8>(kFrame);
    Image<Rgb8> destination(ImageRef(kFrame.x * 3 / 4, kFrame.y * 3 / 4));
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        // The scale factors of 0 tell OpenCV to derive them from the target size, here 640 / 480 =
        // 4/3 in both directions. INTER_LINEAR blends the four nearest source pixels and does no
        // wider averaging.
        cv::resize(viewOf(source), out, out.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::ClobberMemory();
    }
}

void BM_ResizeBilinearGrey(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<unsigned char> source = randomImage<unsigned char>(kFrame);
    Image<unsigned char> destination(ImageRef(kFrame.x * 3 / 4, kFrame.y * 3 / 4));
    for (auto _ : state) {
        CVD::resizeBilinear<unsigned char>(source, destination, 0, 0.0, 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvResizeLinearGrey(benchmark::State& state)
{
    Image<unsigned char> source = randomImage<unsigned char>(kFrame);
    Image<unsigned char> destination(ImageRef(kFrame.x * 3 / 4, kFrame.y * 3 / 4));
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        cv::resize(viewOf(source), out, out.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::ClobberMemory();
    }
}

// ---- colour box halving (2 x 2 means) against INTER_AREA ----

void BM_HalfSampleRgb(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<Rgb8> source = randomImage<Rgb8>(kFrame);
    Image<Rgb8> destination(ImageRef(kFrame.x / 2, kFrame.y / 2));
    for (auto _ : state) {
        CVD::halfSample<Rgb8>(source, destination, ImageRef(), 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvResizeAreaRgb(benchmark::State& state)
{
    Image<Rgb8> source = randomImage<Rgb8>(kFrame);
    Image<Rgb8> destination(ImageRef(kFrame.x / 2, kFrame.y / 2));
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        // At a factor of exactly 2, INTER_AREA weights the four covered pixels equally, so 10, 20,
        // 30 and 40 give 25. That makes it the counterpart of a 2 x 2 mean.
        cv::resize(viewOf(source), out, out.size(), 0, 0, cv::INTER_AREA);
        benchmark::ClobberMemory();
    }
}

// Has no partner of its own. BM_CvResizeAreaRgb writes an output of the same size and type, but
// reads three bytes per pixel where this reads four.
void BM_HalfSampleBgrxToRgb(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<Bgrx8> source = randomImage<Bgrx8>(kFrame);
    Image<Rgb8> destination(ImageRef(kFrame.x / 2, kFrame.y / 2));
    for (auto _ : state) {
        CVD::halfSampleBgrxToRgb(source, destination, ImageRef(), 1, nullptr);
        benchmark::ClobberMemory();
    }
}

// ---- depth half-sampling ----

void BM_HalfSampleDepth(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<unsigned short> source = depthFrame(kFrame);
    Image<unsigned short> destination(ImageRef(kFrame.x / 2, kFrame.y / 2));
    for (auto _ : state) {
        CVD::halfSampleDepthParallel(source, 0, 10000, destination, 0, 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_HalfSampleDepthClamped(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<unsigned short> source = depthFrame(kFrame);
    Image<unsigned short> destination(ImageRef(kFrame.x / 2, kFrame.y / 2));
    // The second value falls as the frame gets wider: 0.02 * 320 / 640 = 0.01 here, and it would
    // be 0.02 at a width of 320. A change of kFrame therefore changes this parameter as well.
    const CVD::ClampedDiscontinuityParams params{1000.0f, 0.02f * 320.0f / static_cast<float>(kFrame.x), 25.0f,
                                                 150.0f};
    for (auto _ : state) {
        CVD::halfSampleDiscontinuityClamped(source, params, 0, destination, ImageRef(), 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvResizeAreaDepth(benchmark::State& state)
{
    Image<unsigned short> source = depthFrame(kFrame);
    Image<unsigned short> destination(ImageRef(kFrame.x / 2, kFrame.y / 2));
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        // A plain mean that gives no pixel special treatment: a 0 beside three pixels of 1000
        // comes out as 750.
        cv::resize(viewOf(source), out, out.size(), 0, 0, cv::INTER_AREA);
        benchmark::ClobberMemory();
    }
}

// ---- depth edge marking (no OpenCV counterpart: against the copy) ----

// The edge mask of the depth frame from its inverse depth, as the normal
// estimation marks it; the mask is cleared by each pass, as callers do.
void BM_MarkDepthEdges(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<unsigned short> depth = depthFrame(kFrame);
    Image<float> inverse(kFrame);
    // Done once before the loop, so the conversion to inverse depth is not part of the reported
    // time.
    CVD::depthToInverseDepth(depth, inverse, 1000.0f, 1, nullptr);
    Image<unsigned char> mask(kFrame);
    for (auto _ : state) {
        // The clearing is inside the timed loop, so each result includes writing 307200 mask
        // bytes.
        std::memset(mask.data(), 0, static_cast<std::size_t>(kFrame.x) * kFrame.y);
        CVD::markDepthEdges(inverse, depth, 255, 0.03f, 25, 350, mask, 1, nullptr);
        benchmark::ClobberMemory();
    }
}

// ---- grey pyramid level ----

Image<unsigned short> greyFrame()
{
    Image<unsigned short> grey(kFrame);
    std::mt19937 rng(9);
    // The values stay in 0 to 255 although the pixels have 16 bits, which is what lets
    // BM_EqualiseGrey choose a key that no pixel has.
    for (int i = 0; i < kFrame.x * kFrame.y; ++i)
        grey.data()[i] = static_cast<unsigned short>(rng() % 256);
    return grey;
}

void BM_GreyPyramidLevel(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<unsigned short> source = greyFrame();
    Image<unsigned short> destination(ImageRef(kFrame.x / 2, kFrame.y / 2));
    for (auto _ : state) {
        CVD::halfSampleMean<unsigned short>(source, destination, 0);
        benchmark::ClobberMemory();
    }
}

void BM_CvPyrDownGrey(benchmark::State& state)
{
    Image<unsigned short> source = greyFrame();
    Image<unsigned short> destination(ImageRef(kFrame.x / 2, kFrame.y / 2));
    cv::Mat out = viewOf(destination);
    for (auto _ : state) {
        // pyrDown smooths with a 5 x 5 Gaussian before it drops every second row and column, so it
        // reads a wider neighbourhood than a 2 x 2 mean and its values differ from one.
        cv::pyrDown(viewOf(source), out, out.size());
        benchmark::ClobberMemory();
    }
}

// ---- box filter (3 x 3 mean of float depth, edges replicated) ----

Image<float> floatDepth()
{
    // Restarted with the same seed on each call, so the float and double benchmarks of both
    // libraries begin from identical values.
    std::mt19937 rng(1);
    Image<float> image(kFrame);
    for (int i = 0; i < kFrame.x * kFrame.y; ++i)
        image.data()[i] = rng() % 10 < 3 ? 0.0f : 1000.0f + static_cast<float>(rng() % 50);
    return image;
}

// Our box filter works in place, as its callers use it; OpenCV's writes a
// second image. Each pass here filters the result of the one before: the
// means stay within the input's range (no subnormal values), so a pass costs
// the same whatever it is given, and neither side pays for a copy restoring
// its input.
void BM_BoxFilter3(benchmark::State& state)
{
    const PathChoice path(state);
    Image<float> image = floatDepth();
    for (auto _ : state) {
        CVD::boxFilter<float>(image, 3, true, true, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvBoxFilter3(benchmark::State& state)
{
    Image<float> input = floatDepth();
    Image<float> image(kFrame);
    cv::Mat out = viewOf(image);
    for (auto _ : state) {
        // The anchor (-1, -1) centres the window, true divides the sum by 9, and BORDER_REPLICATE
        // repeats the edge pixels outwards. The input is never written, so each pass filters the
        // same values.
        cv::boxFilter(viewOf(input), out, CV_32F, cv::Size(3, 3), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
}

// The same in double precision.
void BM_BoxFilter3Double(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<float> depth = floatDepth();
    // Eight bytes per pixel make this frame 2457600 bytes, twice the float one. Widening float to
    // double is exact, so the starting values are the same.
    Image<double> image(kFrame);
    for (int i = 0; i < kFrame.x * kFrame.y; ++i)
        image.data()[i] = depth.data()[i];
    for (auto _ : state) {
        CVD::boxFilter<double>(image, 3, true, true, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvBoxFilter3Double(benchmark::State& state)
{
    const Image<float> depth = floatDepth();
    // There is no viewOf for double, so this Mat owns its memory and is filled pixel by pixel.
    // Note the index order: at takes row then column, ImageRef takes x then y.
    cv::Mat input(kFrame.y, kFrame.x, CV_64F);
    for (int y = 0; y < kFrame.y; ++y)
        for (int x = 0; x < kFrame.x; ++x)
            input.at<double>(y, x) = depth[ImageRef(x, y)];
    cv::Mat out(kFrame.y, kFrame.x, CV_64F);
    for (auto _ : state) {
        cv::boxFilter(input, out, CV_64F, cv::Size(3, 3), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
}

// The same on three-float pixels (as the push-pull filling smooths colour).
void BM_BoxFilter3Colour(benchmark::State& state)
{
    const PathChoice path(state);
    // Twelve bytes per pixel, 3686400 for the frame. Filtering in place overwrites it, so later
    // passes work on ever smoother colours.
    Image<TooN::Vector<3, float>> image(kFrame);
    std::mt19937 rng(2);
    for (int i = 0; i < kFrame.x * kFrame.y; ++i)
        image.data()[i] = TooN::makeVector(static_cast<float>(rng() % 256), static_cast<float>(rng() % 256),
                                           static_cast<float>(rng() % 256));
    for (auto _ : state) {
        CVD::boxFilter<TooN::Vector<3, float>>(image, 3, true, true, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvBoxFilter3Colour(benchmark::State& state)
{
    cv::Mat input(kFrame.y, kFrame.x, CV_32FC3);
    // Filled from OpenCV's own generator, so the values are not those of BM_BoxFilter3Colour; only
    // the size, layout and rough range agree. The work of a 3 x 3 mean does not depend on the
    // values.
    cv::randu(input, 0.0f, 255.0f);
    cv::Mat out(kFrame.y, kFrame.x, CV_32FC3);
    for (auto _ : state) {
        cv::boxFilter(input, out, CV_32F, cv::Size(3, 3), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
}

// ---- gradients of a 16-bit image with invalid pixels ----

void BM_DepthGradients(benchmark::State& state)
{
    const PathChoice path(state);
    const Image<unsigned short> source = depthFrame(kFrame);
    Image<TooN::Vector<2, short>> gradients(kFrame);
    Image<unsigned char> mask(kFrame);
    for (auto _ : state) {
        // One call delivers both gradient components, as a pair of shorts per pixel, together with
        // a mask. The OpenCV benchmarks below need one call and one output image for each
        // component.
        CVD::computeDepthGradients(source, gradients, 0, mask, ImageRef(0, 0), 1, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CvSobelXY(benchmark::State& state)
{
    Image<unsigned short> source = depthFrame(kFrame);
    cv::Mat in = viewOf(source);
    cv::Mat gx(kFrame.y, kFrame.x, CV_16S);
    cv::Mat gy(kFrame.y, kFrame.x, CV_16S);
    for (auto _ : state) {
        // The x derivative, then the y derivative, each reading the full frame. Neither call knows
        // of invalid pixels: a 0 enters the sums like any other depth.
        cv::Sobel(in, gx, CV_16S, 1, 0, 3);
        cv::Sobel(in, gy, CV_16S, 0, 1, 3);
        benchmark::ClobberMemory();
    }
}

void BM_CvScharrXY(benchmark::State& state)
{
    Image<unsigned short> source = depthFrame(kFrame);
    cv::Mat in = viewOf(source);
    cv::Mat gx(kFrame.y, kFrame.x, CV_16S);
    cv::Mat gy(kFrame.y, kFrame.x, CV_16S);
    for (auto _ : state) {
        // Scharr weights the three rows or columns 3, 10, 3 where Sobel uses 1, 2, 1, so a
        // straight step of 100 gives 1600 instead of 400. The window is 3 x 3 in both.
        cv::Scharr(in, gx, CV_16S, 1, 0);
        cv::Scharr(in, gy, CV_16S, 0, 1);
        benchmark::ClobberMemory();
    }
}

// ---- grey equalisation (histogram and mapping) ----

void BM_EqualiseGrey(benchmark::State& state)
{
    const PathChoice path(state);
    // Equalised in place over and over: each pass counts and maps a frame
    // whose values spread over the 256 bins as the random first one does,
    // and neither step's work depends on the values (no key pixels here).
    Image<unsigned short> image = greyFrame();
    // Lies outside the 0 to 255 range of greyFrame, so no pixel of the first frame matches it.
    const unsigned short key = 65535;
    for (auto _ : state) {
        std::int32_t bins[CVD::kHistogramBins];
        // The counting has to come first, because the mapping rewrites the image from these bins.
        // They describe the image only until then, so each pass counts afresh.
        CVD::buildDepthHistogram(image, key, bins, 1, nullptr);
        CVD::equalizeGreyHistogram(image, bins, &key);
        benchmark::ClobberMemory();
    }
}

// OpenCV equalises 8-bit images only.
void BM_CvEqualizeHist(benchmark::State& state)
{
    // Reads and writes 307200 bytes each, half of what the 16-bit frame of BM_EqualiseGrey takes.
    // The input is left as it is, so each pass equalises the same frame.
    Image<unsigned char> input = randomImage<unsigned char>(kFrame);
    Image<unsigned char> image(kFrame);
    cv::Mat out = viewOf(image);
    for (auto _ : state) {
        cv::equalizeHist(viewOf(input), out);
        benchmark::ClobberMemory();
    }
}

} // namespace

// Results appear in the order of registration, so a kernel's three path lines are followed
// directly by its partner where it has one. Swapping everyPath for peer on a benchmark that builds
// a PathChoice would leave range(0) without a value.
BENCHMARK(BM_CopyInput)->Apply(pixelBytes);
BENCHMARK(BM_RgbToGrey)->Apply(everyPath);
BENCHMARK(BM_CvRgbToGrey)->Apply(peer);
BENCHMARK(BM_RgbToLuminance)->Apply(everyPath);
BENCHMARK(BM_CvBgrToGrey)->Apply(peer);
BENCHMARK(BM_BgrxToLuminance)->Apply(everyPath);
BENCHMARK(BM_CvBgraToGrey)->Apply(peer);
BENCHMARK(BM_Yuv422ToRgb)->Apply(everyPath);
BENCHMARK(BM_CvUyvyToRgb)->Apply(peer);
BENCHMARK(BM_Nv21ToRgb)->Apply(everyPath);
BENCHMARK(BM_CvNv21ToRgb)->Apply(peer);
BENCHMARK(BM_ResizeBilinearRgb)->Apply(everyPath);
BENCHMARK(BM_CvResizeLinearRgb)->Apply(peer);
BENCHMARK(BM_ResizeBilinearGrey)->Apply(everyPath);
BENCHMARK(BM_CvResizeLinearGrey)->Apply(peer);
BENCHMARK(BM_HalfSampleRgb)->Apply(everyPath);
BENCHMARK(BM_CvResizeAreaRgb)->Apply(peer);
BENCHMARK(BM_HalfSampleBgrxToRgb)->Apply(everyPath);
BENCHMARK(BM_HalfSampleDepth)->Apply(everyPath);
BENCHMARK(BM_HalfSampleDepthClamped)->Apply(everyPath);
BENCHMARK(BM_CvResizeAreaDepth)->Apply(peer);
BENCHMARK(BM_MarkDepthEdges)->Apply(everyPath);
BENCHMARK(BM_GreyPyramidLevel)->Apply(everyPath);
BENCHMARK(BM_CvPyrDownGrey)->Apply(peer);
BENCHMARK(BM_BoxFilter3)->Apply(everyPath);
BENCHMARK(BM_CvBoxFilter3)->Apply(peer);
BENCHMARK(BM_BoxFilter3Double)->Apply(everyPath);
BENCHMARK(BM_CvBoxFilter3Double)->Apply(peer);
BENCHMARK(BM_BoxFilter3Colour)->Apply(everyPath);
BENCHMARK(BM_CvBoxFilter3Colour)->Apply(peer);
BENCHMARK(BM_DepthGradients)->Apply(everyPath);
BENCHMARK(BM_CvSobelXY)->Apply(peer);
BENCHMARK(BM_CvScharrXY)->Apply(peer);
BENCHMARK(BM_EqualiseGrey)->Apply(everyPath);
BENCHMARK(BM_CvEqualizeHist)->Apply(peer);
