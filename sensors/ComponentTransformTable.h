#pragma once

#include <array>
#include <cstdint>

#include "sensors/RigidTransform.h"

// One entry of the table: maps stream `from`'s coordinates into stream `to`'s.
struct ComponentTransform : RigidTransform {
    bool known = false;
};

// Rigid transforms between a sensor's streams, indexed [from][to] with both
// in 0 ... 6 and stored row by row. A plain value: copied whole, no lock.
class ComponentTransformTable {
public:
    static constexpr int kStreams = 7;

    // Indexes outside 0 ... 6 raise an internal error instead of reaching
    // past the table.
    ComponentTransform& entry(int from, int to);
    const ComponentTransform& entry(int from, int to) const;

    // Writes entry [a][b] and its inverse [b][a], both known; a == b makes
    // [a][a] the identity. The nine values are read row by row when
    // `rowMajor`, else column by column; the translation is multiplied by
    // `scale`. The float form (the drivers') scales in single precision.
    static void setTransform(ComponentTransformTable& table, int a, int b, const double rotation[9],
                             const double translation[3], bool rowMajor, double scale);
    static void setTransform(ComponentTransformTable& table, int a, int b, const float rotation[9],
                             const float translation[3], bool rowMajor, float scale);

    std::array<ComponentTransform, kStreams * kStreams> entries{};
};

// A chain of table indexes from one stream to another; count 0 = no chain.
struct ComponentTransformPath {
    std::array<std::int32_t, ComponentTransformTable::kStreams> indexes{};
    std::int32_t count = 0;
};
