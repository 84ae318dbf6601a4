/*
 * Builds an octree in flat arrays and walks it from the root, slot 0, to the leaf around a point.
 * init() comes first; builders then attach blocks of eight children, which may enlarge the arrays,
 * so nodes are referred to by slot and not by address. A cursor keeps a pointer to the tree and
 * takes its scale from the box when constructed, so it has to be made after init() and must not
 * outlive the tree. A small stopwatch for timing computations stands at the end.
 */
#include "scene/design/DesignPointOctree.h"

#include <algorithm>

#include "core/InternalError.h"
#include "core/TimeUtil.h"

namespace {

constexpr int kZeroGrowthLine = 47;
constexpr std::size_t kReservedLevels = 32;

} // namespace

// The centre becomes the lower or upper bound on each axis. For a box from 0 to 8 on all axes,
// code 1 gives x from 4 to 8 and y and z from 0 to 4.
DesignPointOctree::Box DesignPointOctree::Box::child(unsigned code) const
{
    Box half = *this;
    for (int axis = 0; axis < 3; ++axis) {
        if (code & (1u << axis))
            half.min[axis] = centre[axis];
        else
            half.max[axis] = centre[axis];
        half.centre[axis] = (half.min[axis] + half.max[axis]) * 0.5f;
    }
    return half;
}

bool DesignPointOctree::Box::contains(const TooN::Vector<3, float>& p) const
{
    // Half-open, so a point on a face shared by two children belongs to just one. The negated test
    // also puts NaN outside.
    for (int axis = 0; axis < 3; ++axis)
        if (!(p[axis] >= min[axis] && p[axis] < max[axis]))
            return false;
    return true;
}

float DesignPointOctree::Box::squaredDistanceTo(const TooN::Vector<3, float>& p) const
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // At most one difference is positive, and inside the box neither is. For a box from 0 to
        // 4, the point (7, -4, 2) gives 9 + 16 + 0 = 25.
        const float excess = std::max({min[axis] - p[axis], p[axis] - max[axis], 0.0f});
        sum += excess * excess;
    }
    return sum;
}

void DesignPointOctree::init(const TooN::Vector<3, float>& min, const TooN::Vector<3, float>& max,
                             std::int32_t fillValue, std::int32_t growthStep, std::int32_t initialSize)
{
    if (growthStep == 0)
        GS_RAISE_INTERNAL_ERROR("Design point octree: growth step 0", kZeroGrowthLine);
    // Emptied first, because the resize in allocateNodes() fills only new slots; old nodes would
    // otherwise survive.
    children.clear();
    payload.clear();
    for (int axis = 0; axis < 3; ++axis) {
        box.min[axis] = min[axis];
        box.max[axis] = max[axis];
        box.centre[axis] = (min[axis] + max[axis]) * 0.5f;
    }
    nextFree = 1;
    growStep = growthStep;
    fill = fillValue;
    allocateNodes(static_cast<std::uint32_t>(initialSize != 0 ? initialSize : growthStep));
}

void DesignPointOctree::allocateNodes(std::uint32_t n)
{
    children.resize(n, -1);
    payload.resize(n, fill);
    // A block ending on the very last slot already triggers growth: with 17 slots the limit is 8,
    // so a block at 9 enlarges the arrays.
    lastAllocatable = static_cast<std::int32_t>(n) - 9;
}

std::int32_t DesignPointOctree::addChildBlock(std::int32_t slot)
{
    const std::int32_t block = nextFree;
    // Grows by a single step, so the step has to have room for a whole block.
    if (block > lastAllocatable)
        allocateNodes(static_cast<std::uint32_t>(children.size()) + static_cast<std::uint32_t>(growStep));
    children[static_cast<std::size_t>(slot)] = block;
    nextFree += 8;
    return block;
}

DesignPointOctree::Cursor::Cursor(const DesignPointOctree* tree) : octree(tree)
{
    codes.reserve(kReservedLevels);
    nodes.reserve(kReservedLevels);
    boxes.reserve(kReservedLevels);
    savedCodes.reserve(kReservedLevels);
    // Maps the box's extent to 2^32 units. A box without extent gives infinity here, but it
    // contains no point, so descendTo() returns before using it.
    for (int axis = 0; axis < 3; ++axis)
        scale[axis] = 4294967296.0f / (octree->box.max[axis] - octree->box.min[axis]);
    reset();
}

void DesignPointOctree::Cursor::reset()
{
    codes.clear();
    // The root is always on the path: nodes and boxes hold one entry more than codes.
    nodes.assign(1, 0u);
    boxes.assign(1, octree->box);
    savedCodes.clear();
    currentCode = 255;
}

void DesignPointOctree::Cursor::descendTo(const TooN::Vector<3, float>& p)
{
    reset();
    if (!octree->box.contains(p))
        return;
    // Position within the box as 32-bit fixed point: each level reads the
    // next most significant bit instead of comparing with the child boxes.
    // A point just below the upper face can round up to 2^32 itself; it is
    // kept in the upper half rather than wrapping round to the lower one.
    std::uint32_t fixed[3];
    for (int axis = 0; axis < 3; ++axis) {
        const auto units = static_cast<std::int64_t>(double(p[axis] - octree->box.min[axis]) * scale[axis]);
        fixed[axis] = static_cast<std::uint32_t>(std::min<std::int64_t>(units, 0xFFFFFFFFll));
    }
    while (octree->children[nodes.back()] != -1) {
        // The top bits form the child code. In a box from 0 to 8, x = 5 is 0xA0000000, with
        // leading bits 1, 0, 1: upper half, then 4 to 6, then 5 to 6.
        const auto code = static_cast<std::uint8_t>((fixed[0] >> 31) | ((fixed[1] >> 31) << 1) | ((fixed[2] >> 31) << 2));
        codes.push_back(code);
        nodes.push_back(static_cast<std::uint32_t>(octree->children[nodes.back()] + code));
        boxes.push_back(boxes.back().child(code));
        currentCode = 255;
        for (std::uint32_t& value : fixed)
            value <<= 1;
    }
    queryPoint = p;
    // DesignSampleCloud::nearestSquaredDistance() uses these codes to skip the child it has
    // already searched on each level.
    savedCodes = codes;
}

Stopwatch::Stopwatch() : start_(TimeUtil::nowNanoseconds()) {}

void Stopwatch::stop()
{
    stop_ = TimeUtil::nowNanoseconds();
    stopped_ = true;
}

float Stopwatch::elapsedMs() const
{
    const std::int64_t end = stopped_ ? stop_ : TimeUtil::nowNanoseconds();
    // Subtracted as integers first; a float could not hold large nanosecond counts exactly.
    // 1,500,000 ns gives 1.5.
    return static_cast<float>(end - start_) / 1e6f;
}
