#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/ThreadSafeBufferAllocator.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "scene/measure/PrimitiveFrames.h"

namespace primitive_samples {

using CVD::ImageRef;

// A key frame looking along +z from `position` (the origin unless given) at
// the world plane n . X = 1500 mm, tilted 25 degrees about y: 640 x 480
// (fx = fy = 525), levels 0 to 7, with its normal pyramid.
struct PlaneView {
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    ThreadSafeBufferAllocator allocator;
    TooN::Vector<3, double> normal;
    TooN::Vector<3, double> position = TooN::Zeros;
    double offset = 1500.0;   // of the plane from the camera
    CVD::Image<unsigned short> depth[8];
    CVD::Image<unsigned short> intensity[8];
    CVD::Image<unsigned short> record;
    Quince q{TooN::SIM3<double>()};

    explicit PlaneView(const TooN::Vector<3, double>& cameraPosition = TooN::Zeros, double tiltDegrees = 25)
        : normal(TooN::makeVector(std::sin(tiltDegrees * M_PI / 180), 0.0, std::cos(tiltDegrees * M_PI / 180))),
          position(cameraPosition)
    {
        offset -= normal * position;
        for (int l = 0; l < 8; ++l) {
            depth[l] = planeDepth(l);
            intensity[l] = CVD::Image<unsigned short>(depth[l].size(), 100);
        }
        record = planeDepth(1);
        Quince::DerivedImageInputs in;
        in.intensity = intensity;
        in.depth = depth;
        in.depthOfRecord = &record;
        in.levelCount = 8;
        TooN::SIM3<double> worldToCamera;
        worldToCamera.get_translation() = -position;
        q.buildDerivedImages(in, worldToCamera, camera, helper, camera, KeyFrameScore{}, allocator, sensor,
                             nullptr);
        q.computeNormalPyramid(helper, 1, false, allocator, nullptr);
    }

    CVD::Image<unsigned short> planeDepth(int level) const
    {
        const ImageRef size(640 >> level, 480 >> level);
        const double f = 525.0 / (1 << level);
        const double cx = (319.5 + 0.5) / (1 << level) - 0.5;
        const double cy = (239.5 + 0.5) / (1 << level) - 0.5;
        CVD::Image<unsigned short> image(size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const TooN::Vector<3, double> ray = TooN::makeVector((x - cx) / f, (y - cy) / f, 1.0);
                // Rays towards the horizon of a steep plane see nothing.
                const double depth = offset / (normal * ray);
                image[ImageRef(x, y)] = depth > 0 && depth < 8000 ? static_cast<unsigned short>(std::lround(depth)) : 0;
            }
        return image;
    }

    // The seen plane, oriented like the measured normals (towards the
    // camera), its point where the optical axis meets it, moved along the
    // normal by `shift`.
    PlaneParameters seenPlane(double shift = 0) const
    {
        PlaneParameters plane;
        plane.valid = true;
        plane.normal = -normal;
        plane.point = centre() - shift * normal;
        return plane;
    }

    // Where the optical axis meets the plane (world).
    TooN::Vector<3, double> centre() const { return position + TooN::makeVector(0.0, 0.0, offset / normal[2]); }
};

// A column of radius 300 mm standing 1500 mm ahead of a key frame at the
// origin (axis along y), depth 0 where a ray misses it.
struct ColumnView {
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(CVD::ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    ThreadSafeBufferAllocator allocator;
    double distance = 1500;
    double radius = 300;
    CVD::Image<unsigned short> depth[8];
    CVD::Image<unsigned short> intensity[8];
    CVD::Image<unsigned short> record;
    Quince q{TooN::SIM3<double>()};

    ColumnView()
    {
        for (int l = 0; l < 8; ++l) {
            depth[l] = columnDepth(l);
            intensity[l] = CVD::Image<unsigned short>(depth[l].size(), 100);
        }
        record = columnDepth(1);
        Quince::DerivedImageInputs in;
        in.intensity = intensity;
        in.depth = depth;
        in.depthOfRecord = &record;
        in.levelCount = 8;
        q.buildDerivedImages(in, TooN::SIM3<double>(), camera, helper, camera, KeyFrameScore{}, allocator, sensor,
                             nullptr);
        q.computeNormalPyramid(helper, 1, false, allocator, nullptr);
    }

    CVD::Image<unsigned short> columnDepth(int level) const
    {
        const CVD::ImageRef size(640 >> level, 480 >> level);
        const double f = 525.0 / (1 << level);
        const double cx = (319.5 + 0.5) / (1 << level) - 0.5;
        CVD::Image<unsigned short> image(size, 0);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                // (t rx)^2 + (t - distance)^2 = radius^2, nearest root.
                const double rx = (x - cx) / f;
                const double a = rx * rx + 1;
                const double disc = distance * distance - a * (distance * distance - radius * radius);
                if (disc > 0)
                    image[CVD::ImageRef(x, y)] = static_cast<unsigned short>(std::lround((distance - std::sqrt(disc)) / a));
            }
        return image;
    }

    CylinderParameters cylinder(bool inward) const
    {
        CylinderParameters c;
        c.valid = true;
        c.radius = radius;
        c.axisPoint = TooN::makeVector(0.0, 0.0, distance);
        c.axisDirection = TooN::makeVector(0.0, 1.0, 0.0);
        c.inward = inward;
        return c;
    }
    TooN::Vector<3, double> onSurface(double degrees, double height) const
    {
        const double t = degrees * M_PI / 180;
        return TooN::makeVector(radius * std::sin(t), height, distance - radius * std::cos(t));
    }
};

} // namespace primitive_samples
