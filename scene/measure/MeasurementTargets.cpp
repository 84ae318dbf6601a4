/*
 * Finds what a measurement end can attach to by linear searches for the nearest candidate within
 * reach. The annotation searches sort records by kindOf() and let NearestSearch apply the shared
 * rules, with planes measured along their normal over covered cells and other kinds by position.
 * Control targets and key-frame corners and tags have their own searches, which start from the
 * reach as the best distance so far. The last two functions project a point onto a plane or
 * cylinder. No state is kept between calls.
 */
#include "scene/measure/MeasurementTargets.h"

#include <cmath>
#include <limits>
#include <optional>

#include "scene/measure/ScenePrimitive.h"

namespace measurement_targets {

namespace {

bool offeredFor(const SceneAnnotation& annotation, int pointIndex)
{
    // Bit 0 stands for point 0 and bit 1 for point 1, so options 2 means offered for point 1 only.
    // The range test also keeps a negative index out of the shift; for such an index nothing
    // counts as offered.
    return pointIndex >= 0 && pointIndex < 2 && (annotation.measurementTargetOptions & (1u << pointIndex)) != 0;
}

// The distance by which a plane is near p (|s| along its unit normal, with
// p over a covered cell), or none. The cheap distance comes first: most
// planes of a scan are far from a pick.
std::optional<double> planeReach(const SceneAnnotation& annotation, const TooN::Vector<3, double>& p)
{
    const auto* primitive = dynamic_cast<const ScenePrimitivePlane*>(&annotation);
    if (primitive == nullptr || !primitive->plane.valid)
        return std::nullopt;
    const DetectedPlane& plane = primitive->plane;
    const double normalLength = norm(plane.normal);
    if (!(normalLength > 0.0))
        return std::nullopt;
    // Dividing by the length allows a normal that is not of unit length: with normal (0, 0, 2) and
    // p 150 above the plane, the product 300 gives 150.
    const double s = std::abs((p - plane.point) * plane.normal) / normalLength;
    // The negated comparison also drops a NaN distance, which s > kAnnotationReach would let
    // through.
    if (!(s <= kAnnotationReach))
        return std::nullopt;
    const TooN::Vector<2, double> uv = PlaneFrame(plane).toPlane(p);
    if (!coversPlanePoint(plane, uv[0], uv[1]))
        return std::nullopt;
    return s;
}

// Keeps, per kind, the nearest annotation within reach; ties go to the
// earlier row. Point-like kinds compare squared distances.
class NearestSearch {
public:
    NearestSearch(const TooN::Vector<3, double>& p, int otherPointIndex) : mP(p), mOther(otherPointIndex) {}

    // The caller passes a separate best for each kind. That matters because a plane's measure is a
    // distance and that of other kinds a squared distance, so the two must not be compared.
    void consider(const SceneAnnotation& annotation, int row, int kind, NearestRow& best)
    {
        // An annotation already offered for the other end is skipped, so both ends are not led to
        // the same one.
        if (offeredFor(annotation, mOther))
            return;
        double measure = 0.0;
        if (kind == kPlane) {
            const std::optional<double> s = planeReach(annotation, mP);
            if (!s)
                return;
            measure = *s;
        } else {
            const TooN::Vector<3, double> d = annotation.position() - mP;
            measure = d * d;
            // Compared squared to save the root: 150 away gives 22500, below 40000. Exactly 200
            // away is out here, whereas planeReach() still accepts it.
            if (!(measure < kAnnotationReach * kAnnotationReach))
                return;
        }
        // The strict comparison keeps the earlier row on a tie; a negative row means nothing was
        // found yet, so its measure is not looked at.
        if (best.row < 0 || measure < best.measure) {
            best.row = row;
            best.measure = measure;
        }
    }

private:
    TooN::Vector<3, double> mP;
    int mOther;
};

} // namespace

int kindOf(const SceneAnnotation& annotation)
{
    const int kind = annotation.kind();
    return kind == 0 ? kPoint : kind;
}

bool coversPlanePoint(const DetectedPlane& plane, double u, double v)
{
    const CellQuadtree& cells = plane.coveredCells;
    // Cell sizes of zero or less, or NaN, are refused before they serve as divisors.
    if (cells.nodes.empty() || !(cells.cellSizeX > 0.0) || !(cells.cellSizeY > 0.0))
        return false;
    // Rounded down, not toward zero: a point less than a cell before the
    // map's origin lies beside the covered region, not in its first cell.
    const double x = std::floor((u - cells.originX) / cells.cellSizeX);
    const double y = std::floor((v - cells.originY) / cells.cellSizeY);
    // The range is tested on the doubles, since casting NaN or a value beyond the 32-bit range
    // would be undefined. x1 and y1 are exclusive. With origin 0 and cell size 50, u = -20 gives x
    // = -1, which a map starting at x0 = 0 rejects.
    if (!(x >= cells.x0 && x < cells.x1 && y >= cells.y0 && y < cells.y1))
        return false;
    return cells.payloadAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) > 0;
}

int findNearestOfType(const SceneAnnotationSet& set, int kind, const TooN::Vector<3, double>& p, int otherPointIndex)
{
    NearestSearch search(p, otherPointIndex);
    NearestRow best;
    // Null entries are passed over but still counted, so the result indexes set.annotations
    // directly.
    for (std::size_t row = 0; row < set.annotations.size(); ++row) {
        const SceneAnnotation* annotation = set.annotations[row].get();
        if (annotation != nullptr && kindOf(*annotation) == kind)
            search.consider(*annotation, static_cast<int>(row), kind, best);
    }
    return best.row;
}

NearestOfEachKind findNearestOfEachType(const SceneAnnotationSet& set, const TooN::Vector<3, double>& p,
                                        int otherPointIndex, bool withPrimitives)
{
    NearestSearch search(p, otherPointIndex);
    NearestOfEachKind found;
    for (std::size_t row = 0; row < set.annotations.size(); ++row) {
        const SceneAnnotation* annotation = set.annotations[row].get();
        if (annotation == nullptr)
            continue;
        const int kind = kindOf(*annotation);
        // Null marks kinds this search doesn't offer: unfinished and coordinate annotations, and
        // planes and cylinders without withPrimitives.
        NearestRow* best = kind == kPoint  ? &found.point
                           : kind == kPhoto ? &found.photo
                           : !withPrimitives ? nullptr
                           : kind == kPlane  ? &found.plane
                           : kind == kCylinder ? &found.cylinder
                                               : nullptr;
        if (best != nullptr)
            search.consider(*annotation, static_cast<int>(row), kind, *best);
    }
    return found;
}

std::vector<int> indicesNear(const SceneAnnotationSet& set, const TooN::Vector<3, double>& p)
{
    std::vector<int> rows;
    for (std::size_t row = 0; row < set.annotations.size(); ++row) {
        const SceneAnnotation* annotation = set.annotations[row].get();
        if (annotation == nullptr)
            continue;
        const int kind = kindOf(*annotation);
        // Coordinate annotations do pass, unlike in findNearestOfEachType(), and offers for either
        // measurement point play no part here.
        if (kind == kPlane || kind == kCylinder || kind == kUnfinished)
            continue;
        if (norm(annotation->position() - p) < kAnnotationReach)
            rows.push_back(static_cast<int>(row));
    }
    return rows;
}

std::shared_ptr<ScenePrimitiveBase> findPrimitive(const SceneAnnotationSet& set, int kind, std::int32_t index)
{
    if (index < 0)
        return nullptr;
    for (const std::shared_ptr<SceneAnnotation>& annotation : set.annotations) {
        auto primitive = std::dynamic_pointer_cast<ScenePrimitiveBase>(annotation);
        // The index is the primitive's own id, not a row in the list, and the kind must match as
        // well. The returned pointer shares ownership, so the primitive outlives its removal from
        // the set.
        if (primitive && primitive->kind() == kind && primitive->id == index)
            return primitive;
    }
    return nullptr;
}

int nearestControlTarget(const std::vector<std::array<double, 3>>& positions, const TooN::Vector<3, double>& p)
{
    int best = -1;
    // Starting at the limit lets one comparison test both reach and nearness. A target 60 away
    // (3600) is taken and a later one at 80 (6400) is not; one at exactly 100 is out of reach.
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
    float bestSq = kKeyFrameReachSq;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const float sq = squaredDistance(corners[i]);
        if (sq < bestSq) {
            bestSq = sq;
            found.cornerIndex = static_cast<int>(i);
        }
    }
    // bestSq carries over from the corners, so a tag must beat the chosen corner. With a corner at
    // 5 px (25), a tag at 6 px (36) is ignored, while one at 3 px (9) is reported along with the
    // corner, which stays set.
    for (const auto& [id, centre] : tagCentres) {
        const float sq = squaredDistance(centre);
        if (sq < bestSq) {
            bestSq = sq;
            found.tagId = id;
        }
    }
    return found;
}

TooN::Vector<3, double> footOnPlane(const PlaneParameters& plane, const TooN::Vector<3, double>& q)
{
    const PlaneFrame frame(plane);
    // Plane coordinates have no part along the normal, so going there and back drops q's offset
    // from the plane.
    const TooN::Vector<2, double> uv = frame.toPlane(q);
    return frame.toWorld(uv[0], uv[1]);
}

TooN::Vector<3, double> footOnCylinder(const CylinderParameters& cylinder, const TooN::Vector<3, double>& q)
{
    const CylinderFrame frame(cylinder);
    // Only angle and height are kept; q's distance from the axis is dropped, and the way back puts
    // the point at the cylinder's radius.
    const TooN::Vector<2, double> ah = frame.toCylinder(q);
    return frame.toWorld(ah[0], ah[1]);
}

} // namespace measurement_targets
