#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <TooN/TooN.h>

// An octree over an axis-aligned box whose nodes live in flat integer arrays:
// per node slot, the slot of its first child (the eight children take eight
// consecutive slots in child-code order; -1 for none) and a payload owned by
// the builder. Child code bit 0 selects the upper half along x, bit 1 along
// y, bit 2 along z. Nodes are never freed; the arrays grow in large steps.
class DesignPointOctree {
public:
    // A box in four-float slots: minimum, maximum and centre.
    struct Box {
        std::array<float, 4> min{};
        std::array<float, 4> max{};
        std::array<float, 4> centre{};
        // The half of this box that child code `code` selects.
        Box child(unsigned code) const;
        bool contains(const TooN::Vector<3, float>& p) const;
        float squaredDistanceTo(const TooN::Vector<3, float>& p) const;
    };

    std::vector<std::int32_t> children;
    std::vector<std::int32_t> payload;
    std::int32_t lastAllocatable = -9;
    Box box;
    std::int32_t nextFree = 1;
    std::int32_t growStep = 0;
    std::int32_t fill = -1;

    // Empties the arrays, sets the box, then allocates `initialSize` slots
    // (or `growStep` when 0). A growth step of 0 is an internal error: the
    // builder could never add nodes.
    void init(const TooN::Vector<3, float>& min, const TooN::Vector<3, float>& max, std::int32_t fillValue,
              std::int32_t growthStep, std::int32_t initialSize);
    // Resizes both arrays to n slots (new children -1, new payloads `fill`).
    void allocateNodes(std::uint32_t n);
    // Gives `slot` a block of eight children, growing the arrays first when
    // the block would not fit; returns the block's first slot.
    std::int32_t addChildBlock(std::int32_t slot);

    // The path from the root to one node: child codes, node slots and boxes,
    // with stacks reserved for 32 levels so that descents do not allocate.
    class Cursor {
    public:
        explicit Cursor(const DesignPointOctree* octree);
        void reset();
        // Follows the fixed-point bits of p down to the first node without
        // children. A point outside the box (upper faces excluded) leaves the
        // cursor at the root.
        void descendTo(const TooN::Vector<3, float>& p);

        std::uint8_t currentCode = 255;
        std::vector<std::uint8_t> codes;
        std::vector<std::uint32_t> nodes;
        std::vector<Box> boxes;
        std::array<float, 3> scale{};
        TooN::Vector<3, float> queryPoint = TooN::Zeros;
        std::vector<std::uint8_t> savedCodes;
        const DesignPointOctree* octree;
    };
};

// Time of one computation on the monotonic clock.
class Stopwatch {
public:
    Stopwatch();
    void stop();
    // Milliseconds from the start to the stop, or to now while running.
    float elapsedMs() const;

private:
    std::int64_t start_;
    std::int64_t stop_ = 0;
    bool stopped_ = false;
};
