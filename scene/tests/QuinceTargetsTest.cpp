/*
 * Paints tags and checkerboards on a synthetic flat wall and compares what Quince finds with
 * positions worked out from the same camera. WallKeyFrame supplies camera, colour and depth; its
 * pixel coordinates are those of the half-size images. Tags pass from detection into mAprilTags2D,
 * get a target index, and are then turned into mTargetObservations with points taken from the
 * depth. Chess corners are detected, thinned out inside known tags and checked against the depth
 * in separate calls. The other tests fill these containers by hand to reach limits that a drawn
 * image would not hit exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/GSException.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "platform/AprilTags.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"

namespace {

using CVD::ImageRef;
using Rgb = CVD::Rgb<unsigned char>;

// A key frame looking at a fronto-parallel wall at 1000 mm: colour and depth
// at half the 640 x 480 camera (fx = 525).
struct WallKeyFrame {
    std::shared_ptr<BasicCamera> camera;
    std::shared_ptr<BasicCameraHelper> helper;
    // Handed by reference to the calls that need working buffers, one allocator for each key
    // frame.
    ThreadSafeBufferAllocator allocator;
    Quince q{TooN::SIM3<double>()};

    explicit WallKeyFrame(ImageRef cameraSize = ImageRef(640, 480), unsigned short depth = 1000)
    {
        // Pixel centres lie at whole numbers, so the middle of 640 columns, 0 to 639, is 640 / 2 -
        // 0.5 = 319.5.
        camera = std::make_shared<LinearCamera>(
            cameraSize, std::vector<float>{525.0f, 525.0f, cameraSize.x / 2.0f - 0.5f, cameraSize.y / 2.0f - 0.5f});
        helper = std::make_shared<LinearCameraHelper>(camera);
        q.mCamera = camera;
        q.mSourceCamera = camera;
        q.mSourceCameraHelper = helper;
        // The shift rounds an odd camera size down.
        const ImageRef half(cameraSize.x >> 1, cameraSize.y >> 1);
        q.mColor = CVD::Image<Rgb>(half, Rgb{255, 255, 255});
        q.mDepth = CVD::Image<unsigned short>(half, depth);
    }

    // Nothing is clipped here: the rectangle has to lie within mColor.
    void fill(ImageRef from, ImageRef size, unsigned char value)
    {
        for (int y = from.y; y < from.y + size.y; ++y)
            for (int x = from.x; x < from.x + size.x; ++x)
                q.mColor[ImageRef(x, y)] = Rgb{value, value, value};
    }

    // An upright 36h11 tag with its top-left cell at (left, top); returns the
    // pixel position of its centre.
    TooN::Vector<2, float> drawTag(int id, int left, int top, int cell)
    {
        // The 36 bits of the code fill the inner 6 x 6 cells, surrounded by a black border one
        // cell wide. The white wall around the tag sets that border off.
        const std::uint64_t code = AprilTags::tagCodes36h11().codes[id];
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                bool white = false;
                // The highest bit comes first, row by row: cell (1, 1) takes bit 35, cell (6, 6)
                // takes bit 35 - (5 * 6 + 5) = 0. A set bit is white.
                if (row > 0 && row < 7 && column > 0 && column < 7)
                    white = (code >> (35 - ((row - 1) * 6 + column - 1))) & 1u;
                fill(ImageRef(left + column * cell, top + row * cell), ImageRef(cell, cell), white ? 255 : 0);
            }
        }
        // With left = 40 and cell = 8 the tag covers columns 40 to 103, whose middle is 40 + 32 -
        // 0.5 = 71.5.
        return TooN::makeVector(left + 4.0f * cell - 0.5f, top + 4.0f * cell - 0.5f);
    }

    // Gives the camera-space point seen at a pixel of the half-size image (level 1). Unprojection
    // yields x and y for depth 1, so both are scaled by the depth.
    TooN::Vector<3, float> wallPoint(float u, float v, float depth = 1000.0f) const
    {
        float x = 0, y = 0;
        camera->unprojectXYAtLevel(u, v, 1, x, y);
        return TooN::makeVector(x * depth, y * depth, depth);
    }
};

TEST(QuinceTags, DrawnTagsAreFoundAndPlacedOnTheWall)
{
    WallKeyFrame frame;
    // The tags cover columns 40 to 103 and 110 to 173, so white wall remains between them.
    const auto centreA = frame.drawTag(7, 40, 60, 8);
    const auto centreB = frame.drawTag(21, 110, 10, 8);
    frame.q.detectAprilTags();
    ASSERT_EQ(frame.q.mAprilTags2D.size(), 2u);
    const AprilTag2DDetection& a = frame.q.mAprilTags2D.at(7);
    EXPECT_TRUE(a.good);
    EXPECT_EQ(a.imageSize, ImageRef(320, 240));
    EXPECT_NEAR(a.center[0], centreA[0], 0.5f);
    EXPECT_NEAR(a.center[1], centreA[1], 0.5f);

    // Only associated tags become observations; their points lie on the wall.
    frame.q.mAprilTags2D.at(7).targetIndex = 3;
    // Tag 21 was detected too but has no target index yet, so it must not add an observation.
    frame.q.collectAprilTagObservations(false, false, *frame.helper, frame.allocator);
    ASSERT_EQ(frame.q.mTargetObservations.size(), 1u);
    const TargetObservation& o = frame.q.mTargetObservations[0];
    const TooN::Vector<3, float> expected = frame.wallPoint(centreA[0], centreA[1]);
    EXPECT_NEAR(o.X, expected[0], 2.0f);
    EXPECT_NEAR(o.Y, expected[1], 2.0f);
    EXPECT_NEAR(o.Z, 1000.0f, 2.0f);
    EXPECT_EQ(o.score, -1.0f);
    // The target index given to the detection comes back as the corner index.
    EXPECT_EQ(o.cornerIndex, 3);
    // Observations made from tags carry 2 here, detected chess corners 1.
    EXPECT_EQ(o.last, 2);

    // A detection recorded at 640 x 480 is rescaled into the 320 x 240 depth.
    AprilTag2DDetection& b = frame.q.mAprilTags2D.at(21);
    b.targetIndex = 4;
    b.imageSize = ImageRef(640, 480);
    // Doubling an image moves a pixel centre from c to 2c + 0.5. For column 141.5 that is 283.5,
    // and (283.5 + 0.5) * 0.5 - 0.5 leads back to 141.5.
    b.center = TooN::makeVector(2 * centreB[0] + 0.5f, 2 * centreB[1] + 0.5f, 0.0f);
    frame.q.mAprilTags2D.erase(7);
    frame.q.collectAprilTagObservations(false, false, *frame.helper, frame.allocator);
    // Still one observation: collecting starts the list anew instead of adding to the earlier
    // result.
    ASSERT_EQ(frame.q.mTargetObservations.size(), 1u);
    EXPECT_FLOAT_EQ(frame.q.mTargetObservations[0].x, (b.center[0] + 0.5f) * 0.5f - 0.5f);
    EXPECT_FLOAT_EQ(frame.q.mTargetObservations[0].y, (b.center[1] + 0.5f) * 0.5f - 0.5f);

    // A second detection run drops everything made before.
    frame.fill(ImageRef(0, 0), ImageRef(320, 240), 255);
    frame.q.detectAprilTags();
    EXPECT_TRUE(frame.q.mAprilTags2D.empty());
}

TEST(QuinceTags, ScanningTagsProjectedOnlyInsideTheBound)
{
    WallKeyFrame frame;
    // The corners stay well inside the image and only the centre moves, so the centre alone
    // decides about the bound.
    const auto tagAt = [&](int id, float centreU) {
        ScanningAprilTag tag;
        tag.tagID = id;
        for (int k = 0; k < 4; ++k) {
            const auto p = frame.wallPoint(100.0f + 10 * (k % 2), 100.0f + 10 * (k / 2));
            tag.corners[k] = {p[0], p[1], p[2]};
        }
        const auto c = frame.wallPoint(centreU, 100.0f);
        tag.center = {c[0], c[1], c[2]};
        return tag;
    };
    // The bound is (W >> 1) - 1.0001 = 318.9999.
    frame.q.setScanningAprilTag(tagAt(1, 318.999f));
    frame.q.setScanningAprilTag(tagAt(2, 319.001f));
    // Its centre at 150 is far from the bound, so only the valid flag can keep this tag out.
    ScanningAprilTag invalid = tagAt(3, 150.0f);
    invalid.valid = false;
    frame.q.setScanningAprilTag(invalid);
    frame.q.addProjectedScanningAprilTags();
    ASSERT_EQ(frame.q.mAprilTags2D.size(), 1u);
    const AprilTag2DDetection& d = frame.q.mAprilTags2D.at(1);
    EXPECT_TRUE(d.good);
    EXPECT_EQ(d.imageSize, ImageRef(320, 240));
    // Projecting the wall point has to return the pixel it was made from.
    EXPECT_NEAR(d.center[0], 318.999f, 1e-3);

    // With the scanning tags included, tag 1 is observed once, from its
    // scanning centre, even when its detection is associated too.
    frame.q.mAprilTags2D.at(1).targetIndex = 0;
    // Detection and scanning tag now name the same target. Without a check for tags already
    // handled, the list would hold it twice.
    frame.q.mScanningAprilTags.at(1).targetIndex = 0;
    frame.q.collectAprilTagObservations(false, true, *frame.helper, frame.allocator);
    ASSERT_EQ(frame.q.mTargetObservations.size(), 1u);
    EXPECT_NEAR(frame.q.mTargetObservations[0].x, 318.999f, 1e-3);
}

TEST(QuinceTags, CentralTagIsTheNearestAssociatedOne)
{
    Quince q{TooN::SIM3<double>()};
    const auto detection = [&](int id, float squaredDistance, int targetIndex) {
        AprilTag2DDetection d;
        d.tagID = id;
        d.imageSize = ImageRef(100, 100);
        // Distances are relative to the image size: in a 100-pixel image a squared distance of
        // 0.05 is an offset of sqrt(0.05) * 100 = 22.4 pixels from the centre at 49.5.
        const float offset = std::sqrt(squaredDistance) * 100.0f;
        d.center = TooN::makeVector(49.5f + offset, 49.5f, 0.0f);
        d.targetIndex = targetIndex;
        q.mAprilTags2D[id] = d;
    };
    detection(1, 0.1f, 0);
    detection(2, 0.05f, 1);
    // The target index -1 marks a tag without a target. It sits exactly in the centre, so choosing
    // before checking the association would pick it.
    detection(3, 0.0f, -1);  // central but not associated
    q.selectCentralAprilTag();
    EXPECT_FALSE(q.mAprilTags2D.at(1).isActive);
    EXPECT_TRUE(q.mAprilTags2D.at(2).isActive);
    EXPECT_FALSE(q.mAprilTags2D.at(3).isActive);
    q.mAprilTags2D.clear();
    // The only candidate, but 70.7 pixels off centre. Being the nearest is not enough, there is a
    // limit to the distance as well.
    detection(4, 0.5f, 0);
    q.selectCentralAprilTag();
    EXPECT_FALSE(q.mAprilTags2D.at(4).isActive);
}

TEST(QuinceTargets, NearestLookups)
{
    Quince q{TooN::SIM3<double>()};
    TargetObservation bad(0, 0, -1, 0, 0, 1000, 2);
    // A mark other than 0 makes an observation unusable.
    bad.mark = 1;
    TargetObservation good(0, 0, -1, 5, 0, 1000, 2);
    q.mTargetObservations = {bad, good};
    TargetObservation out;
    float distance = 0;
    // The nearest is bad: no fall-back to the usable one.
    EXPECT_FALSE(q.findNearestTargetObservation(TooN::makeVector(1.0f, 0.0f, 1000.0f), out, distance, false, 5000));
    // From x = 4 the marked one is 4 mm away and the usable one 1 mm, so this time the nearest can
    // be returned.
    EXPECT_TRUE(q.findNearestTargetObservation(TooN::makeVector(4.0f, 0.0f, 1000.0f), out, distance, false, 5000));
    // targetId is set to the position in the list that was searched.
    EXPECT_EQ(out.targetId, 1);
    EXPECT_FLOAT_EQ(distance, 1.0f);
    // Same query, but the last argument is now just below the depth of 1000. It limits the depth,
    // not the distance, which is only 1 mm.
    EXPECT_FALSE(q.findNearestTargetObservation(TooN::makeVector(4.0f, 0.0f, 1000.0f), out, distance, false, 999));

    q.mChessCorners = {TargetObservation(10, 10, 1, 0, 0, 0, 1), TargetObservation(500, 400, 1, 0, 0, 0, 1)};
    // The nearer corner is 20 columns and 10 rows away, about 22 pixels, and so outside a radius
    // of 5.
    EXPECT_EQ(q.findNearestChessCorner(480, 390, 5, out), -1);
    EXPECT_EQ(q.findNearestChessCorner(480, 390, 0, out), 1);  // radius 0: whole image
    EXPECT_EQ(out.targetId, 1);
}

TEST(QuinceChessCorners, CornersInsideKnownTagsAreDropped)
{
    WallKeyFrame frame;
    ScanningAprilTag tag;
    tag.tagID = 5;
    const float box[4][2] = {{100, 100}, {120, 100}, {120, 120}, {100, 120}};
    for (int k = 0; k < 4; ++k) {
        // Tags are stored as points in space, so the removal has to project their corners back
        // into the image to find this box.
        const auto p = frame.wallPoint(box[k][0], box[k][1]);
        tag.corners[k] = {p[0], p[1], p[2]};
    }
    frame.q.setScanningAprilTag(tag);
    ScanningAprilTag flat = tag;  // one corner at z = 0: ignored
    flat.tagID = 6;
    // Projection divides by z, so a corner at z = 0 has no place in the image. The shift below
    // changes only x and leaves this z at 0.
    flat.corners[0] = {0, 0, 0};
    for (auto& c : flat.corners)
        c[0] += 200.0f;
    frame.q.setScanningAprilTag(flat);
    TargetObservation alreadyBad(50, 50, 1, 0, 0, 0, 1);
    alreadyBad.mark = 1;
    // Column 99 is one pixel outside the box and stays. Column 100 lies on its edge and (120, 120)
    // on its corner, and both count as inside. The marked corner goes although it is nowhere near
    // the tag.
    frame.q.mChessCorners = {TargetObservation(99, 110, 1, 0, 0, 0, 1), TargetObservation(100, 110, 1, 0, 0, 0, 1),
                             TargetObservation(120, 120, 1, 0, 0, 0, 1), alreadyBad,
                             TargetObservation(110, 150, 1, 0, 0, 0, 1)};
    const auto insideFlat = frame.wallPoint(110, 110, 1000);
    (void)insideFlat;
    frame.q.removeChessCornersInsideAprilTags();
    ASSERT_EQ(frame.q.mChessCorners.size(), 2u);
    // The remaining corners keep their order.
    EXPECT_EQ(frame.q.mChessCorners[0].x, 99.0f);
    EXPECT_EQ(frame.q.mChessCorners[1].y, 150.0f);
}

// A checkerboard of 40-pixel squares; inner corners at multiples of 40 minus
// half a pixel (between the two pixels of the edge).
void drawCheckerboard(WallKeyFrame& frame, ImageRef origin, int squares)
{
    // The squares must fit into the colour image, since fill does not clip. Six of them from 100
    // end at column 339, with inner corners at 139.5, 179.5 and so on up to 299.5.
    for (int r = 0; r < squares; ++r)
        for (int c = 0; c < squares; ++c)
            frame.fill(ImageRef(origin.x + c * 40, origin.y + r * 40), ImageRef(40, 40), (r + c) % 2 ? 230 : 20);
}

TEST(QuinceChessCorners, CheckerboardCornersAtBothImageScales)
{
    // 299756 colour pixels are detected at twice the size, 300000 at their own.
    for (const ImageRef colour : {ImageRef(548, 547), ImageRef(600, 500)}) {
        SCOPED_TRACE(colour.x);
        // The camera has twice the wanted size, because WallKeyFrame halves it for the colour
        // image.
        WallKeyFrame frame(ImageRef(colour.x * 2, colour.y * 2));
        ASSERT_EQ(frame.q.mColor.size(), colour);
        const ImageRef origin(100, 100);
        drawCheckerboard(frame, origin, 6);
        frame.q.detectChessCorners();
        ASSERT_FALSE(frame.q.mChessCorners.empty());
        int near = 0;
        for (const TargetObservation& c : frame.q.mChessCorners) {
            EXPECT_EQ(c.last, 1);
            EXPECT_EQ(c.manual, 0);
            // Snaps to the nearest grid corner: 139.8 gives 40.3 / 40, rounded to 1, hence 40 +
            // 100 - 0.5 = 139.5.
            const float gx = std::round((c.x + 0.5f - origin.x) / 40.0f) * 40.0f + origin.x - 0.5f;
            const float gy = std::round((c.y + 0.5f - origin.y) / 40.0f) * 40.0f + origin.y - 0.5f;
            near += std::abs(c.x - gx) <= 0.5f && std::abs(c.y - gy) <= 0.5f;
        }
        // Each reported corner has to lie on the grid, which rules out stray ones. It also shows
        // that corners found at twice the size are converted back to colour pixels.
        EXPECT_EQ(near, static_cast<int>(frame.q.mChessCorners.size()));
        // Up to five of the 25 may be missed.
        EXPECT_GE(near, 20);  // 5 x 5 inner corners
    }
    // Key colour only: nothing.
    WallKeyFrame keyed;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            keyed.q.mColor[ImageRef(x, y)] = Rgb{245, 59, 229};
    keyed.q.detectChessCorners();
    EXPECT_TRUE(keyed.q.mChessCorners.empty());
}

// After the depth changed (the wall moved from 1000 to 1200 mm, a step
// appeared under one corner) the corners are checked against the new depth:
// the one on the wall takes its point from it, the one on the step goes.
TEST(QuinceChessCorners, FilteringFollowsTheChangedDepth)
{
    WallKeyFrame frame;
    // Both corners start with points that belong to the old depth, so a corner kept without an
    // update would still read Z = 1000.
    frame.q.mChessCorners = {TargetObservation(80.0f, 60.0f, 1, 0, 0, 1000, 1),
                             TargetObservation(200.0f, 150.0f, 1, 0, 0, 1000, 1)};
    // The step runs between columns 199 (1200 mm) and 200 (900 mm), right beside the second
    // corner. The first corner is 120 columns away from it.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            frame.q.mDepth[ImageRef(x, y)] = x < 200 ? 1200 : 900;
    frame.q.filterChessCorners();
    ASSERT_EQ(frame.q.mChessCorners.size(), 1u);
    const TargetObservation& kept = frame.q.mChessCorners.front();
    const TooN::Vector<3, float> expected = frame.wallPoint(80.0f, 60.0f, 1200.0f);
    EXPECT_FLOAT_EQ(kept.Z, 1200.0f);
    EXPECT_NEAR(kept.X, expected[0], 0.01f);
    EXPECT_NEAR(kept.Y, expected[1], 0.01f);

    // Without a camera the corners stay as they are.
    WallKeyFrame cameraless;
    // mCamera is still set, so it is the source camera that the filtering depends on.
    cameraless.q.mSourceCamera.reset();
    cameraless.q.mChessCorners = {TargetObservation(80.0f, 60.0f, 1, 0, 0, 777, 1)};
    cameraless.q.filterChessCorners();
    ASSERT_EQ(cameraless.q.mChessCorners.size(), 1u);
    // The depth image says 1000, so 777 proves that nothing was recalculated.
    EXPECT_EQ(cameraless.q.mChessCorners.front().Z, 777.0f);
}

TEST(QuinceTagObservations, LookupsNeverCreateEntries)
{
    Quince q{TooN::SIM3<double>()};
    TagObservation o;
    o.tagId = 4;
    q.addTagObservation(o, false);
    // With false the observation is appended, even an identical one. With true the earlier entries
    // are dropped first, which leaves one.
    EXPECT_EQ(q.addTagObservation(o, false).size(), 2u);
    EXPECT_EQ(q.addTagObservation(o, true).size(), 1u);
    ScanningAprilTag found;
    EXPECT_FALSE(q.findScanningAprilTag(9, found));
    // Reading the map with operator[] would insert a default entry for tag 9, so the lookups have
    // to search instead.
    EXPECT_TRUE(q.mScanningAprilTags.empty());
    EXPECT_FALSE(q.hasScanningAprilTag(9, 1));
}

TEST(QuinceTags, RefinementFromOwnDepth)
{
    WallKeyFrame frame;
    // Whatever the depth, the corners lie on the rays through the same four pixels. All three tags
    // thus read the same patch of wall and differ only in their old distance from it. The centre
    // is not set here.
    const auto tagOnWall = [&](int id, float depth, bool valid) {
        ScanningAprilTag tag;
        tag.tagID = id;
        tag.valid = valid;
        const float box[4][2] = {{140, 100}, {170, 100}, {170, 130}, {140, 130}};
        for (int k = 0; k < 4; ++k) {
            const auto p = frame.wallPoint(box[k][0], box[k][1], depth);
            tag.corners[k] = {p[0], p[1], p[2]};
        }
        return tag;
    };
    frame.q.setScanningAprilTag(tagOnWall(1, 1020.0f, false));  // re-placed on the wall
    frame.q.setScanningAprilTag(tagOnWall(2, 1200.0f, false));  // too far from its old place
    frame.q.setScanningAprilTag(tagOnWall(3, 700.0f, true));    // valid: copied as it is
    // With false the scanned tags are used as they are; with true, as further down, tags are
    // detected in the colour image first.
    frame.q.refineScanningAprilTags(*frame.helper, false, frame.allocator);
    ASSERT_EQ(frame.q.mRefinedAprilTags.size(), 3u);
    const ScanningAprilTag& one = frame.q.mRefinedAprilTags.at(1);
    EXPECT_TRUE(one.valid);
    for (const auto& c : one.corners)
        EXPECT_NEAR(c[2], 1000.0f, 2.0f);
    // The tag came without a centre, so this value must have been worked out from the new corners.
    EXPECT_NEAR(one.center[2], 1000.0f, 2.0f);
    const ScanningAprilTag& two = frame.q.mRefinedAprilTags.at(2);
    // 200 mm off the wall is too much while 20 mm was accepted. The refused tag still appears in
    // the result, invalid and with its old corners.
    EXPECT_FALSE(two.valid);
    EXPECT_NEAR(two.corners[0][2], 1200.0f, 1e-3);
    EXPECT_EQ(frame.q.mRefinedAprilTags.at(3), frame.q.mScanningAprilTags.at(3));

    // Redetected tags that were never scanned get no phantom scanning entry.
    WallKeyFrame drawn;
    drawn.drawTag(9, 100, 60, 8);
    drawn.q.refineScanningAprilTags(*drawn.helper, true, drawn.allocator);
    ASSERT_EQ(drawn.q.mRefinedAprilTags.count(9), 1u);
    EXPECT_TRUE(drawn.q.mRefinedAprilTags.at(9).valid);
    EXPECT_NEAR(drawn.q.mRefinedAprilTags.at(9).center[2], 1000.0f, 2.0f);
    EXPECT_TRUE(drawn.q.mScanningAprilTags.empty());
}

} // namespace
