/*
 * Builds the set by moving the four lists into members, then raises an internal error if the
 * pairs, accepted lengths or colours are empty; the nominal lengths may be empty.
 */
#include "ui/measure/ScaleBarSet.h"

#include "core/InternalError.h"

namespace brunson {

ScaleBarSet::ScaleBarSet(std::vector<TagPair> pairs, std::vector<float> acceptedLengths,
                         std::vector<ScaleBarColor> colours, std::vector<float> nominalLengths)
    : mPairs(std::move(pairs)),
      mAcceptedLengths(std::move(acceptedLengths)),
      mColours(std::move(colours)),
      mNominalLengths(std::move(nominalLengths))
{
    if (mPairs.empty())
        GS_RAISE_INTERNAL_ERROR("Scale bars need at least one tag pair", 14);
    if (mAcceptedLengths.empty())
        GS_RAISE_INTERNAL_ERROR("Scale bars need at least one accepted length", 16);
    // colourOf takes the bar index modulo the colour count, which needs at least one.
    if (mColours.empty())
        GS_RAISE_INTERNAL_ERROR("Scale bars need at least one colour", 18);
}

} // namespace brunson
