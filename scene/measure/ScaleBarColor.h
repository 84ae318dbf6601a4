#pragma once

#include <cstdint>

namespace brunson {

// One colour of a scale bar; also the element of the colour lists saved with
// a scan, so its five 32-bit fields keep their order.
struct ScaleBarColor {
    float red = 0.0f;   // 0 ... 1
    float green = 0.0f; // 0 ... 1
    float blue = 0.0f;  // 0 ... 1
    float alpha = 0.0f; // 0 ... 1
    // Travels with the colour; no operation interprets it.
    std::int32_t extra = 0;
};

} // namespace brunson
