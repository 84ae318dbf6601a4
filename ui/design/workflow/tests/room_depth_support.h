/*
 * Fills the scene's key frames with synthetic depth by casting one ray per pixel into a known
 * room. Each frame's level-2 rays are turned into world space, and the hit distance is stored in
 * whole millimetres. One vector per frame is appended to `hits` in the order of mQuinces, row by
 * row, so pixel (x, y) sits at y * width + x.
 */
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "core/ThreadSafeBufferAllocator.h"
#include "scene/LevelUnprojectionMap.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/synthetic/SyntheticScene.h"

struct CastPixel {
    synthetic::Vec3 point = TooN::Zeros;  // world metres
    synthetic::Vec3 normal = TooN::Zeros; // zero without a hit
};

// Level-2 depth of every key frame cast exactly against the room, with the
// hit of every pixel.
inline void castLevelTwoDepth(Scene& scene, const synthetic::SyntheticScene& room, std::vector<std::vector<CastPixel>>& hits)
{
    for (Quince* q : scene.mQuinces) {
        const LevelUnprojectionMap rays(*q->mSourceCameraHelper, 2, &ThreadSafeBufferAllocator::instance());
        CVD::Image<unsigned short> depth(rays.view.size());
        std::vector<CastPixel> frameHits;
        const TooN::Vector<3, double> origin = (q->mInversePose * TooN::makeVector(0.0, 0.0, 0.0)) / 1000.0;
        const TooN::Matrix<3> rotation = q->mInversePose.get_rotation().get_matrix();
        for (int y = 0; y < depth.size().y; ++y)
            for (int x = 0; x < depth.size().x; ++x) {
                const TooN::Vector<2, float>& ray = rays.view[CVD::ImageRef(x, y)];
                // Not normalised: the camera-space z stays 1, so a distance counted in multiples
                // of this vector is the depth along the camera axis.
                const TooN::Vector<3, double> direction = rotation * TooN::makeVector(double(ray[0]), double(ray[1]), 1.0);
                const auto hit = room.castRay(origin, direction);
                // A hit at 2.3456 m is stored as 2346. A hit at 65.535 m or beyond is stored as 0,
                // like a miss, but keeps its point and normal.
                const double millimetres = hit ? hit->distance * 1000.0 : 0.0;
                depth[CVD::ImageRef(x, y)] =
                    millimetres < 65535.0 ? static_cast<unsigned short>(std::lround(millimetres)) : 0;
                if (hit)
                    frameHits.push_back({origin + hit->distance * direction, hit->normal});
                else
                    frameHits.emplace_back();
            }
        q->mDepthPyramid[2] = depth;
        hits.push_back(frameHits);
    }
}
