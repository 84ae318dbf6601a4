/*
 * Finds how far a fitted plane or cylinder reaches around the picked point and records it as a
 * raster laid out on the surface. Each key frame first yields regions of pixels lying on the
 * surface; those holding the pick are the seeds, and reaching spreads from them to regions of
 * neighbouring key frames that see the same points. The reached regions are painted into the
 * raster, and the gaps are then filled with raster pixels that some key frame confirms when they
 * are projected back into it. The steps must keep this order, since each one reads what the one
 * before left behind. The region masks are an output as well as the raster.
 */
#include "measure/primitives/PrimitiveExtent.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include <TooN/sim3.h>

#include "measure/primitives/KeyFrameLevel.h"
#include "scene/Quince.h"
#include "sensors/BasicCamera.h"

namespace PrimitiveDetection {

namespace {

using Vec3 = TooN::Vector<3, double>;

// What differs between plane and cylinder: the region collection, the
// raster layout, the coordinates on the surface and, for a cylinder, the
// normal test of the growth.
class SurfaceModel {
public:
    virtual ~SurfaceModel() = default;
    virtual void collect(Quince& keyFrame, std::vector<SpanRegion>& regions) const = 0;
    virtual CellImageGrid makeGrid() const = 0;
    // Painting goes from world to surface coordinates and the growth goes back through toWorld, so
    // the two must be inverse to each other on the surface, or confirmed pixels would not meet the
    // painted ones. On a cylinder, x is the arc length around it and y the position along the
    // axis.
    virtual TooN::Vector<2, double> toSurface(const Vec3& world) const = 0;
    virtual Vec3 toWorld(double x, double y) const = 0;
    virtual bool normalAgrees(const KeyFrameLevel& images, const Quince& keyFrame, CVD::ImageRef pixel,
                              double x) const = 0;
};

class PlaneModel : public SurfaceModel {
public:
    explicit PlaneModel(const PlaneParameters& plane) : mPlane(plane), mFrame(plane) {}

    void collect(Quince& keyFrame, std::vector<SpanRegion>& regions) const override
    {
        collectPlaneSpanMask(mPlane, keyFrame, regions);
    }
    CellImageGrid makeGrid() const override
    {
        const PrimitiveDetectionParameters& p = primitiveDetectionParameters;
        // Puts the middle of the grid at the surface origin. The cell size is the edge of one
        // raster pixel, so 10 cells of 32 pixels at size 1 span 320 and start at -160.
        const auto origin = static_cast<float>(-(p.planeGridCells * p.planeCellSize * p.planeCellPixels * 0.5));
        const auto pixel = static_cast<float>(p.planeCellSize);
        return CellImageGrid(p.planeGridCells, p.planeGridCells, p.planeCellPixels, p.planeCellPixels, pixel, pixel,
                             origin, origin, false, false);
    }
    TooN::Vector<2, double> toSurface(const Vec3& world) const override { return mFrame.toPlane(world); }
    Vec3 toWorld(double x, double y) const override { return mFrame.toWorld(x, y); }
    bool normalAgrees(const KeyFrameLevel&, const Quince&, CVD::ImageRef, double) const override { return true; }

private:
    PlaneParameters mPlane;
    PlaneFrame mFrame;
};

class CylinderModel : public SurfaceModel {
public:
    explicit CylinderModel(const CylinderParameters& cylinder) : mCylinder(cylinder), mFrame(cylinder) {}

    void collect(Quince& keyFrame, std::vector<SpanRegion>& regions) const override
    {
        collectCylinderSpanMask(mCylinder, keyFrame, regions);
    }
    // The circumference is an exact number of cells, and the arc wraps.
    CellImageGrid makeGrid() const override
    {
        const PrimitiveDetectionParameters& p = primitiveDetectionParameters;
        const double circumference = 2 * M_PI * mCylinder.radius;
        // Rounds the circumference to whole pixels and then to the nearest number of cells. For
        // radius 50, pixel size 1 and 32 pixels per cell, 314.16 gives 314 pixels, which is 9
        // cells and 26 over; 26 exceeds 16, so 10 cells are used.
        const auto pixelsAround = static_cast<std::int32_t>(circumference / p.cylinderCellSize + 0.5);
        std::int32_t cellsAround = pixelsAround / p.cylinderCellPixels;
        if (pixelsAround % p.cylinderCellPixels > p.cylinderCellPixels / 2)
            ++cellsAround;
        // A cylinder too thin for one cell around still gets one.
        cellsAround = std::max(cellsAround, 1);
        // The pixel size is adjusted so that the whole cells close exactly around the cylinder: in
        // the example above 314.16 / 320 = 0.98. The same size is used along the axis, which keeps
        // raster pixels square.
        const auto pixel = static_cast<float>(circumference / (cellsAround * p.cylinderCellPixels));
        const auto originAlong =
            static_cast<float>(-(p.cylinderGridCellsAlongAxis * p.cylinderCellSize * p.cylinderCellPixels * 0.5));
        // The arc starts at minus half the circumference, so arc length 0 lies in the middle of
        // the raster and the seam on the opposite side.
        return CellImageGrid(cellsAround, p.cylinderGridCellsAlongAxis, p.cylinderCellPixels, p.cylinderCellPixels,
                             pixel, pixel, static_cast<float>(-M_PI * mCylinder.radius), originAlong, true, false);
    }
    TooN::Vector<2, double> toSurface(const Vec3& world) const override { return mFrame.toCylinder(world); }
    Vec3 toWorld(double x, double y) const override { return mFrame.toWorld(x, y); }
    bool normalAgrees(const KeyFrameLevel& images, const Quince& keyFrame, CVD::ImageRef pixel,
                      double arc) const override
    {
        const TooN::Vector<3, float> m = images.measuredNormal(pixel);
        const double lengthSquared = static_cast<double>(m[0]) * m[0] + static_cast<double>(m[1]) * m[1] +
                                     static_cast<double>(m[2]) * m[2];
        if (!(static_cast<float>(lengthSquared) > kMinNormalLengthSquared))
            return false;
        const Vec3 camera = TooN::makeVector<double>(m[0], m[1], m[2]) / std::sqrt(lengthSquared);
        // Taking the rotation alone leaves out the pose's scale, so the vector keeps unit length
        // and the product below is the cosine that the limit is meant for.
        const Vec3 world = keyFrame.mPose.inverse().get_rotation() * camera;
        return world * mFrame.surfaceNormalAt(arc) >= primitiveDetectionParameters.cylinderExtentMinNormalCosine;
    }

private:
    CylinderParameters mCylinder;
    CylinderFrame mFrame;
};

// The region of the list holding the pixel, searching each region's spans
// only up to the pixel's row; -1 when none. Reached regions are skipped
// when asked.
int regionHolding(const std::vector<SpanRegion>& regions, CVD::ImageRef pixel, bool skipReached)
{
    for (std::size_t r = 0; r < regions.size(); ++r) {
        if (skipReached && regions[r].reached)
            continue;
        for (const RowSpan& span : regions[r].spans) {
            // Relies on the spans being in ascending row order; with unordered spans this exit
            // would miss regions that do hold the pixel.
            if (span.row > pixel.y)
                break;
            if (span.row == pixel.y && span.xBegin <= pixel.x && pixel.x < span.xEnd)
                return static_cast<int>(r);
        }
    }
    return -1;
}

Vec3 worldPointOf(const KeyFrameLevel& images, const TooN::SIM3<double>& cameraToWorld, CVD::ImageRef pixel)
{
    const TooN::Vector<3, float> c = images.cameraPoint(pixel, images.depth[pixel]);
    return cameraToWorld * TooN::makeVector<double>(c[0], c[1], c[2]);
}

// Every second row and column of a region, with usable depth, in world
// coordinates: enough to find the neighbours' regions that see it.
std::vector<Vec3> regionSamplePoints(Quince& keyFrame, const SpanRegion& region)
{
    const PrimitiveDetectionParameters& parameters = primitiveDetectionParameters;
    const KeyFrameLevel images(keyFrame, parameters.pyramidLevel);
    const TooN::SIM3<double> cameraToWorld = keyFrame.mPose.inverse();
    std::vector<Vec3> points;
    for (const RowSpan& span : region.spans) {
        if (span.row % 2 != 0)
            continue;
        // An odd start moves up to the next even column: a span from 7 begins at 8, one from 6 at
        // 6. A region lying only on odd rows or columns gives no points and so spreads to no
        // neighbour.
        for (std::int32_t x = span.xBegin + (span.xBegin & 1); x < span.xEnd; x += 2) {
            const CVD::ImageRef pixel(x, span.row);
            if (images.depth[pixel] >= parameters.minDepth)
                points.push_back(worldPointOf(images, cameraToWorld, pixel));
        }
    }
    return points;
}

// The region must not be reached yet. The counter drops once per region, and the spreading takes a
// count of zero as a sign that the key frame has nothing left to find.
void markReached(SpanMask& mask, int region, std::int32_t keyFrame, std::vector<std::pair<std::int32_t, int>>& stack)
{
    mask.regions[static_cast<std::size_t>(region)].reached = true;
    --mask.unreachedCount;
    stack.emplace_back(keyFrame, region);
}

CVD::ImageRef levelSize(Quince& keyFrame)
{
    return keyFrame.depthImageAtLevel(primitiveDetectionParameters.pyramidLevel).size();
}

// Steps 2 to 4: seed the regions holding the picked point, spread through
// neighbours, drop what was not reached.
void collectAndSpread(const SurfaceModel& model, const Vec3& picked, const std::vector<Quince*>& keyFrames,
                      const KeyFrameNeighbourLists& neighbours, std::vector<SpanMask>& masks)
{
    std::vector<std::pair<std::int32_t, int>> stack;
    for (std::size_t k = 0; k < keyFrames.size(); ++k) {
        SpanMask mask;
        model.collect(*keyFrames[k], mask.regions);
        mask.unreachedCount = static_cast<std::int32_t>(mask.regions.size());
        // Added before the visibility test below, so that mask k belongs to key frame k even when
        // that key frame does not see the pick.
        masks.push_back(std::move(mask));
        CVD::ImageRef pixel;
        double depth = 0;
        if (!projectIntoKeyFrame(*keyFrames[k], picked, levelSize(*keyFrames[k]), pixel, depth))
            continue;
        const int region = regionHolding(masks.back().regions, pixel, false);
        if (region >= 0)
            markReached(masks.back(), region, static_cast<std::int32_t>(k), stack);
    }

    const auto keyFrameCount = static_cast<std::int32_t>(keyFrames.size());
    while (!stack.empty()) {
        const auto [k, r] = stack.back();
        stack.pop_back();
        std::vector<Vec3> points;
        bool pointsMade = false;
        const std::vector<std::int32_t> none;
        // A key frame beyond the end of the neighbour lists has no neighbours. Without any lists,
        // only the regions holding the pick itself are kept.
        const std::vector<std::int32_t>& around = static_cast<std::size_t>(k) < neighbours.size()
                                                       ? neighbours[static_cast<std::size_t>(k)]
                                                       : none;
        for (const std::int32_t j : around) {
            if (j < 0 || j >= keyFrameCount || masks[static_cast<std::size_t>(j)].unreachedCount == 0)
                continue;
            // The points are made when the first neighbour with unreached regions turns up and are
            // then shared by the others. Making them builds the key frame's ray map, which is
            // wasted work if all neighbours are finished.
            if (!pointsMade) {
                points = regionSamplePoints(*keyFrames[static_cast<std::size_t>(k)],
                                            masks[static_cast<std::size_t>(k)].regions[static_cast<std::size_t>(r)]);
                pointsMade = true;
            }
            SpanMask& target = masks[static_cast<std::size_t>(j)];
            const CVD::ImageRef size = levelSize(*keyFrames[static_cast<std::size_t>(j)]);
            for (const Vec3& point : points) {
                CVD::ImageRef pixel;
                double depth = 0;
                if (!projectIntoKeyFrame(*keyFrames[static_cast<std::size_t>(j)], point, size, pixel, depth))
                    continue;
                // Skipping reached regions puts each region on the stack at most once, which is
                // why the loop ends even though neighbour lists point both ways.
                const int region = regionHolding(target.regions, pixel, true);
                if (region >= 0)
                    markReached(target, region, j, stack);
                if (target.unreachedCount == 0)
                    break;
            }
        }
    }

    // Erasing shifts the region indices that the stack entries refer to, so it has to wait until
    // the stack is empty. Afterwards the masks stand only for surface connected to the pick.
    for (SpanMask& mask : masks)
        std::erase_if(mask.regions, [](const SpanRegion& region) { return !region.reached; });
}

// Step 6: paint every pixel of the reached regions as a square of its
// footprint on the surface.
void rasterise(const SurfaceModel& model, const std::vector<Quince*>& keyFrames, const std::vector<SpanMask>& masks,
               CellImageGrid& grid)
{
    const std::uint8_t level = primitiveDetectionParameters.pyramidLevel;
    for (std::size_t k = 0; k < keyFrames.size(); ++k) {
        // Key frames without a reached region are passed over before their ray map is built.
        if (masks[k].regions.empty())
            continue;
        Quince& keyFrame = *keyFrames[k];
        const BasicCamera* camera = keyFrame.cameraForLevel(level);
        if (camera == nullptr)
            continue;
        const float cx = static_cast<float>((camera->size.x >> level) / 2);
        const float cy = static_cast<float>((camera->size.y >> level) / 2);
        // The distance between the rays of two adjacent pixels at the image centre is the width of
        // a pixel at depth 1. That one value is used for the whole image.
        const TooN::Vector<2, float> a = camera->unprojectAtLevel(TooN::makeVector(cx, cy), level);
        const TooN::Vector<2, float> b = camera->unprojectAtLevel(TooN::makeVector(cx + 1, cy), level);
        const float footprint = std::sqrt((a - b) * (a - b));
        const KeyFrameLevel images(keyFrame, level);
        const TooN::SIM3<double> cameraToWorld = keyFrame.mPose.inverse();
        for (const SpanRegion& region : masks[k].regions)
            for (const RowSpan& span : region.spans)
                for (std::int32_t x = span.xBegin; x < span.xEnd; ++x) {
                    const CVD::ImageRef pixel(x, span.row);
                    const TooN::Vector<2, double> surface = model.toSurface(worldPointOf(images, cameraToWorld, pixel));
                    // The square is one and a half times as wide as the pixel's footprint, so
                    // neighbouring squares overlap and leave no gaps: a footprint of 0.002 at
                    // depth 1000 is 2 wide, the half size is 1.5 and the square is 3 wide.
                    const double halfSize = images.depth[pixel] * static_cast<double>(footprint) * 0.5 * 1.5;
                    // A refused square (non-finite or beyond the grid's
                    // reach) is a pixel the extent cannot hold; it is left out.
                    grid.paintSquare(surface[0], surface[1], halfSize, 1);
                }
    }
}

// Step 7: fill raster pixels that some key frame's remaining regions confirm,
// spreading from allocated cells to their neighbours.
class VisibilityGrowth {
public:
    // Only key frames with regions left become candidates, since confirming a pixel requires it to
    // lie in such a region. The arguments are kept by reference and must outlive the object.
    VisibilityGrowth(const SurfaceModel& model, const std::vector<Quince*>& keyFrames,
                     const std::vector<SpanMask>& masks, CellImageGrid& grid)
        : mModel(model), mKeyFrames(keyFrames), mMasks(masks), mGrid(grid)
    {
        for (std::size_t k = 0; k < masks.size(); ++k)
            if (!masks[k].regions.empty())
                mCandidates.push_back(static_cast<std::int32_t>(k));
    }

    void run()
    {
        const CVD::ImageRef cells = mGrid.cells.size();
        // A cell's state is 0 while untouched, 1 while waiting to be grown and 2 when done. It
        // only ever goes up, so each cell is grown at most once.
        mState = CVD::Image<unsigned char>(cells, 0);
        bool anyCell = false;
        for (std::int32_t y = 0; y < cells.y; ++y)
            for (std::int32_t x = 0; x < cells.x; ++x)
                if (mGrid.cells[CVD::ImageRef(x, y)] != nullptr) {
                    mState[CVD::ImageRef(x, y)] = 1;
                    anyCell = true;
                }
        if (!anyCell)
            return;
        int activated = 0;
        // A cell activated to the right or below is grown later in the same sweep, one to the left
        // or above only in the next. Sweeps therefore repeat until one activates nothing.
        do {
            activated = 0;
            for (std::int32_t y = 0; y < cells.y; ++y)
                for (std::int32_t x = 0; x < cells.x; ++x)
                    if (mState[CVD::ImageRef(x, y)] == 1)
                        activated += growCell(CVD::ImageRef(x, y));
        } while (activated > 0);
    }

private:
    int growCell(CVD::ImageRef cell)
    {
        CVD::Image<unsigned char>*& image = mGrid.cells[cell];
        // An activated cell had nothing painted in it, so its raster is created only now, filled
        // with zeros. The grid holds the pointer and counts it among the cells it owns.
        if (image == nullptr) {
            image = new CVD::Image<unsigned char>(CVD::ImageRef(mGrid.cellWidth, mGrid.cellHeight), 0);
            ++mGrid.ownedCellCount;
        }
        int activated = 0;
        for (std::int32_t py = 0; py < mGrid.cellHeight; ++py)
            for (std::int32_t px = 0; px < mGrid.cellWidth; ++px) {
                unsigned char& value = (*image)[CVD::ImageRef(px, py)];
                // Pixels already painted need no confirmation, and they activate no neighbour
                // either; only pixels filled in here do.
                if (value != 0)
                    continue;
                double sx = 0, sy = 0;
                mGrid.cellToMetric(cell.x, cell.y, px, py, true, sx, sy);
                if (!confirmed(mModel.toWorld(sx, sy), sx))
                    continue;
                value = 1;
                activated += activateNeighbours(cell, CVD::ImageRef(px, py));
            }
        mState[cell] = 2;
        return activated;
    }

    // Growth crosses into another cell only through a pixel on the shared edge. A corner pixel can
    // activate two cells, one sideways and one up or down, but not the diagonal one.
    int activateNeighbours(CVD::ImageRef cell, CVD::ImageRef pixel)
    {
        const CVD::ImageRef cells = mGrid.cells.size();
        int activated = 0;
        if (pixel.x == 0 && cell.x > 0)
            activated += activate(CVD::ImageRef(cell.x - 1, cell.y));
        else if (pixel.x == mGrid.cellWidth - 1 && cell.x < cells.x - 1)
            activated += activate(CVD::ImageRef(cell.x + 1, cell.y));
        if (pixel.y == 0 && cell.y > 0)
            activated += activate(CVD::ImageRef(cell.x, cell.y - 1));
        else if (pixel.y == mGrid.cellHeight - 1 && cell.y < cells.y - 1)
            activated += activate(CVD::ImageRef(cell.x, cell.y + 1));
        return activated;
    }

    int activate(CVD::ImageRef cell)
    {
        // Waiting and finished cells are not counted again; otherwise two adjacent cells could
        // keep the sweeps going for ever.
        if (mState[cell] != 0)
            return 0;
        mState[cell] = 1;
        return 1;
    }

    // The key frame that confirmed the last pixel is tried first.
    bool confirmed(const Vec3& world, double surfaceX)
    {
        // Adjacent raster pixels tend to be seen by the same key frame, so this try often spares
        // the walk through the candidates. Which key frame answers does not matter, because a
        // confirmed pixel is set to 1 in any case.
        if (confirms(mLastConfirming, world, surfaceX))
            return true;
        for (const std::int32_t k : mCandidates) {
            if (k == mLastConfirming || !confirms(k, world, surfaceX))
                continue;
            mLastConfirming = k;
            return true;
        }
        return false;
    }

    bool confirms(std::int32_t k, const Vec3& world, double surfaceX)
    {
        if (k < 0 || static_cast<std::size_t>(k) >= mKeyFrames.size())
            return false;
        Quince& keyFrame = *mKeyFrames[static_cast<std::size_t>(k)];
        CVD::ImageRef pixel;
        double cameraDepth = 0;
        if (!projectIntoKeyFrame(keyFrame, world, levelSize(keyFrame), pixel, cameraDepth))
            return false;
        const KeyFrameLevel& images = imagesOf(k);
        const double measured = images.depth[pixel];
        // The surface point must lie at the depth the camera measured there. This refuses points
        // hidden behind something nearer as well as places where the camera looked past the
        // surface.
        if (std::abs(cameraDepth - measured) > primitiveDetectionParameters.maxDepthDisagreement)
            return false;
        // Matching depth is not enough: the pixel must also belong to a region reached from the
        // pick, which keeps separate patches of the same plane or cylinder out.
        if (!mMasks[static_cast<std::size_t>(k)].contains(pixel.x, pixel.y))
            return false;
        return mModel.normalAgrees(images, keyFrame, pixel, surfaceX);
    }

    const KeyFrameLevel& imagesOf(std::int32_t k)
    {
        // Building a KeyFrameLevel computes a ray map, far too much for each raster pixel, so one
        // per key frame is kept for the whole growth. It is constructed in place, and a map's
        // elements stay put when others are added, so returned references remain valid.
        auto found = mImages.find(k);
        if (found == mImages.end())
            found = mImages
                        .emplace(std::piecewise_construct, std::forward_as_tuple(k),
                                 std::forward_as_tuple(*mKeyFrames[static_cast<std::size_t>(k)],
                                                       primitiveDetectionParameters.pyramidLevel))
                        .first;
        return found->second;
    }

    const SurfaceModel& mModel;
    const std::vector<Quince*>& mKeyFrames;
    const std::vector<SpanMask>& mMasks;
    CellImageGrid& mGrid;
    std::vector<std::int32_t> mCandidates;
    // Starts at key frame 0 merely as a first guess; confirms runs all its tests on it, so a key
    // frame without regions is refused like any other.
    std::int32_t mLastConfirming = 0;
    CVD::Image<unsigned char> mState;
    std::map<std::int32_t, KeyFrameLevel> mImages;
};

void computeExtent(const SurfaceModel& model, const Vec3& picked, const std::vector<Quince*>& keyFrames,
                   const KeyFrameNeighbourLists& neighbours, CellImageGrid& grid, std::vector<SpanMask>& masks)
{
    grid.clear();
    masks.clear();
    masks.reserve(keyFrames.size());
    collectAndSpread(model, picked, keyFrames, neighbours, masks);
    // The raster is laid out afresh from the current parameters and, for a cylinder, from its
    // radius, so nothing of an earlier extent remains.
    grid.assign(model.makeGrid());
    rasterise(model, keyFrames, masks, grid);
    // Growth starts from the cells that painting allocated; with none of them it does nothing.
    VisibilityGrowth(model, keyFrames, masks, grid).run();
    grid.flatten();
}

} // namespace

bool projectIntoKeyFrame(const Quince& keyFrame, const TooN::Vector<3, double>& world, CVD::ImageRef levelSize,
                         CVD::ImageRef& pixel, double& cameraDepth)
{
    const Vec3 c = keyFrame.mPose * world;
    // Set before any test, so it is written even when the point is refused, whereas the pixel is
    // written only after the projection succeeded. The negated comparison below also refuses a
    // depth that is not a number.
    cameraDepth = c[2];
    // Behind the camera the division below mirrors the point into the image.
    if (!(c[2] > 0))
        return false;
    const std::uint8_t level = primitiveDetectionParameters.pyramidLevel;
    const BasicCamera* camera = keyFrame.cameraForLevel(level);
    if (camera == nullptr)
        return false;
    float u = 0, v = 0;
    camera->projectXYAtLevel(static_cast<float>(c[0] / c[2]), static_cast<float>(c[1] / c[2]), level, u, v);
    // Has to come before the rounding, which has no defined result for infinite or undefined
    // values.
    if (!std::isfinite(u) || !std::isfinite(v))
        return false;
    // Rounds to the nearest pixel, so the image reaches half a pixel past its outer pixel
    // positions: at width 320, u = -0.4 becomes column 0 and is kept, while 319.6 becomes 320 and
    // is refused.
    pixel = CVD::ImageRef(static_cast<int>(std::lround(u)), static_cast<int>(std::lround(v)));
    return pixel.x >= 0 && pixel.x < levelSize.x && pixel.y >= 0 && pixel.y < levelSize.y;
}

void computePlaneExtent(const PlaneParameters& plane, const TooN::Vector<3, double>& picked,
                        const std::vector<Quince*>& keyFrames, const KeyFrameNeighbourLists& neighbours,
                        CellImageGrid& grid, std::vector<SpanMask>& keyFrameSpanMasks)
{
    // The temporary model lives until the call returns, which is long enough for the references
    // held during the growth.
    computeExtent(PlaneModel(plane), picked, keyFrames, neighbours, grid, keyFrameSpanMasks);
}

void computeCylinderExtent(const CylinderParameters& cylinder, const TooN::Vector<3, double>& picked,
                           const std::vector<Quince*>& keyFrames, const KeyFrameNeighbourLists& neighbours,
                           CellImageGrid& grid, std::vector<SpanMask>& keyFrameSpanMasks)
{
    computeExtent(CylinderModel(cylinder), picked, keyFrames, neighbours, grid, keyFrameSpanMasks);
}

} // namespace PrimitiveDetection
