/*
 * Reduces a triangle mesh to one averaged point per deepest octree cell and measures depth images
 * against those points. init fixes the box and the depth, insertion keeps a sum and a count per
 * occupied cell, and finalise turns the sums into means in depth-first order. Searches read the
 * means, so finalise has to come between the last insertion and the first search. Cell paths,
 * three bits per level, let points be sorted before they enter the tree and let a second thread
 * prepare them. The distance map reuses one cursor and the previous pixel's distance to keep its
 * searches short.
 */
#include "ui/design/DesignSampleCloud.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "core/InternalError.h"

namespace {

// Both markers are negative, so a payload of 0 or more is an index into samples. finalise writes
// kEmptyLeaf; until then an empty leaf and an inner node both hold kNoSample.
constexpr std::int32_t kNoSample = -1;
constexpr std::int32_t kEmptyLeaf = -2;
constexpr int kSizeMismatchLine = 214;

// Park-Miller minimal standard generator.
class ParkMiller {
public:
    // The seed must not be 0 or a multiple of the modulus: the state would become 0 and stay
    // there.
    explicit ParkMiller(std::uint32_t seed) : state_(seed) {}
    // x <- 16807 x mod (2^31 - 1), the remainder taken without a division:
    // 2^31 is 1 modulo the divisor, so the high bits fold onto the low ones.
    std::uint32_t next()
    {
        constexpr std::uint64_t kModulus = 2147483647u;
        std::uint64_t product = std::uint64_t(16807) * state_;
        // From state 22470959 the product is 377669407913: low part 1859769513 plus high part 175
        // gives 1859769688. The high part is tiny beside the modulus, so one subtraction below is
        // enough to finish the reduction.
        product = (product & kModulus) + (product >> 31);
        if (product >= kModulus)
            product -= kModulus;
        state_ = static_cast<std::uint32_t>(product);
        return state_;
    }

private:
    std::uint32_t state_;
};

using Vec3d = TooN::Vector<3, double>;

Vec3d vertexOf(const PrimitiveDetectionResult& mesh, std::uint32_t index)
{
    // The index counts vertices, not floats, and must name a complete triple. It is widened before
    // the multiplication so that 3 * index cannot wrap at 32 bits.
    const float* v = mesh.vertices.data() + 3 * static_cast<std::size_t>(index);
    return TooN::makeVector(double(v[0]), double(v[1]), double(v[2]));
}

TooN::Vector<3, float> samplePointToFloat(const Vec3d& v)
{
    return TooN::makeVector(float(v[0]), float(v[1]), float(v[2]));
}

// A stable least-significant-digit radix sort on the path: points of one
// cell keep their order. Much quicker than a comparison sort for the
// millions of samples of a large design.
void sortByPathKeepingOrder(std::vector<std::pair<std::uint64_t, std::uint32_t>>& items, int bits)
{
    // Eleven bits give 2048 buckets. Paths of 30 bits take three passes, at shifts 0, 11 and 22.
    constexpr int kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scratch(items.size());
    std::vector<std::size_t> starts(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const auto& item : items)
            ++starts[(item.first >> shift) & (kBuckets - 1)];
        // Turns the counts into the first position of each bucket: counts 3, 0, 2 become starts 0,
        // 3, 3.
        std::size_t total = 0;
        for (std::size_t& start : starts)
            total += std::exchange(start, total);
        // Walking forwards and advancing the start after each write keeps equal digits in their
        // order, which later passes need to preserve the work of the earlier ones.
        for (const auto& item : items)
            scratch[starts[(item.first >> shift) & (kBuckets - 1)]++] = item;
        // After the swap items holds the newest order, so the result is in place for an odd or
        // even number of passes.
        items.swap(scratch);
    }
}

} // namespace

// Finds the number of halvings that bring the longest side down to kDeepestCellSize or less,
// between 1 and 31. An extent of 100 such cells gives 7, since 64 is too few and 128 is enough.
std::uint8_t DesignSampleCloud::depthForExtent(float extent)
{
    const float cells = extent / kDeepestCellSize;
    if (cells <= 2.0f)
        return 1;
    std::uint8_t level = 2;
    while (cells > std::ldexp(1.0f, level) && level < 31)
        ++level;
    return level;
}

// The longest side decides the depth because a level halves all three axes. Paths depend on both
// the box and the depth, so this comes before insertion.
void DesignSampleCloud::init(const TooN::Vector<3, float>& min, const TooN::Vector<3, float>& max)
{
    octree.init(min, max, kNoSample, kGrowthStep, 0);
    samples.clear();
    counts.clear();
    float extent = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        extent = std::max(extent, max[axis] - min[axis]);
    depth = depthForExtent(extent);
}

// Until finalise, samples holds sums: x values 1, 2 and 6 are kept as sum 9 with count 3. samples
// and counts grow together and share an index. The reference into payload stays valid because
// neither push touches that array.
void DesignSampleCloud::addToSample(std::int32_t slot, const TooN::Vector<3, float>& p)
{
    std::int32_t& item = octree.payload[static_cast<std::size_t>(slot)];
    if (item == kNoSample) {
        item = static_cast<std::int32_t>(samples.size());
        samples.push_back(p);
        counts.push_back(1);
    } else {
        samples[static_cast<std::size_t>(item)] += p;
        ++counts[static_cast<std::size_t>(item)];
    }
}

// Reads just the box and the depth, not the node arrays, so one thread can compute paths while
// another grows the tree. A point outside the box is not rejected but ends in a border cell.
std::uint64_t DesignSampleCloud::cellPath(const TooN::Vector<3, float>& p) const
{
    // The same narrowing as DesignPointOctree::Box::child, the three axes in
    // the lanes of one vector (the fourth unused): the same float operations,
    // selected rather than branched, since the halves a random sample falls
    // in cannot be predicted.
    typedef float Lanes __attribute__((vector_size(16)));
    typedef std::int32_t Masks __attribute__((vector_size(16)));
    const Lanes point = {p[0], p[1], p[2], 0.0f};
    Lanes low = {octree.box.min[0], octree.box.min[1], octree.box.min[2], 0.0f};
    Lanes high = {octree.box.max[0], octree.box.max[1], octree.box.max[2], 0.0f};
    Lanes centre = {octree.box.centre[0], octree.box.centre[1], octree.box.centre[2], 0.0f};
    const Lanes half = {0.5f, 0.5f, 0.5f, 0.5f};
    std::uint64_t path = 0;
    for (int level = 0; level < depth; ++level) {
        // A true comparison sets all bits of its lane, so masking with 1, 2 and 4 gives the octant
        // bits of x, y and z directly: upper in x and z is 5. A point on the centre plane counts
        // as upper.
        const Masks upper = point >= centre;
        const unsigned code = unsigned(upper[0] & 1) | unsigned(upper[1] & 2) | unsigned(upper[2] & 4);
        low = upper ? centre : low;
        high = upper ? high : centre;
        centre = (low + high) * half;
        // The root's octant ends in the highest bits: octants 5 then 3 give 5 * 8 + 3 = 43.
        // Sorting by this number is therefore a depth-first order of the cells.
        path = (path << 3) | code;
    }
    return path;
}

// The path must come from cellPath with the current box and depth, as its digits are read by
// level.
void DesignSampleCloud::insertAlong(std::uint64_t path, const TooN::Vector<3, float>& p)
{
    std::int32_t slot = 0;
    for (int level = 0; level < depth; ++level) {
        // A node stores the slot of the first of its eight consecutive children, or -1 while it
        // has none.
        std::int32_t block = octree.children[static_cast<std::size_t>(slot)];
        if (block == -1)
            block = octree.addChildBlock(slot);
        // With depth 2 and path 43, level 0 shifts by 3 and takes octant 5, level 1 shifts by 0
        // and takes octant 3.
        slot = block + static_cast<std::int32_t>((path >> (3 * (depth - 1 - level))) & 7u);
    }
    addToSample(slot, p);
}

void DesignSampleCloud::insert(const TooN::Vector<3, float>& p)
{
    if (depth <= kMaxCodedDepth) {
        insertAlong(cellPath(p), p);
        return;
    }
    // Trees too deep for a coded path are narrowed box by box. The comparison is the same >= as in
    // cellPath, so the centre plane belongs to the upper half here too.
    std::int32_t slot = 0;
    DesignPointOctree::Box cell = octree.box;
    for (int level = 0; level < depth; ++level) {
        std::int32_t block = octree.children[static_cast<std::size_t>(slot)];
        if (block == -1)
            block = octree.addChildBlock(slot);
        unsigned code = 0;
        for (int axis = 0; axis < 3; ++axis)
            if (p[axis] >= cell.centre[axis])
                code |= 1u << axis;
        cell = cell.child(code);
        slot = block + static_cast<std::int32_t>(code);
    }
    addToSample(slot, p);
}

// Consumes the points: the vector comes back empty on both branches. sampleDesignSurface relies on
// this, since fill counts what is already in the vector and would add nothing to a full one.
void DesignSampleCloud::insertAll(std::vector<TooN::Vector<3, float>>& points)
{
    if (depth > kMaxCodedDepth) {
        for (const TooN::Vector<3, float>& p : points)
            insert(p);
        points.clear();
        return;
    }
    std::vector<std::uint64_t> paths(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        paths[i] = cellPath(points[i]);
    insertInCellOrder(points, paths);
    points.clear();
}

// Sorting makes consecutive points share most of their way down the tree. points and paths run in
// parallel, and the 32-bit index limits a call to fewer than 2^32 points. Within a cell the points
// are summed in their given order, so the float sums do not depend on the sort.
void DesignSampleCloud::insertInCellOrder(const std::vector<TooN::Vector<3, float>>& points,
                                          const std::vector<std::uint64_t>& paths)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        order[i] = {paths[i], static_cast<std::uint32_t>(i)};
    sortByPathKeepingOrder(order, 3 * depth);
    for (const auto& [path, index] : order)
        insertAlong(path, points[index]);
}

// Must follow the last insertion: addToSample recognises kNoSample as free, but not the kEmptyLeaf
// written here.
void DesignSampleCloud::finalise()
{
    // Cuts the reserve beyond the slots in use. children and payload are indexed by the same slot,
    // so both get the same length.
    octree.children.resize(static_cast<std::size_t>(std::min<std::int32_t>(
        octree.nextFree, static_cast<std::int32_t>(octree.children.size()))));
    octree.payload.resize(octree.children.size());
    octree.children.shrink_to_fit();
    octree.payload.shrink_to_fit();
    // Depth-first, octants 0 to 7: neighbouring cells get neighbouring
    // samples, which keeps the searches local in memory.
    std::vector<TooN::Vector<3, float>> ordered;
    ordered.reserve(samples.size());
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        const std::int32_t slot = stack.back();
        stack.pop_back();
        std::int32_t& item = octree.payload[static_cast<std::size_t>(slot)];
        const std::int32_t block = octree.children[static_cast<std::size_t>(slot)];
        if (item >= 0) {
            // The sum becomes the mean here, and the payload is redirected to the sample's new
            // place.
            ordered.push_back(samples[static_cast<std::size_t>(item)] / float(counts[static_cast<std::size_t>(item)]));
            item = static_cast<std::int32_t>(ordered.size() - 1);
        } else if (block == -1) {
            // Just childless nodes are marked. An inner node keeps kNoSample, or the search would
            // skip the whole subtree below it.
            item = kEmptyLeaf;
        }
        if (block != -1)
            for (int code = 7; code >= 0; --code)
                stack.push_back(block + code);
    }
    samples.swap(ordered);
    counts.assign(samples.size(), 1);
}

// Lowers best, a squared distance, where the subtree holds something nearer. A box farther away
// than best is skipped whole, which is valid because the mean of points in a cell lies in that
// cell.
void DesignSampleCloud::searchBelow(std::uint32_t slot, const DesignPointOctree::Box& box,
                                    const TooN::Vector<3, float>& p, float& best) const
{
    if (box.squaredDistanceTo(p) > best)
        return;
    const std::int32_t item = octree.payload[slot];
    if (item >= 0) {
        const TooN::Vector<3, float> d = samples[static_cast<std::size_t>(item)] - p;
        best = std::min(best, d * d);
    }
    const std::int32_t block = octree.children[slot];
    if (block == -1)
        return;
    for (unsigned code = 0; code < 8; ++code) {
        const auto child = static_cast<std::uint32_t>(block) + code;
        if (octree.payload[child] != kEmptyLeaf)
            searchBelow(child, box.child(code), p, best);
    }
}

// Returns the squared distance to the nearest sample, or bound itself when none is nearer; an
// empty cloud thus returns bound. The cursor must belong to this cloud's octree.
float DesignSampleCloud::nearestSquaredDistance(DesignPointOctree::Cursor& cursor, const TooN::Vector<3, float>& p,
                                                float bound) const
{
    // First the cell holding p, then outwards: at each level up, the
    // siblings of the path's child, pruned by the best distance so far.
    float best = bound;
    cursor.descendTo(p);
    const std::size_t top = cursor.nodes.size() - 1;
    searchBelow(cursor.nodes[top], cursor.boxes[top], p, best);
    for (std::size_t level = top; level-- > 0;) {
        const DesignPointOctree::Box& box = cursor.boxes[level];
        // Goes on to the next level up instead of stopping: the parent's box is larger and may be
        // within reach where this one is not.
        if (box.squaredDistanceTo(p) > best)
            continue;
        const std::int32_t block = octree.children[cursor.nodes[level]];
        for (unsigned code = 0; code < 8; ++code) {
            // This child was searched from below already.
            if (code == cursor.savedCodes[level])
                continue;
            const auto child = static_cast<std::uint32_t>(block) + code;
            if (octree.payload[child] != kEmptyLeaf)
                searchBelow(child, box.child(code), p, best);
        }
    }
    return best;
}

namespace {

// The samples of a design's surface in face-index order, handed out in
// batches: it stops when a batch is full, also within a triangle, and goes
// on from there.
class SurfaceSampler {
public:
    // The mesh is held by reference and must outlive the sampler; the box is a copy.
    SurfaceSampler(const PrimitiveDetectionResult& mesh, const DesignPointOctree::Box& cell) : mesh_(mesh), cell_(cell)
    {
    }

    // Appends up to `limit` points; false once the surface is done.
    bool fill(std::vector<TooN::Vector<3, float>>& out, std::size_t limit)
    {
        constexpr double kSmallestArea = 0.1;
        constexpr double kAreaPerSample = 4.0;
        // The generator yields 1 to 2^31 - 2, so the scaled numbers lie strictly between 0 and 1.
        constexpr double kUnit = 1.0 / 2147483648.0; // 2^-31
        while (out.size() < limit) {
            // Leftover area carries over to the next triangle: areas 3 and 6 give no point in the
            // first and two in the second, leaving 1. What remains below 4 at the end of the
            // surface yields no point.
            if (area_ < kAreaPerSample && !nextTriangle(kSmallestArea))
                return false;
            while (area_ >= kAreaPerSample && out.size() < limit) {
                double u = random_.next() * kUnit;
                double v = random_.next() * kUnit;
                // Folds the far half of the parallelogram back onto the triangle, keeping the
                // spread even: 0.75 and 0.5 become 0.25 and 0.5.
                if (u + v > 1.0) {
                    u = 1.0 - u;
                    v = 1.0 - v;
                }
                const TooN::Vector<3, float> point = samplePointToFloat(a_ + u * (b_ - a_) + v * (c_ - a_));
                // Insertion would put an outside point into a border cell and could pull its mean
                // out of the box, which the pruning of the search relies on.
                if (cell_.contains(point))
                    out.push_back(point);
                // Charged for dropped points as well; otherwise a triangle outside the box would
                // keep this loop running for ever.
                area_ -= kAreaPerSample;
            }
        }
        return true;
    }

private:
    // Adds the next triangle of at least the smallest area; false at the end.
    bool nextTriangle(double smallestArea)
    {
        // The + 2 leaves out an incomplete triple at the end and also covers an empty index list.
        for (; next_ + 2 < mesh_.faceIndices.size(); next_ += 3) {
            a_ = vertexOf(mesh_, mesh_.faceIndices[next_]);
            b_ = vertexOf(mesh_, mesh_.faceIndices[next_ + 1]);
            c_ = vertexOf(mesh_, mesh_.faceIndices[next_ + 2]);
            // The product's length is twice the area whatever its sign: legs of 2 and 3 at a right
            // angle give 6, so area 3.
            const Vec3d cross = (b_ - a_) ^ (a_ - c_);
            const double triangleArea = 0.5 * std::sqrt(cross * cross);
            if (triangleArea >= smallestArea) {
                area_ += triangleArea;
                // The return bypasses the loop's own step, so the index moves on here.
                next_ += 3;
                return true;
            }
        }
        return false;
    }

    const PrimitiveDetectionResult& mesh_;
    const DesignPointOctree::Box cell_;
    // The fixed seed makes the points repeatable for the same mesh and box.
    ParkMiller random_{1337};
    double area_ = 0.0;
    std::size_t next_ = 0;
    Vec3d a_ = TooN::Zeros, b_ = TooN::Zeros, c_ = TooN::Zeros;
};

constexpr std::size_t kSampleBatch = std::size_t(1) << 20;

// Two threads: one makes the next batch of samples and their cell paths
// while the other puts the last one into the octree, in the same order as
// one thread would.
std::size_t sampleInPipeline(SurfaceSampler& sampler, DesignSampleCloud& cloud)
{
    // filled says who owns a batch: the producer while false, the inserting thread while true. It
    // changes under the mutex, so the contents can be used without holding the lock.
    struct Batch {
        std::vector<TooN::Vector<3, float>> points;
        std::vector<std::uint64_t> paths;
        bool filled = false;
        bool last = false;
    };
    Batch batches[2];
    std::mutex mutex;
    std::condition_variable changed;
    // Written before filled is set under the mutex and read after waiting for it, so it needs no
    // lock of its own.
    std::exception_ptr failure;
    std::thread producer([&] {
        // Both threads alternate 0, 1, 0, 1, so batches are inserted in the order they were made.
        for (int i = 0;; i ^= 1) {
            Batch& batch = batches[i];
            {
                std::unique_lock<std::mutex> hold(mutex);
                changed.wait(hold, [&] { return !batch.filled; });
            }
            bool more = false;
            try {
                batch.points.clear();
                more = sampler.fill(batch.points, kSampleBatch);
                batch.paths.resize(batch.points.size());
                for (std::size_t j = 0; j < batch.points.size(); ++j)
                    batch.paths[j] = cloud.cellPath(batch.points[j]);
            } catch (...) {
                // An exception leaving a thread's function would end the process. It is kept for
                // the calling thread, and the batch is marked as the last so that the other loop
                // ends.
                failure = std::current_exception();
                more = false;
            }
            std::lock_guard<std::mutex> hold(mutex);
            batch.filled = true;
            batch.last = !more;
            changed.notify_all();
            if (!more)
                return;
        }
    });
    std::size_t inserted = 0;
    for (int i = 0;; i ^= 1) {
        Batch& batch = batches[i];
        {
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait(hold, [&] { return batch.filled; });
        }
        // A failed batch may have points without paths, so it is not inserted; earlier batches are
        // already in the cloud.
        if (!failure) {
            cloud.insertInCellOrder(batch.points, batch.paths);
            inserted += batch.points.size();
        }
        std::lock_guard<std::mutex> hold(mutex);
        // Copied before the lock is released, because the producer may then refill this batch and
        // overwrite the flag.
        const bool last = batch.last;
        batch.filled = false;
        changed.notify_all();
        if (last)
            break;
    }
    producer.join();
    if (failure)
        std::rethrow_exception(failure);
    return inserted;
}

} // namespace

// Needs an initialised cloud and leaves finalise to the caller. The result counts inserted points,
// not occupied cells.
std::size_t sampleDesignSurface(const PrimitiveDetectionResult& mesh, DesignSampleCloud& cloud, int threads)
{
    SurfaceSampler sampler(mesh, cloud.octree.box);
    // The pipeline works on coded paths, so deeper trees take the single-threaded way.
    if (threads >= 2 && cloud.depth <= DesignSampleCloud::kMaxCodedDepth)
        return sampleInPipeline(sampler, cloud);
    std::size_t inserted = 0;
    std::vector<TooN::Vector<3, float>> batch;
    bool more = true;
    while (more) {
        more = sampler.fill(batch, kSampleBatch);
        // Counted before insertAll empties the batch. The final batch can hold points although
        // fill returned false, so it is inserted before the loop tests more.
        inserted += batch.size();
        cloud.insertAll(batch);
    }
    return inserted;
}

// For each pixel with enough depth, stores the whole-number distance from its point in design
// space to the nearest sample. The cloud must be finalised. If it is empty, distances stay
// infinite and these pixels get 65535.
void computeDistanceMap(const CVD::SubImage<std::uint16_t>& depth,
                        const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                        const TooN::SIM3<double>& cameraToDesign, const DesignSampleCloud& cloud,
                        CVD::SubImage<std::uint16_t>& map)
{
    if (depth.size() != map.size() || unprojection.size() != depth.size())
        GS_RAISE_INTERNAL_ERROR("Distance map: depth, unprojection and map sizes differ", kSizeMismatchLine);
    constexpr std::uint16_t kMinDepth = 20;
    constexpr float kLargestStored = 65535.0f;
    DesignPointOctree::Cursor cursor(&cloud.octree);
    // The previous point and its distance bound the next search: on a smooth
    // surface the nearest sample moves little from pixel to pixel. The bound
    // holds only when the previous distance is exact, so the chain starts
    // from the origin's true distance rather than a guess: a guess below it
    // would cap every later pixel of the map at a wrong value.
    TooN::Vector<3, float> previous = TooN::Zeros;
    float previousDistance =
        std::sqrt(cloud.nearestSquaredDistance(cursor, previous, std::numeric_limits<float>::infinity()));
    for (int y = 0; y < depth.size().y; ++y) {
        for (int x = 0; x < depth.size().x; ++x) {
            const CVD::ImageRef at(x, y);
            const std::uint16_t z = depth[at];
            if (z < kMinDepth) {
                map[at] = kNoDistance;
                continue;
            }
            const TooN::Vector<2, float>& ray = unprojection[at];
            // The ray is the offset per unit of depth: depth 2000 with ray (0.1, -0.2) gives the
            // point (200, -400, 2000).
            const TooN::Vector<3, double> camera = TooN::makeVector(double(z) * ray[0], double(z) * ray[1], double(z));
            const TooN::Vector<3, float> point = samplePointToFloat(cameraToDesign * camera);
            const TooN::Vector<3, float> step = point - previous;
            // Triangle inequality: if the last point was 5 from its sample and this one is 2
            // further on, that sample is at most 7 away.
            const float reach = std::sqrt(step * step) + previousDistance;
            const float squared = cloud.nearestSquaredDistance(cursor, point, reach * reach);
            previousDistance = std::sqrt(squared);
            // Far beyond the colour scale (at most 1500): saturated, not wrapped.
            map[at] = static_cast<std::uint16_t>(std::min(std::floor(previousDistance), kLargestStored));
            // Pixels without depth leave both values alone, so the bound still holds across holes
            // and from one row to the next.
            previous = point;
        }
    }
}
