/*
 * Writes an in-memory RGB-D sequence out as a folder of PNG frames and text index files. The
 * sequence is first checked as a whole, then directories are made, then worker threads take frame
 * numbers from a shared counter, fetch each image from the caller's source, encode it and write
 * it. Only when every worker has finished without an error does the calling thread build the text
 * files and write them, the colour index last. Small formatting helpers produce the text, and
 * images and text alike go to disk through one crash-safe write function.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <ostream>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "drivers/playback/SequenceFormat.h"
#include "imaging/io/PngFormat.h"
#include "platform/CrashSafeFile.h"

namespace playback {
namespace fs = std::filesystem;

namespace {

using detail::checkFrameName;
using detail::quaternionFromRotation;

std::string formatDouble(double value)
{
    // Shortest text that reads back to the same double.
    std::array<char, 64> buffer;
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so 64 leaves ample room. to_chars writes no terminating zero, which is why the string is cut
    // at result.ptr. It also ignores the locale, so the decimal separator is always a point.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// Kept apart from formatDouble because widening a float first would print digits it never held:
// 0.1f comes out here as 0.1, but as a double it would be 0.10000000149011612.
std::string formatFloat(float value)
{
    std::array<char, 64> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// Every number is preceded by a space, so the result is appended directly to a timestamp or a key
// with no separator added by the caller. The order is translation, then the quaternion as
// quaternionFromRotation returns it, which has to match the qx qy qz qw columns named in the file
// headers.
std::string formatPose(const TooN::SE3<double>& pose)
{
    const TooN::Vector<3, double>& t = pose.get_translation();
    const TooN::Vector<4, double> q = quaternionFromRotation(pose.get_rotation());
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += " " + formatDouble(t[i]);
    for (int i = 0; i < 4; ++i)
        text += " " + formatDouble(q[i]);
    return text;
}

// The intrinsics are written in index order, so that order must agree with the column header that
// writeRgbdSequence puts at the top of the intrinsics file.
std::string formatStream(const char* key, const StreamGeometry& stream)
{
    std::string text = std::string(key) + " " + std::to_string(stream.size.x) + " " + std::to_string(stream.size.y);
    for (int i = 0; i < CameraIntrinsics::kCount; ++i)
        text += " " + formatFloat(stream.intrinsics[i]);
    return text + "\n";
}

// Re-recording into a folder replaces its files: each is written beside its
// target and renamed over it, so a failure keeps the earlier file whole.
void writeFile(const fs::path& path, const std::string_view bytes)
{
    const platform::CrashSafeWriteResult result = platform::writeFileCrashSafe(path.string(), [&](std::ostream& out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream's state is handed back so that a failed write is reported to
        // writeFileCrashSafe and not taken for a complete file.
        return static_cast<bool>(out);
    });
    if (!result.ok)
        throw std::runtime_error("cannot write " + path.string() + ": " + platform::describeFailure(result));
}

std::string frameIndexText(const char* title, const std::vector<FrameEntry>& frames)
{
    std::string text = std::string("# ") + title + "\n# timestamp filename\n";
    for (const FrameEntry& entry : frames)
        text += formatDouble(entry.timestamp) + " " + entry.name + "\n";
    return text;
}

// An empty list still gives the two comment lines, so the file is written and replaces one left by
// an earlier recording.
std::string imuText(const char* title, const std::vector<ImuSample>& samples)
{
    std::string text = std::string("# ") + title + "\n# timestamp x y z\n";
    for (const ImuSample& sample : samples)
        text += formatDouble(sample.timestamp) + " " + formatDouble(sample.value[0]) + " " +
                formatDouble(sample.value[1]) + " " + formatDouble(sample.value[2]) + "\n";
    return text;
}

// Encodes and writes frames [0, count) with up to `threads` workers.
template <typename Encode>
void writeFramesInParallel(std::size_t count, int threads, const Encode& encode)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorMutex;
    auto work = [&] {
        for (;;) {
            // fetch_add hands each index to exactly one worker. After a failure the index just
            // claimed is dropped, which is harmless because the whole write is about to be
            // abandoned.
            const std::size_t i = next.fetch_add(1);
            if (i >= count || failed.load())
                return;
            try {
                encode(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex);
                // Only the first exception is kept; workers already busy with another frame may
                // fail too, and their errors are discarded.
                if (!firstError)
                    firstError = std::current_exception();
                failed = true;
                return;
            }
        }
    };
    // Clamping count to 256 before the cast keeps it within int and also caps the number of
    // workers. With 1000 frames, 8 threads give 8 workers and 500 give 256; zero or negative
    // threads, or no frames, give 1.
    const int workers = std::max(1, std::min<int>(threads, static_cast<int>(std::min<std::size_t>(count, 256))));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is itself a worker. With one worker no thread is
    // created and the frames are encoded in order on the caller.
    for (int t = 1; t < workers; ++t)
        pool.emplace_back(work);
    work();
    // All workers must be joined before the rethrow, since they hold references to this function's
    // locals and to the caller's encode.
    for (std::thread& thread : pool)
        thread.join();
    if (firstError)
        std::rethrow_exception(firstError);
}

// The writer refuses, before it writes anything, what the reader would refuse.
template <typename Sample>
void checkTimes(const std::vector<Sample>& samples, const char* file)
{
    // The negated comparison refuses equal timestamps as well as falling ones: 1.0, 1.5, 1.5 fails
    // at the third entry. The first entry has no predecessor and need only be finite.
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (!std::isfinite(samples[i].timestamp) || (i > 0 && !(samples[i].timestamp > samples[i - 1].timestamp)))
            throw std::invalid_argument(std::string("cannot write ") + file + ": timestamps must be finite and increasing");
}

void checkForWriting(const RgbdSequenceFolder& sequence)
{
    for (const auto* frames : {&sequence.colourFrames, &sequence.depthFrames})
        for (const FrameEntry& entry : *frames)
            if (const std::string problem = checkFrameName(entry.name); !problem.empty())
                throw std::invalid_argument("cannot write frame '" + entry.name + "': " + problem);
    checkTimes(sequence.colourFrames, kColourIndexFile);
    checkTimes(sequence.depthFrames, kDepthIndexFile);
    checkTimes(sequence.groundTruth, kGroundTruthFile);
    checkTimes(sequence.accel, kAccelFile);
    checkTimes(sequence.gyro, kGyroFile);
    for (const StreamGeometry* stream : {&sequence.colour, &sequence.depth}) {
        // The sides are bounded before they are multiplied, and the product is taken in 64 bits.
        // 8192 x 4096 is exactly the pixel limit and passes; 16384 x 16384 passes the side test
        // but fails on pixels.
        if (stream->size.x <= 0 || stream->size.y <= 0 || stream->size.x > kMaxImageSide ||
            stream->size.y > kMaxImageSide ||
            static_cast<std::int64_t>(stream->size.x) * stream->size.y > kMaxImagePixels)
            throw std::invalid_argument("cannot write a stream of that image size");
        // Written as !(x > 0) so that NaN is refused too; x <= 0 would let it through.
        if (!(stream->intrinsics.fx > 0.0f) || !(stream->intrinsics.fy > 0.0f))
            throw std::invalid_argument("cannot write non-positive focal lengths");
    }
    if (!(sequence.depthUnitsPerMetre > 0.0) || !std::isfinite(sequence.depthUnitsPerMetre) ||
        !(sequence.frameRate > 0.0) || !std::isfinite(sequence.frameRate))
        throw std::invalid_argument("cannot write a non-positive depth scale or frame rate");
}

} // namespace

void writeRgbdSequence(const fs::path& folder, const RgbdSequenceFolder& sequence,
                       const ColourFrameSource& colourSource, const DepthFrameSource& depthSource,
                       const SequenceWriteOptions& options)
{
    // Must stay first: a refused sequence then leaves the disk untouched, without even a new
    // folder.
    checkForWriting(sequence);
    fs::create_directories(folder);
    for (const auto* frames : {&sequence.colourFrames, &sequence.depthFrames})
        for (const FrameEntry& entry : *frames)
            fs::create_directories((folder / entry.name).parent_path());

    const std::size_t colourCount = sequence.colourFrames.size();
    const std::size_t total = colourCount + sequence.depthFrames.size();
    std::atomic<std::size_t> done{0};
    std::mutex progressMutex;
    auto reportOne = [&] {
        // The increment is atomic, so each finished frame gets its own count from 1 to total. The
        // mutex keeps calls to the progress callback from overlapping, so it need not be
        // thread-safe itself.
        const std::size_t now = ++done;
        if (options.progress) {
            std::lock_guard<std::mutex> lock(progressMutex);
            options.progress(now, total);
        }
    };

    // Images go first and the index files last, so an interrupted write never
    // leaves a folder that lists frames it lacks.
    writeFramesInParallel(total, options.threads, [&](std::size_t i) {
        std::vector<unsigned char> bytes;
        const FrameEntry* entry = nullptr;
        // Both streams share one index range, colour first. With 3 colour and 2 depth frames, i =
        // 2 is the last colour frame and i = 3 is depth frame 0.
        if (i < colourCount) {
            entry = &sequence.colourFrames[i];
            const auto image = colourSource(i);
            if (image.size() != sequence.colour.size)
                throw std::runtime_error("colour frame " + std::to_string(i) + " has the wrong size");
            if (!CVD::pngEncodeRgb8(bytes, image, options.compression, CVD::PngLayout::Exact))
                throw std::runtime_error("cannot encode colour frame " + std::to_string(i));
        } else {
            const std::size_t d = i - colourCount;
            entry = &sequence.depthFrames[d];
            const auto image = depthSource(d);
            if (image.size() != sequence.depth.size)
                throw std::runtime_error("depth frame " + std::to_string(d) + " has the wrong size");
            if (!CVD::pngEncodeGrey16(bytes, image, options.compression))
                throw std::runtime_error("cannot encode depth frame " + std::to_string(d));
        }
        writeFile(folder / entry->name,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        reportOne();
    });

    std::string intrinsics = "# stream width height fx fy cx cy k1 k2 k3 p1 p2\n";
    intrinsics += formatStream("colour", sequence.colour);
    intrinsics += formatStream("depth", sequence.depth);
    intrinsics += "depth_units_per_metre " + formatDouble(sequence.depthUnitsPerMetre) + "\n";
    intrinsics += "frame_rate " + formatDouble(sequence.frameRate) + "\n";
    intrinsics += "# depth_to_colour tx ty tz qx qy qz qw (metres)\n";
    intrinsics += "depth_to_colour" + formatPose(sequence.depthToColour) + "\n";
    writeFile(folder / kIntrinsicsFile, intrinsics);

    std::string poses = "# ground truth, camera to world\n# timestamp tx ty tz qx qy qz qw\n";
    for (const PoseSample& sample : sequence.groundTruth)
        poses += formatDouble(sample.timestamp) + formatPose(sample.cameraToWorld) + "\n";
    writeFile(folder / kGroundTruthFile, poses);
    writeFile(folder / kAccelFile, imuText("accelerometer, camera frame, m/s^2 with gravity", sequence.accel));
    writeFile(folder / kGyroFile, imuText("gyroscope, camera frame, rad/s", sequence.gyro));
    writeFile(folder / kDepthIndexFile, frameIndexText("depth images", sequence.depthFrames));
    writeFile(folder / kColourIndexFile, frameIndexText("colour images", sequence.colourFrames));
}

} // namespace playback
