#include "testsupport/synthetic/SyntheticScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "testsupport/synthetic/Rounding.h"

namespace synthetic {
namespace {

constexpr double kEpsilon = 1e-9;

// Hash of a lattice point, in [0, 1).
double latticeValue(std::int64_t ix, std::int64_t iy, std::uint64_t salt)
{
    std::uint64_t x = static_cast<std::uint64_t>(ix) * 0x9e3779b97f4a7c15ULL ^
                      static_cast<std::uint64_t>(iy) * 0xc2b2ae3d27d4eb4fULL ^ salt * 0x165667b19e3779f9ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) * 0x1.0p-53;
}

// The lattice values at the corners of the cell a noise layer last looked
// up. A cell spans tens of pixels, so the next pixel is mostly in the same
// one, and the values are hashed again only when the cell changes.
struct LatticeCell {
    std::int64_t x = 0, y = 0;
    std::uint64_t salt = 0;
    bool known = false;
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;

    void lookUp(std::int64_t cellX, std::int64_t cellY, std::uint64_t cellSalt)
    {
        if (known && cellX == x && cellY == y && cellSalt == salt)
            return;
        x = cellX;
        y = cellY;
        salt = cellSalt;
        known = true;
        a = latticeValue(x, y, salt);
        b = latticeValue(x + 1, y, salt);
        c = latticeValue(x, y + 1, salt);
        d = latticeValue(x + 1, y + 1, salt);
    }
};

// Smooth value noise in [0, 1) at the given cell size, `last` the layer's
// last cell.
[[gnu::always_inline]] inline double valueNoise(double u, double v, double cell, std::uint64_t salt,
                                                LatticeCell& last)
{
    const double fu = u / cell;
    const double fv = v / cell;
    const double iu = std::floor(fu);
    const double iv = std::floor(fv);
    double tu = fu - iu;
    double tv = fv - iv;
    tu = tu * tu * (3.0 - 2.0 * tu);
    tv = tv * tv * (3.0 - 2.0 * tv);
    last.lookUp(static_cast<std::int64_t>(iu), static_cast<std::int64_t>(iv), salt);
    return (last.a * (1 - tu) + last.b * tu) * (1 - tv) + (last.c * (1 - tu) + last.d * tu) * tv;
}

// Signed distance to an axis-aligned box: negative inside.
double boxSignedDistance(const Vec3& p, const Vec3& lo, const Vec3& hi)
{
    double outside = 0.0;
    double inside = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        const double centre = 0.5 * (lo[i] + hi[i]);
        const double q = std::abs(p[i] - centre) - 0.5 * (hi[i] - lo[i]);
        outside += std::max(q, 0.0) * std::max(q, 0.0);
        inside = std::max(inside, q);
    }
    return std::sqrt(outside) + std::min(inside, 0.0);
}

double cylinderSignedDistance(const Vec3& p, const SyntheticScene::Cylinder& c)
{
    const double radial = std::hypot(p[0] - c.x, p[1] - c.y) - c.radius;
    const double axial = std::abs(p[2] - 0.5 * (c.zMin + c.zMax)) - 0.5 * (c.zMax - c.zMin);
    const double outside = std::hypot(std::max(radial, 0.0), std::max(axial, 0.0));
    return outside + std::min(std::max(radial, axial), 0.0);
}

// The intersection tests below report the distance along the ray and
// leave the normal to the caller: castRay builds a SurfaceHit once, for the
// nearest surface, instead of once for every surface a ray meets.

// Where the ray enters a solid box: the distance and the axis of the face.
bool enterSolidBox(const SyntheticScene::Box& box, const Vec3& o, const Vec3& d, double& distance, int& axis)
{
    double tNear = -std::numeric_limits<double>::infinity();
    double tFar = std::numeric_limits<double>::infinity();
    int nearAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-15) {
            if (o[i] < box.min[i] || o[i] > box.max[i])
                return false;
            continue;
        }
        double t0 = (box.min[i] - o[i]) / d[i];
        double t1 = (box.max[i] - o[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > tNear) {
            tNear = t0;
            nearAxis = i;
        }
        tFar = std::min(tFar, t1);
    }
    if (nearAxis < 0 || tNear > tFar || tNear <= kEpsilon)
        return false;
    distance = tNear;
    axis = nearAxis;
    return true;
}

// Where a ray from inside the box [lo, hi] leaves it: the distance and the
// axis of the face.
bool leaveBoxFromInside(const Vec3& lo, const Vec3& hi, const Vec3& o, const Vec3& d, double& distance, int& axis)
{
    double best = std::numeric_limits<double>::infinity();
    int bestAxis = -1;
    for (int i = 0; i < 3; ++i) {
        double t = std::numeric_limits<double>::infinity();
        if (d[i] > 1e-15)
            t = (hi[i] - o[i]) / d[i];
        else if (d[i] < -1e-15)
            t = (lo[i] - o[i]) / d[i];
        if (t < best) {
            best = t;
            bestAxis = i;
        }
    }
    if (bestAxis < 0 || best <= kEpsilon)
        return false;
    distance = best;
    axis = bestAxis;
    return true;
}

// The unit normal of a box face across `axis`, facing the ray's origin.
Vec3 faceNormal(int axis, const Vec3& d)
{
    // Built whole rather than stored into by index: a store at a varying
    // index, read back as a pair, stalls the processor.
    const double sign = d[axis] > 0 ? -1.0 : 1.0;
    return TooN::makeVector(axis == 0 ? sign : 0.0, axis == 1 ? sign : 0.0, axis == 2 ? sign : 0.0);
}

// Where the ray first meets the cylinder's side or caps.
bool enterCylinder(const SyntheticScene::Cylinder& c, const Vec3& o, const Vec3& d, double& distance, Vec3& normal)
{
    // 0: no hit yet, 1: the side at `best`, 2: a cap at `best`.
    int surface = 0;
    double best = 0.0;
    double capSign = 0.0;
    const double ox = o[0] - c.x;
    const double oy = o[1] - c.y;
    const double a = d[0] * d[0] + d[1] * d[1];
    if (a > 1e-18) {
        const double b = 2.0 * (ox * d[0] + oy * d[1]);
        const double k = ox * ox + oy * oy - c.radius * c.radius;
        const double disc = b * b - 4.0 * a * k;
        if (disc >= 0.0 && k > 0.0) {
            const double t = (-b - std::sqrt(disc)) / (2.0 * a);
            const double z = o[2] + t * d[2];
            if (z >= c.zMin && z <= c.zMax && t > kEpsilon) {
                best = t;
                surface = 1;
            }
        }
    }
    auto cap = [&](double zPlane, double sign) {
        if (std::abs(d[2]) < 1e-15)
            return;
        if ((sign > 0 && o[2] <= zPlane) || (sign < 0 && o[2] >= zPlane))
            return;
        const double t = (zPlane - o[2]) / d[2];
        const double x = ox + t * d[0];
        const double y = oy + t * d[1];
        if (x * x + y * y <= c.radius * c.radius && t > kEpsilon && (surface == 0 || t < best)) {
            best = t;
            surface = 2;
            capSign = sign;
        }
    };
    cap(c.zMax, 1.0);
    cap(c.zMin, -1.0);
    if (surface == 0)
        return false;
    distance = best;
    if (surface == 1)
        normal = TooN::makeVector((ox + best * d[0]) / c.radius, (oy + best * d[1]) / c.radius, 0.0);
    else
        normal = TooN::makeVector(0.0, 0.0, capSign);
    return true;
}

// Base colours of the materials, RGB in [0, 1].
constexpr std::array<std::array<double, 3>, 11> kMaterials = {{
    {0.82, 0.78, 0.70}, // walls
    {0.55, 0.40, 0.28}, // wooden floor
    {0.90, 0.90, 0.88}, // ceiling
    {0.60, 0.35, 0.20}, // table
    {0.25, 0.45, 0.70}, // blue
    {0.75, 0.25, 0.22}, // red
    {0.35, 0.60, 0.30}, // green
    {0.85, 0.70, 0.25}, // yellow
    {0.45, 0.45, 0.50}, // grey
    {0.65, 0.50, 0.70}, // violet
    {0.80, 0.80, 0.76}, // painted corridor wall (faint texture)
}};

constexpr int kFaintWall = 10;

} // namespace

std::optional<SceneKind> sceneKindFromName(const std::string& name)
{
    if (name == "room")
        return SceneKind::Room;
    if (name == "table-top")
        return SceneKind::TableTop;
    if (name == "studio")
        return SceneKind::Studio;
    if (name == "corridor")
        return SceneKind::Corridor;
    return std::nullopt;
}

const char* sceneKindName(SceneKind kind)
{
    switch (kind) {
    case SceneKind::Room: return "room";
    case SceneKind::TableTop: return "table-top";
    case SceneKind::Studio: return "studio";
    case SceneKind::Corridor: return "corridor";
    }
    return "room";
}

SyntheticScene::SyntheticScene(SceneKind kind) : kind_(kind)
{
    switch (kind) {
    case SceneKind::Room: buildRoom(); break;
    case SceneKind::TableTop: buildTableTop(); break;
    case SceneKind::Studio: buildStudio(); break;
    case SceneKind::Corridor: buildCorridor(); break;
    }
    boundSolids();
}

// Most rays pass far from most furniture: a ray whose line misses a solid's
// bounding sphere is not tested against the solid. The spheres are 1 % and
// a micrometre larger than the solids' own, far more than the rounding of
// either test, so every ray that meets a solid is still tested and the
// nearest hit is the one the full tests find.
void SyntheticScene::boundSolids()
{
    const auto bound = [](const Vec3& centre, double radius) {
        const double padded = radius * 1.01 + 1e-6;
        return Bound{centre, padded * padded};
    };
    bounds_.clear();
    for (const Box& box : boxes_)
        bounds_.push_back(bound(0.5 * (box.min + box.max), 0.5 * TooN::norm(box.max - box.min)));
    for (const Cylinder& c : cylinders_) {
        const double halfHeight = 0.5 * (c.zMax - c.zMin);
        bounds_.push_back(bound(TooN::makeVector(c.x, c.y, c.zMin + halfHeight),
                                std::sqrt(c.radius * c.radius + halfHeight * halfHeight)));
    }
}

void SyntheticScene::buildRoom()
{
    using TooN::makeVector;
    // The furniture is placed without symmetry, so that depth alone pins
    // down every degree of freedom of the camera.
    boxes_ = {
        {makeVector(-2.5, -2.0, 0.0), makeVector(2.5, 2.0, 2.6), true, 0},
        {makeVector(0.3, -0.5, 0.0), makeVector(1.5, 0.4, 0.75), false, 3},    // table
        {makeVector(-2.5, 0.6, 0.0), makeVector(-1.9, 1.8, 1.9), false, 4},    // cabinet
        {makeVector(0.55, -0.3, 0.75), makeVector(0.85, 0.0, 1.05), false, 5}, // box on the table
        {makeVector(1.6, 1.2, 0.0), makeVector(2.1, 1.8, 0.45), false, 6},     // low chest
        {makeVector(2.3, -1.2, 0.9), makeVector(2.5, -0.2, 1.6), false, 9},    // shelf on the far wall
    };
    cylinders_ = {
        {-0.9, -1.3, 0.30, 0.0, 1.0, 7},  // barrel
        {1.2, 0.15, 0.09, 0.75, 1.0, 8},  // vase on the table
        {0.0, 1.5, 0.15, 0.0, 2.6, 8},    // pillar
    };
    viewCentre_ = makeVector(-0.6, 0.2, 1.45);
    lookTarget_ = makeVector(0.9, -0.1, 0.85);
}

void SyntheticScene::buildTableTop()
{
    using TooN::makeVector;
    boxes_ = {
        {makeVector(-3.0, -3.0, 0.0), makeVector(3.0, 3.0, 3.0), true, 0},
        {makeVector(-0.6, -0.45, 0.0), makeVector(0.6, 0.45, 0.72), false, 3},   // table
        {makeVector(-0.3, -0.2, 0.72), makeVector(-0.05, 0.05, 0.92), false, 4}, // box
        {makeVector(0.1, 0.1, 0.72), makeVector(0.35, 0.3, 0.82), false, 5},     // flat box
        {makeVector(-1.5, 1.2, 0.0), makeVector(-0.9, 1.6, 1.2), false, 9},      // cupboard behind
    };
    cylinders_ = {
        {0.25, -0.2, 0.07, 0.72, 0.95, 6},
        {-0.35, 0.25, 0.05, 0.72, 0.85, 7},
        {0.45, 0.32, 0.035, 0.72, 1.0, 8},
    };
    viewCentre_ = makeVector(0.0, 0.0, 0.72);
    lookTarget_ = makeVector(0.0, 0.0, 0.8);
}

void SyntheticScene::buildStudio()
{
    using TooN::makeVector;
    // A small room furnished on the side the camera looks at: the far wall
    // stands about 1.7 m from the camera and the far corners 2.4 m, so a
    // depth camera that stops at 2.8 m sees nearly all of it. Asymmetric
    // furniture at several depths pins down every degree of freedom.
    boxes_ = {
        {makeVector(-1.6, -1.5, 0.0), makeVector(1.6, 1.5, 2.5), true, 0},
        {makeVector(0.35, -0.45, 0.0), makeVector(1.05, 0.35, 0.74), false, 3},  // table
        {makeVector(0.45, -0.3, 0.74), makeVector(0.7, -0.05, 0.96), false, 5},  // box on the table
        {makeVector(0.2, 1.05, 0.0), makeVector(1.0, 1.5, 1.8), false, 4},       // cabinet
        {makeVector(1.15, -1.3, 0.0), makeVector(1.6, -0.6, 0.55), false, 6},    // low chest
        {makeVector(1.45, -0.1, 0.95), makeVector(1.6, 0.8, 1.5), false, 9},     // shelf on the far wall
        {makeVector(1.57, -1.1, 1.1), makeVector(1.6, -0.5, 1.7), false, 5},     // picture
    };
    cylinders_ = {
        {0.6, -1.05, 0.25, 0.0, 0.9, 7},   // barrel
        {0.85, 0.15, 0.07, 0.74, 1.0, 8},  // vase on the table
        {1.25, 0.75, 0.05, 0.0, 1.6, 8},   // lamp stand
        {1.25, 0.75, 0.18, 1.6, 1.85, 7},  // lamp shade
        {-0.3, 1.2, 0.2, 0.0, 0.5, 6},     // plant pot
    };
    viewCentre_ = makeVector(-0.1, 0.0, 1.35);
    lookTarget_ = makeVector(1.6, 0.0, 0.95);
}

void SyntheticScene::buildCorridor()
{
    using TooN::makeVector;
    // The corridor's walls (material kFaintWall) show only a faint,
    // repeating pattern; the doors, their frames and a few objects
    // along the walls are the only strong features, as in a real corridor.
    boxes_ = {
        {makeVector(-4.0, -1.0, 0.0), makeVector(4.0, 1.0, 2.5), true, kFaintWall},
        {makeVector(-2.9, -1.0, 0.0), makeVector(-2.0, -0.96, 2.05), false, 3}, // door, right wall
        {makeVector(0.6, -1.0, 0.0), makeVector(1.5, -0.96, 2.05), false, 4},   // door, right wall
        {makeVector(-0.8, 0.96, 0.0), makeVector(0.1, 1.0, 2.05), false, 3},    // door, left wall
        {makeVector(2.5, 0.96, 0.0), makeVector(3.4, 1.0, 2.05), false, 9},     // door, left wall
        {makeVector(-1.6, 0.6, 0.0), makeVector(-1.1, 1.0, 0.45), false, 6},   // bench
        {makeVector(1.9, -1.0, 0.3), makeVector(2.6, -0.9, 0.9), false, 8},    // radiator
        {makeVector(-3.99, -0.6, 0.0), makeVector(-3.6, 0.2, 1.1), false, 5},  // cupboard at the far end
        {makeVector(3.6, -0.3, 0.0), makeVector(3.99, 0.5, 0.8), false, 4},    // crate at the near end
        {makeVector(-0.3, -1.0, 1.3), makeVector(0.3, -0.98, 1.7), false, 5},  // notice board
    };
    cylinders_ = {
        {-0.2, 0.8, 0.15, 0.0, 0.6, 7},   // bin
        {1.0, 0.9, 0.07, 0.0, 0.6, 5},    // extinguisher
        {-3.2, -0.7, 0.2, 0.0, 1.1, 6},   // plant
    };
    viewCentre_ = makeVector(0.0, 0.0, 1.5);
    lookTarget_ = makeVector(2.0, 0.0, 1.3);
}

std::optional<SurfaceHit> SyntheticScene::castRay(const Vec3& origin, const Vec3& direction) const
{
    return castRay(origin, direction, kAllSolids);
}

std::optional<SurfaceHit> SyntheticScene::castRay(const Vec3& origin, const Vec3& direction,
                                                  SolidSet candidates) const
{
    // The nearest surface so far: a box face (its axis) or a cylinder (its
    // normal). Ties go to the lower primitive index.
    int nearest = -1;
    double nearestDistance = 0.0;
    int nearestAxis = -1;
    Vec3 cylinderNormal = TooN::Zeros;
    const auto nearer = [&](double distance) { return nearest < 0 || distance < nearestDistance; };
    const auto candidate = [&](int index) { return index >= 64 || ((candidates >> index) & 1u) != 0; };
    // The squared distance of the ray's line from a bound's centre, times
    // |direction|^2, against the bound's radius likewise scaled.
    const double lengthSquared = direction * direction;
    const auto misses = [&](const Bound& bound) {
        const Vec3 toCentre = bound.centre - origin;
        const double along = toCentre * direction;
        return (toCentre * toCentre) * lengthSquared - along * along > bound.radiusSquared * lengthSquared;
    };
    const int boxCount = static_cast<int>(boxes_.size());
    double distance = 0.0;
    int axis = -1;
    for (int i = 0; i < boxCount; ++i) {
        const Box& box = boxes_[static_cast<std::size_t>(i)];
        const bool met = box.seenFromInside
                             ? leaveBoxFromInside(box.min, box.max, origin, direction, distance, axis)
                             : candidate(i) && !misses(bounds_[static_cast<std::size_t>(i)]) &&
                                   enterSolidBox(box, origin, direction, distance, axis);
        if (met && nearer(distance)) {
            nearest = i;
            nearestDistance = distance;
            nearestAxis = axis;
        }
    }
    Vec3 normal = TooN::Zeros;
    for (int i = 0; i < static_cast<int>(cylinders_.size()); ++i) {
        const int index = boxCount + i;
        if (candidate(index) && !misses(bounds_[static_cast<std::size_t>(index)]) &&
            enterCylinder(cylinders_[static_cast<std::size_t>(i)], origin, direction, distance, normal) &&
            nearer(distance)) {
            nearest = index;
            nearestDistance = distance;
            nearestAxis = -1;
            cylinderNormal = normal;
        }
    }
    // One object returned on every path, so that it is built in place.
    std::optional<SurfaceHit> hit;
    if (nearest < 0)
        return hit;
    hit.emplace();
    hit->distance = nearestDistance;
    hit->normal = nearestAxis >= 0 ? faceNormal(nearestAxis, direction) : cylinderNormal;
    hit->primitive = nearest;
    // origin + distance * direction, element by element as TooN forms it.
    for (int k = 0; k < 3; ++k)
        hit->point[k] = origin[k] + nearestDistance * direction[k];
    descendIntoRecess(*hit, direction);
    return hit;
}

// A ray's line stays farther than r from a bound's centre c (at distance
// |c| > r from the origin) when its angle with c exceeds asin(r / |c|); a
// ray within the cone's half angle of the axis makes an angle with c at
// least the axis line's angle less the half angle. A solid is left out only
// when that bound clears the sphere by a micro-radian, thousands of times
// the rounding of castRay's own test, so no ray that test would let through
// is lost.
SyntheticScene::SolidSet SyntheticScene::solidsNearCone(const Vec3& origin, const Vec3& axis,
                                                        double halfAngle) const
{
    constexpr double kMarginRadians = 1e-6;
    const int boxCount = static_cast<int>(boxes_.size());
    const int solidCount = std::min(boxCount + static_cast<int>(cylinders_.size()), 64);
    SolidSet near = 0;
    for (int i = 0; i < solidCount; ++i) {
        if (i < boxCount && boxes_[static_cast<std::size_t>(i)].seenFromInside)
            continue;
        const Bound& bound = bounds_[static_cast<std::size_t>(i)];
        const Vec3 toCentre = bound.centre - origin;
        const double distance = TooN::norm(toCentre);
        const double radius = std::sqrt(bound.radiusSquared);
        if (distance > radius) {
            const double lineAngle = std::atan2(TooN::norm(toCentre ^ axis), std::abs(toCentre * axis));
            if (lineAngle - halfAngle > std::asin(radius / distance) + kMarginRadians)
                continue;
        }
        near |= SolidSet{1} << i;
    }
    return near;
}

// A ray that meets a solid box's top face over a recess goes on into the
// hollow and stops at its walls or bottom.
void SyntheticScene::descendIntoRecess(SurfaceHit& hit, const Vec3& direction) const
{
    if (hit.normal[2] < 0.5 || hit.primitive >= static_cast<int>(boxes_.size()))
        return;
    for (const Recess& recess : recesses_) {
        const Vec3& p = hit.point;
        if (std::abs(p[2] - recess.max[2]) > 1e-9 || p[0] <= recess.min[0] || p[0] >= recess.max[0] ||
            p[1] <= recess.min[1] || p[1] >= recess.max[1])
            continue;
        double distance = 0.0;
        int axis = -1;
        if (!leaveBoxFromInside(recess.min, recess.max, p, direction, distance, axis))
            return;
        hit.distance += distance;
        hit.normal = faceNormal(axis, direction);
        hit.point = p + distance * direction;
        return;
    }
}

double SyntheticScene::distanceToSurface(const Vec3& p) const
{
    double best = std::numeric_limits<double>::infinity();
    for (const Box& box : boxes_)
        best = std::min(best, std::abs(boxSignedDistance(p, box.min, box.max)));
    for (const Cylinder& cylinder : cylinders_)
        best = std::min(best, std::abs(cylinderSignedDistance(p, cylinder)));
    // A recess's walls and bottom; the box's top over it still counts, which
    // only points above the hollow's opening can notice.
    for (const Recess& recess : recesses_)
        best = std::min(best, std::abs(boxSignedDistance(p, recess.min, recess.max)));
    return best;
}

SyntheticScene::Recess tableTopPit()
{
    using TooN::makeVector;
    return {makeVector(-0.54, -0.35, 0.69), makeVector(-0.42, -0.05, 0.72)};
}

void SyntheticScene::printTags(std::vector<PrintedTag> tags)
{
    tags_ = std::move(tags);
    tagFronts_.clear();
    for (const PrintedTag& tag : tags_)
        tagFronts_.push_back(tag.right ^ tag.up);
}

std::optional<CVD::Rgb<unsigned char>> SyntheticScene::printedTagColour(const SurfaceHit& hit) const
{
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        const PrintedTag& tag = tags_[i];
        const Vec3& front = tagFronts_[i];
        // Only the surface the tag is printed on, seen from its front: the
        // facing first, which most surfaces fail without the offset.
        if (hit.normal * front < 0.9)
            continue;
        const Vec3 offset = hit.point - tag.centre;
        if (std::abs(offset * front) > 1e-6)
            continue;
        const double cell = tag.size / 8.0;
        // Column and row of the cell, 0 to 7 over the black border; the
        // margin is -1 and 8. Row 0 is the top. Their floors lie in [-1, 8]
        // exactly when the positions lie in [-1, 9): the bounds first, so
        // that only a hit on the print pays for the rounding.
        const double across = (offset * tag.right) / cell + 4.0;
        const double down = 4.0 - (offset * tag.up) / cell;
        if (!(across >= -1.0 && across < 9.0 && down >= -1.0 && down < 9.0))
            continue;
        const int column = static_cast<int>(std::floor(across));
        const int row = static_cast<int>(std::floor(down));
        const bool margin = row < 0 || row > 7 || column < 0 || column > 7;
        const bool data = row > 0 && row < 7 && column > 0 && column < 7;
        const int bit = 35 - ((row - 1) * 6 + column - 1);
        const bool white = margin || (data && ((tag.code >> bit) & 1u) != 0);
        // Paper white and printed black, not quite saturated, so that
        // colour noise does not clip.
        const unsigned char value = white ? 225 : 30;
        return CVD::Rgb<unsigned char>(value, value, value);
    }
    return std::nullopt;
}

CVD::Rgb<unsigned char> SyntheticScene::shade(const SurfaceHit& hit) const
{
    if (!tags_.empty())
        if (const auto printed = printedTagColour(hit))
            return *printed;
    const int boxCount = static_cast<int>(boxes_.size());
    const bool isBox = hit.primitive < boxCount;
    int material = 0;
    double u = 0.0, v = 0.0;
    const Vec3& p = hit.point;
    const Vec3& n = hit.normal;
    bool stripedWall = false;
    if (isBox) {
        const Box& box = boxes_[static_cast<std::size_t>(hit.primitive)];
        material = box.material;
        if (box.seenFromInside && n[2] > 0.5)
            material = 1; // floor
        else if (box.seenFromInside && n[2] < -0.5)
            material = 2; // ceiling
        else if (box.seenFromInside)
            stripedWall = stripePeriod_ > 0.0;
    } else {
        material = cylinders_[static_cast<std::size_t>(hit.primitive - boxCount)].material;
    }
    // Surface coordinates in metres: the two axes across the face, or the
    // arc length and height on a cylinder's side.
    if (std::abs(n[2]) > 0.5) {
        u = p[0];
        v = p[1];
    } else if (isBox) {
        u = std::abs(n[0]) > 0.5 ? p[1] : p[0];
        v = p[2];
    } else {
        const Cylinder& c = cylinders_[static_cast<std::size_t>(hit.primitive - boxCount)];
        u = std::atan2(p[1] - c.y, p[0] - c.x) * c.radius;
        v = p[2];
    }
    const auto salt = static_cast<std::uint64_t>(hit.primitive * 8 + (n[0] > 0.5) + 2 * (n[1] > 0.5) + 4 * (n[2] > 0.5));
    // Coarse blotches, fine grain and a tile grid give texture at every scale
    // the trackers look at.
    // Per thread: frames are rendered on several at once.
    thread_local LatticeCell coarseCell, fineCell, tintCell;
    const double coarse = valueNoise(u, v, 0.17, salt, coarseCell);
    const double fine = valueNoise(u, v, 0.035, salt + 1000, fineCell);
    const double tint = valueNoise(u, v, 0.3, salt + 2000, tintCell);
    const bool grid = remainderOfQuarter(std::abs(u) + 1000.0) < 0.012 || remainderOfQuarter(std::abs(v) + 1000.0) < 0.012;
    double pattern = (grid ? 0.35 : 1.0) * (0.45 + 0.35 * coarse + 0.2 * fine);
    if (material == kFaintWall) {
        // Painted plaster: faint blotches and a soft stripe every 0.4 m,
        // the same all along the wall.
        const double stripe = 0.5 + 0.5 * std::cos(2.0 * 3.14159265358979323846 * u / 0.4);
        pattern = 0.8 + 0.06 * coarse + 0.03 * fine + 0.06 * stripe;
    }
    if (stripedWall) {
        // Sharp-edged stripes of equal width over a faint grain.
        const double phase = u / stripePeriod_ - std::floor(u / stripePeriod_);
        pattern = (phase < 0.5 ? 0.3 : 1.0) * (0.9 + 0.1 * fine);
    }

    static const Vec3 key = TooN::unit(TooN::makeVector(0.4, 0.3, 0.85));
    static const Vec3 fill = TooN::unit(TooN::makeVector(-0.6, -0.7, 0.2));
    const double light = 0.35 + 0.5 * std::max(0.0, n * key) + 0.25 * std::max(0.0, n * fill);

    const auto& base = kMaterials[static_cast<std::size_t>(material) % kMaterials.size()];
    auto channel = [&](int i) {
        const double shift = 0.85 + 0.3 * (i == 0 ? tint : (i == 1 ? 1.0 - tint : 0.5 + 0.5 * (tint - 0.5)));
        const double value = 255.0 * base[static_cast<std::size_t>(i)] * pattern * light * shift;
        return static_cast<unsigned char>(std::clamp(roundToLong(value), 0L, 255L));
    };
    return CVD::Rgb<unsigned char>(channel(0), channel(1), channel(2));
}

} // namespace synthetic
