/*
 * Checks the geometry held by a key frame against values that can be worked out by hand. A fixture
 * renders the depth of a tilted plane at eight levels and feeds it through buildDerivedImages, so
 * normals, alignment views and projections can be compared with the known plane and camera. The
 * view tests compare addresses as well as sizes, because views borrow the pixels, cameras and
 * sensor of their owner. Plane, direction, neighbour and numerics tests need no images and work on
 * bare objects or plain arrays.
 */
#include <gtest/gtest.h>

#include "sensors/RealsenseProperties.h"

#include <cmath>
#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/GSException.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "scene/AlignmentViews.h"
#include "scene/KeyFrameNumerics.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"

namespace {

using CVD::ImageRef;

// A key frame built from a plane n . X = d seen by a 640 x 480 camera
// (fx = fy = 525, centred), levels 0 to 7.
struct PlaneKeyFrame {
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    // The same model as a separate object, so tests can tell which one a
    // level uses.
    std::shared_ptr<BasicCamera> sourceCamera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    // Members are initialised in declaration order, so camera has to stay above the helper that is
    // built from it.
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    ThreadSafeBufferAllocator allocator;
    // Unit length by construction, since sin² + cos² = 1, so offset is the true distance of the
    // plane from the camera centre.
    TooN::Vector<3, double> normal;
    double offset = 1500.0;
    CVD::Image<unsigned short> depth[8];
    CVD::Image<unsigned short> intensity[8];
    CVD::Image<unsigned short> record;
    Quince q{TooN::SIM3<double>()};

    // The normal has to be set before planeDepth runs, because planeDepth reads both normal and
    // offset. The key frame is then built with an identity pose, so camera and scene coordinates
    // coincide in the tests.
    explicit PlaneKeyFrame(double tiltDegrees = 25.0)
    {
        const double t = tiltDegrees * M_PI / 180.0;
        normal = TooN::makeVector(std::sin(t), 0.0, std::cos(t));
        for (int l = 0; l < 8; ++l) {
            depth[l] = planeDepth(l);
            intensity[l] = CVD::Image<unsigned short>(depth[l].size());
            // A repeating ramp from 0 to 249 gives the intensity some gradient in x and y without
            // depending on the plane.
            for (int y = 0; y < depth[l].size().y; ++y)
                for (int x = 0; x < depth[l].size().x; ++x)
                    intensity[l][ImageRef(x, y)] = static_cast<unsigned short>((x * 7 + y * 3) % 250);
        }
        // The depth of record has level 1 resolution, 320 x 240, and equals depth[1] in content
        // but is a separate image.
        record = planeDepth(1);
        Quince::DerivedImageInputs in;
        // The inputs are passed as pointers to the fixture's own arrays, so levelCount must not
        // exceed their eight entries.
        in.intensity = intensity;
        in.depth = depth;
        in.depthOfRecord = &record;
        in.levelCount = 8;
        q.buildDerivedImages(in, TooN::SIM3<double>(), camera, helper, sourceCamera, KeyFrameScore{}, allocator, sensor,
                             nullptr);
    }

    // Intersects the ray through each pixel with the plane. The ray has z = 1, so the factor d /
    // (n . ray) that scales it onto the plane is also the depth z. For the default tilt the
    // optical axis gives 1500 / cos 25°, about 1655.
    CVD::Image<unsigned short> planeDepth(int level) const
    {
        const ImageRef size(640 >> level, 480 >> level);
        const double f = 525.0 / (1 << level);
        // Pixel centres lie at whole coordinates, so the half pixel is added before scaling and
        // taken off afterwards. At level 1 this gives 320 / 2 - 0.5 = 159.5; plain halving would
        // give 159.75 and shift the plane against the camera.
        const double cx = (319.5 + 0.5) / (1 << level) - 0.5;
        const double cy = (239.5 + 0.5) / (1 << level) - 0.5;
        CVD::Image<unsigned short> image(size);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                const TooN::Vector<3, double> ray = TooN::makeVector((x - cx) / f, (y - cy) / f, 1.0);
                // The denominator must stay well above zero at the left image edge, where the
                // plane is farthest for a positive tilt. With 25° the depth there is about 2311;
                // 57° still fits 16 bits at about 43800, while 58° would exceed them.
                image[ImageRef(x, y)] = static_cast<unsigned short>(std::lround(offset / (normal * ray)));
            }
        }
        return image;
    }
};

TEST(QuinceNormals, PlaneNormalsWithinOneDegreeAndZeroAtHolesUnfilled)
{
    PlaneKeyFrame frame;
    // A hole in the depth of record: normals around it are cleared, not filled.
    for (int y = 100; y < 120; ++y)
        for (int x = 100; x < 120; ++x)
            frame.q.mDepth[ImageRef(x, y)] = 0;
    // The constructor built its images before the hole was cut, so the normals have to be computed
    // afterwards to see it.
    frame.q.computeNormalPyramid(frame.helper, 1, false, frame.allocator, nullptr);
    for (int level = 1; level < 8; ++level)
        EXPECT_EQ(frame.q.mNormalPyramid[level].size(), ImageRef(640 >> level, 480 >> level));
    // Levels 6 and 7 (10 x 7, 5 x 3) are too small for the 5 x 5 smoothing
    // to take out the millimetre steps of the depth.
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        const auto& normals = frame.q.mNormalPyramid[level];
        // A quarter across and three quarters down keeps the sample clear of the hole at each
        // tested level. At level 1 it is (80, 180), while the hole covers 100 to 119 in both
        // directions.
        const ImageRef centre(normals.size().x / 4, normals.size().y * 3 / 4);
        const auto n = normals[centre];
        // The components are stored as signed char, so the vector is converted to double and
        // normalised before its angle is measured. The length check comes first because a cleared
        // normal would cause a division by zero.
        TooN::Vector<3, double> v = TooN::makeVector<double>(n[0], n[1], n[2]);
        ASSERT_GT(v * v, 0.0);
        v /= std::sqrt(v * v);
        // The absolute value accepts a normal pointing to either side of the plane; only the angle
        // between the two lines counts.
        EXPECT_GT(std::abs(v * frame.normal), std::cos(1.0 * M_PI / 180.0));
    }
    const auto& level1 = frame.q.mNormalPyramid[1];
    // One pixel inside the hole and three directly outside its left, right and upper edges. The
    // outer ones have depth themselves but lose their normal because a neighbour has none.
    for (const ImageRef p : {ImageRef(110, 110), ImageRef(99, 110), ImageRef(120, 110), ImageRef(110, 99)}) {
        const auto n = level1[p];
        // The OR of the three components is zero only if each of them is zero.
        EXPECT_EQ(n[0] | n[1] | n[2], 0) << p.x << "," << p.y;
    }
    // With filling the hole gets a normal from its surroundings.
    frame.q.computeNormalPyramid(frame.helper, 1, true, frame.allocator, nullptr);
    const auto filled = frame.q.mNormalPyramid[1][ImageRef(110, 110)];
    EXPECT_NE(filled[0] | filled[1] | filled[2], 0);
    EXPECT_THROW(frame.q.computeNormalPyramid(frame.helper, 10, false, frame.allocator, nullptr), GSInternalException);
}

// Whether every level of a view shows exactly the pixels of the owner's level.
template <typename T, std::size_t N>
bool viewsShow(const PyramidLevelViews<T>& views, const std::array<CVD::Image<T>, N>& levels)
{
    // Comparing the data pointer makes a copy with equal pixels fail. The loop follows the number
    // of views, so the owner's array must have at least as many levels.
    for (std::size_t l = 0; l < views.size(); ++l)
        if (views[l].data() != levels[l].data() || views[l].size() != levels[l].size())
            return false;
    return true;
}

// Walks one key frame through three states in order: packed only, packed and unpacked, then packed
// levels released. Views are requested again after each change, since the form they take is chosen
// when they are made.
TEST(QuinceViews, PackedAndUnpackedForms)
{
    PlaneKeyFrame frame;
    Quince& q = frame.q;
    // New key frame: packed only -> packed form from both.
    AlignmentReferenceView reference = q.alignmentReference();
    AlignmentTargetView target = q.alignmentTarget();
    EXPECT_TRUE(reference.hasPackedLevels());
    EXPECT_TRUE(viewsShow(reference.packedDgmLevels, q.mPackedDgm));
    EXPECT_TRUE(viewsShow(reference.packedGgLevels, q.mPackedGg));
    EXPECT_FALSE(hasAnyLevel(reference.depthLevels));
    EXPECT_TRUE(target.hasPackedLevels());
    EXPECT_TRUE(viewsShow(target.packedIntensityLevels, q.mPackedGg));
    EXPECT_FALSE(hasAnyLevel(target.depthLevels));
    EXPECT_EQ(target.invalidDepthCounts, q.mInvalidCount);
    // Camera and sensor are borrowed from the key frame, which keeps them.
    EXPECT_EQ(reference.cameraHelper, q.mSourceCameraHelper.get());
    EXPECT_EQ(target.sensorProperties, q.mSensorProperties.get());
    // Without this check the comparison above would also pass if both pointers were null.
    EXPECT_NE(target.sensorProperties, nullptr);
    EXPECT_EQ(reference.stats, q.mScore);
    EXPECT_EQ(target.weightingDepth, q.mFocusDepth);
    EXPECT_EQ(reference.invalidDepthValue, 0xFFFF);
    EXPECT_FALSE(hasAnyLevel(reference.normalLevels));
    // Unpacked as well: packed reference, unpacked target.
    q.unpackPyramidLevels();
    reference = q.alignmentReference();
    target = q.alignmentTarget();
    EXPECT_TRUE(viewsShow(reference.packedDgmLevels, q.mPackedDgm));
    EXPECT_TRUE(viewsShow(target.depthLevels, q.mDepthPyramid));
    EXPECT_TRUE(viewsShow(target.intensityLevels, q.mIntensityPyramid));
    EXPECT_TRUE(viewsShow(target.weightLevels, q.mWeightPyramid));
    EXPECT_TRUE(hasAnyLevel(target.depthLevels));
    EXPECT_FALSE(target.hasPackedLevels());
    // Normals only at level 0 do not count; at level 2 they do.
    q.mNormalPyramid[0] = CVD::Image<TooN::Vector<3, signed char>>(ImageRef(4, 4));
    EXPECT_FALSE(hasAnyLevel(q.alignmentTarget().normalLevels));
    q.mNormalPyramid[2] = CVD::Image<TooN::Vector<3, signed char>>(ImageRef(4, 4));
    EXPECT_TRUE(viewsShow(q.alignmentReference().normalLevels, q.mNormalPyramid));
    // Nothing packed: both refuse.
    q.releasePackedPyramids();
    EXPECT_THROW(q.alignmentReference(), GSInternalException);
    EXPECT_THROW(q.alignmentTarget(), GSInternalException);
}

TEST(QuinceViews, FrameViewsDescribeEitherSetOfAPreparedRecord)
{
    PyramidResources pyramids;
    pyramids.greyLevels[1] = CVD::Image<unsigned short>(ImageRef(8, 6));
    pyramids.depthLevels[1] = CVD::Image<unsigned short>(ImageRef(8, 6));
    // The second set differs from the first in size and values, so a view that mixes the two is
    // caught. Its depth levels stay empty on purpose: the second fill must then replace the depth
    // view left by the first.
    pyramids.greyLevels2[1] = CVD::Image<unsigned short>(ImageRef(4, 3));
    pyramids.invalidCount[2] = 5;
    pyramids.invalidCount2[2] = 9;
    pyramids.focusDepth = 1200.0f;
    pyramids.focusDepth2 = 800.0f;
    pyramids.frameStats.centreDepth = 77;
    pyramids.frameStats2.centreDepth = 78;
    const std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(ImageRef(16, 12), std::vector<float>{20.0f, 20.0f, 7.5f, 5.5f});
    const LinearCameraHelper cameraHelper(camera);
    const BasicCameraHelper* helper = &cameraHelper;
    AlignmentFrameView view;
    view.weightLevels[0] = CVD::Image<unsigned char>(ImageRef(2, 2));  // stale content is cleared
    makeAlignmentView(view, pyramids, helper);
    EXPECT_TRUE(viewsShow(view.intensityLevels, pyramids.greyLevels));
    EXPECT_TRUE(viewsShow(view.depthLevels, pyramids.depthLevels));
    EXPECT_EQ(view.invalidDepthCounts[2], 5);
    EXPECT_EQ(view.weightingDepth, 1200.0f);
    EXPECT_EQ(view.stats.centreDepth, 77);
    EXPECT_EQ(view.cameraHelper, helper);
    EXPECT_EQ(view.invalidDepthValue, 0xFFFF);
    EXPECT_FALSE(view.hasPackedLevels());
    EXPECT_FALSE(hasAnyLevel(view.weightLevels));
    makeAlignmentView2(view, pyramids, helper);
    EXPECT_TRUE(viewsShow(view.intensityLevels, pyramids.greyLevels2));
    EXPECT_TRUE(viewsShow(view.depthLevels, pyramids.depthLevels2));
    EXPECT_EQ(view.invalidDepthCounts[2], 9);
    EXPECT_EQ(view.weightingDepth, 800.0f);
    EXPECT_EQ(view.stats.centreDepth, 78);
}

TEST(QuinceViews, FrameViewShowsTheFirstSetForFrameAlignment)
{
    PyramidResources pyramids;
    pyramids.greyLevels[2] = CVD::Image<unsigned short>(ImageRef(8, 6));
    pyramids.depthLevels[2] = CVD::Image<unsigned short>(ImageRef(8, 6));
    pyramids.depthGradientLevels[2] = CVD::Image<TooN::Vector<2, short>>(ImageRef(8, 6));
    pyramids.flagLevels[2] = CVD::Image<TooN::Vector<2, unsigned char>>(ImageRef(8, 6));
    pyramids.greyGradientLevels[2] = CVD::Image<TooN::Vector<2, short>>(ImageRef(8, 6));
    // A smaller image in the second set makes the intensity comparison fail if the view is filled
    // from the wrong set.
    pyramids.greyLevels2[2] = CVD::Image<unsigned short>(ImageRef(4, 3));
    pyramids.focusDepth = 950.0f;
    pyramids.frameStats.score = 4321.0f;
    const std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(ImageRef(16, 12), std::vector<float>{20.0f, 20.0f, 7.5f, 5.5f});
    const LinearCameraHelper cameraHelper(camera);
    MovingPyramidSet view;
    view.weightLevels[0] = CVD::Image<unsigned char>(ImageRef(2, 2));  // stale content is cleared
    // The view stores the address of this object and of the helper, so both are locals declared to
    // last through the checks.
    const RealsenseD435Properties sensorProperties;
    const SensorProperties* sensor = &sensorProperties;
    makeFrameView(view, pyramids, &cameraHelper, sensor);
    EXPECT_TRUE(viewsShow(view.keyIntensityLevels, pyramids.greyLevels));
    EXPECT_TRUE(viewsShow(view.depthLevels, pyramids.depthLevels));
    EXPECT_TRUE(viewsShow(view.depthGradientLevels, pyramids.depthGradientLevels));
    EXPECT_TRUE(viewsShow(view.maskLevels, pyramids.flagLevels));
    EXPECT_TRUE(viewsShow(view.intensityGradientLevels, pyramids.greyGradientLevels));
    EXPECT_EQ(view.weightingDepth, 950.0f);
    EXPECT_EQ(view.stats.score, 4321.0f);
    EXPECT_EQ(view.cameraHelper, &cameraHelper);
    EXPECT_EQ(view.sensorProperties, sensor);
    EXPECT_EQ(view.invalidDepthValue, 0xFFFF);
    EXPECT_FALSE(view.hasPackedLevels());
    EXPECT_FALSE(hasAnyLevel(view.weightLevels));
    EXPECT_FALSE(hasAnyLevel(view.normalLevels));
}

TEST(QuinceViews, ProjectScenePointBounds)
{
    PlaneKeyFrame frame;
    Quince& q = frame.q;
    const float maxDepth = static_cast<float>(frame.sensor->maxDepthMm());
    // Each call below writes its results into these same variables, so a value has to be checked
    // before the next projection.
    float u, v, x, y, z;
    // Point straight ahead at level 1: principal point of level 1.
    EXPECT_TRUE(q.projectScenePoint(TooN::makeVector(0.0, 0.0, 1000.0), 1, ImageRef(320, 240), u, v, x, y, z, false));
    EXPECT_NEAR(u, 159.5f, 1e-3);
    EXPECT_FLOAT_EQ(z, 1000.0f);
    // The depth limit is inclusive: exactly maxDepth is accepted and one unit more is refused.
    EXPECT_TRUE(q.projectScenePoint(TooN::makeVector(0.0, 0.0, double(maxDepth)), 1, ImageRef(320, 240), u, v, x, y,
                                    z, false));
    EXPECT_FALSE(q.projectScenePoint(TooN::makeVector(0.0, 0.0, double(maxDepth) + 1.0), 1, ImageRef(320, 240), u, v,
                                     x, y, z, false));
    EXPECT_FALSE(q.projectScenePoint(TooN::makeVector(0.0, 0.0, -10.0), 1, ImageRef(320, 240), u, v, x, y, z, false));
    // Horizontal bound: u = width - 1.001 is out, width - 1.002 in (level 0).
    const auto atU = [&](double target) {
        // Inverts u = fx * X / Z + cx at Z = 1000, so the point lands on the wanted column. For u
        // = 638.997 this gives X of about 608.566. Y = 0 keeps v at the principal point, so only
        // the horizontal bound decides.
        const double X = (target - 319.5) / 525.0 * 1000.0;
        return q.projectScenePoint(TooN::makeVector(X, 0.0, 1000.0), 0, ImageRef(640, 480), u, v, x, y, z, false);
    };
    // Both probes stay at least 0.0005 pixels away from the bound, which is more than the float
    // spacing of about 0.00006 near 639.
    EXPECT_FALSE(atU(640 - 1.0005));
    EXPECT_TRUE(atU(640 - 1.003));
    // A given pose wins over the key frame's.
    TooN::SIM3<double> shifted;
    // The pose moves points 500 along z, so a point at 1000 must come out at 1500 if this pose is
    // used and at 1000 if the key frame's identity pose is.
    shifted.get_translation()[2] = 500.0;
    q.projectScenePoint(TooN::makeVector(0.0, 0.0, 1000.0), 1, ImageRef(320, 240), u, v, x, y, z, false, &shifted);
    EXPECT_FLOAT_EQ(z, 1500.0f);
    // With the last flag true and no pose passed in, the projection must take the reference pose
    // of the optimisation state.
    q.mOptimization.referencePose = shifted;
    q.projectScenePoint(TooN::makeVector(0.0, 0.0, 1000.0), 1, ImageRef(320, 240), u, v, x, y, z, true);
    EXPECT_FLOAT_EQ(z, 1500.0f);

    Quince bare{TooN::SIM3<double>()};
    EXPECT_THROW(bare.projectScenePoint(TooN::makeVector(0.0, 0.0, 1.0), 1, ImageRef(320, 240), u, v, x, y, z, false),
                 GSInternalException);
}

TEST(QuinceViews, FineLevelsProjectWithTheSourceCameraCoarseOnesWithTheKeyFrames)
{
    // The two cameras have equal parameters but are distinct objects, so only the pointer shows
    // which one a level uses.
    PlaneKeyFrame frame;
    EXPECT_EQ(frame.q.cameraForLevel(0), frame.sourceCamera.get());
    EXPECT_EQ(frame.q.cameraForLevel(1), frame.sourceCamera.get());
    EXPECT_EQ(frame.q.cameraForLevel(2), frame.camera.get());
    EXPECT_EQ(frame.q.cameraForLevel(5), frame.camera.get());
    // A key frame without derived images has no camera yet; this query answers null, whereas
    // projectScenePoint throws.
    const Quince bare{TooN::SIM3<double>()};
    EXPECT_EQ(bare.cameraForLevel(2), nullptr);
}

TEST(QuincePlanes, DuplicatesNeedBothAngleAndOffset)
{
    const auto plane = [](double degrees, float offset) {
        const double a = degrees * M_PI / 180.0;
        // The normal occupies the first three entries and the offset the last, index 4.
        return std::array<float, 5>{float(std::sin(a)), 0.0f, float(std::cos(a)), 0.0f, offset};
    };
    Quince q{TooN::SIM3<double>()};
    // 2° and 9 are both inside the limits of 3° and 10, so the planes merge. An offset difference
    // of exactly 10 no longer does, and 4° keeps planes apart even with equal offsets.
    q.mPlanes = {plane(0, 0), plane(2, 9)};
    EXPECT_EQ(q.uniquePlanes(3, 10).size(), 1u);
    q.mPlanes = {plane(0, 0), plane(2, 10)};
    EXPECT_EQ(q.uniquePlanes(3, 10).size(), 2u);
    q.mPlanes = {plane(0, 0), plane(4, 0)};
    EXPECT_EQ(q.uniquePlanes(3, 10).size(), 2u);
    // A-B-C chain: B near A, C near B but not A -> A and C kept.
    q.mPlanes = {plane(0, 0), plane(0, 6), plane(0, 12)};
    q.removeDuplicatePlanes();
    ASSERT_EQ(q.mPlanes.size(), 2u);
    EXPECT_EQ(q.mPlanes[1][4], 12.0f);
}

TEST(QuinceDirections, SetNormalisesAndRefusesBadIndices)
{
    Quince q{TooN::SIM3<double>()};
    // The vector (0, 3, 4) has length 5, hence 0.6 and 0.8. Valid indices run from 0 to 11.
    q.setDirectionVector(11, TooN::makeVector(0.0f, 3.0f, 4.0f));
    EXPECT_FLOAT_EQ(q.mDirections[11][1], 0.6f);
    EXPECT_FLOAT_EQ(q.mDirections[11][2], 0.8f);
    EXPECT_THROW(q.setDirectionVector(12, TooN::makeVector(1.0f, 0.0f, 0.0f)), GSInternalException);
    EXPECT_THROW(q.setDirectionVector(-1, TooN::makeVector(1.0f, 0.0f, 0.0f)), GSInternalException);
    q.clearDirectionVectors();
    EXPECT_EQ(q.mDirections[11][2], 0.0f);
}

TEST(QuinceOptimizationRecord, NeighboursSortedEqualScoresKeepOrder)
{
    Quince q{TooN::SIM3<double>()};
    Quince a{TooN::SIM3<double>()}, b{TooN::SIM3<double>()}, c{TooN::SIM3<double>()};
    auto& state = q.optimizationState();
    EXPECT_EQ(state.owner, &q);
    // Neighbours are held by descending score. The late 0.9 has to move to the front, while the
    // two entries at 0.5 stay in insertion order.
    state.insertNeighbour(&a, 0.5f);
    state.insertNeighbour(&b, 0.5f);
    state.insertNeighbour(&c, 0.9f);
    ASSERT_EQ(state.neighbours.size(), 3u);
    EXPECT_EQ(state.neighbours[0].first, &c);
    EXPECT_EQ(state.neighbours[1].first, &a);
    EXPECT_EQ(state.neighbours[2].first, &b);
}

TEST(KeyFrameNumerics, BoundsAndRescaling)
{
    // The extremes come from different points, so the bounds must be taken per component: the
    // maximum is (3, 7), which is not itself in the list.
    const std::vector<std::pair<float, float>> points{{1, 5}, {3, -2}, {2, 7}};
    const auto max = pointListMax(points);
    const auto min = pointListMin(points);
    EXPECT_EQ(max[0], 3.0f);
    EXPECT_EQ(max[1], 7.0f);
    EXPECT_EQ(min[0], 1.0f);
    EXPECT_EQ(min[1], -2.0f);
    EXPECT_THROW(pointListMax({}), GSInternalException);
    EXPECT_THROW(pointListMin({}), GSInternalException);

    // Six rows of seven columns, indexed row * 7 + column, with a right-hand side of six entries.
    std::vector<double> block(42, 8.0);
    std::vector<double> rhs(6, 8.0);
    const std::vector<double> original = block;
    rescalePointJacobianAndResidual(1.0, block.data(), rhs.data());
    EXPECT_EQ(block, original);
    EXPECT_EQ(rhs[4], 8.0);
    // Row 4 and column 4 are each divided by the scale, so their crossing is divided twice: 8 / 2
    // / 2 = 2. Other entries in that row or column become 4, apart from column 6.
    rescalePointJacobianAndResidual(2.0, block.data(), rhs.data());
    EXPECT_EQ(block[0 * 7 + 4], 4.0);
    EXPECT_EQ(block[4 * 7 + 0], 4.0);
    EXPECT_EQ(block[4 * 7 + 4], 2.0);
    EXPECT_EQ(block[1 * 7 + 1], 8.0);
    EXPECT_EQ(block[4 * 7 + 6], 8.0);  // column 6 stays
    EXPECT_EQ(rhs[4], 4.0);
    EXPECT_EQ(rhs[1], 8.0);

    // This variant works on a plain 6 x 6 block. Entry (5, 5) takes the factor twice and (2, 3)
    // once.
    std::vector<float> single(36, 8.0f);
    rescalePointJacobian(2.0, single.data());
    EXPECT_EQ(single[5 * 6 + 5], 2.0f);
    EXPECT_EQ(single[2 * 6 + 3], 4.0f);
    // A NaN scale must spread into the block and not be skipped like a scale of one. isnan is
    // needed because NaN compares unequal even to itself.
    rescalePointJacobian(std::nan(""), single.data());
    EXPECT_TRUE(std::isnan(single[0 * 6 + 4]));
}

} // namespace
