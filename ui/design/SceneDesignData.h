#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <TooN/se3.h>

// A triangle mesh of a design model: float triples of positions and normals,
// 32-bit triangle indices and coloured parts, each a range [first, end) of
// the index list.
struct DesignMesh {
    struct Part {
        std::array<float, 3> colour{0.75f, 0.75f, 0.75f};
        std::uint32_t first = 0;
        std::uint32_t end = 0;
    };
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> indices;
    std::vector<Part> parts;
};

// Points the user picked to align a design to the scan (float triples).
struct DesignPickList {
    std::vector<std::array<float, 3>> points;
};

// The design model aligned to a scan: whether an alignment is present and the
// design's pose in scan coordinates (design to scan), the mesh, and the six
// pick lists of the alignment (three on the scan side, then three on the
// design side).
struct SceneDesignData {
    static constexpr int kPickListsPerSide = 3;

    bool hasAlignment = false;
    TooN::SE3<double> alignmentPose;
    // Folder of the design-comparison cache files; empty when the scan has none.
    std::string cacheFolder;
    DesignMesh mesh;
    std::array<DesignPickList, 2 * kPickListsPerSide> picks;

    const DesignPickList& pickList(bool designSide, int index) const
    {
        return picks[static_cast<std::size_t>((designSide ? kPickListsPerSide : 0) + index)];
    }
};
