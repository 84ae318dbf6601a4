#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include "core/GuardedValue.h"
#include "imaging/Image.h"
#include "scene/design/SceneDesignData.h"

class HvGeneralResources;
class Quince;
class TarnOperator;

// The design-to-scan distance maps: one 16-bit map per key frame at pyramid
// level 2, each pixel the distance in millimetres from the point seen there
// to the nearest sample of the design surface (1500 without depth).
namespace designmaps {

// Called with the share done, up to 1; from the sampling's and the pool's
// threads, one call at a time. Each computation has its own.
using Progress = std::function<void(float)>;
// Grows [min, max] by the scan's coarse points under the given transform.
using CoarseBounds =
    std::function<void(TooN::Vector<3, float>& min, TooN::Vector<3, float>& max, const TooN::SE3<double>&)>;

// Set to stop a computation; it then ends with SamplingStopped
// (scene/design/DesignSampleCloud.h). Null: never stopped.
using Stop = const std::atomic<bool>*;

struct Report {
    bool fromCache = false;
    std::size_t samples = 0;   // design samples after merging per cell
    float milliseconds = 0.0f; // the per-key-frame jobs
};

// Reads the maps from the design cache or computes them and writes them to
// the cache. The design data's read scope is held only to read the cache and
// copy the design; the maps enter the cache only when the design is still
// the one they were computed from. A design without mesh bounds or without
// a pose is refused before any work (GSUserException). threadCount is
// clamped to 1 ... 20. While the design is sampled, progress runs below
// 1 / (key frames + 1).
Report computeDistanceMaps(GuardedValue<DesignCompareSceneData>& designData, const std::vector<Quince*>& keyFrames,
                           const CoarseBounds& coarseBounds, int threadCount, const Progress& progress,
                           std::vector<CVD::Image<std::uint16_t>>& maps, const Stop& stop = nullptr);

// The workflow's whole step on its worker thread: the maps of the engine's
// scan, then their upload to the key frames on the engine thread.
Report computeAndUploadDistanceMaps(TarnOperator& engine, HvGeneralResources& resources, int threadCount,
                                    const Progress& progress, const Stop& stop = nullptr);

} // namespace designmaps
