#pragma once

#include <cstdint>
#include <vector>

#include <TooN/sim3.h>

// A triangle mesh of the scan surface that the engine holds in client memory
// for the 3D view: three floats of position and of normal per vertex and
// 32-bit triangle indices. `pose` maps world points into the mesh's frame.
// Read on the render thread only while the scan's busy state is held.
struct EngineSurfaceMesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> indices;
    TooN::SIM3<double> pose;

    // A mesh whose arrays disagree is not drawn: drawing it would read past
    // the ends.
    bool isDrawable() const
    {
        const std::size_t vertices = positions.size() / 3;
        if (indices.empty() || positions.size() % 3 != 0 || normals.size() != positions.size())
            return false;
        if (indices.size() % 3 != 0)
            return false;
        for (std::uint32_t index : indices)
            if (index >= vertices)
                return false;
        return true;
    }
};
