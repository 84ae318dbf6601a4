/*
 * Puts the alignment records into their starting state by assigning a freshly built value over
 * them, so a reused record loses everything it held, and fills the configuration an alignment
 * starts from.
 */
#include "scene/AlignmentRecords.h"

#include "core/InternalError.h"
#include "scene/TrackingHooks.h"

void initAlignmentAccumulator(AlignmentAccumulator& accumulator, float* rowBuffer, float* rowCopy)
{
    // This also nulls both row pointers, so they are set afterwards; zeroSums() would clear the
    // sums but keep them.
    accumulator = AlignmentAccumulator{};
    accumulator.rowBuffer = rowBuffer;
    accumulator.rowCopy = rowCopy;
}

void initRelocalisationStatistics(RelocalisationStatistics& statistics) { statistics = RelocalisationStatistics{}; }

TrackerState::TrackerState()
{
    // Null buffers mean that no rows are kept until someone supplies storage.
    initAlignmentAccumulator(accumulator, nullptr, nullptr);
    initRelocalisationStatistics(statistics);
}

AlignmentConfiguration makeAlignmentConfiguration(int startLevel, int endLevel, const int* iterationsPerLevel,
                                                  const int* rotationOnlyIterations, const int* partsPerLevel,
                                                  int updateMode, int parameterCount, int outputLevel)
{
    // The schedule is named here, so the default member initialiser (the
    // alignment library's own default) is never evaluated in the scene model.
    AlignmentConfiguration c{.iterationsPerLevel = iterationsPerLevel,
                             .rotationOnlyIterations = rotationOnlyIterations,
                             .parameterCount = parameterCount,
                             .mestimatorSettings = &scene_hooks::defaultMestimatorSettings()};
    // Only the pointer is stored, as with the two iteration tables: the caller's arrays must
    // outlive the configuration and its copies.
    c.partsPerLevel = partsPerLevel;
    c.startLevel = startLevel;
    c.endLevel = endLevel;
    c.outputLevel = outputLevel;
    c.updateMode = updateMode;
    return c;
}

void initTagObservation(TagObservation& observation) { observation = TagObservation{}; }
