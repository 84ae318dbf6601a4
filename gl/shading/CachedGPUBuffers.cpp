/*
 * Creates GL objects for regular pixel grids on first request and hands out the same names
 * afterwards. One cache holds triangle strip indices, texture coordinates and vertex numbers,
 * found by cache set and by a slot that stands for the grid size; the other holds scratch textures
 * by format and size. Vertex data too large for one buffer is split into bands of whole rows, and
 * neighbouring bands share a row. Calls that create something need a current GL context. The names
 * stay in the caches, so a caller that deleted one would leave a stale name for the next caller.
 */
#include "gl/shading/CachedGPUBuffers.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "gl/GpuCapabilities.h"
#include "imaging/Stripes.h"

namespace {

std::string sizeText(CVD::ImageRef size)
{
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}

// Converts the indices to the width the GPU will read. Nothing is range-checked here, so 16-bit
// indices may be chosen only after stripUsesShortIndices has agreed.
template <typename Index>
void uploadElements(unsigned int name, const std::vector<std::uint32_t>& indices)
{
    std::vector<Index> narrowed(indices.begin(), indices.end());
    // The element buffer binding belongs to the bound vertex array object, so an upload replaces
    // that object's index buffer and then leaves it with none.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrowed.size() * sizeof(Index)), narrowed.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace

CachedGPUBuffers& CachedGPUBuffers::instance()
{
    // Never destroyed: the buffers live until the process ends.
    static CachedGPUBuffers* cache = new CachedGPUBuffers();
    return *cache;
}

CachedGPUBuffers::CachedGPUBuffers()
{
    // The getters take kNoName to mean "not created yet", so every entry must hold it before the
    // first lookup.
    for (auto* table : {&textureCoordinateVbos_, &vertexIndexVbos_, &vertexIndexIntVbos_})
        for (auto& set : *table)
            for (Names& names : set)
                names.fill(kNoName);
}

// Returns the set unchanged so that it can be used directly as a table index once the range is
// known to hold.
int CachedGPUBuffers::checkedSet(int cacheSet)
{
    if (cacheSet < 0 || cacheSet >= kCacheSets)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Grid buffer cache set out of range:", __LINE__, std::to_string(cacheSet));
    return cacheSet;
}

// Numbers grid sizes in the order they are first seen. Strips, texture coordinates and vertex
// numbers in all cache sets share this numbering, so a size uses up one slot however many kinds of
// buffer it has.
int CachedGPUBuffers::slotFor(CVD::ImageRef size)
{
    const auto key = std::make_pair(size.x, size.y);
    const auto found = slotBySize_.find(key);
    if (found != slotBySize_.end())
        return found->second;
    if (slotCount_ >= kMaxSlots)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Grid buffer cache full at size", __LINE__, sizeText(size));
    slotBySize_[key] = slotCount_;
    return slotCount_++;
}

// Both the vertex count and the largest index must fit. A 256x255 grid with stride 256 ends at
// index 65279 and gets short indices; with stride 320 it ends at 81535 and needs 32 bits. The
// 64-bit products keep large grids from overflowing.
bool CachedGPUBuffers::stripUsesShortIndices(CVD::ImageRef size, std::int32_t stride)
{
    const std::int64_t vertices = static_cast<std::int64_t>(size.x) * size.y;
    const std::int64_t largest = static_cast<std::int64_t>(stride) * (size.y - 1) + size.x - 1;
    return vertices <= 65535 && largest < 65535;
}

// Builds one strip that runs left to right on even row pairs and right to left on odd ones. A 3x3
// grid with stride 3 gives 0 3 1 4 2 5, the link 5 8, then 8 5 7 4 6 3.
std::vector<std::uint32_t> CachedGPUBuffers::stripIndices(CVD::ImageRef size, std::int32_t stride)
{
    std::vector<std::uint32_t> indices;
    const std::int32_t w = size.x;
    const std::int32_t h = size.y;
    // Such a grid has no triangles. With a single row the loop would add nothing, and the final
    // resize would wrap below zero.
    if (w < 2 || h < 2)
        return indices;
    const auto s = static_cast<std::uint32_t>(stride);
    indices.reserve(static_cast<std::size_t>(h - 1) * static_cast<std::size_t>(2 * w + 2));
    for (std::int32_t i = 0; i + 1 < h; ++i) {
        const auto row = static_cast<std::uint32_t>(i);
        if (i % 2 == 0) {
            for (std::int32_t j = 0; j < w; ++j) {
                indices.push_back(s * row + static_cast<std::uint32_t>(j));
                indices.push_back(s * (row + 1) + static_cast<std::uint32_t>(j));
            }
        } else {
            for (std::int32_t j = w - 1; j >= 0; --j) {
                indices.push_back(s * (row + 1) + static_cast<std::uint32_t>(j));
                indices.push_back(s * row + static_cast<std::uint32_t>(j));
            }
        }
        // Degenerate triangles carry the strip into the next row pair.
        const std::uint32_t last = indices.back();
        // The link repeats the last index and then names the vertex one row further down, which is
        // exactly where the next row pair starts, because the direction alternates.
        indices.push_back(last);
        indices.push_back(last + s);
    }
    // The last row pair has no successor, and its link may point below the grid: for 3x2 with
    // stride 3 it would be 5 8, though the last vertex is 5.
    indices.resize(indices.size() - 2);
    return indices;
}

// Returns the number of indices to draw. The index type is reported even for a grid too thin for
// triangles, which yields kNoName and 0 and takes no slot.
std::int32_t CachedGPUBuffers::getGridMeshStripElementVbo(CVD::ImageRef size, std::int32_t stride, int cacheSet,
                                                          unsigned int& name, unsigned int* indexType)
{
    const int set = checkedSet(cacheSet);
    const bool shortIndices = stripUsesShortIndices(size, stride);
    if (indexType != nullptr)
        *indexType = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    if (size.x < 2 || size.y < 2) {
        name = kNoName;
        return 0;
    }
    const int slot = slotFor(size);
    // Stride is part of the key because the same grid size has different indices under another
    // stride.
    Strip& strip = strips_[std::make_tuple(set, slot, stride)];
    if (strip.name == kNoName) {
        const std::vector<std::uint32_t> indices = stripIndices(size, stride);
        unsigned int created = kNoName;
        GLObjectRegistry::genBuffers(1, &created, "getGridMeshStripElementVbo");
        if (shortIndices)
            uploadElements<std::uint16_t>(created, indices);
        else
            uploadElements<std::uint32_t>(created, indices);
        strip.name = created;
        strip.count = static_cast<std::int32_t>(indices.size());
        strip.indexType = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    }
    name = strip.name;
    return strip.count;
}

// Rounds up: with a limit of 100000 vertices, a 640x480 grid of 307200 needs 4 bands. The limit is
// read on each call, so it must not change once buffers exist, or the count would no longer match
// the cached names.
std::int32_t CachedGPUBuffers::bandCountFor(CVD::ImageRef size) const
{
    const float perBuffer = static_cast<float>(GpuCapabilities::instance().maxVerticesPerBuffer);
    const auto bands = static_cast<std::int32_t>(std::ceil(static_cast<float>(size.x) * size.y / perBuffer));
    if (bands > kMaxBands)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Grid needs more than 32 vertex buffers:", __LINE__, sizeText(size));
    // Bands consist of whole rows, so each needs at least one.
    if (bands > size.y)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Grid has fewer rows than vertex buffers:", __LINE__, sizeText(size));
    return bands;
}

// Fills the grid once in row order and cuts it into bands. The fill callback runs only when the
// buffers are missing; a later call returns just the count.
template <typename Fill>
std::int32_t CachedGPUBuffers::bandedBuffers(CVD::ImageRef size, Names& names, int valuesPerVertex,
                                             std::size_t valueBytes, const char* label, Fill fill)
{
    const std::int32_t bands = bandCountFor(size);
    if (names[0] != kNoName)
        return bands;
    // The grid in row order, valuesPerVertex 32-bit values per vertex.
    std::vector<std::uint32_t> grid(static_cast<std::size_t>(size.x) * size.y * valuesPerVertex);
    fill(grid);
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * valuesPerVertex * valueBytes;
    if (bands < 2) {
        GLObjectRegistry::genBuffers(1, names.data(), label);
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rowBytes * size.y), grid.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return 1;
    }
    const CVD::StripePlan plan(size, static_cast<std::uint8_t>(bands));
    Names created;
    created.fill(kNoName);
    GLObjectRegistry::genBuffers(bands, created.data(), label);
    for (std::int32_t k = 0; k < bands; ++k) {
        // Every band but the last also carries the next band's first row, so
        // that strips over neighbouring bands join without a gap.
        const std::int32_t rows = plan.rowsOfStripe(k) + (k + 1 < bands ? 1 : 0);
        // If 8 rows are planned as 4 and 4, band 0 uploads rows 0 to 4 and band 1 rows 4 to 7. The
        // last band gets no extra row, as that would read past the grid.
        const auto* first = reinterpret_cast<const unsigned char*>(grid.data()) + rowBytes * plan.firstRowOfStripe(k);
        glBindBuffer(GL_ARRAY_BUFFER, created[static_cast<std::size_t>(k)]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rowBytes * rows), first, GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Stored only after all bands are uploaded, so the first name can stand for the whole set.
    names = created;
    return bands;
}

std::int32_t CachedGPUBuffers::getTextureCoordinateVbo(CVD::ImageRef size, int cacheSet, const unsigned int*& names)
{
    const int set = checkedSet(cacheSet);
    // Called for its checks alone: a grid that cannot be split raises an error before slotFor
    // spends a slot on it.
    bandCountFor(size);
    Names& slotNames = textureCoordinateVbos_[static_cast<std::size_t>(set)][static_cast<std::size_t>(slotFor(size))];
    const std::int32_t bands =
        bandedBuffers(size, slotNames, 2, sizeof(float), "Texture Coordinate VBO", [&](std::vector<std::uint32_t>& grid) {
            const float sx = 1.0f / static_cast<float>(size.x);
            const float sy = 1.0f / static_cast<float>(size.y);
            auto* values = reinterpret_cast<float*>(grid.data());
            // Coordinates point at texel centres: a width of 4 gives 0.125, 0.375, 0.625 and
            // 0.875.
            for (std::int32_t y = 0; y < size.y; ++y)
                for (std::int32_t x = 0; x < size.x; ++x) {
                    *values++ = (static_cast<float>(x) + 0.5f) * sx;
                    *values++ = (static_cast<float>(y) + 0.5f) * sy;
                }
        });
    names = slotNames.data();
    return bands;
}

// Gives each vertex its number in the whole grid. Numbering does not restart per band: at width
// 640, a band starting at row 120 begins with 76800. Float and integer versions sit in separate
// tables, so both can exist for one size.
std::int32_t CachedGPUBuffers::getVertexIndexVbo(CVD::ImageRef size, int cacheSet, const unsigned int*& names,
                                                 bool asFloat)
{
    const int set = checkedSet(cacheSet);
    bandCountFor(size);
    auto& table = asFloat ? vertexIndexVbos_ : vertexIndexIntVbos_;
    Names& slotNames = table[static_cast<std::size_t>(set)][static_cast<std::size_t>(slotFor(size))];
    const char* label = asFloat ? "getVertexIndexVbo Float" : "getVertexIndexVbo Int";
    const std::int32_t bands = bandedBuffers(size, slotNames, 1, 4, label, [&](std::vector<std::uint32_t>& grid) {
        for (std::size_t i = 0; i < grid.size(); ++i) {
            if (asFloat) {
                const float value = static_cast<float>(i);
                static_assert(sizeof(float) == sizeof(std::uint32_t));
                // Copies the float's bits; a plain assignment would convert the value back to an
                // integer.
                std::memcpy(&grid[i], &value, sizeof value);
            } else {
                grid[i] = static_cast<std::uint32_t>(i);
            }
        }
    });
    names = slotNames.data();
    return bands;
}

// ---------------------------------------------------------------------------

CachedGPUTextures& CachedGPUTextures::instance()
{
    static CachedGPUTextures* cache = new CachedGPUTextures();
    return *cache;
}

void CachedGPUTextures::getTextureR8(CVD::ImageRef size, int count, unsigned int* names)
{
    getTexture(size, count, GL_R8, GL_RED, GL_UNSIGNED_BYTE, "CachedGPUBuffers R8", r8_, names);
}

void CachedGPUTextures::getTextureRGBA8(CVD::ImageRef size, int count, unsigned int* names)
{
    getTexture(size, count, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, "CachedGPUBuffers RGBA8", rgba8_, names);
}

void CachedGPUTextures::getTextureDepth(CVD::ImageRef size, int count, unsigned int* names)
{
    getTexture(size, count, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, "CachedGPUBuffers Depth", depth_,
               names);
}

// Hands out the first count textures for a size, creating those not there yet: asking for 1 and
// later for 3 adds only the second and third. Requests with the same format and size share
// textures, so contents last only until the next user draws into them.
void CachedGPUTextures::getTexture(CVD::ImageRef size, int count, int internalFormat, unsigned int format,
                                   unsigned int type, const char* label, FormatMap& map, unsigned int* names)
{
    if (count < 1 || count > 3)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Scratch texture count outside 1 to 3:", __LINE__, std::to_string(count));
    if (size.x < 2 || size.x > 2048 || size.y < 2 || size.y > 2048)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Scratch texture size outside 2 to 2048:", __LINE__, sizeText(size));
    auto [entry, inserted] = map.try_emplace(std::make_pair(size.x, size.y), Entry{kNoName, kNoName, kNoName});
    (void)inserted;
    for (int i = 0; i < count; ++i) {
        unsigned int& name = entry->second[static_cast<std::size_t>(i)];
        if (name != kNoName)
            continue;
        GLObjectRegistry::genTextures(1, &name, label);
        // A newly created texture stays bound while a cached one is not bound at all, so callers
        // must bind what they use.
        glBindTexture(GL_TEXTURE_2D, name);
        setTextureClampNearest();
        // The null pointer reserves storage without filling it, so the contents are undefined
        // until something is written.
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size.x, size.y, 0, format, type, nullptr);
    }
    std::copy(entry->second.begin(), entry->second.begin() + count, names);
}
