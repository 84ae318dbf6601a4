#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "imaging/ImageRef.h"

// Size-dependent buffers of dense grid meshes (one vertex per depth pixel),
// built once per grid size and kept for the life of the process so that
// per-frame drawing uploads nothing. Two independent cache sets (0 and 1)
// serve two renderers. The cache has no lock: its users run on the render
// thread, whose context owns the buffers.
//
// Sizes are keyed by width and height (a 40 x 30 grid is not a 30 x 40 one),
// and strips also by their row stride.
class CachedGPUBuffers {
public:
    static constexpr int kMaxSlots = 20;
    static constexpr int kMaxBands = 32;
    static constexpr int kCacheSets = 2;
    static constexpr unsigned int kNoName = 0xdeadbeef;

    static CachedGPUBuffers& instance();

    // One serpentine triangle strip over a grid whose vertex (row r, column c)
    // has index stride * r + c. Returns the index count; `indexType` receives
    // GL_UNSIGNED_SHORT while every index and the vertex count fit 16 bits,
    // else GL_UNSIGNED_INT. A grid under 2 x 2 gives an empty strip (count 0,
    // no buffer).
    std::int32_t getGridMeshStripElementVbo(CVD::ImageRef size, std::int32_t stride, int cacheSet,
                                            unsigned int& name, unsigned int* indexType = nullptr);
    // n = ceil(w * h / maxVerticesPerBuffer) buffers over row bands that share
    // one row with the next band; `names` receives the slot's array of 32.
    std::int32_t getTextureCoordinateVbo(CVD::ImageRef size, int cacheSet, const unsigned int*& names);
    std::int32_t getVertexIndexVbo(CVD::ImageRef size, int cacheSet, const unsigned int*& names, bool asFloat);

    // The index list of the strip (exposed for its checks).
    static std::vector<std::uint32_t> stripIndices(CVD::ImageRef size, std::int32_t stride);
    static bool stripUsesShortIndices(CVD::ImageRef size, std::int32_t stride);

private:
    CachedGPUBuffers();
    using Names = std::array<unsigned int, kMaxBands>;
    struct Strip {
        unsigned int name = kNoName;
        std::int32_t count = 0;
        unsigned int indexType = 0;
    };

    int slotFor(CVD::ImageRef size);
    static int checkedSet(int cacheSet);
    std::int32_t bandCountFor(CVD::ImageRef size) const;
    template <typename Fill>
    std::int32_t bandedBuffers(CVD::ImageRef size, Names& names, int valuesPerVertex, std::size_t valueBytes,
                               const char* label, Fill fill);

    std::map<std::pair<std::int32_t, std::int32_t>, int> slotBySize_;
    int slotCount_ = 0;
    std::array<std::array<Names, kMaxSlots>, kCacheSets> textureCoordinateVbos_;
    std::array<std::array<Names, kMaxSlots>, kCacheSets> vertexIndexVbos_;
    std::array<std::array<Names, kMaxSlots>, kCacheSets> vertexIndexIntVbos_;
    std::map<std::tuple<int, int, std::int32_t>, Strip> strips_;
};

// Scratch textures of three formats per size, one to three per size and format.
class CachedGPUTextures {
public:
    static constexpr unsigned int kNoName = 0xdeadbeef;
    static CachedGPUTextures& instance();

    void getTextureR8(CVD::ImageRef size, int count, unsigned int* names);
    void getTextureRGBA8(CVD::ImageRef size, int count, unsigned int* names);
    void getTextureDepth(CVD::ImageRef size, int count, unsigned int* names);

private:
    CachedGPUTextures() = default;
    using Entry = std::array<unsigned int, 3>;
    using FormatMap = std::map<std::pair<std::int32_t, std::int32_t>, Entry>;
    void getTexture(CVD::ImageRef size, int count, int internalFormat, unsigned int format, unsigned int type,
                    const char* label, FormatMap& map, unsigned int* names);

    FormatMap r8_;
    FormatMap rgba8_;
    FormatMap depth_;
};
