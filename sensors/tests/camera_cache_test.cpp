// Camera creation, the per-owner camera cache and the camera helpers.

#include <gtest/gtest.h>

#include <memory>

#include "core/GSException.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/LinearCamera.h"
#include "sensors/TangentialCamera.h"
#include "sensors/TarnCamera.h"
#include "testsupport/LogReader.h"

namespace {

using Vec2f = BasicCamera::Vec2f;

// The linear camera's centre is the middle of this size, (640 - 1) / 2 = 319.5 and (480 - 1) / 2 =
// 239.5, while the radial one lies slightly off it and has fx different from fy, so swapped axes
// are noticed.
const CVD::ImageRef kVga(640, 480);
const CameraIntrinsics kLinear(500.0f, 500.0f, 319.5f, 239.5f);
const CameraIntrinsics kRadial(525.0f, 520.0f, 321.0f, 238.0f, 0.08f, -0.15f, 0.05f);

// ---------------------------------------------------------------------------
// Creation

TEST(CameraFactoryTest, ModelFollowsTheCoefficientsPresent)
{
    // The kind is judged from the coefficients alone, while the model type also depends on the
    // flag: forcing a linear camera gives kind 0 but model type 1. Coefficients of 0.000004 count
    // as zero and 0.00002 does not. A value in one of the last two coefficients selects kind 2,
    // even next to a radial one.
    const struct {
        CameraIntrinsics intrinsics;
        bool forceRadial;
        int kind;
        int modelType;
    } cases[] = {
        {kLinear, false, 0, 0},
        {kLinear, true, 0, 1},
        {CameraIntrinsics(500, 500, 319.5f, 239.5f, 0.000004f, 0.000004f), false, 0, 0},
        {CameraIntrinsics(500, 500, 319.5f, 239.5f, 0.00002f), false, 1, 1},
        {kRadial, false, 1, 1},
        {CameraIntrinsics(500, 500, 319.5f, 239.5f, 0, 0, 0, 0, 0.0001f), false, 2, 2},
        {CameraIntrinsics(500, 500, 319.5f, 239.5f, 0.1f, 0, 0, 0.001f, 0), false, 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(distortionKind(c.intrinsics), c.kind);
        const std::unique_ptr<BasicCamera> camera = createCameraModel(c.intrinsics, kVga, c.forceRadial);
        EXPECT_EQ(camera->modelType(), c.modelType);
        EXPECT_EQ(camera->size, kVga);
        // Must hold for the tiny coefficients too, where a linear model stands in for intrinsics
        // that are not exactly zero.
        EXPECT_TRUE(camera->matchesIntrinsics(c.intrinsics));
    }
    const auto radial = createCameraModel(kRadial, kVga, false);
    // A dynamic_cast to a reference throws if the type is wrong, so this also checks the class
    // that was created.
    EXPECT_EQ(dynamic_cast<TarnCamera&>(*radial).tableSize, 200);
    const auto tangential = createCameraModel(CameraIntrinsics(500, 500, 319.5f, 239.5f, 0, 0, 0, 0, 0.0001f), kVga,
                                              false);
    // 40 x 30 entries for 640 x 480 pixels is one for each block of 16 x 16.
    EXPECT_EQ(dynamic_cast<TangentialCamera&>(*tangential).tangentialMap.size(), CVD::ImageRef(40, 30));
}

TEST(CameraFactoryTest, HelperKindAndDerivativeMapLevel)
{
    const auto linear = createCameraWithHelper(kLinear, kVga, false);
    EXPECT_NE(dynamic_cast<LinearCameraHelper*>(linear.get()), nullptr);
    // Without the last argument set, the linear helper starts with no level maps. With it, they
    // exist from level 0.
    EXPECT_FALSE(linear->hasLevelMap(0));
    const auto prepared = createCameraWithHelper(kLinear, kVga, true);
    EXPECT_TRUE(prepared->hasLevelMap(0));

    const struct {
        CVD::ImageRef size;
        int mapLevel;
    } cases[] = {{kVga, 3}, {CVD::ImageRef(1280, 720), 4}, {CVD::ImageRef(80, 60), 0}};
    // In these cases the map level halves the width down to 80: 640 / 8, 1280 / 16 and 80 / 1.
    for (const auto& c : cases) {
        const auto helper = createCameraWithHelper(kRadial, c.size, false);
        const auto* tarn = dynamic_cast<TarnCameraHelper*>(helper.get());
        // Stops here on a wrong type, because the next lines read through the pointer.
        ASSERT_NE(tarn, nullptr);
        EXPECT_EQ(tarn->mapLevel, c.mapLevel) << c.size.x;
        EXPECT_EQ(helper->camera->size, c.size);
    }
}

// ---------------------------------------------------------------------------
// Cache

class FakeEngine : public EngineCameraSource {
public:
    // Backed by a plain public member, so a test can make the sensor disappear while a cache is
    // using this engine.
    bool hasSensorProperties() const override { return hasSensor; }
    std::shared_ptr<BasicCamera> cameraPtr() const override { return helper->camera; }
    std::shared_ptr<BasicCamera> linearCameraPtr() const override { return linearHelper->camera; }
    std::shared_ptr<BasicCameraHelper> cameraHelperPtr() const override { return helper; }
    std::shared_ptr<BasicCameraHelper> linearCameraHelperPtr() const override { return linearHelper; }

    bool hasSensor = true;
    // Cameras are handed out through their helpers, so an engine camera and its helper cannot get
    // out of step. The intrinsics equal the test constants, so lookups with these constants match
    // exactly.
    std::shared_ptr<BasicCameraHelper> helper = createCameraWithHelper(kRadial, kVga, false);
    std::shared_ptr<BasicCameraHelper> linearHelper = createCameraWithHelper(kLinear, kVga, false);
};

// Takes the intrinsics by value, so the shared constants stay unchanged.
CameraIntrinsics withFx(CameraIntrinsics q, float delta)
{
    q.fx += delta;
    return q;
}

TEST(CameraHelperCacheTest, OneCameraPerIntrinsicsWithinTheTolerance)
{
    CameraHelperCache cache;
    // The first request creates both a camera and a helper. They are stored at the same index,
    // which the checks on cache.helpers below depend on.
    const auto first = cache.getOrCreateCamera(kRadial, kVga);
    // Squared differences 0.0001 and 0.0016 against the threshold 0.001.
    EXPECT_EQ(cache.getOrCreateCamera(withFx(kRadial, 0.01f), kVga), first);
    // Its difference from the first camera is above the threshold, so a second pair is stored
    // instead of reusing the first.
    const auto second = cache.getOrCreateCamera(withFx(kRadial, 0.04f), kVga);
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.cameras.size(), 2u);
    EXPECT_EQ(cache.helpers.size(), 2u);
    EXPECT_EQ(cache.helpers[1]->camera, second);

    // The size takes no part: the first camera comes back unchanged.
    const auto again = cache.getOrCreateCamera(kRadial, CVD::ImageRef(320, 240));
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->size, kVga);

    // Lookups that start from a camera use that camera's intrinsics and find the existing entry,
    // so no third one is added.
    EXPECT_EQ(cache.getOrCreateCameraFor(*second), second);
    EXPECT_EQ(cache.getHelperFor(*first), cache.helpers[0]);
    EXPECT_EQ(cache.findHelper(withFx(kRadial, 0.01f)), cache.helpers[0]);
}

TEST(CameraHelperCacheTest, EngineCamerasComeFirstWhenAllowed)
{
    // Declared before the cache, which gets a pointer to it. Locals are destroyed in reverse
    // order, so the engine outlives the cache.
    FakeEngine engine;
    CameraHelperCache cache(&engine);
    EXPECT_TRUE(cache.useEngineCameras);
    // getOrCreateCamera never hands out the engine's camera.
    const auto own = cache.getOrCreateCamera(kRadial, kVga);
    EXPECT_NE(own, engine.helper->camera);
    // With the second argument false the engine's camera wins, although the cache owns one with
    // the same intrinsics. With true the engine is passed over and the cache's own camera is
    // returned.
    EXPECT_EQ(cache.findCamera(kRadial, false), engine.helper->camera);
    EXPECT_EQ(cache.findCamera(kLinear, false), engine.linearHelper->camera);
    EXPECT_EQ(cache.findCamera(kRadial, true), own);
    EXPECT_EQ(cache.findHelper(kRadial), engine.helper);
    // The cache has no linear entry of its own, so this can succeed only through the engine.
    EXPECT_EQ(cache.getHelper(kLinear), engine.linearHelper);

    engine.hasSensor = false;
    // Without a sensor the same lookup falls back to the cache's own camera. The linear intrinsics
    // are now unknown, and findHelper answers with null instead of throwing.
    EXPECT_EQ(cache.findCamera(kRadial, false), own);
    EXPECT_EQ(cache.findHelper(kLinear), nullptr);
}

TEST(CameraHelperCacheTest, MissingHelperIsAnInternalErrorWithTheIntrinsics)
{
    CameraHelperCache cache;
    testsupport::ProcessLogCapture capture;
    // getHelper treats a miss as an error, while the find functions return null. The nine
    // intrinsics must reach the log, in the order fx, fy, cx, cy and then the five distortion
    // coefficients.
    EXPECT_THROW(cache.getHelper(kRadial), GSInternalException);
    EXPECT_TRUE(capture.contains(" 525 520 321 238 0.08 -0.15 0.05 0 0"));
    EXPECT_TRUE(capture.contains("Internal error"));
    EXPECT_EQ(cache.findHelperFor(LinearCamera()), nullptr);
}

TEST(CameraHelperCacheTest, ClearReleasesEntriesButNotTheirHolders)
{
    CameraHelperCache cache;
    const auto camera = cache.getOrCreateCamera(kLinear, kVga);
    // A weak pointer does not keep the helper alive, so it tells whether the cache was the last
    // owner.
    std::weak_ptr<BasicCameraHelper> helper = cache.helpers[0];
    cache.clear();
    EXPECT_TRUE(cache.cameras.empty());
    EXPECT_TRUE(helper.expired());
    // The camera is still held by the local pointer, so it outlives its cache entry.
    EXPECT_EQ(camera->fx, 500.0f);
    // Comparing addresses is meaningful because the old camera is still alive, so the new one
    // cannot be given the same memory.
    EXPECT_NE(cache.getOrCreateCamera(kLinear, kVga), camera);
}

// ---------------------------------------------------------------------------
// Helpers

TEST(CameraHelperTest, LinearLevelMaps)
{
    auto camera = std::make_shared<LinearCamera>(kVga, std::vector<float>{500.0f, 500.0f, 319.5f, 239.5f});
    LinearCameraHelper helper(camera);
    EXPECT_EQ(helper.nccTextureIds[1][9], 0xdeadbeefu);
    EXPECT_EQ(helper.nccVertexBufferIds[0][3][7], 0xdeadbeefu);
    EXPECT_FALSE(helper.hasLevelMap(0));
    // Builds the maps from level 0 upwards. Until this call the helper holds none.
    helper.setFirstCachedLevel(0);
    const Vec2f m0 = helper.unprojectionMap(0)[CVD::ImageRef(0, 0)];
    // Pixel 0 unprojects to (0 - 319.5) / 500 = -0.639 and (0 - 239.5) / 500 = -0.479.
    EXPECT_NEAR(m0[0], -0.639f, 1e-6);
    EXPECT_NEAR(m0[1], -0.479f, 1e-6);
    const Vec2f m1 = helper.unprojectionMap(1)[CVD::ImageRef(0, 0)];
    // Pixel 0 of level 1 covers level-0 pixels 0 and 1, whose centre is 0.5: (0.5 - 319.5) / 500 =
    // -0.638. Merely doubling the coordinate would give -0.639 again.
    EXPECT_NEAR(m1[0], -0.638f, 1e-6);
    EXPECT_NEAR(m1[1], -0.478f, 1e-6);
    // Sizes are halved and rounded down: 640 / 256 = 2.5 gives 2 and 480 / 256 = 1.875 gives 1. At
    // level 9 the height reaches 0, so there is no map, and asking for it throws while hasLevelMap
    // just answers false.
    EXPECT_EQ(helper.unprojectionMap(8).size(), CVD::ImageRef(2, 1));
    EXPECT_FALSE(helper.hasLevelMap(9)); // 1 x 0
    EXPECT_THROW(helper.unprojectionMap(9), GSInternalException);
    // Each map agrees with the camera's own unprojection at that level.
    const Vec2f viaCamera = camera->unprojectAtLevel(TooN::makeVector(13.0f, 7.0f), 3);
    const Vec2f viaMap = helper.unprojectionMap(3)[CVD::ImageRef(13, 7)];
    EXPECT_NEAR(viaMap[0], viaCamera[0], 1e-6);
    EXPECT_NEAR(viaMap[1], viaCamera[1], 1e-6);

    // Moving the first level up drops the finer maps, so level 2 is gone although it existed a
    // moment ago.
    helper.setFirstCachedLevel(3);
    EXPECT_FALSE(helper.hasLevelMap(2));
    EXPECT_TRUE(helper.hasLevelMap(3));
    // Level 9 was a valid question with the answer false; 10 and -1 are outside the range of
    // levels and throw.
    EXPECT_THROW(helper.hasLevelMap(10), GSInternalException);
    EXPECT_THROW(helper.hasLevelMap(-1), GSInternalException);
    EXPECT_THROW(helper.setFirstCachedLevel(6), GSInternalException);
    // The refused level 6 has not replaced the 3 set before it.
    EXPECT_EQ(helper.firstCachedLevel, 3);
}

TEST(CameraHelperTest, TooSmallCameraKeepsTheFirstCachedLevel)
{
    LinearCameraHelper helper(std::make_shared<LinearCamera>(CVD::ImageRef(16, 12), std::vector<float>{10, 10, 8, 6}));
    helper.setFirstCachedLevel(1);
    // A 2 x 1 map is accepted as a coarse level for the larger camera above, but it is too small
    // to be the first level. The refusal must leave level 1 and its map in place.
    EXPECT_THROW(helper.setFirstCachedLevel(3), GSInternalException); // 2 x 1
    EXPECT_EQ(helper.firstCachedLevel, 1);
    EXPECT_TRUE(helper.hasLevelMap(1));
}

TEST(CameraHelperTest, NormalisedCoordinatesForOtherSizes)
{
    LinearCameraHelper helper(std::make_shared<LinearCamera>(kVga, std::vector<float>{500, 500, 319.5f, 239.5f}));
    CVD::Image<Vec2f> half(CVD::ImageRef(320, 240));
    helper.fillNormalisedCoordinates(half);
    // Half the camera's size is treated like level 1, so the value is the same -0.638. The second
    // image fails because 320 x 200 does not have the camera's proportions.
    EXPECT_NEAR(half[CVD::ImageRef(0, 0)][0], -0.638f, 1e-6);
    CVD::Image<Vec2f> wrong(CVD::ImageRef(320, 200));
    EXPECT_THROW(helper.fillNormalisedCoordinates(wrong), GSInternalException);
}

TEST(CameraHelperTest, DistortedCameraHelper)
{
    std::shared_ptr<BasicCamera> camera(createCameraModel(kRadial, kVga, false));
    // The first level is 1 and the derivative map level is 3, so the reduced size is 640 / 8 by
    // 480 / 8.
    const std::unique_ptr<BasicCameraHelper> created = createCameraHelper(1, 3, camera);
    auto& helper = dynamic_cast<TarnCameraHelper&>(*created);
    EXPECT_EQ(helper.reducedSize, CVD::ImageRef(80, 60));
    // The limit is 78.9999, just below the last index 79. A coordinate held there rounds down to
    // 78, so its neighbour at 79 is still inside the image.
    EXPECT_EQ(helper.reducedLimits[0], 80.0f - 1.0001f);
    // 0.09375 is 0.125 x 0.75, three quarters of the plain 2^-3 scaling, so 525 becomes 49.21875.
    EXPECT_EQ(helper.reducedIntrinsics[0], 525.0f * 0.09375f);
    EXPECT_FALSE(helper.hasLevelMap(0));
    EXPECT_TRUE(helper.hasLevelMap(1));
    EXPECT_EQ(helper.unprojectionMap(1).size(), CVD::ImageRef(320, 240));
    EXPECT_EQ(helper.unprojectionMap(8).size(), CVD::ImageRef(2, 1));

    // Level maps are averages of accurate level-0 unprojections.
    const Vec2f viaMap = helper.unprojectionMap(1)[CVD::ImageRef(10, 20)];
    Vec2f expected = TooN::Zeros;
    // Pixel (10, 20) of level 1 covers the level-0 pixels 20 to 21 by 40 to 41, each with weight
    // 1/4. With lens distortion this average is not the same as unprojecting the centre of the
    // block.
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            expected += camera->unprojectAccurate(TooN::makeVector(20.0f + dx, 40.0f + dy)) * 0.25f;
    EXPECT_NEAR(viaMap[0], expected[0], 1e-6);
    EXPECT_NEAR(viaMap[1], expected[1], 1e-6);

    // Derivative maps: near the image centre the projection's slope is about
    // the focal length (within the lens's 2 %); map k is map 0 scaled by 2^-k.
    const auto& d0 = helper.derivativeMaps[0][CVD::ImageRef(40, 30)];
    // Reduced pixel (40, 30) corresponds to full-size (320, 240), close to the centre (321, 238).
    // Element 0 is the slope along x, element 2 the slope along y and element 1 the cross term,
    // which is near 0 there.
    EXPECT_NEAR(d0[0], 525.0f, 10.0f);
    EXPECT_NEAR(d0[2], 520.0f, 10.0f);
    EXPECT_NEAR(d0[1], 0.0f, 5.0f);
    EXPECT_EQ(helper.derivativeMaps[3][CVD::ImageRef(40, 30)][0], d0[0] * 0.125f);

    CVD::Image<Vec2f> image(CVD::ImageRef(320, 240));
    // Even a correct half-size image is refused: filling normalised coordinates works for the
    // linear helper but not for this one.
    EXPECT_THROW(helper.fillNormalisedCoordinates(image), GSInternalException);
    EXPECT_THROW(helper.fillLevelNormalisedCoordinates(1, image), GSInternalException);
    // Refused without touching the maps.
    EXPECT_THROW(helper.setFirstCachedLevel(0), GSInternalException);
    EXPECT_EQ(helper.firstCachedLevel, 1);
    EXPECT_EQ(helper.unprojectionMap(1)[CVD::ImageRef(10, 20)][0], viaMap[0]);
}

// A refused initialise leaves the helper exactly as it was; an accepted one
// replaces every map and figure together.
TEST(CameraHelperTest, InitialiseChecksEverythingBeforeChangingTheHelper)
{
    std::shared_ptr<BasicCamera> radial(createCameraModel(kRadial, kVga, false));
    std::shared_ptr<BasicCamera> tangential(
        createCameraModel(CameraIntrinsics(500, 500, 159.5f, 119.5f, 0, 0, 0, 0.001f, 0), CVD::ImageRef(320, 240), false));
    TarnCameraHelper helper(1, 3, radial, kVga);
    // Keeps the raw pixel addresses. If they are unchanged after a refusal, the maps were not even
    // rebuilt with equal content.
    const auto* levelPixels = helper.unprojectionMap(1).data();
    const auto* derivativePixels = helper.derivativeMaps[0].data();

    // Map levels on both sides of the valid range, then a negative width and a negative height.
    // The camera passed along is valid, so each refusal comes from the level or the size.
    const struct {
        int firstLevel, mapLevel;
        CVD::ImageRef size;
    } refused[] = {{0, 8, {320, 240}}, {0, -1, {320, 240}}, {0, 2, {-320, 240}}, {0, 2, {320, -1}}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.mapLevel << " " << r.size.x << "x" << r.size.y);
        EXPECT_THROW(helper.initialise(r.firstLevel, r.mapLevel, tangential, r.size), GSInternalException);
        // The camera must not change either, or the old maps would belong to a different lens from
        // the one the helper names.
        EXPECT_EQ(helper.camera, radial);
        EXPECT_EQ(helper.firstCachedLevel, 1);
        EXPECT_EQ(helper.mapLevel, 3);
        EXPECT_EQ(helper.reducedSize, CVD::ImageRef(80, 60));
        EXPECT_EQ(helper.unprojectionMap(1).data(), levelPixels);
        EXPECT_EQ(helper.derivativeMaps[0].data(), derivativePixels);
    }

    helper.initialise(0, 2, tangential, CVD::ImageRef(320, 240));
    EXPECT_EQ(helper.camera, tangential);
    EXPECT_EQ(helper.firstCachedLevel, 0);
    EXPECT_EQ(helper.unprojectionMap(0).size(), CVD::ImageRef(320, 240));
    // The same reduced size as before comes from other inputs, 320 / 4 by 240 / 4, so the next
    // check is what shows that the figures were recomputed: 500 x 0.1875 = 93.75.
    EXPECT_EQ(helper.reducedSize, CVD::ImageRef(80, 60));
    EXPECT_EQ(helper.reducedIntrinsics[0], 500.0f * 0.1875f);
}

TEST(CameraHelperTest, HelperCreationRefusals)
{
    std::shared_ptr<BasicCamera> tangential(
        createCameraModel(CameraIntrinsics(500, 500, 319.5f, 239.5f, 0, 0, 0, 0.001f, 0), kVga, false));
    EXPECT_NE(dynamic_cast<TarnCameraHelper*>(createCameraHelper(0, 3, tangential).get()), nullptr);
    // Map level 8 is out of range for a distorted camera. The linear camera below is accepted with
    // level 9, so its helper does not depend on that argument.
    EXPECT_THROW(createCameraHelper(0, 8, tangential), GSInternalException);
    EXPECT_THROW(createCameraHelper(0, 3, nullptr), GSInternalException);
    std::shared_ptr<BasicCamera> linear = std::make_shared<LinearCamera>();
    EXPECT_NE(dynamic_cast<LinearCameraHelper*>(createCameraHelper(0, 9, linear).get()), nullptr);
    // createCameraHelper picks the linear helper for this camera, but constructing the distorted
    // helper directly with it is refused.
    EXPECT_THROW(TarnCameraHelper(0, 3, linear, kVga), GSInternalException);
}

} // namespace
