#include "scene/design/DesignSampleCloud.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "core/InternalError.h"

namespace {

constexpr std::int32_t kNoSample = -1;
constexpr std::int32_t kEmptyLeaf = -2;
constexpr int kSizeMismatchLine = 214;

// Park-Miller minimal standard generator.
class ParkMiller {
public:
    explicit ParkMiller(std::uint32_t seed) : state_(seed) {}
    // x <- 16807 x mod (2^31 - 1), the remainder taken without a division:
    // 2^31 is 1 modulo the divisor, so the high bits fold onto the low ones.
    std::uint32_t next()
    {
        constexpr std::uint64_t kModulus = 2147483647u;
        std::uint64_t product = std::uint64_t(16807) * state_;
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
    constexpr int kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scratch(items.size());
    std::vector<std::size_t> starts(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const auto& item : items)
            ++starts[(item.first >> shift) & (kBuckets - 1)];
        std::size_t total = 0;
        for (std::size_t& start : starts)
            total += std::exchange(start, total);
        for (const auto& item : items)
            scratch[starts[(item.first >> shift) & (kBuckets - 1)]++] = item;
        items.swap(scratch);
    }
}

} // namespace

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
        const Masks upper = point >= centre;
        const unsigned code = unsigned(upper[0] & 1) | unsigned(upper[1] & 2) | unsigned(upper[2] & 4);
        low = upper ? centre : low;
        high = upper ? high : centre;
        centre = (low + high) * half;
        path = (path << 3) | code;
    }
    return path;
}

void DesignSampleCloud::insertAlong(std::uint64_t path, const TooN::Vector<3, float>& p)
{
    std::int32_t slot = 0;
    for (int level = 0; level < depth; ++level) {
        std::int32_t block = octree.children[static_cast<std::size_t>(slot)];
        if (block == -1)
            block = octree.addChildBlock(slot);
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

void DesignSampleCloud::finalise()
{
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
            ordered.push_back(samples[static_cast<std::size_t>(item)] / float(counts[static_cast<std::size_t>(item)]));
            item = static_cast<std::int32_t>(ordered.size() - 1);
        } else if (block == -1) {
            item = kEmptyLeaf;
        }
        if (block != -1)
            for (int code = 7; code >= 0; --code)
                stack.push_back(block + code);
    }
    samples.swap(ordered);
    counts.assign(samples.size(), 1);
}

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
        if (box.squaredDistanceTo(p) > best)
            continue;
        const std::int32_t block = octree.children[cursor.nodes[level]];
        for (unsigned code = 0; code < 8; ++code) {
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

struct Triangle {
    Vec3d a, b, c;
    double area() const
    {
        const Vec3d cross = (b - a) ^ (a - c);
        return 0.5 * std::sqrt(cross * cross);
    }
};

// Where a triangle meets the box: all of it, none of it, or a part.
enum class Overlap { Inside, Outside, Partly };

Overlap overlapOf(const Triangle& t, const DesignPointOctree::Box& box)
{
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        const double low = std::min({t.a[axis], t.b[axis], t.c[axis]});
        const double high = std::max({t.a[axis], t.b[axis], t.c[axis]});
        if (high < box.min[axis] || low >= box.max[axis])
            return Overlap::Outside;
        inside = inside && low >= box.min[axis] && high < box.max[axis];
    }
    return inside ? Overlap::Inside : Overlap::Partly;
}

// The part of the triangle inside the box, fanned into triangles (a convex
// polygon of at most nine corners, clipped plane by plane).
void clipToBox(const Triangle& t, const DesignPointOctree::Box& box, std::vector<Triangle>& pieces)
{
    std::vector<Vec3d> polygon = {t.a, t.b, t.c};
    std::vector<Vec3d> clipped;
    for (int axis = 0; axis < 3 && !polygon.empty(); ++axis) {
        for (const int side : {-1, 1}) {
            const double bound = side < 0 ? box.min[axis] : box.max[axis];
            // Positive inside the plane's half space.
            const auto inside = [&](const Vec3d& p) { return side < 0 ? p[axis] - bound : bound - p[axis]; };
            clipped.clear();
            for (std::size_t k = 0; k < polygon.size(); ++k) {
                const Vec3d& from = polygon[k];
                const Vec3d& to = polygon[(k + 1) % polygon.size()];
                const double dFrom = inside(from);
                const double dTo = inside(to);
                if (dFrom >= 0.0)
                    clipped.push_back(from);
                if ((dFrom >= 0.0) != (dTo >= 0.0))
                    clipped.push_back(from + (dFrom / (dFrom - dTo)) * (to - from));
            }
            polygon.swap(clipped);
        }
    }
    for (std::size_t k = 1; k + 1 < polygon.size(); ++k)
        pieces.push_back({polygon[0], polygon[k], polygon[k + 1]});
}

// The samples of a design's surface in face-index order, handed out in
// batches: it stops when a batch is full, also within a triangle, and goes
// on from there. Only the parts of triangles inside the cell are sampled
// (the samples elsewhere would be dropped), and the spacing widens where
// that surface would need more samples than the budget allows.
class SurfaceSampler {
public:
    static constexpr double kSmallestArea = 0.1;
    static constexpr double kAreaPerSample = 4.0;

    SurfaceSampler(const PrimitiveDetectionResult& mesh, const DesignPointOctree::Box& cell, std::size_t budget)
        : mesh_(mesh), cell_(cell)
    {
        double inside = 0.0;
        for (std::size_t face = 0; triangleAt(face, current_); face += 3) {
            piecesOf(current_);
            for (const Triangle& piece : pieces_)
                inside += piece.area();
            pieces_.clear();
        }
        areaPerSample_ = std::max(kAreaPerSample, inside / static_cast<double>(std::max<std::size_t>(budget, 1)));
        expected_ = inside / areaPerSample_;
    }

    // Appends up to `limit` points; false once the surface is done.
    bool fill(std::vector<TooN::Vector<3, float>>& out, std::size_t limit)
    {
        constexpr double kUnit = 1.0 / 2147483648.0; // 2^-31
        while (out.size() < limit) {
            if (area_ < areaPerSample_ && !nextPiece())
                return false;
            const Triangle& t = current_;
            while (area_ >= areaPerSample_ && out.size() < limit) {
                double u = random_.next() * kUnit;
                double v = random_.next() * kUnit;
                if (u + v > 1.0) {
                    u = 1.0 - u;
                    v = 1.0 - v;
                }
                const TooN::Vector<3, float> point = samplePointToFloat(t.a + u * (t.b - t.a) + v * (t.c - t.a));
                if (cell_.contains(point))
                    out.push_back(point);
                area_ -= areaPerSample_;
                ++made_;
            }
        }
        return true;
    }

    // The share of the expected samples made so far.
    float done() const { return expected_ > 0.0 ? static_cast<float>(std::min(1.0, made_ / expected_)) : 1.0f; }

private:
    bool triangleAt(std::size_t face, Triangle& t) const
    {
        if (face + 2 >= mesh_.faceIndices.size())
            return false;
        t = {vertexOf(mesh_, mesh_.faceIndices[face]), vertexOf(mesh_, mesh_.faceIndices[face + 1]),
             vertexOf(mesh_, mesh_.faceIndices[face + 2])};
        return true;
    }

    // The parts of a triangle of at least the smallest area inside the cell.
    void piecesOf(const Triangle& t)
    {
        if (t.area() < kSmallestArea)
            return;
        switch (overlapOf(t, cell_)) {
        case Overlap::Inside: pieces_.push_back(t); break;
        case Overlap::Partly: clipToBox(t, cell_, pieces_); break;
        case Overlap::Outside: break;
        }
    }

    // Adds the next piece's area; false at the end of the mesh.
    bool nextPiece()
    {
        while (pieces_.empty()) {
            Triangle t;
            if (!triangleAt(next_, t))
                return false;
            next_ += 3;
            piecesOf(t);
            std::reverse(pieces_.begin(), pieces_.end());  // taken from the back, in fan order
        }
        current_ = pieces_.back();
        pieces_.pop_back();
        area_ += current_.area();
        return true;
    }

    const PrimitiveDetectionResult& mesh_;
    const DesignPointOctree::Box cell_;
    ParkMiller random_{1337};
    double areaPerSample_ = kAreaPerSample;
    double expected_ = 0.0;
    double made_ = 0.0;
    double area_ = 0.0;
    std::size_t next_ = 0;
    std::vector<Triangle> pieces_;
    Triangle current_;
};

constexpr std::size_t kSampleBatch = std::size_t(1) << 20;

// Two threads: one makes the next batch of samples and their cell paths
// while the other puts the last one into the octree, in the same order as
// one thread would.
std::size_t sampleInPipeline(DesignSampleCloud& cloud,
                             const std::function<bool(std::vector<TooN::Vector<3, float>>&)>& fillBatch)
{
    struct Batch {
        std::vector<TooN::Vector<3, float>> points;
        std::vector<std::uint64_t> paths;
        bool filled = false;
        bool last = false;
    };
    Batch batches[2];
    std::mutex mutex;
    std::condition_variable changed;
    std::exception_ptr failure;
    std::thread producer([&] {
        for (int i = 0;; i ^= 1) {
            Batch& batch = batches[i];
            {
                std::unique_lock<std::mutex> hold(mutex);
                changed.wait(hold, [&] { return !batch.filled; });
            }
            bool more = false;
            std::exception_ptr error;
            try {
                batch.points.clear();
                more = fillBatch(batch.points);
                batch.paths.resize(batch.points.size());
                for (std::size_t j = 0; j < batch.points.size(); ++j)
                    batch.paths[j] = cloud.cellPath(batch.points[j]);
            } catch (...) {
                error = std::current_exception();
                more = false;
            }
            // The failure is handed over under the lock: the consumer reads
            // it while the next batch is being filled.
            std::lock_guard<std::mutex> hold(mutex);
            if (error)
                failure = error;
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
        bool failed = false;
        {
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait(hold, [&] { return batch.filled; });
            failed = failure != nullptr;
        }
        if (!failed) {
            cloud.insertInCellOrder(batch.points, batch.paths);
            inserted += batch.points.size();
        }
        std::lock_guard<std::mutex> hold(mutex);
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

std::size_t sampleDesignSurface(const PrimitiveDetectionResult& mesh, DesignSampleCloud& cloud, int threads,
                                const SamplingControl& control)
{
    SurfaceSampler sampler(mesh, cloud.octree.box, control.budget);
    // Before each batch the stop is asked; after each but the last the
    // progress is told (a small design is sampled in one batch, silently).
    const auto fillBatch = [&](std::vector<TooN::Vector<3, float>>& batch) {
        if (control.stop && control.stop())
            throw SamplingStopped();
        const bool more = sampler.fill(batch, kSampleBatch);
        if (more && control.progress)
            control.progress(sampler.done());
        return more;
    };
    if (threads >= 2 && cloud.depth <= DesignSampleCloud::kMaxCodedDepth)
        return sampleInPipeline(cloud, fillBatch);
    std::size_t inserted = 0;
    std::vector<TooN::Vector<3, float>> batch;
    bool more = true;
    while (more) {
        more = fillBatch(batch);
        inserted += batch.size();
        cloud.insertAll(batch);
    }
    return inserted;
}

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
            const TooN::Vector<3, double> camera = TooN::makeVector(double(z) * ray[0], double(z) * ray[1], double(z));
            const TooN::Vector<3, float> point = samplePointToFloat(cameraToDesign * camera);
            const TooN::Vector<3, float> step = point - previous;
            const float reach = std::sqrt(step * step) + previousDistance;
            const float squared = cloud.nearestSquaredDistance(cursor, point, reach * reach);
            previousDistance = std::sqrt(squared);
            // Far beyond the colour scale (at most 1500): saturated, not wrapped.
            map[at] = static_cast<std::uint16_t>(std::min(std::floor(previousDistance), kLargestStored));
            previous = point;
        }
    }
}
