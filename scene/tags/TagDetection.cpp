/*
 * Finds AprilTags in a grey image and places them in 3D from a depth image. Detection yields
 * observations in pixel coordinates; placement takes each one on its own, collects the depth
 * points in a window around the centre, fits a plane to them and intersects viewing rays with that
 * plane. The tag's points thus come from the plane, not from single depth readings, which bridges
 * small holes. When a step gives up, the tag is returned with its id but not localised.
 */
#include "scene/tags/TagDetection.h"

#include <algorithm>
#include <cmath>

#include <TooN/SVD.h>

#include "imaging/CityBlockDistance.h"
#include "platform/AprilTags.h"

namespace {

int roundHalfAway(float value) { return static_cast<int>(std::lround(value)); }

struct Plane {
    double a = 0, b = 0, c = 0, d = 0;  // a x + b y + c z = d, (a, b, c) a unit vector
};

// When reweight() rejects a point it clears used rather than erasing the point, and later rounds
// skip it.
struct WindowPoint {
    TooN::Vector<3, double> p;
    bool used = true;
};

// Least-squares plane through the used points (smallest singular vector of
// the centred points).
bool fitPlane(const std::vector<WindowPoint>& points, Plane& plane)
{
    TooN::Vector<3, double> mean = TooN::Zeros;
    int n = 0;
    for (const auto& wp : points)
        if (wp.used) {
            mean += wp.p;
            ++n;
        }
    if (n < 3)
        return false;
    mean /= n;
    TooN::Matrix<3, 3, double> scatter = TooN::Zeros;
    for (const auto& wp : points)
        if (wp.used) {
            const TooN::Vector<3, double> q = wp.p - mean;
            scatter += q.as_col() * q.as_row();
        }
    TooN::SVD<3, 3, double> svd(scatter);
    TooN::Vector<3, double> normal = svd.get_VT()[2];
    // Written as a negation so that a NaN normal is rejected as well.
    if (!(normal * normal > 0.0))
        return false;
    normal /= std::sqrt(normal * normal);
    // Face the camera: depth grows along +z, so c > 0 for a visible plane.
    if (normal * mean < 0.0)
        normal = -normal;
    // The least-squares plane passes through the mean, so d is the normal's dot product with it.
    plane = {normal[0], normal[1], normal[2], normal * mean};
    return std::isfinite(plane.d);
}

// Drops points farther from the plane than max(minDistance, factor x the
// median distance); false when too few remain.
bool reweight(std::vector<WindowPoint>& points, const Plane& plane, double minDistance, double factor)
{
    std::vector<double> distances;
    for (const auto& wp : points)
        if (wp.used)
            distances.push_back(std::abs(plane.a * wp.p[0] + plane.b * wp.p[1] + plane.c * wp.p[2] - plane.d));
    if (distances.empty())
        return false;
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    // With a minimum of 5 and a factor of 1.1, a median of 2 gives a limit of 5, and a median of
    // 10 gives 11. The floor keeps repeated rounds on a flat tag from eating into good points.
    const double limit = std::max(minDistance, factor * distances[distances.size() / 2]);
    int kept = 0;
    for (auto& wp : points) {
        if (!wp.used)
            continue;
        wp.used = std::abs(plane.a * wp.p[0] + plane.b * wp.p[1] + plane.c * wp.p[2] - plane.d) <= limit;
        kept += wp.used ? 1 : 0;
    }
    return kept >= 3;
}

// x and y must lie within the map and be non-negative, as the cast truncates towards zero; only
// the right and lower neighbours are clamped.
TooN::Vector<2, float> bilinear(const CVD::SubImage<TooN::Vector<2, float>>& map, float x, float y)
{
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, map.size().x - 1);
    const int y1 = std::min(y0 + 1, map.size().y - 1);
    const float fx = x - x0;
    const float fy = y - y0;
    const auto& a = map[CVD::ImageRef(x0, y0)];
    const auto& b = map[CVD::ImageRef(x1, y0)];
    const auto& c = map[CVD::ImageRef(x0, y1)];
    const auto& d = map[CVD::ImageRef(x1, y1)];
    return (1 - fy) * ((1 - fx) * a + fx * b) + fy * ((1 - fx) * c + fx * d);
}

LocalisedTag localiseOne(const CVD::SubImage<unsigned short>& depth,
                         const CVD::SubImage<TooN::Vector<2, float>>& map, const TagObservation& tag, float minFacing,
                         bool robust)
{
    LocalisedTag out;
    out.id = tag.tagId;
    const int w = std::min(depth.size().x, map.size().x);
    if (tag.imageSize.x <= 0 || w <= 0)
        return out;
    const float s = static_cast<float>(w) / static_cast<float>(tag.imageSize.x);
    // The half-pixel shifts map pixel centres to pixel centres. With s = 0.25, 639.5 becomes 640 *
    // 0.25 - 0.5 = 159.5 and rounds to 160.
    const int cx = roundHalfAway((tag.centre[0] + 0.5f) * s - 0.5f);
    const int cy = roundHalfAway((tag.centre[1] + 0.5f) * s - 0.5f);
    if (cx <= 2 || cy <= 2 || cx >= depth.size().x - 3 || cy >= depth.size().y - 3)
        return out;
    // Half the window is 2.5% of the width, at most 15: a width of 320 gives 8 and a 17-pixel
    // window, while 80 gives 2, whose 5 pixels fail the minimum of 7 below.
    const int f = std::min(static_cast<int>(0.025f * static_cast<float>(w) + 0.5f), 15);
    const int x0 = std::max(0, cx - f);
    const int y0 = std::max(0, cy - f);
    const int x1 = std::min(std::min(depth.size().x, map.size().x) - 1, cx + f);
    const int y1 = std::min(std::min(depth.size().y, map.size().y) - 1, cy + f);
    const int ww = x1 - x0 + 1;
    const int wh = y1 - y0 + 1;
    if (ww < 7 || wh < 7)
        return out;

    std::vector<WindowPoint> points;
    CVD::Image<int> distance(CVD::ImageRef(ww, wh));
    for (int y = 0; y < wh; ++y) {
        for (int x = 0; x < ww; ++x) {
            const unsigned short z = depth[CVD::ImageRef(x0 + x, y0 + y)];
            // Seeds for the distance transform: 0 at a measured pixel, 1 in a hole.
            distance[CVD::ImageRef(x, y)] = z != 0 ? 0 : 1;
            if (z == 0)
                continue;
            const auto& ray = map[CVD::ImageRef(x0 + x, y0 + y)];
            points.push_back({TooN::makeVector<double>(ray[0] * z, ray[1] * z, z), true});
        }
    }
    if (points.size() <= 20)
        return out;
    CVD::cityBlockDistance(distance, 1, true);
    int largest = 0;
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x)
            largest = std::max(largest, distance[CVD::ImageRef(x, y)]);
    // A hole too large for the window rejects the tag: for 17 pixels the limit is 6.8, so a
    // distance of 7 is too much.
    if (static_cast<float>(largest) > 0.4f * static_cast<float>(std::max(ww, wh)))
        return out;

    Plane plane;
    if (!fitPlane(points, plane))
        return out;
    if (robust) {
        for (int round = 0; round < 3; ++round) {
            // Each round works on a copy, so a failed one leaves the last good plane in place.
            std::vector<WindowPoint> trial = points;
            Plane refined;
            if (!reweight(trial, plane, 5.0, 1.1) || !fitPlane(trial, refined))
                break;
            points = std::move(trial);
            plane = refined;
        }
    }
    // c is the cosine between the unit normal and the optical axis; a minFacing of 0.5 rejects
    // tilts beyond 60 degrees.
    if (plane.c < minFacing)
        return out;

    const auto at = [&](float x, float y) -> TooN::Vector<3, float> {
        if (x < 0 || y < 0 || x > map.size().x - 1.01f || y > map.size().y - 1.01f)
            return TooN::Zeros;
        const TooN::Vector<2, float> uv = bilinear(map, x, y);
        // A point on the ray is t * (u, v, 1); putting it into the plane equation gives t, which
        // is also its depth. For a plane with c = 1 and d = 1000 and a ray of (0.1, 0), the point
        // is (100, 0, 1000).
        const double t = plane.d / (plane.a * uv[0] + plane.b * uv[1] + plane.c);
        return TooN::makeVector<float>(static_cast<float>(t * uv[0]), static_cast<float>(t * uv[1]),
                                       static_cast<float>(t));
    };
    for (int k = 0; k < 4; ++k)
        out.points[k] = at(tag.corners[k][0], tag.corners[k][1]);
    out.points[4] = at(tag.centre[0], tag.centre[1]);
    out.localised = true;
    return out;
}

} // namespace

void detectTagsInImage(const CVD::SubImage<unsigned char>& image, std::vector<TagObservation>& observations)
{
    observations.clear();
    AprilTags::TagDetector& detector = AprilTags::detector36h11OfThisThread();
    AprilTags::GreyImageView view{image.data(), image.size().x, image.size().y, image.stride()};
    for (const AprilTags::TagDetection& detection : detector.extractTags(view)) {
        if (!detection.good)
            continue;
        TagObservation observation;
        observation.tagId = detection.id;
        // localiseOne() needs this to scale the centre to the depth image; a width of 0 leaves the
        // tag unplaced.
        observation.imageSize = image.size();
        for (int k = 0; k < 4; ++k)
            observation.corners[k] = TooN::makeVector(detection.p[k].first, detection.p[k].second, 0.0f);
        observation.centre = TooN::makeVector(detection.cxy.first, detection.cxy.second, 0.0f);
        observations.push_back(observation);
    }
}

void localiseTagsByPlaneFit(const CVD::SubImage<unsigned short>& depth,
                            const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                            const std::vector<TagObservation>& observations, float minFacing, bool robust,
                            std::vector<LocalisedTag>& tags)
{
    tags.clear();
    tags.reserve(observations.size());
    for (const TagObservation& observation : observations)
        tags.push_back(localiseOne(depth, unprojection, observation, minFacing, robust));
}
