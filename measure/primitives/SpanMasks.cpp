/*
 * Finds the connected image regions in which a key frame's depth and normals agree with a detected
 * plane or cylinder. The primitive is moved into the camera frame once, so the pixels can be
 * tested as measured. A shared scan then visits the detection level in row order, hands each
 * usable pixel's camera point and normal to the primitive's own surface test, and feeds the
 * accepted pixels to a union-find structure. When the scan is over, the components that are large
 * enough are cut into row spans and appended to the caller's list, whose earlier entries stay.
 */
#include "measure/primitives/SpanMasks.h"

#include <cmath>
#include <functional>
#include <numeric>

#include <TooN/sim3.h>

#include "measure/primitives/KeyFrameLevel.h"
#include "measure/primitives/PrimitiveRefit.h"
#include "scene/Quince.h"

namespace PrimitiveDetection {

namespace {

// The key frame's world-to-camera rigid part in single precision, the
// rotation re-orthonormalised; the pose's scale is left out.
struct CameraRigid {
    TooN::Matrix<3, 3, double> rotation;
    TooN::Vector<3, double> translation;

    explicit CameraRigid(const Quince& keyFrame)
    {
        const TooN::SIM3<double>& pose = keyFrame.mPose;
        const TooN::Matrix<3, 3, double>& r = pose.get_rotation().get_matrix();
        TooN::Matrix<3, 3, float> single;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                single[i][j] = static_cast<float>(r[i][j]);
        // Runs after the narrowing to float, since rounding the entries can leave the rows
        // slightly off unit length and off square.
        orthonormaliseRows(single);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                rotation[i][j] = single[i][j];
            translation[i] = static_cast<float>(pose.get_translation()[i]);
        }
    }

    TooN::Vector<3, double> point(const TooN::Vector<3, double>& p) const { return rotation * p + translation; }
    // Normals and axes take the rotation only; adding the translation would change their length
    // and heading.
    TooN::Vector<3, double> direction(const TooN::Vector<3, double>& d) const { return rotation * d; }
};

// Pixels kept by the inlier test, in row order, with their 4-connected
// component: a pixel joins its left neighbour in the row and the pixel
// above it.
class PixelComponents {
public:
    explicit PixelComponents(CVD::ImageRef size)
        : mWidth(size.x), mIndexOf(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), -1)
    {
    }

    // Looks only left and up, so pixels must arrive row by row, left to right, and once each. In
    // another order, neighbours added later would not be joined.
    void add(std::int32_t x, std::int32_t y)
    {
        const auto index = static_cast<std::int32_t>(mPixels.size());
        mPixels.push_back({x, y, x + 1});
        // A new pixel starts as its own root. This entry must exist before join, which looks up
        // the root of index.
        mParent.push_back(index);
        mIndexOf[offset(x, y)] = index;
        // The x > 0 test matters: for x = 0 the offset would land on the last pixel of the row
        // above and join opposite image borders.
        if (x > 0 && mIndexOf[offset(x - 1, y)] >= 0)
            join(index, mIndexOf[offset(x - 1, y)]);
        if (y > 0 && mIndexOf[offset(x, y - 1)] >= 0)
            join(index, mIndexOf[offset(x, y - 1)]);
    }

    // Regions of at least minPixels pixels, cut into spans; pixels arrive in
    // row order, so each component's pixels are already sorted.
    void appendRegions(std::uint64_t minPixels, std::vector<SpanRegion>& regions)
    {
        // Slots are indexed by root, so a slot stays empty unless its pixel is a root. The regions
        // come out in the order of their first pixels.
        std::vector<std::vector<std::int32_t>> members(mPixels.size());
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(mPixels.size()); ++i)
            members[static_cast<std::size_t>(root(i))].push_back(i);
        for (const std::vector<std::int32_t>& component : members) {
            if (component.empty() || component.size() < minPixels)
                continue;
            SpanRegion region;
            for (const std::int32_t i : component) {
                const RowSpan& pixel = mPixels[static_cast<std::size_t>(i)];
                // Adjacent pixels extend the open span: x = 4, 5, 6 in row 2 become 4 .. 7 (end
                // exclusive), and x = 9 in that row then opens a second span.
                if (!region.spans.empty() && region.spans.back().row == pixel.row &&
                    region.spans.back().xEnd == pixel.xBegin)
                    region.spans.back().xEnd = pixel.xEnd;
                else
                    region.spans.push_back(pixel);
            }
            regions.push_back(std::move(region));
        }
    }

private:
    std::size_t offset(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x);
    }
    std::int32_t root(std::int32_t i)
    {
        while (mParent[static_cast<std::size_t>(i)] != i) {
            // Path halving: each visited pixel is re-pointed to its grandparent, which shortens
            // later walks without changing the root.
            mParent[static_cast<std::size_t>(i)] = mParent[static_cast<std::size_t>(mParent[static_cast<std::size_t>(i)])];
            i = mParent[static_cast<std::size_t>(i)];
        }
        return i;
    }
    void join(std::int32_t a, std::int32_t b)
    {
        const std::int32_t ra = root(a);
        const std::int32_t rb = root(b);
        // The smaller index stays root, so a component's root is its first pixel in row order.
        if (ra != rb)
            mParent[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
    }

    std::int32_t mWidth;
    // Index into mPixels for each image position, -1 where no pixel was kept.
    std::vector<std::int32_t> mIndexOf;
    std::vector<RowSpan> mPixels;   // one-pixel spans
    // Parallel to mPixels; a root is its own parent.
    std::vector<std::int32_t> mParent;
};

// Visits the key frame's pixels with usable depth and keeps those the
// surface test accepts (camera point, unit measured normal or zero).
void collectSpanMask(Quince& keyFrame,
                     const std::function<bool(const TooN::Vector<3, double>&, const TooN::Vector<3, double>&)>& onSurface,
                     std::vector<SpanRegion>& regions)
{
    const PrimitiveDetectionParameters& parameters = primitiveDetectionParameters;
    const KeyFrameLevel images(keyFrame, parameters.pyramidLevel);
    PixelComponents components(images.depth.size());
    for (std::int32_t y = 0; y < images.depth.size().y; ++y) {
        for (std::int32_t x = 0; x < images.depth.size().x; ++x) {
            const CVD::ImageRef pixel(x, y);
            const TooN::Vector<3, float> stored = images.measuredNormal(pixel);
            const double lengthSquared = TooN::makeVector<double>(stored[0], stored[1], stored[2]) *
                                         TooN::makeVector<double>(stored[0], stored[1], stored[2]);
            // Stays zero when the stored normal is too short to normalise. Its cosine with the
            // surface is then 0, which only a negative minNormalCosine would let through.
            TooN::Vector<3, double> normal = TooN::Zeros;
            if (static_cast<float>(lengthSquared) > kMinNormalLengthSquared)
                normal = TooN::makeVector<double>(stored[0], stored[1], stored[2]) / std::sqrt(lengthSquared);
            const unsigned short d = images.depth[pixel];
            if (d < parameters.minDepth)
                continue;
            const TooN::Vector<3, float> x3 = images.cameraPoint(pixel, d);
            if (onSurface(TooN::makeVector<double>(x3[0], x3[1], x3[2]), normal))
                components.add(x, y);
        }
    }
    components.appendRegions(parameters.minRegionPixels, regions);
}

} // namespace

bool SpanMask::contains(std::int32_t x, std::int32_t y) const
{
    for (const SpanRegion& region : regions) {
        for (const RowSpan& span : region.spans) {
            // Ends the walk through this region only; a later region can still hold the pixel.
            // Within the row the walk goes on, because a region may have several spans there, as
            // the two arms of a U do.
            if (y < span.row)
                break;
            if (y == span.row && span.xBegin <= x && x < span.xEnd)
                return true;
        }
    }
    return false;
}

void collectPlaneSpanMask(const PlaneParameters& plane, Quince& keyFrame, std::vector<SpanRegion>& regions)
{
    const InlierCriteria& criteria = primitiveDetectionParameters.extentCriteria;
    const CameraRigid camera(keyFrame);
    const TooN::Vector<3, double> normal = camera.direction(plane.normal);
    const TooN::Vector<3, double> point = camera.point(plane.point);
    collectSpanMask(
        keyFrame,
        [&](const TooN::Vector<3, double>& x, const TooN::Vector<3, double>& measured) {
            // The distance counts on both sides of the plane, but the cosine is signed: the plane
            // normal must point the way the measured normals do, or the pixels fail.
            return std::abs((x - point) * normal) < criteria.maxDistance && normal * measured > criteria.minNormalCosine;
        },
        regions);
}

void collectCylinderSpanMask(const CylinderParameters& cylinder, Quince& keyFrame, std::vector<SpanRegion>& regions)
{
    const InlierCriteria& criteria = primitiveDetectionParameters.extentCriteria;
    const CameraRigid camera(keyFrame);
    // Only the axis is transformed. The radius carries over because the camera transform has no
    // scale, and inward because a rigid motion does not turn the surface inside out.
    CylinderParameters inCamera = cylinder;
    inCamera.axisPoint = camera.point(cylinder.axisPoint);
    inCamera.axisDirection = camera.direction(cylinder.axisDirection);
    collectSpanMask(
        keyFrame,
        [&](const TooN::Vector<3, double>& x, const TooN::Vector<3, double>& measured) {
            // The direction is already negated for an inward cylinder, so one signed cosine test
            // serves columns and pipes alike. For a point on the axis it is zero, and so is the
            // cosine.
            const SurfaceOffset surface = cylinderSurfaceOffset(inCamera, x);
            return std::abs(surface.offset) < criteria.maxDistance &&
                   surface.direction * measured > criteria.minNormalCosine;
        },
        regions);
}

} // namespace PrimitiveDetection
