#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ui/measure/ScaleBarColor.h"

namespace brunson {

// The scale bars of a scan: per bar the two AprilTag ids at its ends and its
// colour; the lengths a bar may have (millimetres), and optionally the
// nominal length of each bar.
class ScaleBarSet {
public:
    using TagPair = std::pair<std::int32_t, std::int32_t>;

    // Colours are cycled over the bars when there are fewer colours than
    // bars. Empty pairs, lengths or colours are an internal error.
    ScaleBarSet(std::vector<TagPair> pairs, std::vector<float> acceptedLengths, std::vector<ScaleBarColor> colours,
                std::vector<float> nominalLengths);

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

private:
    std::vector<TagPair> mPairs;
    std::vector<float> mAcceptedLengths;
    std::vector<ScaleBarColor> mColours;
    std::vector<float> mNominalLengths;
};

} // namespace brunson
