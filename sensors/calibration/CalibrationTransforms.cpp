#include <deque>

#include "sensors/calibration/HVCalibration.h"

ComponentTransformPath HVCalibration::relativeTransform(const ComponentTransformTable& table, int a, int b,
                                                        RigidTransform& out)
{
    ComponentTransformPath path;
    if (a == b) {
        table.entry(a, b); // checks the index
        out = RigidTransform();
        path.indexes[0] = a;
        path.count = 1;
        return path;
    }
    if (table.entry(a, b).known) {
        out = table.entry(a, b);
        path.indexes = {a, b};
        path.count = 2;
        return path;
    }

    // Breadth-first over known entries; a itself stays unmarked, as the
    // search only ever starts from it.
    constexpr int n = ComponentTransformTable::kStreams;
    std::array<bool, n> marked{};
    std::deque<ComponentTransformPath> queue;
    ComponentTransformPath start;
    start.indexes[0] = a;
    start.count = 1;
    queue.push_back(start);
    bool found = false;
    while (!queue.empty() && !found) {
        const ComponentTransformPath current = queue.front();
        queue.pop_front();
        const int x = current.indexes[current.count - 1];
        for (int y = 0; y < n && !found; ++y) {
            if (!table.entry(x, y).known || marked[y] || current.count >= n)
                continue;
            ComponentTransformPath extended = current;
            extended.indexes[extended.count++] = y;
            if (y == b) {
                path = extended;
                found = true;
            } else {
                marked[y] = true;
                queue.push_back(extended);
            }
        }
    }
    if (!found)
        return ComponentTransformPath();

    // Compose along the chain: R := R_E R, t := R_E t + t_E.
    RigidTransform result;
    for (int k = 1; k < path.count; ++k) {
        const ComponentTransform& e = table.entry(path.indexes[k - 1], path.indexes[k]);
        RigidTransform next;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double sum = 0;
                for (int m = 0; m < 3; ++m)
                    sum += e.rotation[i * 3 + m] * result.rotation[m * 3 + j];
                next.rotation[i * 3 + j] = sum;
            }
            double t = e.translation[i];
            for (int m = 0; m < 3; ++m)
                t += e.rotation[i * 3 + m] * result.translation[m];
            next.translation[i] = t;
        }
        result = next;
    }
    out = result;
    return path;
}

bool HVCalibration::setRgbToDepthTransform(const std::array<double, 9>& rotation,
                                           const std::array<double, 3>& translation)
{
    stereo.rotation = rotation;
    stereo.translation = translation;
    ComponentTransformTable::setTransform(transforms, 2, 5, rotation.data(), translation.data(), true, 1.0);
    return true;
}
