#pragma once

#include <cstdint>
#include <string_view>

// 64-bit FNV-1a over the bytes of a text, with the published offset basis and
// prime. Used where a stable, short identity is derived from a name (built-in
// cameras get their serial this way), so it must never change between runs.
constexpr uint64_t fnv1a64(std::string_view bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}
