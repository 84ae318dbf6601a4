#include "sensors/ComponentTransformTable.h"

#include "core/InternalError.h"

const ComponentTransform& ComponentTransformTable::entry(int from, int to) const
{
    if (from < 0 || from >= kStreams || to < 0 || to >= kStreams)
        GS_RAISE_INTERNAL_ERROR("Component transform index outside the table", __LINE__);
    return entries[static_cast<std::size_t>(from * kStreams + to)];
}

ComponentTransform& ComponentTransformTable::entry(int from, int to)
{
    return const_cast<ComponentTransform&>(static_cast<const ComponentTransformTable&>(*this).entry(from, to));
}

namespace {

void storePair(ComponentTransformTable& table, int a, int b, const std::array<double, 9>& r,
               const std::array<double, 3>& t)
{
    ComponentTransform& forward = table.entry(a, b);
    ComponentTransform& backward = table.entry(b, a);
    if (a == b) {
        forward = ComponentTransform();
        forward.known = true;
        return;
    }
    forward.rotation = r;
    forward.translation = t;
    forward.known = true;
    // Inverse: R^T, -R^T t.
    for (int i = 0; i < 3; ++i) {
        double sum = 0;
        for (int j = 0; j < 3; ++j) {
            backward.rotation[i * 3 + j] = r[j * 3 + i];
            sum += r[j * 3 + i] * t[j];
        }
        backward.translation[i] = -sum;
    }
    backward.known = true;
}

template <typename Real>
std::array<double, 9> readRotation(const Real rotation[9], bool rowMajor)
{
    std::array<double, 9> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = rowMajor ? rotation[i * 3 + j] : rotation[j * 3 + i];
    return r;
}

} // namespace

void ComponentTransformTable::setTransform(ComponentTransformTable& table, int a, int b, const double rotation[9],
                                           const double translation[3], bool rowMajor, double scale)
{
    storePair(table, a, b, readRotation(rotation, rowMajor),
              {translation[0] * scale, translation[1] * scale, translation[2] * scale});
}

void ComponentTransformTable::setTransform(ComponentTransformTable& table, int a, int b, const float rotation[9],
                                           const float translation[3], bool rowMajor, float scale)
{
    const float scaled[3] = {translation[0] * scale, translation[1] * scale, translation[2] * scale};
    storePair(table, a, b, readRotation(rotation, rowMajor), {scaled[0], scaled[1], scaled[2]});
}
