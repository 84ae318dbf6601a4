#include "drivers/playback/RgbdSequenceFolder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "imaging/io/PngFormat.h"

namespace playback {
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- rotations

TooN::Vector<4, double> quaternionFromRotation(const TooN::SO3<double>& rotation)
{
    // Shepperd's method: divide by the largest of the four candidates so the
    // result stays accurate for every rotation. Returned as (x, y, z, w), w >= 0.
    const TooN::Matrix<3, 3, double>& m = rotation.get_matrix();
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    double x, y, z, w;
    if (trace > 0) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        w = 0.25 * s;
        x = (m(2, 1) - m(1, 2)) / s;
        y = (m(0, 2) - m(2, 0)) / s;
        z = (m(1, 0) - m(0, 1)) / s;
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2));
        w = (m(2, 1) - m(1, 2)) / s;
        x = 0.25 * s;
        y = (m(0, 1) + m(1, 0)) / s;
        z = (m(0, 2) + m(2, 0)) / s;
    } else if (m(1, 1) > m(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2));
        w = (m(0, 2) - m(2, 0)) / s;
        x = (m(0, 1) + m(1, 0)) / s;
        y = 0.25 * s;
        z = (m(1, 2) + m(2, 1)) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1));
        w = (m(1, 0) - m(0, 1)) / s;
        x = (m(0, 2) + m(2, 0)) / s;
        y = (m(1, 2) + m(2, 1)) / s;
        z = 0.25 * s;
    }
    if (w < 0) {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    return TooN::makeVector(x, y, z, w);
}

// q must have unit length.
TooN::SO3<double> rotationFromQuaternion(double x, double y, double z, double w)
{
    TooN::Matrix<3, 3, double> m;
    m(0, 0) = 1 - 2 * (y * y + z * z);
    m(0, 1) = 2 * (x * y - z * w);
    m(0, 2) = 2 * (x * z + y * w);
    m(1, 0) = 2 * (x * y + z * w);
    m(1, 1) = 1 - 2 * (x * x + z * z);
    m(1, 2) = 2 * (y * z - x * w);
    m(2, 0) = 2 * (x * z - y * w);
    m(2, 1) = 2 * (y * z + x * w);
    m(2, 2) = 1 - 2 * (x * x + y * y);
    // The SO3 constructor orthonormalises, absorbing rounding in the input.
    return TooN::SO3<double>(m);
}

// ---------------------------------------------------------------- text input

// Reads a whole file, refusing one larger than `limit` bytes.
std::string readLimitedFile(const fs::path& path, const std::string& label, std::size_t limit)
{
    // Only regular files: a directory or a pipe named in an index must not
    // block or confuse the reader.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        throw SequenceFormatError(label, 0, fs::exists(path, error) ? "not a regular file" : "file is missing");
    const auto size = fs::file_size(path, error);
    if (!error && size > limit)
        throw SequenceFormatError(label, 0, "file is larger than " + std::to_string(limit) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SequenceFormatError(label, 0, "cannot be opened");
    std::string bytes;
    std::array<char, 65536> chunk;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (bytes.size() + got > limit)
            throw SequenceFormatError(label, 0, "file is larger than " + std::to_string(limit) + " bytes");
        bytes.append(chunk.data(), got);
    }
    if (in.bad())
        throw SequenceFormatError(label, 0, "read failed");
    return bytes;
}

// The real path of `name` inside `folder`. After the callers' lexical checks,
// this catches symbolic links that lead out of the folder.
fs::path resolveInside(const fs::path& folder, const std::string& name, const std::string& label, std::size_t line)
{
    std::error_code error;
    const fs::path root = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error)
        throw SequenceFormatError(label, line, "sequence folder cannot be resolved");
    const fs::path resolved = fs::weakly_canonical(root / name, error);
    if (error)
        throw SequenceFormatError(label, line, "path cannot be resolved");
    const auto rootText = root.generic_string();
    const auto resolvedText = resolved.generic_string();
    const bool inside = resolvedText.size() > rootText.size() &&
                        resolvedText.compare(0, rootText.size(), rootText) == 0 &&
                        (rootText.back() == '/' || resolvedText[rootText.size()] == '/');
    if (!inside)
        throw SequenceFormatError(label, line, "name leaves the sequence folder");
    return resolved;
}

// One data line of a text file, split at white space. The fields point into
// the file's bytes; lines are handed out one at a time so that a file of
// millions of short lines costs no memory beyond what its records need.
struct TextLine {
    static constexpr std::size_t kMaxFields = 16;
    std::size_t number = 0;
    std::array<std::string_view, kMaxFields> field;
    std::size_t count = 0;
};

class TextFile {
public:
    TextFile(const fs::path& folder, const std::string& name) : name_(name)
    {
        const fs::path path = resolveInside(folder, name, name, 0);
        bytes_ = readLimitedFile(path, name, kMaxTextFileBytes);
    }

    // Calls visit(line) for each line that is neither blank nor a comment.
    template <typename Visit>
    void forEachLine(const Visit& visit) const
    {
        std::size_t start = 0;
        std::size_t number = 0;
        while (start < bytes_.size()) {
            std::size_t end = bytes_.find('\n', start);
            if (end == std::string::npos)
                end = bytes_.size();
            ++number;
            std::string_view text(bytes_.data() + start, end - start);
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            if (text.size() > kMaxLineBytes)
                throw SequenceFormatError(name_, number, "line is longer than " + std::to_string(kMaxLineBytes) +
                                                             " bytes");
            if (text.find('\0') != std::string_view::npos)
                throw SequenceFormatError(name_, number, "line holds a NUL byte");
            TextLine line;
            line.number = number;
            split(line, text);
            if (line.count > 0 && line.field[0].front() != '#')
                visit(line);
            start = end + 1;
        }
    }

    [[noreturn]] void fail(const TextLine& line, const std::string& reason) const
    {
        throw SequenceFormatError(name_, line.number, reason);
    }

    double number(const TextLine& line, std::size_t field, const char* what) const
    {
        const std::string_view text = line.field[field];
        double value = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            fail(line, std::string(what) + " is not a number");
        if (!std::isfinite(value))
            fail(line, std::string(what) + " is not finite");
        return value;
    }

    int integer(const TextLine& line, std::size_t field, const char* what) const
    {
        const std::string_view text = line.field[field];
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            fail(line, std::string(what) + " is not an integer");
        return value;
    }

    void requireFields(const TextLine& line, std::size_t count) const
    {
        if (line.count != count)
            fail(line, "expected " + std::to_string(count) + " fields, found " + std::to_string(line.count));
    }

private:
    void split(TextLine& line, std::string_view text) const
    {
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            std::size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != '\t')
                ++j;
            if (j > i) {
                // A comment may hold any number of words.
                if (line.count == TextLine::kMaxFields) {
                    if (line.field[0].front() == '#')
                        return;
                    fail(line, "too many fields");
                }
                line.field[line.count++] = text.substr(i, j - i);
            }
            i = j;
        }
    }

    std::string name_;
    std::string bytes_;
};

bool fileExists(const fs::path& folder, const char* name)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(folder / name, error));
}

// A frame name must be relative, use '/' separators and never step up.
std::string checkFrameName(std::string_view name)
{
    if (name.empty())
        return "empty name";
    if (name.front() == '/' || name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos)
        return "name must be a relative path with '/' separators";
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            return "name leaves the sequence folder";
        if (part.empty() || part == ".")
            return "name has an empty or '.' component";
        start = end + 1;
    }
    return {};
}

void checkIncreasing(const TextFile& file, const TextLine& line, double previous, double now, bool first)
{
    if (!first && !(now > previous))
        file.fail(line, "timestamp does not increase");
}

// Fields 1..7 of a line: tx ty tz qx qy qz qw. Quaternions a little off
// unit length (rounded text) are normalised; others are refused.
TooN::SE3<double> parsePose(const TextFile& file, const TextLine& line)
{
    TooN::Vector<3, double> t;
    for (int i = 0; i < 3; ++i)
        t[i] = file.number(line, 1 + static_cast<std::size_t>(i), "translation");
    double q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = file.number(line, 4 + static_cast<std::size_t>(i), "quaternion");
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(std::abs(norm - 1.0) <= kQuaternionNormTolerance))
        file.fail(line, "quaternion is not of unit length");
    return TooN::SE3<double>(rotationFromQuaternion(q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm), t);
}

std::vector<FrameEntry> readFrameIndex(const fs::path& folder, const char* name)
{
    TextFile file(folder, name);
    std::vector<FrameEntry> frames;
    file.forEachLine([&](const TextLine& line) {
        file.requireFields(line, 2);
        FrameEntry entry;
        entry.timestamp = file.number(line, 0, "timestamp");
        checkIncreasing(file, line, frames.empty() ? 0.0 : frames.back().timestamp, entry.timestamp, frames.empty());
        entry.name = std::string(line.field[1]);
        if (const std::string problem = checkFrameName(entry.name); !problem.empty())
            file.fail(line, problem);
        entry.indexLine = line.number;
        frames.push_back(std::move(entry));
    });
    return frames;
}

std::vector<PoseSample> readGroundTruth(const fs::path& folder)
{
    std::vector<PoseSample> poses;
    if (!fileExists(folder, kGroundTruthFile))
        return poses;
    TextFile file(folder, kGroundTruthFile);
    file.forEachLine([&](const TextLine& line) {
        file.requireFields(line, 8);
        PoseSample sample;
        sample.timestamp = file.number(line, 0, "timestamp");
        checkIncreasing(file, line, poses.empty() ? 0.0 : poses.back().timestamp, sample.timestamp, poses.empty());
        sample.cameraToWorld = parsePose(file, line);
        poses.push_back(sample);
    });
    return poses;
}

std::vector<ImuSample> readImu(const fs::path& folder, const char* name)
{
    std::vector<ImuSample> samples;
    if (!fileExists(folder, name))
        return samples;
    TextFile file(folder, name);
    file.forEachLine([&](const TextLine& line) {
        file.requireFields(line, 4);
        ImuSample sample;
        sample.timestamp = file.number(line, 0, "timestamp");
        checkIncreasing(file, line, samples.empty() ? 0.0 : samples.back().timestamp, sample.timestamp,
                        samples.empty());
        for (int i = 0; i < 3; ++i)
            sample.value[i] = file.number(line, 1 + i, "sample");
        samples.push_back(sample);
    });
    return samples;
}

StreamGeometry parseStream(const TextFile& file, const TextLine& line)
{
    file.requireFields(line, 3 + CameraIntrinsics::kCount);
    StreamGeometry stream;
    stream.size.x = file.integer(line, 1, "width");
    stream.size.y = file.integer(line, 2, "height");
    if (stream.size.x <= 0 || stream.size.y <= 0 || stream.size.x > kMaxImageSide ||
        stream.size.y > kMaxImageSide ||
        static_cast<std::int64_t>(stream.size.x) * stream.size.y > kMaxImagePixels)
        file.fail(line, "image size out of range");
    for (int i = 0; i < CameraIntrinsics::kCount; ++i) {
        const double value = file.number(line, 3 + static_cast<std::size_t>(i), "intrinsic");
        if (std::abs(value) > 1e9)
            file.fail(line, "intrinsic out of range");
        stream.intrinsics[i] = static_cast<float>(value);
    }
    if (!(stream.intrinsics.fx > 0.0f) || !(stream.intrinsics.fy > 0.0f))
        file.fail(line, "focal lengths must be positive");
    return stream;
}

void readIntrinsics(const fs::path& folder, RgbdSequenceFolder& sequence)
{
    TextFile file(folder, kIntrinsicsFile);
    bool haveColour = false, haveDepth = false, haveUnits = false, haveRate = false, haveExtrinsic = false;
    auto once = [&](bool& seen, const TextLine& line) {
        if (seen)
            file.fail(line, "key given twice");
        seen = true;
    };
    file.forEachLine([&](const TextLine& line) {
        const std::string_view key = line.field[0];
        if (key == "colour") {
            once(haveColour, line);
            sequence.colour = parseStream(file, line);
        } else if (key == "depth") {
            once(haveDepth, line);
            sequence.depth = parseStream(file, line);
        } else if (key == "depth_units_per_metre") {
            once(haveUnits, line);
            file.requireFields(line, 2);
            sequence.depthUnitsPerMetre = file.number(line, 1, "depth scale");
            if (!(sequence.depthUnitsPerMetre > 0.0))
                file.fail(line, "depth scale must be positive");
        } else if (key == "frame_rate") {
            once(haveRate, line);
            file.requireFields(line, 2);
            sequence.frameRate = file.number(line, 1, "frame rate");
            if (!(sequence.frameRate > 0.0))
                file.fail(line, "frame rate must be positive");
        } else if (key == "depth_to_colour") {
            once(haveExtrinsic, line);
            file.requireFields(line, 8);
            sequence.depthToColour = parsePose(file, line);
        } else {
            file.fail(line, "unknown key '" + std::string(key) + "'");
        }
    });
    const std::pair<bool, const char*> required[] = {{haveColour, "colour"},
                                                     {haveDepth, "depth"},
                                                     {haveUnits, "depth_units_per_metre"},
                                                     {haveRate, "frame_rate"}};
    for (const auto& [present, key] : required)
        if (!present)
            throw SequenceFormatError(kIntrinsicsFile, 0, std::string("missing key '") + key + "'");
}

// ---------------------------------------------------------------- images

std::uint32_t bigEndian32(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// Where an image's entry is, for error reports.
std::string where(const FrameEntry& entry, const char* indexFile)
{
    return " (" + std::string(indexFile) + " line " + std::to_string(entry.indexLine) + ")";
}

// The PNG decoders convert between layouts; a sequence promises one exact
// layout per stream, so the header is checked before decoding.
std::vector<unsigned char> loadPng(const RgbdSequenceFolder& sequence, const FrameEntry& entry,
                                   const char* indexFile, int bitDepth, int colourType, const char* layout,
                                   CVD::ImageRef expectedSize)
{
    const std::string where = playback::where(entry, indexFile);
    if (const std::string problem = checkFrameName(entry.name); !problem.empty())
        throw SequenceFormatError(entry.name, 0, problem + where);
    std::string raw;
    try {
        const fs::path path = resolveInside(sequence.folder, entry.name, entry.name, 0);
        raw = readLimitedFile(path, entry.name, CVD::maxPngFileBytes);
    } catch (const SequenceFormatError& error) {
        throw SequenceFormatError(entry.name, 0, error.reason() + where);
    }
    std::vector<unsigned char> bytes(raw.begin(), raw.end());
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 33 || std::memcmp(bytes.data(), signature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        throw SequenceFormatError(entry.name, 0, "not a PNG file" + where);
    const std::uint32_t width = bigEndian32(bytes, 16);
    const std::uint32_t height = bigEndian32(bytes, 20);
    if (bytes[24] != bitDepth || bytes[25] != colourType)
        throw SequenceFormatError(entry.name, 0, std::string("image must be ") + layout + where);
    if (width != static_cast<std::uint32_t>(expectedSize.x) || height != static_cast<std::uint32_t>(expectedSize.y))
        throw SequenceFormatError(entry.name, 0,
                                  "image is " + std::to_string(width) + "x" + std::to_string(height) + ", expected " +
                                      std::to_string(expectedSize.x) + "x" + std::to_string(expectedSize.y) + where);
    return bytes;
}

// Runs a decoder; running out of memory on a picture becomes a refusal of
// that file rather than an escape from the reader.
template <typename Decode>
bool decodeGuarded(const FrameEntry& entry, const Decode& decode)
{
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        throw SequenceFormatError(entry.name, 0, "image too large to decode");
    }
}

std::string formatDouble(double value)
{
    // Shortest text that reads back to the same double.
    std::array<char, 64> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string formatFloat(float value)
{
    std::array<char, 64> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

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

std::string formatStream(const char* key, const StreamGeometry& stream)
{
    std::string text = std::string(key) + " " + std::to_string(stream.size.x) + " " + std::to_string(stream.size.y);
    for (int i = 0; i < CameraIntrinsics::kCount; ++i)
        text += " " + formatFloat(stream.intrinsics[i]);
    return text + "\n";
}

void writeFile(const fs::path& path, const std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string frameIndexText(const char* title, const std::vector<FrameEntry>& frames)
{
    std::string text = std::string("# ") + title + "\n# timestamp filename\n";
    for (const FrameEntry& entry : frames)
        text += formatDouble(entry.timestamp) + " " + entry.name + "\n";
    return text;
}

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
            const std::size_t i = next.fetch_add(1);
            if (i >= count || failed.load())
                return;
            try {
                encode(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex);
                if (!firstError)
                    firstError = std::current_exception();
                failed = true;
                return;
            }
        }
    };
    const int workers = std::max(1, std::min<int>(threads, static_cast<int>(std::min<std::size_t>(count, 256))));
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    if (firstError)
        std::rethrow_exception(firstError);
}

// The writer refuses, before it writes anything, what the reader would refuse.
template <typename Sample>
void checkTimes(const std::vector<Sample>& samples, const char* file)
{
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
        if (stream->size.x <= 0 || stream->size.y <= 0 || stream->size.x > kMaxImageSide ||
            stream->size.y > kMaxImageSide ||
            static_cast<std::int64_t>(stream->size.x) * stream->size.y > kMaxImagePixels)
            throw std::invalid_argument("cannot write a stream of that image size");
        if (!(stream->intrinsics.fx > 0.0f) || !(stream->intrinsics.fy > 0.0f))
            throw std::invalid_argument("cannot write non-positive focal lengths");
    }
    if (!(sequence.depthUnitsPerMetre > 0.0) || !std::isfinite(sequence.depthUnitsPerMetre) ||
        !(sequence.frameRate > 0.0) || !std::isfinite(sequence.frameRate))
        throw std::invalid_argument("cannot write a non-positive depth scale or frame rate");
}

} // namespace

TooN::SIM3<double> toMillimetreSim3(const TooN::SE3<double>& cameraToWorldMetres)
{
    return TooN::SIM3<double>(cameraToWorldMetres.get_rotation(), cameraToWorldMetres.get_translation() * 1000.0,
                              1.0);
}

std::vector<FramePair> RgbdSequenceFolder::pairs() const
{
    std::vector<FramePair> result;
    for (std::size_t c = 0; c < colourFrames.size(); ++c) {
        const double t = colourFrames[c].timestamp;
        // The depth frames are in time order: the nearest is the first one at
        // or after t, or the one before it.
        const auto after = std::lower_bound(depthFrames.begin(), depthFrames.end(), t,
                                            [](const FrameEntry& e, double value) { return e.timestamp < value; });
        auto nearest = after;
        if (after == depthFrames.end() ||
            (after != depthFrames.begin() && t - (after - 1)->timestamp < after->timestamp - t))
            nearest = after - (after == depthFrames.begin() ? 0 : 1);
        if (nearest == depthFrames.end())
            continue;
        // A hair of slack keeps a gap of exactly 20 ms, written in decimal, paired.
        if (std::abs(nearest->timestamp - t) <= kMaxPairingGapSeconds + 1e-9)
            result.push_back({c, static_cast<std::size_t>(nearest - depthFrames.begin())});
    }
    return result;
}

CVD::Image<CVD::Rgb<unsigned char>> RgbdSequenceFolder::loadColour(std::size_t index) const
{
    const FrameEntry& entry = colourFrames.at(index);
    const auto bytes = loadPng(*this, entry, kColourIndexFile, 8, 2, "an 8-bit RGB PNG", colour.size);
    CVD::Image<CVD::Rgb<unsigned char>> image;
    if (!decodeGuarded(entry, [&] { return CVD::pngDecodeRgb8(bytes, image); }) || image.size() != colour.size)
        throw SequenceFormatError(entry.name, 0, "damaged PNG data" + where(entry, kColourIndexFile));
    return image;
}

CVD::Image<unsigned short> RgbdSequenceFolder::loadDepth(std::size_t index) const
{
    const FrameEntry& entry = depthFrames.at(index);
    const auto bytes = loadPng(*this, entry, kDepthIndexFile, 16, 0, "a 16-bit grey PNG", depth.size);
    CVD::Image<unsigned short> image;
    if (!decodeGuarded(entry, [&] { return CVD::pngDecodeGrey16(bytes, image); }) || image.size() != depth.size)
        throw SequenceFormatError(entry.name, 0, "damaged PNG data" + where(entry, kDepthIndexFile));
    return image;
}

std::optional<TooN::SE3<double>> RgbdSequenceFolder::poseAt(double timestamp) const
{
    const auto it = std::lower_bound(groundTruth.begin(), groundTruth.end(), timestamp - 1e-6,
                                     [](const PoseSample& s, double value) { return s.timestamp < value; });
    if (it == groundTruth.end() || std::abs(it->timestamp - timestamp) > 1e-6)
        return std::nullopt;
    return it->cameraToWorld;
}

RgbdSequenceFolder readRgbdSequence(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw SequenceFormatError(folder.string(), 0, "not a sequence folder");
    RgbdSequenceFolder sequence;
    sequence.folder = folder;
    readIntrinsics(folder, sequence);
    sequence.colourFrames = readFrameIndex(folder, kColourIndexFile);
    sequence.depthFrames = readFrameIndex(folder, kDepthIndexFile);
    sequence.groundTruth = readGroundTruth(folder);
    sequence.accel = readImu(folder, kAccelFile);
    sequence.gyro = readImu(folder, kGyroFile);
    return sequence;
}

void writeRgbdSequence(const fs::path& folder, const RgbdSequenceFolder& sequence,
                       const ColourFrameSource& colourSource, const DepthFrameSource& depthSource,
                       const SequenceWriteOptions& options)
{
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
        if (i < colourCount) {
            entry = &sequence.colourFrames[i];
            const auto image = colourSource(i);
            if (image.size() != sequence.colour.size)
                throw std::runtime_error("colour frame " + std::to_string(i) + " has the wrong size");
            if (!CVD::pngEncodeRgb8(bytes, image))
                throw std::runtime_error("cannot encode colour frame " + std::to_string(i));
        } else {
            const std::size_t d = i - colourCount;
            entry = &sequence.depthFrames[d];
            const auto image = depthSource(d);
            if (image.size() != sequence.depth.size)
                throw std::runtime_error("depth frame " + std::to_string(d) + " has the wrong size");
            if (!CVD::pngEncodeGrey16(bytes, image))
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
