#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "scene/measure/ScaleBarColor.h"

namespace brunson {

enum ScaleBarAcceptanceStatus : std::int32_t {
    BAR_NOT_ACCEPTED = 0, // no length: matching none, or removed by the user
    BAR_ACCEPTED = 1,     // measured, with a length of at least 1 mm
    BAR_USER_SET = 2,     // the user chose the length
    BAR_INCOMPLETE = 3,   // not measurable (yet): an end missing or measuring failed
};

// Derived from the observations, never stored.
enum ScaleBarDetectionStatus : std::int32_t {
    BAR_NOT_DETECTED = 0,
    BAR_FIRST_END_ONLY = 1,
    BAR_SECOND_END_ONLY = 2,
    BAR_BOTH_ENDS = 3,
};

// One bar's status for the user interface.
struct ScaleBarStatus {
    std::int32_t barIndex = 0;
    std::int32_t id1 = 0;
    std::int32_t id2 = 0;
    std::int32_t detectionStatus = BAR_NOT_DETECTED;
    std::int32_t acceptanceStatus = BAR_NOT_ACCEPTED;
    float length = 0.0f;
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The process-wide temperature (degrees Celsius, initially 20) to which bar
// lengths are corrected: a steel bar grows 0.0236 mm per metre and degree.
void setCorrectionTemperature(double celsius);
double correctionTemperature();
double correctLengthForTemperature(double length);

// One rigid bar of known length with an AprilTag at each end; lengths in
// millimetres, 0 meaning none. The observation sets hold the key-frame
// indices whose scanning-tag records contain each end's tag.
class ScaleBar {
public:
    // A length above 0 is the bar's accepted length from the start.
    ScaleBar(std::int32_t firstId, std::int32_t secondId, float length);

    ScaleBarColor color;
    std::int32_t id1 = -1;
    std::int32_t id2 = -1;
    ScaleBarAcceptanceStatus acceptance = BAR_NOT_ACCEPTED;
    double acceptedLength = 0.0;
    double measuredLength = 0.0;
    std::set<std::int32_t> observations1;
    std::set<std::int32_t> observations2;

    std::int32_t detectionStatus() const;
    double correctedLength() const { return correctLengthForTemperature(acceptedLength); }
    // A positive length is the user's choice (BAR_USER_SET); otherwise the bar
    // has no length (BAR_NOT_ACCEPTED).
    void setAcceptedLength(double length);
};

// The scale bars of a scan: per bar the two AprilTag ids at its ends and its
// colour; the lengths a bar may have (millimetres), and optionally the
// nominal length of each bar.
//
// The engine thread evaluates and edits the bars while the user interface
// and the renderer read them: the bars sit behind a mutex inside the set,
// and readers get copies. The definitions (pairs, lengths, colours) never
// change after construction.
class ScaleBarSet {
public:
    using TagPair = std::pair<std::int32_t, std::int32_t>;

    // Colours are cycled over the bars when there are fewer colours than
    // bars. Empty pairs, lengths or colours are an internal error.
    ScaleBarSet(std::vector<TagPair> pairs, std::vector<float> acceptedLengths, std::vector<ScaleBarColor> colours,
                std::vector<float> nominalLengths);
    ScaleBarSet(const ScaleBarSet& other);
    ScaleBarSet& operator=(const ScaleBarSet& other);

    std::size_t size() const { return mPairs.size(); }
    const std::vector<TagPair>& pairs() const { return mPairs; }
    const std::vector<float>& acceptedLengths() const { return mAcceptedLengths; }
    const std::vector<ScaleBarColor>& colours() const { return mColours; }
    const std::vector<float>& nominalLengths() const { return mNominalLengths; }

    const ScaleBarColor& colourOf(std::size_t bar) const { return mColours[bar % mColours.size()]; }
    // -1 when the bar has no nominal length.
    float nominalLengthOf(std::size_t bar) const
    {
        return bar < mNominalLengths.size() ? mNominalLengths[bar] : -1.0f;
    }

    // Copies of the bars (all, or one: an index not below the count is an
    // internal error).
    std::vector<ScaleBar> bars() const;
    ScaleBar constBarAt(std::size_t index) const;
    // Runs `edit` on one bar (or all) under the set's mutex; an index not
    // below the count is an internal error.
    void editBarAt(std::size_t index, const std::function<void(ScaleBar&)>& edit);
    void editBars(const std::function<void(std::vector<ScaleBar>&)>& edit);

    // Empties the observations and measured lengths; a bar with a length
    // that the user did not set waits for a new measurement (BAR_INCOMPLETE).
    void resetMeasurements();
    // A negative index or one not below the count is an internal error.
    ScaleBarColor colorAt(int index) const;
    // The colour of the first bar with the tag at either end; else the
    // neutral tag colour (1.0, 0.75, 0.35, 0.8).
    ScaleBarColor colorForTag(int tagId) const;
    std::vector<ScaleBarColor> getColors() const;
    std::vector<TagPair> getIdPairs() const;

private:
    std::vector<TagPair> mPairs;
    std::vector<float> mAcceptedLengths;
    std::vector<ScaleBarColor> mColours;
    std::vector<float> mNominalLengths;
    mutable std::mutex mBarsMutex;
    std::vector<ScaleBar> mBars;
};

} // namespace brunson
