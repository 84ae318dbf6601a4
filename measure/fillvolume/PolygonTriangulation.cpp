/*
 * Turns an outline into a flat list of triangle corners through the GEOS C API. The outline loses
 * its repeated points, is closed into a ring, becomes a polygon, and must pass a validity check
 * before it is triangulated; each triangle is then read back as three points. Geometries sit in
 * owners that free them when a step throws. The GEOS context is kept in the volume, so later calls
 * with the same volume reuse it.
 */
#include "measure/fillvolume/FillVolumeMeasurement.h"

#include <memory>

#include <geos_c.h>

#include "core/InternalError.h"
#include "core/Tlog.h"

namespace fillvolume {

namespace {

// The deleter stored with the handle ends the context when its last owner goes. A GEOS context
// must not be used by two threads at once.
GEOSContextHandle_t contextFor(FillVolume& volume)
{
    if (!volume.triangulationContext) {
        GEOSContextHandle_t handle = GEOS_init_r();
        if (handle == nullptr)
            GS_RAISE_INTERNAL_ERROR("Triangulation context not available", 402);
        volume.triangulationContext =
            std::shared_ptr<void>(handle, [](void* h) { GEOS_finish_r(static_cast<GEOSContextHandle_t>(h)); });
    }
    return static_cast<GEOSContextHandle_t>(volume.triangulationContext.get());
}

// Owns one geometry; frees it on every way out.
class OwnedGeometry {
public:
    // The context is only borrowed and must outlive this object, since the destructor needs it to
    // free the geometry.
    OwnedGeometry(GEOSContextHandle_t context, GEOSGeometry* geometry) : mContext(context), mGeometry(geometry) {}
    ~OwnedGeometry()
    {
        if (mGeometry != nullptr)
            GEOSGeom_destroy_r(mContext, mGeometry);
    }
    // Releasing the source leaves it null, so only one of the two destructors frees the geometry.
    OwnedGeometry(OwnedGeometry&& other) noexcept : mContext(other.mContext), mGeometry(other.release()) {}
    OwnedGeometry(const OwnedGeometry&) = delete;
    OwnedGeometry& operator=(const OwnedGeometry&) = delete;

    GEOSGeometry* get() const { return mGeometry; }
    // Hands the geometry to a call that takes ownership of it.
    GEOSGeometry* release()
    {
        GEOSGeometry* geometry = mGeometry;
        mGeometry = nullptr;
        return geometry;
    }

private:
    GEOSContextHandle_t mContext;
    GEOSGeometry* mGeometry;
};

// Compares x and y exactly and ignores z; the first point of a run stays. A, B, B, C, A becomes A,
// B, C. Equal points that are not neighbours remain.
std::vector<Point> distinctInOrder(const std::vector<Point>& polygon)
{
    std::vector<Point> distinct;
    for (const Point& p : polygon)
        if (distinct.empty() || distinct.back()[0] != p[0] || distinct.back()[1] != p[1])
            distinct.push_back(p);
    // An outline that already ends on its first point loses that end, because makePolygon adds the
    // closing point itself. The size test keeps front() and back() off an empty vector.
    while (distinct.size() > 1 && distinct.back()[0] == distinct.front()[0] && distinct.back()[1] == distinct.front()[1])
        distinct.pop_back();
    return distinct;
}

OwnedGeometry makePolygon(GEOSContextHandle_t context, const std::vector<Point>& outline)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context, static_cast<unsigned>(outline.size() + 1), 2);
    if (sequence == nullptr)
        GS_RAISE_INTERNAL_ERROR("Triangulation outline not created", 403);
    // A ring must end on its starting point, so the index runs one past the end and wraps: four
    // points fill positions 0 to 4, with 4 repeating point 0. An empty outline would divide by
    // zero; the caller's minimum of three rules that out.
    for (std::size_t i = 0; i <= outline.size(); ++i) {
        const Point& p = outline[i % outline.size()];
        GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), p[0], p[1]);
    }
    // The ring takes the sequence, and the polygon the ring, whether or not
    // they could be made.
    OwnedGeometry ring(context, GEOSGeom_createLinearRing_r(context, sequence));
    if (ring.get() == nullptr)
        GS_RAISE_INTERNAL_ERROR("Fill-volume outline is not a closed ring", 404);
    OwnedGeometry polygon(context, GEOSGeom_createPolygon_r(context, ring.release(), nullptr, 0));
    if (polygon.get() == nullptr)
        GS_RAISE_INTERNAL_ERROR("Fill-volume outline is not a polygon", 405);
    return polygon;
}

void appendTriangle(GEOSContextHandle_t context, const GEOSGeometry* triangle, std::vector<Point>& out)
{
    const GEOSGeometry* ring = GEOSGetExteriorRing_r(context, triangle);
    const GEOSCoordSequence* sequence = ring != nullptr ? GEOSGeom_getCoordSeq_r(context, ring) : nullptr;
    if (sequence == nullptr)
        GS_RAISE_INTERNAL_ERROR("Triangulation gave a triangle without corners", 406);
    // A triangle's ring holds four coordinates, the last repeating the first, so three are read.
    // The corners lie in the plane, hence z is 0.
    for (unsigned k = 0; k < 3; ++k) {
        double x = 0.0, y = 0.0;
        GEOSCoordSeq_getXY_r(context, sequence, k, &x, &y);
        out.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
    }
}

} // namespace

std::vector<Point> triangulatePolygon(FillVolume& volume, const std::vector<Point>& polygon)
{
    const std::vector<Point> outline = distinctInOrder(polygon);
    if (outline.size() < 3)
        GS_RAISE_INTERNAL_ERROR("Fill-volume outline needs three distinct points", 401);
    GEOSContextHandle_t context = contextFor(volume);
    OwnedGeometry shape = makePolygon(context, outline);
    // GEOS answers 1 for valid, 0 for invalid and 2 when the check itself fails, so comparing with
    // 1 refuses both other cases.
    if (GEOSisValid_r(context, shape.get()) != 1) {
        Tlog::line().markError() << "Fill-volume outline refused: it crosses itself" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Fill-volume outline crosses itself", 407);
    }
    OwnedGeometry triangles(context, GEOSConstrainedDelaunayTriangulation_r(context, shape.get()));
    if (triangles.get() == nullptr)
        GS_RAISE_INTERNAL_ERROR("Fill-volume outline could not be triangulated", 408);
    std::vector<Point> vertices;
    // A failed count is -1; clamping it stops the cast from asking for an enormous reserve, and
    // the loop then does not run.
    const int count = GEOSGetNumGeometries_r(context, triangles.get());
    vertices.reserve(static_cast<std::size_t>(std::max(count, 0)) * 3);
    for (int i = 0; i < count; ++i)
        appendTriangle(context, GEOSGetGeometryN_r(context, triangles.get(), i), vertices);
    return vertices;
}

} // namespace fillvolume
