#pragma once

#include <cstdint>

// One entry of a key frame's chess-corner list (also the record of a target
// observation). Plain 32-bit fields in stored order.
struct ChessCorner {
    float x = 0.0f;
    float y = 0.0f;
    float score = 0.0f;
    std::int32_t targetId = -1;
    std::int32_t cornerIndex = -1;
    // The detector's temporary mark; 0 on every returned corner.
    std::int32_t mark = 0;
    std::int32_t reserved = 0;
    std::int32_t manual = 0;        // 1 for a corner added by hand
    float bestDistance = 100000000.0f;
    std::int32_t matchIndex = -1;
    float X = 0.0f;                 // the point in the camera frame, millimetres
    float Y = 0.0f;
    float Z = 0.0f;
    std::int32_t linkA = -1;
    std::int32_t linkB = -1;
    std::int32_t last = 0;          // 1 on corners the key frame detected

    ChessCorner() = default;
    ChessCorner(float xValue, float yValue, float scoreValue, float XValue, float YValue, float ZValue,
                std::int32_t lastValue)
        : x(xValue), y(yValue), score(scoreValue), X(XValue), Y(YValue), Z(ZValue), last(lastValue)
    {
    }
};
static_assert(sizeof(ChessCorner) == 16 * 4);

// (x, y) at a level d steps coarser (d > 0) or finer (d < 0), pixel centres
// on integers at every level: x' = (x + 0.5) 2^-d - 0.5.
inline void convertLevelPosition(float x, float y, int d, float& xOut, float& yOut)
{
    if (d == 0) {
        xOut = x;
        yOut = y;
        return;
    }
    const float s = d > 0 ? 1.0f / static_cast<float>(1 << d) : static_cast<float>(1 << -d);
    xOut = (x + 0.5f) * s - 0.5f;
    yOut = (y + 0.5f) * s - 0.5f;
}
