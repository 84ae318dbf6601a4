/*
 * Stores which raster cells are covered as a quadtree in two parallel arrays, child links and
 * payloads, addressed by node index with the root at 0. reset sets up the square and the root,
 * leafAt descends and appends missing nodes, and buildFromImage uses both to turn a raster into
 * leaves, merging uniform blocks from the finest level up. The readers share one rule: a quadrant
 * without a child has its node's payload. Writers and readers split boxes through QuadBox, so they
 * agree on every border.
 */
#include "scene/measure/CellQuadtree.h"

#include <cmath>
#include <algorithm>
#include <string>

#include "core/InternalError.h"

namespace {

// A node's box while descending: the half-open square and its centre.
struct QuadBox {
    std::int32_t x0, y0, x1, y1;

    std::int32_t midX() const { return CellQuadtree::midpoint(x0, x1); }
    std::int32_t midY() const { return CellQuadtree::midpoint(y0, y1); }

    // Bit 0 means the upper half in x, bit 1 the upper half in y, and the centre itself belongs to
    // the upper half. In the box [0, 8) x [0, 8) the cell (5, 2) gives quadrant 1.
    int quadrantOf(std::int32_t x, std::int32_t y) const { return 2 * (y >= midY() ? 1 : 0) + (x >= midX() ? 1 : 0); }

    // Must read the two bits as quadrantOf sets them. Quadrant 1 of [0, 8) x [0, 8) is [4, 8) x
    // [0, 4); the halves meet at the centre without overlap or gap.
    QuadBox child(int quadrant) const
    {
        QuadBox box = *this;
        if (quadrant & 1)
            box.x0 = midX();
        else
            box.x1 = midX();
        if (quadrant & 2)
            box.y0 = midY();
        else
            box.y1 = midY();
        return box;
    }
};

} // namespace

void CellQuadtree::reset(std::int32_t squareX0, std::int32_t squareY0, std::int32_t squareX1, std::int32_t squareY1,
                         std::uint8_t payloadOfNewNodes, std::uint32_t chunk, std::optional<std::uint32_t> initialSize)
{
    // With a chunk of 0, leafAt would grow the arrays by nothing and then link a node past their
    // end.
    if (chunk == 0)
        GS_RAISE_INTERNAL_ERROR("A quadtree needs a growth chunk above 0", __LINE__);
    // Cleared first because resize fills in only the entries it adds; old nodes would otherwise
    // keep their links and payloads.
    nodes.clear();
    payload.clear();
    x0 = squareX0;
    y0 = squareY0;
    x1 = squareX1;
    y1 = squareY1;
    centreX = midpoint(x0, x1);
    centreY = midpoint(y0, y1);
    // Counts the nodes in use, while nodes.size() also includes spare entries waiting for leafAt.
    nodeCount = 1;
    growthChunk = chunk;
    defaultPayload = payloadOfNewNodes;
    // The root must exist whatever initial size was asked for.
    resize(std::max<std::uint32_t>(1, initialSize.value_or(chunk)));
}

void CellQuadtree::resize(std::uint32_t n)
{
    nodes.resize(n, {kNoChild, kNoChild, kNoChild, kNoChild});
    payload.resize(n, defaultPayload);
}

// The returned reference lasts only until the arrays grow again, so write through it before the
// next call.
std::uint8_t& CellQuadtree::leafAt(std::int32_t x, std::int32_t y, int depth)
{
    if (x < x0 || x >= x1 || y < y0 || y >= y1)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Quadtree cell outside the square:", __LINE__,
                                       std::to_string(x) + ", " + std::to_string(y));
    QuadBox box{x0, y0, x1, y1};
    std::uint32_t node = 0;
    for (int level = 0; level < depth; ++level) {
        const int quadrant = box.quadrantOf(x, y);
        if (nodes[node][quadrant] == kNoChild) {
            // Growing may move the arrays, so it happens before the link is written. The position
            // is kept as an index, which stays valid across the move.
            if (nodeCount >= nodes.size())
                resize(static_cast<std::uint32_t>(nodes.size()) + growthChunk);
            nodes[node][quadrant] = nodeCount++;
        }
        node = nodes[node][quadrant];
        box = box.child(quadrant);
    }
    return payload[node];
}

namespace {

// Covered cells under `node`: a quadrant without a child takes the node's
// own payload, as payloadAt reads it.
std::int64_t coveredUnder(const CellQuadtree& tree, std::uint32_t node, const QuadBox& box)
{
    std::int64_t covered = 0;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const QuadBox part = box.child(quadrant);
        // A childless node with payload 1 over a 4x4 box adds four parts of 4 cells, 16 in all. A
        // one-cell box also works: three of its parts are empty and the fourth holds the cell.
        const std::uint32_t next = tree.nodes[node][quadrant];
        if (next != CellQuadtree::kNoChild)
            covered += coveredUnder(tree, next, part);
        else if (tree.payload[node] > 0)
            covered += (std::int64_t(part.x1) - part.x0) * (std::int64_t(part.y1) - part.y0);
    }
    return covered;
}

} // namespace

std::int64_t CellQuadtree::coveredCellCount() const
{
    return nodeCount == 0 ? 0 : coveredUnder(*this, 0, QuadBox{x0, y0, x1, y1});
}

std::uint8_t CellQuadtree::payloadAt(std::int32_t x, std::int32_t y) const
{
    // Before the first reset there is no root to read, so nodeCount is tested ahead of the
    // descent.
    if (nodeCount == 0 || x < x0 || x >= x1 || y < y0 || y >= y1)
        return defaultPayload;
    QuadBox box{x0, y0, x1, y1};
    std::uint32_t node = 0;
    for (;;) {
        const int quadrant = box.quadrantOf(x, y);
        const std::uint32_t next = nodes[node][quadrant];
        if (next == kNoChild)
            return payload[node];
        node = next;
        box = box.child(quadrant);
    }
}

void CellQuadtree::buildFromImage(const CVD::BasicImage<unsigned char>& image, double rasterOriginX,
                                  double rasterOriginY, double rasterCellSizeX, double rasterCellSizeY, bool wrapsX,
                                  bool wrapsY)
{
    originX = rasterOriginX;
    originY = rasterOriginY;
    cellSizeX = rasterCellSizeX;
    cellSizeY = rasterCellSizeY;
    wrapX = wrapsX;
    wrapY = wrapsY;

    std::int32_t width = image.size().x;
    std::int32_t height = image.size().y;
    int depth = 1;
    std::int64_t side = 2;
    // Finds the smallest power of two, at least 2, that spans the longer edge: a 5x3 raster gets
    // side 8 and depth 3.
    while (side < std::max(width, height)) {
        side *= 2;
        ++depth;
    }
    // Depth 30 gives side 2^30; one level more gives 2^31, which a 32-bit coordinate can't hold.
    if (depth > 30)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Quadtree raster too large, levels:", __LINE__, std::to_string(depth));
    reset(0, 0, static_cast<std::int32_t>(side), static_cast<std::int32_t>(side), 0, kImageGrowthChunk);

    // The levels are merged in a private copy: each step writes its coarser
    // raster over the top-left corner of the finer one it reads.
    const std::int32_t stride = width;
    std::vector<unsigned char> raster(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            raster[static_cast<std::size_t>(y) * stride + x] = image[CVD::ImageRef(x, y)];
    auto at = [&](std::int32_t x, std::int32_t y) -> unsigned char& {
        return raster[static_cast<std::size_t>(y) * stride + x];
    };

    for (int level = depth;; --level) {
        if (level == 0) {
            if (width > 0 && height > 0 && at(0, 0) != kMixed)
                payload[0] = at(0, 0);
            return;
        }
        // One pixel at this level stands for scale x scale cells. With depth 3 and level 2 the
        // scale is 2, so pixel (1, 0) becomes the leaf at cell (2, 0) covering [2, 4) x [0, 2).
        const std::int32_t scale = std::int32_t{1} << (depth - level);
        bool merged = false;
        // Rounding up takes in the partial blocks at an odd edge: width 5 gives three blocks, the
        // last with column 4 alone. Going in row order, each result lands on a pixel whose block
        // was already read.
        for (std::int32_t j = 0; 2 * j < height; ++j) {
            for (std::int32_t i = 0; 2 * i < width; ++i) {
                const std::int32_t bx = 2 * i;
                const std::int32_t by = 2 * j;
                const bool inside = bx + 1 < width && by + 1 < height;
                const unsigned char first = at(bx, by);
                // Four mixed pixels are equal too, so without the kMixed test they would merge as
                // if uniform.
                if (inside && first != kMixed && at(bx + 1, by) == first && at(bx, by + 1) == first &&
                    at(bx + 1, by + 1) == first) {
                    at(i, j) = first;
                    merged = true;
                    continue;
                }
                // Read the block before overwriting its top-left pixel.
                for (std::int32_t py = by; py < std::min(by + 2, height); ++py)
                    for (std::int32_t px = bx; px < std::min(bx + 2, width); ++px)
                        if (at(px, py) == 1)
                            leafAt(px * scale, py * scale, level) = 1;
                // Covered pixels of this block now have their leaves. Zeros need none, as a
                // missing child reads as payload 0, and mixed pixels were dealt with at a finer
                // level.
                at(i, j) = kMixed;
            }
        }
        // Without a merge the coarser raster would hold nothing but kMixed, so no leaf is left to
        // write.
        if (!merged)
            return;
        // Rounding down drops the partial blocks, which never merge and have already been written.
        width /= 2;
        height /= 2;
    }
}

bool CellQuadtree::covers(double u, double v) const
{
    const double x = (u - originX) / cellSizeX;
    const double y = (v - originY) / cellSizeY;
    // Far outside the raster (or not a number): the outside payload.
    constexpr double kLimit = 2.0e9;
    // Written as a negated "less than" so that NaN, for which comparisons are false, lands here
    // too. The limit lies below the 32-bit maximum of 2147483647, which keeps the casts below in
    // range.
    if (!(std::abs(x) < kLimit && std::abs(y) < kLimit))
        return defaultPayload > 0;
    return payloadAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) > 0;
}
