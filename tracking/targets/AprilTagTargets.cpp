/*
 * Links AprilTags found in key frames to control targets, merges the sightings of a tag into
 * tracked tags and writes their positions to a file. Both association functions build one table
 * from tag number to target index and write the result into the key frames in place. Merging only
 * reads the key frames: it moves each sighting into the scene and returns a new list, which the
 * file writer takes as its input.
 */
#include "tracking/targets/AprilTagTargets.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "platform/CrashSafeFile.h"
#include "scene/Quince.h"

namespace control_targets {

std::optional<int> targetNumberOf(const std::string& name)
{
    const char* text = name.c_str();
    // The cast matters for names with non-ASCII bytes: a negative char passed to isspace or
    // isdigit is undefined behaviour.
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const char* digits = text + ((*text == '+' || *text == '-') ? 1 : 0);
    // strtol also returns 0 when it finds no digits, so without this check a name like "abc" would
    // pass as tag number 0.
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return std::nullopt;
    // strtol sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Both tests are needed: where long has 64 bits, 3000000000 converts without an error but does
    // not fit an int.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// The names "3", "P1" and "3a" give the single entry 3 -> 2. The values are positions in the
// vector, so they hold only until targets are inserted, removed or reordered.
std::map<int, int> targetIndexByNumber(const std::vector<ControlTarget>& targets)
{
    std::map<int, int> byNumber;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (const std::optional<int> number = targetNumberOf(targets[i].name))
            byNumber[*number] = static_cast<int>(i);
    return byNumber;
}

namespace {

int indexFor(const std::map<int, int>& byNumber, int tagId)
{
    const auto found = byNumber.find(tagId);
    return found == byNumber.end() ? -1 : found->second;
}

// Points 0 to 3 are the corners and point 4 is the centre, an order the file writer relies on. The
// sighting is always marked valid, so callers must check tag.valid first.
TagPoints sightingInScene(const Quince& keyFrame, const ScanningAprilTag& tag)
{
    TagPoints sighting;
    sighting.id = tag.tagID;
    sighting.valid = true;
    for (std::size_t k = 0; k < 5; ++k) {
        const ScanningAprilTag::Point& p = k < 4 ? tag.corners[k] : tag.center;
        const TooN::Vector<3, double> s = keyFrame.mInversePose * TooN::makeVector<double>(p[0], p[1], p[2]);
        sighting.points[k] = TooN::makeVector(float(s[0]), float(s[1]), float(s[2]));
    }
    return sighting;
}

} // namespace

void associateAprilTags(const std::vector<Quince*>& keyFrames, const std::vector<ControlTarget>& targets)
{
    const std::map<int, int> byNumber = targetIndexByNumber(targets);
    for (Quince* keyFrame : keyFrames) {
        for (auto& [id, detection] : keyFrame->mAprilTags2D) {
            detection.isActive = false;
            // The index is written even when no target matches, so a link to a target that has
            // since gone is reset to -1.
            detection.targetIndex = indexFor(byNumber, id);
        }
    }
}

void associateScanningAprilTags(const std::vector<Quince*>& keyFrames, const std::vector<ControlTarget>& targets)
{
    const std::map<int, int> byNumber = targetIndexByNumber(targets);
    for (Quince* keyFrame : keyFrames)
        for (auto& [id, tag] : keyFrame->mScanningAprilTags)
            tag.targetIndex = indexFor(byNumber, id);
}

std::set<int> scanningAprilTagIds(const std::vector<Quince*>& keyFrames)
{
    std::set<int> ids;
    for (const Quince* keyFrame : keyFrames)
        for (const auto& [id, tag] : keyFrame->mScanningAprilTags)
            if (tag.valid)
                ids.insert(tag.tagID);
    return ids;
}

// Works greedily in key frame order: the first sighting not absorbed by a known tag starts a new
// one, which then gathers matching sightings from later key frames. The order of the key frames
// can therefore affect the result.
std::vector<TrackedAprilTag> computeTrackedAprilTags(const std::vector<Quince*>& keyFrames, float mergeDistance)
{
    std::vector<TrackedAprilTag> tracked;
    const bool mergeAll = mergeDistance <= 0.0f;
    for (std::size_t j = 0; j < keyFrames.size(); ++j) {
        for (const auto& [id, tag] : keyFrames[j]->mScanningAprilTags) {
            if (!tag.valid)
                continue;
            const TagPoints sighting = sightingInScene(*keyFrames[j], tag);
            bool absorbed = false;
            for (const TrackedAprilTag& known : tracked) {
                if (known.id != tag.tagID || !known.valid)
                    continue;
                if (mergeAll || known.points().rmsDistance(sighting) < mergeDistance) {
                    absorbed = true;
                    break;
                }
            }
            if (absorbed)
                continue;

            TrackedAprilTag made = trackedTagFromPoints(sighting);
            std::vector<TagPoints> collected{sighting};
            const TagPoints madePoints = made.points();
            // Earlier key frames need no search, as their valid sightings have already been
            // visited and were absorbed or made into tags.
            for (std::size_t m = j + 1; m < keyFrames.size(); ++m) {
                const auto later = keyFrames[m]->mScanningAprilTags.find(tag.tagID);
                if (later == keyFrames[m]->mScanningAprilTags.end() || !later->second.valid)
                    continue;
                const TagPoints other = sightingInScene(*keyFrames[m], later->second);
                // Gathering reaches a little further than absorbing and measures from the first
                // sighting, not from the fused tag. With a mergeDistance of 0.1, sightings up to
                // about 0.12 away contribute.
                if (!mergeAll && madePoints.rmsDistance(other) > 1.2 * mergeDistance)
                    continue;
                collected.push_back(other);
            }
            // A lone sighting keeps the tag made from its points; several are fused with equal
            // weights.
            if (collected.size() > 1)
                made = fuseTagObservations(collected, std::vector<double>(collected.size(), 1.0));
            tracked.push_back(made);
        }
    }
    return tracked;
}

void writeTrackedTagPositions(const std::vector<TrackedAprilTag>& tags, const TooN::SIM3<double>& systemToScene,
                              double unitDivisor, bool simpleFormat, const std::string& path)
{
    const TooN::SIM3<double> sceneToSystem = systemToScene.inverse();
    // Written beside the target and renamed over it: a failure keeps the
    // earlier positions file whole.
    const platform::CrashSafeWriteResult result = platform::writeFileCrashSafe(path, [&](std::ostream& out) {
        for (const TrackedAprilTag& tag : tags) {
            if (!tag.valid)
                continue;
            std::array<TooN::Vector<3, double>, 5> points;
            // The point is first moved into the target system and then divided, so a coordinate of
            // 2500 with a unitDivisor of 1000 is written as 2.5.
            for (int k = 0; k < 5; ++k)
                points[std::size_t(k)] = (sceneToSystem * tag.getPoint(k)) / unitDivisor;
            out << tag.id;
            if (simpleFormat) {
                const TooN::Vector<3, double>& c = points[4];
                out << ", " << c[0] << ", " << c[1] << ", " << c[2];
            } else {
                for (const TooN::Vector<3, double>& p : points)
                    out << ";" << p[0] << " " << p[1] << " " << p[2] << " ";
            }
            out << "\n";
        }
        // The stream state reports whether any of the writes above failed.
        return static_cast<bool>(out);
    });
    if (!result.ok) {
        // The path and the cause go to the log because the exception carries only a general
        // message.
        Tlog::line().markError() << "AprilTag position file " << path
                                 << " not written: " << platform::describeFailure(result) << std::endl;
        throw GSUserException("The AprilTag position file could not be written!");
    }
}

} // namespace control_targets
