#pragma once

// Design geometry streams in the service's format, written by hand for tests.

#include <cstdint>
#include <string>

namespace designtest {

struct StreamWriter {
    std::string bytes;
    template <typename T>
    StreamWriter& put(T value)
    {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
        return *this;
    }
};

// One object: a triangle item (in feet) and instances of transformation
// sizes 0 and 12 (a shift of one foot along x).
inline std::string twoInstanceStream()
{
    StreamWriter w;
    w.put<std::int32_t>(1).put<std::int32_t>(1).put<std::uint8_t>(0).put<std::int32_t>(3);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        w.put(v);
    w.put<std::int32_t>(1).put<std::uint8_t>(255).put<std::uint8_t>(0).put<std::uint8_t>(0).put<std::uint8_t>(255);
    w.put<std::int32_t>(3).put<std::uint32_t>(0).put<std::uint32_t>(1).put<std::uint32_t>(2);
    w.put<std::int32_t>(2);
    w.put<std::uint64_t>(0).put<std::uint64_t>(0).put<std::uint8_t>(0);
    w.put<std::uint64_t>(0).put<std::uint64_t>(0).put<std::uint8_t>(12);
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f})
        w.put(v);
    return w.bytes;
}

// One object of `vertices` vertices and `triangles` triangles (all on the
// first three vertices), placed by `instances` instances without
// transformation: a small stream that asks for a large design.
inline std::string repeatedObjectStream(std::int32_t vertices, std::int32_t triangles, std::int32_t instances)
{
    StreamWriter w;
    w.put<std::int32_t>(1).put<std::int32_t>(1).put<std::uint8_t>(0).put<std::int32_t>(vertices);
    for (std::int32_t v = 0; v < vertices; ++v)
        w.put(float(v % 2)).put(float(v % 3 == 1)).put(float(v) * 1e-3f);
    w.put<std::int32_t>(1).put<std::uint32_t>(0xff0000ff);
    w.put<std::int32_t>(3 * triangles);
    for (std::int32_t t = 0; t < triangles; ++t)
        w.put<std::uint32_t>(0).put<std::uint32_t>(1).put<std::uint32_t>(2);
    w.put<std::int32_t>(instances);
    for (std::int32_t i = 0; i < instances; ++i)
        w.put<std::uint64_t>(i).put<std::uint64_t>(0).put<std::uint8_t>(0);
    return w.bytes;
}

} // namespace designtest
