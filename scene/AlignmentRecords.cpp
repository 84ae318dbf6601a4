#include "scene/AlignmentRecords.h"

#include "core/InternalError.h"
#include "scene/TrackingHooks.h"

void initDepthPreprocessingParams(DepthPreprocessingParams& params, void* firstBuffer, void* secondBuffer, int count)
{
    params = DepthPreprocessingParams{};
    params.firstBuffer = firstBuffer;
    params.secondBuffer = secondBuffer;
    params.count = count;
}

void initAlignmentAccumulator(AlignmentAccumulator& accumulator, void* first, void* second)
{
    accumulator = AlignmentAccumulator{};
    accumulator.first = first;
    accumulator.second = second;
}

void initAlignmentStatistics(AlignmentStatistics& statistics) { statistics = AlignmentStatistics{}; }

TrackerState::TrackerState()
{
    initAlignmentAccumulator(accumulator, nullptr, nullptr);
    initAlignmentStatistics(statistics);
}

AlignmentConfiguration::AlignmentConfiguration(std::uint8_t firstSmallValue, std::uint8_t secondSmallValue,
                                               void* firstBuffer, void* secondBuffer, void* thirdBufferValue,
                                               int secondCountValue, int preprocessingCount, int firstCountValue)
    : mestimator(&scene_hooks::defaultMestimatorSettings()), thirdBuffer(thirdBufferValue),
      firstSmall(firstSmallValue), secondSmall(secondSmallValue), firstCount(firstCountValue),
      secondCount(secondCountValue)
{
    initDepthPreprocessingParams(preprocessing, firstBuffer, secondBuffer, preprocessingCount);
}

void initTagObservation(TagObservation& observation) { observation = TagObservation{}; }
