#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "scene/design/DesignPointOctree.h"
#include "scene/measure/PrimitiveDetectionResult.h"

// The design surface as evenly spread samples in an octree, for the nearest-
// design-point questions of the distance maps. The payload of a slot is the
// index of the sample stored there (-1 none); after `finalise` each sample is
// the mean of the points that fell into its deepest cell, the samples are in
// depth-first order, and an empty slot without children holds -2.
struct DesignSampleCloud {
    static constexpr float kDeepestCellSize = 15.0f;
    static constexpr std::int32_t kGrowthStep = 50000;

    DesignPointOctree octree;
    std::vector<TooN::Vector<3, float>> samples;
    std::vector<std::uint32_t> counts;
    std::uint8_t depth = 0;

    // Levels below the root that make the deepest cells at most 15 wide.
    static std::uint8_t depthForExtent(float extent);
    // An empty octree on the box (which needs a positive extent per axis).
    void init(const TooN::Vector<3, float>& min, const TooN::Vector<3, float>& max);
    // Adds p to the sample of its deepest cell, making the cells on the way.
    void insert(const TooN::Vector<3, float>& p);
    // Inserts the points as insert() would one by one, then empties the list.
    // They go in in the order of their cells (points of one cell keep their
    // order, so every cell's sum comes out the same): the tree is then walked
    // along its memory instead of jumping about it for every point.
    void insertAll(std::vector<TooN::Vector<3, float>>& points);
    void finalise();
    // The squared distance from p to the nearest sample when below `bound`,
    // otherwise `bound`.
    float nearestSquaredDistance(DesignPointOctree::Cursor& cursor, const TooN::Vector<3, float>& p,
                                 float bound) const;
    std::size_t memoryBytes() const { return 4 * (octree.children.size() + octree.payload.size()) + 108; }

    // The child codes from the root to p's deepest cell, three bits a level,
    // the root's first; only for depths up to kMaxCodedDepth.
    static constexpr int kMaxCodedDepth = 21;
    std::uint64_t cellPath(const TooN::Vector<3, float>& p) const;
    // insertAll with the cell paths already known (points kept).
    void insertInCellOrder(const std::vector<TooN::Vector<3, float>>& points, const std::vector<std::uint64_t>& paths);

private:
    void insertAlong(std::uint64_t path, const TooN::Vector<3, float>& p);
    // The slot's sample takes p in (a new sample when it has none).
    void addToSample(std::int32_t slot, const TooN::Vector<3, float>& p);

    void searchBelow(std::uint32_t slot, const DesignPointOctree::Box& box, const TooN::Vector<3, float>& p,
                     float& best) const;
};

// How a sampling may be bounded, watched and stopped.
struct SamplingControl {
    // The most samples the design's surface inside the octree's box gets.
    static constexpr std::size_t kDefaultBudget = std::size_t(1) << 25;
    std::size_t budget = kDefaultBudget;
    // Asked between batches; true ends the sampling with SamplingStopped.
    std::function<bool()> stop;
    // Told the share of the samples made so far, between batches.
    std::function<void(float)> progress;
};

struct SamplingStopped : std::runtime_error {
    SamplingStopped() : std::runtime_error("The design sampling was stopped") {}
};

// One sample on every 4 square units of the design's surface, in face-index
// order from a fixed seed, so that the same design always gives the same
// samples; triangles below 0.1 square units are skipped. Only the parts of
// triangles inside the octree's box are sampled (a triangle whose bounds lie
// inside it whole, as it is; one that misses it, not at all), and samples
// are spread wider where that surface would need more than the budget. With
// two threads or more, the next samples are made while the last ones go into
// the octree (the same samples either way). Returns how many were inserted.
std::size_t sampleDesignSurface(const PrimitiveDetectionResult& mesh, DesignSampleCloud& cloud, int threads = 1,
                                const SamplingControl& control = {});

// Pixels without depth (below 20 mm) and points beyond the design keep this.
inline constexpr std::uint16_t kNoDistance = 1500;

// One key frame's distance map: for every pixel with depth z >= 20 mm the
// distance from the point T (z x, z y, z) to the nearest design sample,
// truncated to whole millimetres and saturated at 65535; (x, y) are the
// pixel's normalised image-plane coordinates. `cameraToDesign` maps camera
// coordinates to centred design coordinates. Sizes must agree.
void computeDistanceMap(const CVD::SubImage<std::uint16_t>& depth,
                        const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                        const TooN::SIM3<double>& cameraToDesign, const DesignSampleCloud& cloud,
                        CVD::SubImage<std::uint16_t>& map);
