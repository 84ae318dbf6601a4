#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/Image.h"

// The covered part of a primitive's surface, compressed: a quadtree over a
// square raster in the primitive's own coordinates whose leaves carry a
// payload (1 covered, 0 not). Uniform blocks of the raster collapse into one
// larger leaf, so a large flat extent costs few nodes. Built from the
// flattened extent raster; the annotations make their meshes and lengths
// from it.
class CellQuadtree {
public:
    static constexpr std::uint32_t kNoChild = 0xFFFFFFFF;
    static constexpr std::uint32_t kImageGrowthChunk = 25000;
    // Marks a mixed block while building; never reaches a node.
    static constexpr std::uint8_t kMixed = 2;

    // The centre of [a, b) as the tree splits it, summed in 64 bits: squares
    // near the ends of the 32-bit range would overflow the sum.
    static constexpr std::int32_t midpoint(std::int32_t a, std::int32_t b)
    {
        return static_cast<std::int32_t>((std::int64_t(a) + std::int64_t(b)) / 2);
    }

    // An empty tree (only the root) over the half-open square
    // [x0, x1) x [y0, y1). A growth chunk of 0 is an internal error.
    void reset(std::int32_t squareX0, std::int32_t squareY0, std::int32_t squareX1, std::int32_t squareY1,
               std::uint8_t payloadOfNewNodes, std::uint32_t chunk,
               std::optional<std::uint32_t> initialSize = std::nullopt);
    // Both arrays get n entries; new nodes have no children and the default payload.
    void resize(std::uint32_t n);
    // The payload of the node covering raster (x, y) at the given depth,
    // creating the nodes on the way. Outside the square: internal error.
    std::uint8_t& leafAt(std::int32_t x, std::int32_t y, int depth);
    // The payload of the deepest existing node covering raster (x, y), without
    // creating any; the default payload outside the square.
    std::uint8_t payloadAt(std::int32_t x, std::int32_t y) const;
    // Whether the primitive coordinates (u, v) fall into a covered cell
    // (cells truncated toward zero from the origin).
    bool covers(double u, double v) const;
    // The number of covered raster cells inside the square.
    std::int64_t coveredCellCount() const;
    // Rebuilds the tree from a raster of 0 (not covered) and 1 (covered); the
    // image itself is left as it was. A raster needing more than 30 levels is
    // an internal error.
    void buildFromImage(const CVD::BasicImage<unsigned char>& image, double rasterOriginX, double rasterOriginY,
                        double rasterCellSizeX, double rasterCellSizeY, bool wrapsX, bool wrapsY);

    std::vector<std::array<std::uint32_t, 4>> nodes;
    std::vector<std::uint8_t> payload;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    std::uint32_t nodeCount = 0;
    std::uint32_t growthChunk = 0;
    std::uint8_t defaultPayload = 0;
    double originX = 0;
    double originY = 0;
    double cellSizeX = 0;
    double cellSizeY = 0;
    bool wrapX = false;
    bool wrapY = false;
};
