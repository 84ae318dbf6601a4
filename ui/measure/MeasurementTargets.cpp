/*
 * Finds what lies nearest to a picked point, among scene annotations, control targets or the
 * corners and tags of a key frame, and computes the foot of a point on a plane or cylinder. The
 * searches walk their whole list and keep no state between calls. Distances are compared with a
 * strict "less than", so the earliest of equally near entries wins, and nothing in reach gives -1,
 * a null pointer or the untouched default result.
 */
#include "ui/measure/MeasurementTargets.h"

#include <cmath>
#include <limits>

#include "ui/measure/ScenePrimitive.h"

namespace measurement_targets {

namespace {

const SceneAnnotationUnfinished* asUnfinished(const SceneAnnotation& annotation)
{
    return dynamic_cast<const SceneAnnotationUnfinished*>(&annotation);
}

// Bit 0 of the options stands for point 0 and bit 1 for point 1: options 2 with index 1 is true,
// with index 0 false. The range is tested before the shift, which would be undefined for a
// negative count; an index such as -1 therefore excludes nothing.
bool offeredFor(const SceneAnnotation& annotation, int pointIndex)
{
    return pointIndex >= 0 && pointIndex < 2 && (annotation.measurementTargetOptions & (1u << pointIndex)) != 0;
}

// The distance by which an annotation of the kind is near p, or none.
double reachDistance(const SceneAnnotation& annotation, int kind, const TooN::Vector<3, double>& p)
{
    // Infinity fails both reach tests of the caller, so it means "not a candidate" without a
    // separate flag.
    constexpr double kFar = std::numeric_limits<double>::infinity();
    if (kind != kPlane)
        return norm(annotation.position() - p);
    const auto* primitive = dynamic_cast<const ScenePrimitivePlane*>(&annotation);
    if (primitive == nullptr || !primitive->plane.valid)
        return kFar;
    // A plane is measured at its foot point, not at its annotation position: p is projected into
    // the plane, must land on a covered cell, and the distance is the one along the normal.
    const PlaneFrame frame(primitive->plane);
    const TooN::Vector<2, double> uv = frame.toPlane(p);
    if (!coversPlanePoint(primitive->plane, uv[0], uv[1]))
        return kFar;
    return norm(frame.toWorld(uv[0], uv[1]) - p);
}

} // namespace

// The unfinished type is tested first, so it wins over whatever kind() returns. Kind 0 is reported
// as a point.
int kindOf(const SceneAnnotation& annotation)
{
    if (asUnfinished(annotation) != nullptr)
        return kUnfinished;
    const int kind = annotation.kind();
    return kind == 0 ? kPoint : kind;
}

// Tells whether the cell under (u, v) belongs to the detected region. With an origin of 10 and a
// cell size of 5, u = 8 gives floor(-0.4) = -1, while truncation would give cell 0.
bool coversPlanePoint(const DetectedPlane& plane, double u, double v)
{
    const CellQuadtree& cells = plane.coveredCells;
    // Written as negated comparisons so that a cell size that is not a number is refused along
    // with zero and negative ones.
    if (cells.nodes.empty() || !(cells.cellSizeX > 0.0) || !(cells.cellSizeY > 0.0))
        return false;
    // Rounded down, not toward zero: a point less than a cell before the
    // map's origin lies beside the covered region, not in its first cell.
    const double x = std::floor((u - cells.originX) / cells.cellSizeX);
    const double y = std::floor((v - cells.originY) / cells.cellSizeY);
    // The upper bounds are exclusive. Testing before the casts keeps NaN and values too large for
    // 32 bits from being converted.
    if (!(x >= cells.x0 && x < cells.x1 && y >= cells.y0 && y < cells.y1))
        return false;
    return cells.payloadAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) > 0;
}

// Returns a row of the set, counting null entries too, so it can index set.annotations directly.
// Annotations already offered for the other point are skipped, so both ends do not get the same
// one.
int findNearestOfType(const SceneAnnotationSet& set, int kind, const TooN::Vector<3, double>& p, int otherPointIndex)
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t row = 0; row < set.annotations.size(); ++row) {
        const SceneAnnotation* annotation = set.annotations[row].get();
        if (annotation == nullptr || kindOf(*annotation) != kind || offeredFor(*annotation, otherPointIndex))
            continue;
        const double distance = reachDistance(*annotation, kind, p);
        // Planes reach up to and including 200 mm, the others below it.
        const bool inReach = kind == kPlane ? distance <= kAnnotationReach : distance < kAnnotationReach;
        if (inReach && distance < bestDistance) {
            best = static_cast<int>(row);
            bestDistance = distance;
        }
    }
    return best;
}

// Rows come in the order of the set, not by distance. Planes, cylinders and unfinished annotations
// are left out.
std::vector<int> indicesNear(const SceneAnnotationSet& set, const TooN::Vector<3, double>& p)
{
    std::vector<int> rows;
    for (std::size_t row = 0; row < set.annotations.size(); ++row) {
        const SceneAnnotation* annotation = set.annotations[row].get();
        if (annotation == nullptr)
            continue;
        const int kind = kindOf(*annotation);
        if (kind == kPlane || kind == kCylinder || kind == kUnfinished)
            continue;
        if (norm(annotation->position() - p) < kAnnotationReach)
            rows.push_back(static_cast<int>(row));
    }
    return rows;
}

// Ids are compared only within one kind, so a plane and a cylinder may share an id. The returned
// pointer shares ownership with the set.
std::shared_ptr<ScenePrimitiveBase> findPrimitive(const SceneAnnotationSet& set, int kind, std::int32_t index)
{
    if (index < 0)
        return nullptr;
    for (const std::shared_ptr<SceneAnnotation>& annotation : set.annotations) {
        auto primitive = std::dynamic_pointer_cast<ScenePrimitiveBase>(annotation);
        if (primitive && primitive->kind() == kind && primitive->id == index)
            return primitive;
    }
    return nullptr;
}

int nearestControlTarget(const std::vector<std::array<double, 3>>& positions, const TooN::Vector<3, double>& p)
{
    int best = -1;
    // Starting from the squared reach makes one comparison serve as both limit and minimum; a
    // target exactly at the limit is not taken.
    double bestSq = kControlTargetReachSq;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const double dx = positions[i][0] - p[0], dy = positions[i][1] - p[1], dz = positions[i][2] - p[2];
        const double sq = dx * dx + dy * dy + dz * dz;
        if (sq < bestSq) {
            bestSq = sq;
            best = static_cast<int>(i);
        }
    }
    return best;
}

KeyFrameTargets nearestKeyFrameTargets(const std::vector<PixelPoint>& corners,
                                       const std::vector<std::pair<int, PixelPoint>>& tagCentres, PixelPoint pick)
{
    const auto squaredDistance = [&pick](const PixelPoint& q) {
        const float dx = q[0] - pick[0], dy = q[1] - pick[1];
        return dx * dx + dy * dy;
    };
    KeyFrameTargets found;
    // The best distance carries over from the corners to the tags, so a tag is reported only when
    // it is nearer than the best corner. With a corner in reach at squared distance 9, a tag at 4
    // sets both fields, and the tag is the nearer; a tag at 16 leaves only the corner.
    float bestSq = kKeyFrameReachSq;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const float sq = squaredDistance(corners[i]);
        if (sq < bestSq) {
            bestSq = sq;
            found.cornerIndex = static_cast<int>(i);
        }
    }
    for (const auto& [id, centre] : tagCentres) {
        const float sq = squaredDistance(centre);
        if (sq < bestSq) {
            bestSq = sq;
            found.tagId = id;
        }
    }
    return found;
}

// Going to plane coordinates drops the distance from the plane, so the way back yields the
// perpendicular foot. The covered region is not consulted.
TooN::Vector<3, double> footOnPlane(const PlaneParameters& plane, const TooN::Vector<3, double>& q)
{
    const PlaneFrame frame(plane);
    const TooN::Vector<2, double> uv = frame.toPlane(q);
    return frame.toWorld(uv[0], uv[1]);
}

// The two surface coordinates do not hold the distance from the axis, so converting them back puts
// the point on the cylinder's surface.
TooN::Vector<3, double> footOnCylinder(const CylinderParameters& cylinder, const TooN::Vector<3, double>& q)
{
    const CylinderFrame frame(cylinder);
    const TooN::Vector<2, double> ah = frame.toCylinder(q);
    return frame.toWorld(ah[0], ah[1]);
}

} // namespace measurement_targets
