/*
 * Provides fixed input for comparing point writers: three synthetic frames, one set of extraction
 * settings and a table of output cases. A test can extract points from variedFrames with
 * variedExtraction, write them once per entry of writerCases and reduce each file to a number with
 * fnv1a. Nothing here is random, so the input is the same on every run.
 */
#pragma once

// A few export frames with everything the writers treat specially: depth
// holes and jumps, the key colour, distinct colours, a turned and scaled
// pose, a lens-distortion ray map; and the file every writer makes of them.

#include <cstdint>
#include <string>
#include <vector>

#include <TooN/so3.h>

#include "scene/io/PointCloudExport.h"

namespace exporttest {

inline ExportFrame variedFrame(int index)
{
    // Sizes grow with the index, 24 x 18, 28 x 20 and 32 x 22, so using one frame's size for
    // another shows.
    const int w = 24 + 4 * index;
    const int h = 18 + 2 * index;
    ExportFrame frame;
    frame.pose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.1 * index, -0.05, 0.2)),
                                    TooN::makeVector(30.0 * index, -12.5, 400.0), 1.0 + 0.01 * index);
    frame.intrinsics = {300.0f + 5.0f * index, 310.0f, (w - 1) / 2.0f + 0.3f, (h - 1) / 2.0f - 0.2f};
    frame.depth.resize(CVD::ImageRef(w, h));
    frame.color.resize(CVD::ImageRef(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const CVD::ImageRef at(x, y);
            // In frame 0 this hits (0, 0); in frame 1 it hits (1, 1), as 7+3+1 = 11, which is also
            // the key-colour pixel.
            const bool hole = (x * 7 + y * 3 + index) % 11 == 0;
            const bool step = x > w / 2;
            // Depth rises by 3 per column but by 403 at the middle: in frame 0 between x = 12 and
            // x = 13.
            frame.depth[at] = hole ? 0 : static_cast<unsigned short>(900 + 3 * x + 2 * y + (step ? 400 : 0));
            frame.color[at] = CVD::Rgb<unsigned char>(static_cast<unsigned char>(10 * x), static_cast<unsigned char>(7 * y),
                                                      static_cast<unsigned char>(40 * index + 3));
        }
    frame.color[CVD::ImageRef(1, 1)] = CVD::Rgb<unsigned char>(0, 255, 0);
    // Only the middle frame has a ray map; the others leave it empty, so both paths run in one
    // export.
    if (index == 1) {
        frame.rays.resize(CVD::ImageRef(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float u = (x - frame.intrinsics[2]) / frame.intrinsics[0];
                const float v = (y - frame.intrinsics[3]) / frame.intrinsics[1];
                const float r2 = u * u + v * v;
                frame.rays[CVD::ImageRef(x, y)] = TooN::makeVector(u * (1.0f + 0.1f * r2), v * (1.0f + 0.1f * r2));
            }
    }
    // Above the largest depth made here, 900+93+42+400 = 1435 in frame 2, so this limit removes no
    // point.
    frame.maxDepthMm = 1600.0f;
    return frame;
}

inline std::vector<ExportFrame> variedFrames()
{
    return {variedFrame(0), variedFrame(1), variedFrame(2)};
}

// One case of the writers: a file (or, multi-file, a folder) and how it is made.
struct WriterCase {
    std::string name;
    TarnSerializationFormat format;
    PointWriteOptions options;
    bool multiFile = false;
};

// Entries that stop after the options keep multiFile false; the last two set it and name a folder.
inline std::vector<WriterCase> writerCases()
{
    PointWriteOptions precise;
    precise.highPrecision = true;
    PointWriteOptions normals;
    normals.includeNormals = true;
    PointWriteOptions fssr;
    fssr.forFSSR = true;
    PointWriteOptions cyclone;
    cyclone.forCyclone = true;
    return {
        {"xyzrgb.pts", SerializePts, {}},
        {"xyzirgb.pts", SerializePtsVariant1, precise},
        {"xyzi.pts", SerializePtsVariant2, cyclone},
        {"grid.ptx", SerializePtx, {}},
        {"points.obj", SerializeObj, normals},
        {"float.ply", SerializePly, {}},
        {"double.ply", SerializePly, precise},
        {"normals.ply", SerializePly, normals},
        {"fssr.ply", SerializePly, fssr},
        {"points.las", SerializeLas, {}},
        {"frames-ply", SerializePly, {}, true},
        {"frames-ptx", SerializePtx, precise, true},
    };
}

inline PointExtractionSettings variedExtraction()
{
    PointExtractionSettings settings;
    settings.outputTransform = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 0.3)),
                                                 TooN::makeVector(5.0, 6.0, 7.0));
    settings.unitScale = 10.0;
    settings.percentage = 70;
    settings.trimNoColorPoints = true;
    return settings;
}

// FNV-1a over a file's bytes: enough to tell two writers' outputs apart.
inline std::uint64_t fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 1469598103934665603ull;
    // The bytes are taken as unsigned char: a sign-extended 0xFF would flip the upper bits of the
    // hash too.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace exporttest
