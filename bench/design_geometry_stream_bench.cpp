// Reading a design geometry stream of 1,000,000 triangles (two instances of
// a 500,000-triangle item, centred and faceted) against merely reading the
// same bytes into memory. Target: the design under 1.5 s on one core.
#include <cstdint>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/AssembleApiHandler.h"

namespace {

template <typename T>
void put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// A height-field grid of quads (two triangles each), 500 x 500 quads.
const std::string& designStream()
{
    static const std::string bytes = [] {
        constexpr int kQuads = 500;
        constexpr int kSide = kQuads + 1;
        std::string out;
        put<std::int32_t>(out, 1); // objects
        put<std::int32_t>(out, 1); // items
        put<std::uint8_t>(out, 0);
        put<std::int32_t>(out, kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                put<float>(out, 0.1f * x);
                put<float>(out, 0.1f * y);
                put<float>(out, 0.01f * ((x * 7 + y * 13) % 17));
            }
        put<std::int32_t>(out, 1); // groups
        for (int c = 0; c < 4; ++c)
            put<std::uint8_t>(out, 200);
        put<std::int32_t>(out, kQuads * kQuads * 6);
        for (int y = 0; y < kQuads; ++y)
            for (int x = 0; x < kQuads; ++x) {
                const std::uint32_t a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
                for (std::uint32_t i : {a, b, d, a, d, c})
                    put<std::uint32_t>(out, i);
            }
        put<std::int32_t>(out, 2); // instances: in place, and shifted 60 feet
        put<std::uint64_t>(out, 0);
        put<std::uint64_t>(out, 0);
        put<std::uint8_t>(out, 0);
        put<std::uint64_t>(out, 0);
        put<std::uint64_t>(out, 0);
        put<std::uint8_t>(out, 12);
        for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 60.f, 0.f, 0.f})
            put<float>(out, v);
        return out;
    }();
    return bytes;
}

void BM_LoadDesignGeometryStream(benchmark::State& state)
{
    const std::string& bytes = designStream();
    for (auto _ : state) {
        std::istringstream in(bytes);
        DesignCompareSceneData design;
        benchmark::DoNotOptimize(AssembleApiHandler::loadAssembleDesignData(in, design));
        benchmark::DoNotOptimize(design.designMesh().vertices.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadDesignGeometryStream)->Unit(benchmark::kMillisecond);

// The floor: the same bytes read from a stream into memory.
void BM_ReadStreamBytesOnly(benchmark::State& state)
{
    const std::string& bytes = designStream();
    for (auto _ : state) {
        std::istringstream in(bytes);
        std::string copy(bytes.size(), '\0');
        in.read(copy.data(), static_cast<std::streamsize>(copy.size()));
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadStreamBytesOnly)->Unit(benchmark::kMillisecond);

} // namespace
