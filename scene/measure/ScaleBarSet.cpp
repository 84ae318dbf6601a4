/*
 * Keeps the bars of a scan behind one mutex and corrects lengths for a process-wide temperature.
 * The constructor builds one bar per tag pair from the definitions; later changes go through the
 * edit callbacks, setters on the bar or resetMeasurements, while readers lock briefly and leave
 * with copies. The definition vectors are read without the lock, so an assignment to a set must
 * not overlap with such reads. The temperature is a separate atomic and needs no set.
 */
#include "scene/measure/ScaleBarSet.h"

#include <atomic>

#include "core/InternalError.h"

namespace brunson {

namespace {

std::atomic<double>& temperature()
{
    // A function-local static is initialised on first use, so a caller that runs during static
    // initialisation already finds 20.
    static std::atomic<double> celsius{20.0};
    return celsius;
}

} // namespace

void setCorrectionTemperature(double celsius)
{
    temperature().store(celsius);
}

double correctionTemperature()
{
    return temperature().load();
}

double correctLengthForTemperature(double length)
{
    constexpr double kExpansionPerDegree = 23.6 / 1000.0;
    // Linear expansion around 20 degrees, where the factor is exactly 1. At 30 degrees a 1000 mm
    // bar gives (10 * 0.0236 / 1000 + 1) * 1000 = 1000.236 mm.
    return ((correctionTemperature() - 20.0) * kExpansionPerDegree / 1000.0 + 1.0) * length;
}

ScaleBar::ScaleBar(std::int32_t firstId, std::int32_t secondId, float length) : id1(firstId), id2(secondId)
{
    // The -1 that stands for a missing nominal length fails this test, so such a bar keeps length
    // 0.
    if (length > 0.0f)
        acceptedLength = length;
}

std::int32_t ScaleBar::detectionStatus() const
{
    const bool first = !observations1.empty(), second = !observations2.empty();
    if (first && second)
        return BAR_BOTH_ENDS;
    if (first)
        return BAR_FIRST_END_ONLY;
    return second ? BAR_SECOND_END_ONLY : BAR_NOT_DETECTED;
}

void ScaleBar::setAcceptedLength(double length)
{
    // NaN fails the comparison too and so removes the length instead of being stored.
    if (length > 0.0) {
        acceptedLength = length;
        acceptance = BAR_USER_SET;
    } else {
        acceptedLength = 0.0;
        acceptance = BAR_NOT_ACCEPTED;
    }
}

ScaleBarSet::ScaleBarSet(std::vector<TagPair> pairs, std::vector<float> acceptedLengths,
                         std::vector<ScaleBarColor> colours, std::vector<float> nominalLengths)
    : mPairs(std::move(pairs)),
      mAcceptedLengths(std::move(acceptedLengths)),
      mColours(std::move(colours)),
      mNominalLengths(std::move(nominalLengths))
{
    // These checks come before the loop because colourOf takes the index modulo the number of
    // colours, which must not be 0. Nominal lengths are optional and go unchecked.
    if (mPairs.empty())
        GS_RAISE_INTERNAL_ERROR("Scale bars need at least one tag pair", 14);
    if (mAcceptedLengths.empty())
        GS_RAISE_INTERNAL_ERROR("Scale bars need at least one accepted length", 16);
    if (mColours.empty())
        GS_RAISE_INTERNAL_ERROR("Scale bars need at least one colour", 18);
    for (std::size_t i = 0; i < mPairs.size(); ++i) {
        ScaleBar bar(mPairs[i].first, mPairs[i].second, nominalLengthOf(i));
        // With two colours, bars 0, 1 and 2 get colours 0, 1 and 0.
        bar.color = colourOf(i);
        mBars.push_back(bar);
    }
}

// Written by hand because a mutex cannot be copied: the new set gets its own, and bars() locks the
// source while its bars are copied.
ScaleBarSet::ScaleBarSet(const ScaleBarSet& other)
    : mPairs(other.mPairs),
      mAcceptedLengths(other.mAcceptedLengths),
      mColours(other.mColours),
      mNominalLengths(other.mNominalLengths),
      mBars(other.bars())
{
}

ScaleBarSet& ScaleBarSet::operator=(const ScaleBarSet& other)
{
    if (this == &other)
        return *this;
    // The source is copied and its lock released before this set's own lock is taken. Holding both
    // at once could deadlock two threads that assign a to b and b to a.
    std::vector<ScaleBar> bars = other.bars();
    std::lock_guard<std::mutex> lock(mBarsMutex);
    mPairs = other.mPairs;
    mAcceptedLengths = other.mAcceptedLengths;
    mColours = other.mColours;
    mNominalLengths = other.mNominalLengths;
    mBars = std::move(bars);
    return *this;
}

std::vector<ScaleBar> ScaleBarSet::bars() const
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    return mBars;
}

ScaleBar ScaleBarSet::constBarAt(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    if (index >= mBars.size())
        GS_RAISE_INTERNAL_ERROR("Scale bar index out of range", 131);
    return mBars[index];
}

void ScaleBarSet::editBarAt(std::size_t index, const std::function<void(ScaleBar&)>& edit)
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    if (index >= mBars.size())
        GS_RAISE_INTERNAL_ERROR("Scale bar index out of range", 139);
    // The callback runs with the non-recursive mutex held, so it must not call a locking method of
    // the same set, such as bars() or colorAt(), and should not keep the reference after it
    // returns.
    edit(mBars[index]);
}

void ScaleBarSet::editBars(const std::function<void(std::vector<ScaleBar>&)>& edit)
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    edit(mBars);
}

void ScaleBarSet::resetMeasurements()
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    for (ScaleBar& bar : mBars) {
        bar.observations1.clear();
        bar.observations2.clear();
        // A bar without a length keeps its status. One in BAR_ACCEPTED with 1000 mm becomes
        // BAR_INCOMPLETE but keeps the 1000 mm.
        if (bar.acceptance != BAR_USER_SET && bar.acceptedLength > 0.0)
            bar.acceptance = BAR_INCOMPLETE;
        bar.measuredLength = 0.0;
    }
}

ScaleBarColor ScaleBarSet::colorAt(int index) const
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    if (index < 0 || static_cast<std::size_t>(index) >= mBars.size())
        GS_RAISE_INTERNAL_ERROR("Scale bar index out of range", 171);
    return mBars[static_cast<std::size_t>(index)].color;
}

ScaleBarColor ScaleBarSet::colorForTag(int tagId) const
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    // Bar order decides when several bars share a tag.
    for (const ScaleBar& bar : mBars)
        if (bar.id1 == tagId || bar.id2 == tagId)
            return bar.color;
    return ScaleBarColor{1.0f, 0.75f, 0.35f, 0.8f, 0};
}

std::vector<ScaleBarColor> ScaleBarSet::getColors() const
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    std::vector<ScaleBarColor> colours;
    for (const ScaleBar& bar : mBars)
        colours.push_back(bar.color);
    return colours;
}

std::vector<ScaleBarSet::TagPair> ScaleBarSet::getIdPairs() const
{
    std::lock_guard<std::mutex> lock(mBarsMutex);
    std::vector<TagPair> pairs;
    for (const ScaleBar& bar : mBars)
        pairs.emplace_back(bar.id1, bar.id2);
    return pairs;
}

} // namespace brunson
