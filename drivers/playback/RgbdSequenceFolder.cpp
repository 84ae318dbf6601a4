/*
 * Reads a recorded colour and depth sequence from a folder of text files and PNG images, and
 * refuses input that departs from the format with a SequenceFormatError naming the file and, for
 * text, the line. readRgbdSequence parses only the text files; images are read later, one for each
 * call of loadColour or loadDepth, so the folder must stay in place while the sequence is used.
 * Text and images alike pass through resolveInside and readLimitedFile, which keep reads within
 * the folder and within a size limit. Timestamps are checked to increase while reading, and the
 * binary searches in pairs and poseAt depend on that.
 */
#include "drivers/playback/RgbdSequenceFolder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <string_view>

#include "drivers/playback/SequenceFormat.h"
#include "imaging/io/PngFormat.h"

namespace playback {
namespace fs = std::filesystem;

namespace {

using detail::checkFrameName;
using detail::rotationFromQuaternion;

// ---------------------------------------------------------------- text input

// Reads a whole file, refusing one larger than `limit` bytes.
std::string readLimitedFile(const fs::path& path, const std::string& label, std::size_t limit)
{
    // Only regular files: a directory or a pipe named in an index must not
    // block or confuse the reader.
    std::error_code error;
    // The overloads with an error code return false instead of throwing, so a failed query ends as
    // a refusal too.
    if (!fs::is_regular_file(path, error))
        throw SequenceFormatError(label, 0, fs::exists(path, error) ? "not a regular file" : "file is missing");
    // An early refusal that saves reading the file. If the size cannot be had, or the file grows
    // meanwhile, the loop below still keeps the limit.
    const auto size = fs::file_size(path, error);
    if (!error && size > limit)
        throw SequenceFormatError(label, 0, "file is larger than " + std::to_string(limit) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SequenceFormatError(label, 0, "cannot be opened");
    std::string bytes;
    std::array<char, 65536> chunk;
    // The last read usually comes up short and ends the loop, but its bytes are appended first:
    // 70000 bytes arrive as 65536 and then 4464.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // Checked before appending, so the string does not grow past the limit.
        if (bytes.size() + got > limit)
            throw SequenceFormatError(label, 0, "file is larger than " + std::to_string(limit) + " bytes");
        bytes.append(chunk.data(), got);
    }
    // Reaching the end of the file sets the fail bit as well, so only bad() tells a real read
    // error.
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
    // Works for a path that does not exist, so a missing file gets past this point and is reported
    // by readLimitedFile.
    const fs::path resolved = fs::weakly_canonical(root / name, error);
    if (error)
        throw SequenceFormatError(label, line, "path cannot be resolved");
    const auto rootText = root.generic_string();
    const auto resolvedText = resolved.generic_string();
    // A common prefix is not enough: "/data/seq2/a.png" begins with "/data/seq" but lies outside
    // it, so a slash must follow the prefix. A root that already ends in a slash needs none. The
    // size test comes first because it refuses the folder itself and keeps the index in range.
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
    // Must not fall below the longest record, which is a stream line with 3 +
    // CameraIntrinsics::kCount fields.
    static constexpr std::size_t kMaxFields = 16;
    // Counted from 1; errors that concern a whole file use 0.
    std::size_t number = 0;
    std::array<std::string_view, kMaxFields> field;
    std::size_t count = 0;
};

// Holds the whole file, and its name for error reports. Each TextLine handed to a visitor points
// into bytes_, so a visitor must copy what it wants to keep beyond the life of this object.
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
            // The last line may lack its line end; it then runs to the end of the bytes.
            std::size_t end = bytes_.find('\n', start);
            if (end == std::string::npos)
                end = bytes_.size();
            // Blank lines and comments count too, so the number matches what a text editor shows.
            ++number;
            std::string_view text(bytes_.data() + start, end - start);
            // Files with CR LF line ends are accepted; without this the CR would stick to the last
            // field and spoil its number or name.
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            // This check and the next apply to comments as well, since they run before the line is
            // split.
            if (text.size() > kMaxLineBytes)
                throw SequenceFormatError(name_, number, "line is longer than " + std::to_string(kMaxLineBytes) +
                                                             " bytes");
            if (text.find('\0') != std::string_view::npos)
                throw SequenceFormatError(name_, number, "line holds a NUL byte");
            TextLine line;
            line.number = number;
            split(line, text);
            // A field is never empty, so front() is valid once there is one. A '#' starts a
            // comment only in the first field.
            if (line.count > 0 && line.field[0].front() != '#')
                visit(line);
            start = end + 1;
        }
    }

    // Being noreturn, it lets the parsers below go on after a check without an else branch.
    [[noreturn]] void fail(const TextLine& line, const std::string& reason) const
    {
        throw SequenceFormatError(name_, line.number, reason);
    }

    // The field must exist, so callers run requireFields first; fields past the count are empty
    // views.
    double number(const TextLine& line, std::size_t field, const char* what) const
    {
        const std::string_view text = line.field[field];
        double value = 0.0;
        // from_chars ignores the locale, so the decimal sign is a point everywhere. It stops at
        // the first character that does not fit, and the comparison with the end then refuses text
        // such as "1.5m".
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            fail(line, std::string(what) + " is not a number");
        // from_chars accepts "inf" and "nan", which would slip through later range checks.
        if (!std::isfinite(value))
            fail(line, std::string(what) + " is not finite");
        return value;
    }

    int integer(const TextLine& line, std::size_t field, const char* what) const
    {
        const std::string_view text = line.field[field];
        int value = 0;
        // "640.0" stops at the point and is refused; a value too large for int comes back as an
        // error and gets the same message.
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
            // Blanks at the end of a line leave an empty last word, which is not a field.
            if (j > i) {
                // A comment may hold any number of words.
                if (line.count == TextLine::kMaxFields) {
                    // The fields found so far are enough for forEachLine to recognise the comment
                    // and skip it.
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

// Looks at the link itself, not its target. A dangling link therefore counts as present, and
// opening it fails loudly instead of passing for an optional file that is absent.
bool fileExists(const fs::path& folder, const char* name)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(folder / name, error));
}


// The previous value is ignored for the first record, so a recording may start at any time, even a
// negative one. Equal timestamps are refused.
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
    // Written as a negated comparison so that a norm that is not a number is refused as well.
    if (!(std::abs(norm - 1.0) <= kQuaternionNormTolerance))
        file.fail(line, "quaternion is not of unit length");
    // Dividing by the norm removes the rounding of the text, so the rotation is built from a unit
    // quaternion.
    return TooN::SE3<double>(rotationFromQuaternion(q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm), t);
}

// An index without data lines gives an empty list, not an error.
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
        // Only the text of the name is checked here. Whether the file exists, and where links
        // lead, is found out when the image is loaded.
        if (const std::string problem = checkFrameName(entry.name); !problem.empty())
            file.fail(line, problem);
        // Kept so that a fault in an image found much later can still name the index line that
        // listed it.
        entry.indexLine = line.number;
        frames.push_back(std::move(entry));
    });
    return frames;
}

std::vector<PoseSample> readGroundTruth(const fs::path& folder)
{
    std::vector<PoseSample> poses;
    // Ground truth is optional, so a missing file gives an empty list. A file that is present must
    // be valid throughout.
    if (!fileExists(folder, kGroundTruthFile))
        return poses;
    TextFile file(folder, kGroundTruthFile);
    file.forEachLine([&](const TextLine& line) {
        // One timestamp and the seven numbers of a pose.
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
    // Each motion file is optional on its own: a folder may have one without the other.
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

// The fields are the key, width, height and then the intrinsics in the order of their index.
StreamGeometry parseStream(const TextFile& file, const TextLine& line)
{
    file.requireFields(line, 3 + CameraIntrinsics::kCount);
    StreamGeometry stream;
    stream.size.x = file.integer(line, 1, "width");
    stream.size.y = file.integer(line, 2, "height");
    // The sides are bounded first, and the product is taken in 64 bits so that it cannot overflow
    // an int.
    if (stream.size.x <= 0 || stream.size.y <= 0 || stream.size.x > kMaxImageSide ||
        stream.size.y > kMaxImageSide ||
        static_cast<std::int64_t>(stream.size.x) * stream.size.y > kMaxImagePixels)
        file.fail(line, "image size out of range");
    for (int i = 0; i < CameraIntrinsics::kCount; ++i) {
        const double value = file.number(line, 3 + static_cast<std::size_t>(i), "intrinsic");
        // Bounded before the value is narrowed to float.
        if (std::abs(value) > 1e9)
            file.fail(line, "intrinsic out of range");
        stream.intrinsics[i] = static_cast<float>(value);
    }
    // Tested after the narrowing, so a tiny value such as 1e-60, which becomes 0 as a float, is
    // refused too.
    if (!(stream.intrinsics.fx > 0.0f) || !(stream.intrinsics.fy > 0.0f))
        file.fail(line, "focal lengths must be positive");
    return stream;
}

void readIntrinsics(const fs::path& folder, RgbdSequenceFolder& sequence)
{
    TextFile file(folder, kIntrinsicsFile);
    bool haveColour = false, haveDepth = false, haveUnits = false, haveRate = false, haveExtrinsic = false;
    // Runs before the line is parsed, so a repeated key is an error even if it gives the same
    // values again.
    auto once = [&](bool& seen, const TextLine& line) {
        if (seen)
            file.fail(line, "key given twice");
        seen = true;
    };
    // The keys may come in any order, which is why completeness is checked only after the last
    // line.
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
            // number() has already refused infinities and NaN, so only the sign and zero remain to
            // be checked.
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
            // The key takes field 0, which leaves the pose in fields 1 to 7 where parsePose
            // expects it.
            file.requireFields(line, 8);
            sequence.depthToColour = parsePose(file, line);
        } else {
            file.fail(line, "unknown key '" + std::string(key) + "'");
        }
    });
    // depth_to_colour is not in the list: without it the sequence keeps the value it was created
    // with.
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
    // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int. The bytes 00 00 02 80 give 640. The caller must make sure that four
    // bytes exist.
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
    // The local string hides the function of the same name, hence the qualified call.
    const std::string where = playback::where(entry, indexFile);
    // Checked again because the entries are open to change after the index was read.
    if (const std::string problem = checkFrameName(entry.name); !problem.empty())
        throw SequenceFormatError(entry.name, 0, problem + where);
    std::string raw;
    try {
        const fs::path path = resolveInside(sequence.folder, entry.name, entry.name, 0);
        raw = readLimitedFile(path, entry.name, CVD::maxPngFileBytes);
    } catch (const SequenceFormatError& error) {
        // The same reason is thrown again with the index line added, which the inner functions do
        // not know.
        throw SequenceFormatError(entry.name, 0, error.reason() + where);
    }
    std::vector<unsigned char> bytes(raw.begin(), raw.end());
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A PNG starts with 8 bytes of signature and a header chunk of 4 + 4 + 13 + 4 bytes, 33 in
    // all. With that many present, the fixed offsets up to 25 read below exist.
    if (bytes.size() < 33 || std::memcmp(bytes.data(), signature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        throw SequenceFormatError(entry.name, 0, "not a PNG file" + where);
    const std::uint32_t width = bigEndian32(bytes, 16);
    const std::uint32_t height = bigEndian32(bytes, 20);
    // Colour type 2 is RGB and 0 is grey. Without this check the decoder would quietly convert,
    // for instance, an 8-bit picture into a 16-bit one.
    if (bytes[24] != bitDepth || bytes[25] != colourType)
        throw SequenceFormatError(entry.name, 0, std::string("image must be ") + layout + where);
    // Comparing the header first means that a picture of the wrong size is refused before memory
    // is spent on decoding it.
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
    // Only exhausted memory is translated; other exceptions pass through unchanged.
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        throw SequenceFormatError(entry.name, 0, "image too large to decode");
    }
}

} // namespace

TooN::SIM3<double> toMillimetreSim3(const TooN::SE3<double>& cameraToWorldMetres)
{
    // Only the translation changes unit, so 0.25 m becomes 250 mm. The rotation has no unit and
    // the scale stays 1.
    return TooN::SIM3<double>(cameraToWorldMetres.get_rotation(), cameraToWorldMetres.get_translation() * 1000.0,
                              1.0);
}

StreamGeometry halfSizeGeometry(const StreamGeometry& stream)
{
    StreamGeometry half = stream;
    // Integer division: an odd last column or row is dropped.
    half.size = CVD::ImageRef(stream.size.x / 2, stream.size.y / 2);
    CameraIntrinsics& k = half.intrinsics;
    k.fx *= 0.5f;
    k.fy *= 0.5f;
    // Pixel centres lie at whole numbers, so the image begins at -0.5 and the centre must be
    // shifted before and after scaling. For a width of 320, 159.5 becomes (159.5 + 0.5) * 0.5 -
    // 0.5 = 79.5, the middle of 160 pixels; plain halving would give 79.75.
    k.cx = (k.cx + 0.5f) * 0.5f - 0.5f;
    k.cy = (k.cy + 0.5f) * 0.5f - 0.5f;
    return half;
}

// Each colour frame yields at most one pair, in colour order; one without a depth frame close
// enough is left out. A depth frame may serve more than one colour frame.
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
        // With depth at 1.00 and 1.03 and colour at 1.01, the search stops at 1.03, but 0.01 is
        // less than 0.02, so the earlier frame wins. On a tie the later one stays.
        if (after == depthFrames.end() ||
            (after != depthFrames.begin() && t - (after - 1)->timestamp < after->timestamp - t))
            nearest = after - (after == depthFrames.begin() ? 0 : 1);
        // Happens only when there are no depth frames at all.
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
    // An index out of range throws std::out_of_range, not a format error.
    const FrameEntry& entry = colourFrames.at(index);
    const auto bytes = loadPng(*this, entry, kColourIndexFile, 8, 2, "an 8-bit RGB PNG", colour.size);
    CVD::Image<CVD::Rgb<unsigned char>> image;
    // The header promised the right size, but the decoded image is measured again, so callers can
    // rely on the declared size.
    if (!decodeGuarded(entry, [&] { return CVD::pngDecodeRgb8(bytes, image); }) || image.size() != colour.size)
        throw SequenceFormatError(entry.name, 0, "damaged PNG data" + where(entry, kColourIndexFile));
    return image;
}

// The pixels keep the file's own units; depthUnitsPerMetre is not applied here.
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
    // The search starts a microsecond early so that a pose just before the timestamp is found.
    // Asked for 2.0, it accepts a pose at 1.9999995. Poses are not interpolated: without one
    // within a microsecond the result is empty.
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
    // Stored as given. A relative path is made absolute anew at each image load, so it depends on
    // the current directory at that time.
    sequence.folder = folder;
    // The files are read one after another and the first fault ends the reading, so only that one
    // is reported.
    readIntrinsics(folder, sequence);
    sequence.colourFrames = readFrameIndex(folder, kColourIndexFile);
    sequence.depthFrames = readFrameIndex(folder, kDepthIndexFile);
    sequence.groundTruth = readGroundTruth(folder);
    sequence.accel = readImu(folder, kAccelFile);
    sequence.gyro = readImu(folder, kGyroFile);
    return sequence;
}

} // namespace playback
