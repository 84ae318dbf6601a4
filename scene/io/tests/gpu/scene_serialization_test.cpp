// Saving and loading whole scenes through the native scan file. Loading
// uploads each key frame's full-size depth, so these tests run with a GL
// context.

#include <GL/glew.h>

#include <gtest/gtest.h>


#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/GSException.h"
#include "core/ProgressHandler.h"
#include "core/ThreadPool.h"
#include "core/globals/CurrentScan.h"
#include "gl/GLObjectRegistry.h"
#include "imaging/ColourConversions.h"
#include "imaging/ImageCopies.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/BlockStream.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/KeyFrameBlock.h"
#include "scene/io/ScanFileFormat.h"
#include "scene/io/SceneExport.h"
#include "scene/io/SceneSerialization.h"
#include "scene/io/SlimHvFileInterface.h"
#include "testsupport/AllocationWatch.h"
#include "scene/io/tests/KilledSaveChild.h"
#include "scene/io/tests/ScanFileTestSupport.h"
#include "sensors/BasicCamera.h"
#include "scene/annotations/SceneAnnotation.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"
#include "testsupport/Sanitizers.h"
#include "testsupport/TempDir.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace {

using namespace scanfile_test;
using CVD::ImageRef;
using slim_interface::SlimHvFileInterface;

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string, not an
// error, so a caller that compares two readings has to check that the first one is not empty.
std::string fileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Values of the scene beside its key frames, each away from its default.
void fillSceneValues(Scene& scene)
{
    {
        // Each access object lives in a block of its own, so it is gone before the next guarded
        // value is opened and before the scene is handed to a save.
        GuardedValue<std::string>::WriteAccess caption(scene.mShared.caption);
        // The bytes above 0x7F make the caption more than plain ASCII, so a reader or writer that
        // drops or re-encodes such bytes fails the comparison after loading.
        caption.value() = "Hall \xE2\x80\x93 east";
    }
    {
        GuardedValue<std::string>::WriteAccess detail(scene.mShared.detailText);
        detail.value() = "ground floor";
    }
    {
        GuardedValue<CVD::Image<CVD::Rgba<unsigned char>>>::WriteAccess thumbnail(scene.mShared.thumbnail);
        thumbnail.value() = patternImage<CVD::Rgba<unsigned char>>(6, 4, [](int x, int y) {
            // Red depends on x alone and green on y alone, so swapped rows and columns would show.
            // The largest values, 5 * 40 = 200 and 3 * 50 = 150, still fit a byte.
            return CVD::Rgba<unsigned char>(x * 40, y * 50, 7, 255);
        });
    }
    scene.mIsProcessed = 1;
    scene.mBaseProcessed = 0;
    scene.mFrameFlagC = 1;
    scene.mTargetLandings = 2;
    scene.mCreationTime = 1715000123;
    scene.mName = "Hall";
    scene.mExportGravity = TooN::makeVector(0.0f, 1.0f, 0.0f);
    scene.mSavedPoint = TooN::makeVector(1.5, -2.0, 3.25);
    scene.mSavedIndex = 4;
    scene.mSavedFlag = 1;
    scene.mControlTargetTransform =
        TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.2, 0.0)), TooN::makeVector(10.0, 0.0, -5.0));
    // The empty list in the middle has to survive as an entry of its own: mStoredList comes back
    // with three lists, not two.
    scene.mStoredList = {{1, 2}, {}, {9}};
    scene.mStoredIndex = 1;
    scene.mStoredValue = 0.75f;
    scene.mPrincipalPlanes.planes.resize(3);
    scene.mPrincipalPlanes.planes[0].values[2] = 1.0f;
    scene.mPrincipalPlanes.planes[1].word = 5;
    scene.mPrincipalPlanes.pose = somePose(1);
    scene.mPrincipalPlanes.groupA[0] = 2.5f;
    // Two pairs and two lengths, but one colour: the lists differ in length, so each must be
    // restored with its own count.
    scene.mScaleBars = brunson::ScaleBarSet({{1, 2}, {3, 4}}, {1000.0f, 2000.0f}, {{0.1f, 0.2f, 0.3f, 0.4f, 7}},
                                            {999.5f, -1.0f});
    {
        GuardedValue<SceneGnssDataSet>::WriteAccess gnss(scene.mShared.gnssFixes);
        gnss->fixes = {someFix(1), someFix(2)};
    }
    {
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(scene.mShared.hiResShots);
        HiResShot shot;
        shot.pose = somePose(2);
        shot.fx = 900.0f;
        shot.fy = 901.0f;
        shot.focusDistance = 1800.0f;
        shot.captureTime = 4242;
        shot.setFromImage(colourPattern(80, 60, 3));
        shots->shots.push_back(shot);
    }
    {
        GuardedValue<SceneRecordList>::WriteAccess records(scene.mShared.recordList);
        records->count = 2;
        // Rows of three bytes and one byte, so that a fixed row length would not pass.
        records->records = {{1, 2, 3}, {4}};
    }
    {
        GuardedValue<SceneOptionalPoint>::WriteAccess point(scene.mShared.optionalPoint);
        point->present = true;
        point->point[1] = 8.5f;
    }
    {
        GuardedValue<std::pair<std::uint8_t, std::uint8_t>>::WriteAccess pair(scene.mShared.bytePair);
        pair.value() = {3, 4};
    }
}

// The stair-case clusters a scene builds from its key frames' planes, as the
// reader rebuilds them.
void addKeyFramePlanes(Scene& scene)
{
    // Key frames are taken in list order and each plane's four floats are split into normal and
    // distance. The gravity used is the scene's current one, so fillSceneValues, which sets it,
    // has to run first. The full round trip compares the resulting clusters by position, which
    // makes the order of the observations matter.
    for (const Quince* q : scene.mQuinces)
        for (const auto& plane : q->mPlanes) {
            CameraPlane observed;
            observed.normal = TooN::makeVector(plane[0], plane[1], plane[2]);
            observed.distance = plane[3];
            scene.addPlaneObservation(observed, q->mPose, scene.mExportGravity);
        }
}

// Neighbours are held as pointers, which differ between a scene and its reloaded copy. Turned into
// indexes in the scene's key-frame list, the links of both can be compared: a link to the second
// key frame with score 0.6 becomes {1, 0.6}.
std::vector<std::pair<int, float>> linksOf(const Scene& scene, const Quince& q)
{
    std::vector<std::pair<int, float>> links;
    for (const auto& [to, score] : q.mNeighbours)
        links.emplace_back(scene.indexOfQuince(to), score);
    return links;
}

// Gives each test a fresh GL context, a camera helper cache and known values in the program-wide
// serial and history. The tests build a scene, save it with serializeScene to a string or a path,
// and read it back through load or deserializeScene.
class SceneSerialization : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        context_ = std::make_unique<testsupport::OffscreenGlContext>();
        // A fatal failure here keeps the test body from running, so the tests may take a current
        // context for granted.
        ASSERT_TRUE(context_->valid());
        // The serial is shared by the whole process and some tests change it, so each test starts
        // again from "0".
        setGuardedText(currentSensorSerial, "0");
        // The engine empties the history when it resets for a new or loaded
        // scan; without that, every load would append the stored history
        // again.
        sceneHistoryStream.str("");
    }

    // Key frames queue their GL objects for deletion; the queue is emptied
    // while this test's context is current, not in the next test's.
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, and then there may be no context to
        // flush in.
        if (context_)
            flushGlObjectDeletions();
    }

    // Saves a fresh synthetic scene into a string.
    std::string savedScene(TarnSerializationFormat format, int keyFrames = 3, ImageRef size = ImageRef(64, 48))
    {
        // The scene ends with this function and the bytes are what remains. No fused depth is
        // uploaded, so in every format the file holds half-size depth and its key frames load with
        // mLowResOnly set.
        Scene scene;
        testsupport::buildSyntheticScene(scene, {keyFrames, 10, size, 1});
        std::ostringstream out;
        // With a stream given, the native formats write to it and "memory" is no file. With a null
        // stream, as in the tests that use a TempDir, the scan goes to the path.
        serializeScene(scene, &out, "memory", format);
        return out.str();
    }

    // Returns what deserializeScene returns: false for a refused or cancelled file. Exceptions
    // pass through to the test. A frameCap of -1 reads every key frame, and a null processed sends
    // that result to a local that is dropped.
    bool load(const std::string& bytes, Scene& scene, bool* processed = nullptr, int frameCap = -1,
              const CancelFlag* cancel = nullptr)
    {
        std::istringstream in(bytes);
        bool flag = false;
        return deserializeScene(in, scene, helpers_, nullptr, nullptr, nullptr, processed ? processed : &flag,
                                nullptr, cancel, frameCap);
    }

    // Declared before the cache, so it is destroyed after it: members go in reverse order, and the
    // helpers are released while the context object still exists.
    std::unique_ptr<testsupport::OffscreenGlContext> context_;
    CameraHelperCache helpers_;
};

// The stored design pointer replaces the one in the scene loaded into. Its properties are not
// merged: a key that was there before the load and is not in the file must be gone afterwards.
TEST_F(SceneSerialization, DesignDataPointerTravelsWithTheScan)
{
    Scene original;
    testsupport::buildSyntheticScene(original, {2, 10, ImageRef(64, 48), 1});
    {
        GuardedValue<SceneDesignData>::WriteAccess design(original.mShared.designData);
        design->designDataPointer.type = DesignDataPointer::kServiceModel;
        design->designDataPointer.properties.put("ServiceUrl", "https://design.example");
        design->designDataPointer.properties.put("ModelId", "42");
    }
    std::ostringstream out;
    serializeScene(original, &out, "memory", SerializeHv);

    Scene loaded;
    {
        GuardedValue<SceneDesignData>::WriteAccess design(loaded.mShared.designData);
        // Put in before the load, so that a reader which adds properties without clearing the old
        // ones is caught.
        design->designDataPointer.properties.put("LocalFile", "stale");
    }
    ASSERT_TRUE(load(out.str(), loaded));
    {
        GuardedValue<SceneDesignData>::ReadAccess design(loaded.mShared.designData);
        EXPECT_EQ(design->designDataPointer.type, DesignDataPointer::kServiceModel);
        EXPECT_EQ(design->designDataPointer.properties.get<std::string>("ModelId"), "42");
        // get_child_optional answers a missing key with an empty optional, where get would throw.
        EXPECT_FALSE(design->designDataPointer.properties.get_child_optional("LocalFile").has_value());
    }
    // A scan naming no design stores no block and loads as naming none.
    Scene plain;
    ASSERT_TRUE(load(savedScene(SerializeHv, 2), plain));
    GuardedValue<SceneDesignData>::ReadAccess design(plain.mShared.designData);
    EXPECT_EQ(design->designDataPointer.type, DesignDataPointer::kNoDesign);
    EXPECT_TRUE(design->designDataPointer.properties.empty());
}

// Saves a scene with values away from their defaults to a real file, looks at the raw blocks
// through SlimHvFileInterface, then loads the file and compares key frames, scene values and plane
// clusters one by one. A new stored value needs a line in fillSceneValues and a comparison here.
TEST_F(SceneSerialization, ThreeFramesRoundTripEveryStoredValue)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("scan.hv");
    Scene original;
    testsupport::buildSyntheticScene(original);
    fillSceneValues(original);
    addKeyFramePlanes(original);
    // Full-size depth on the GPU is what a saved frame carries.
    for (Quince* q : original.mQuinces)
        q->uploadFusedDepthTexture(q->mFullResDepth, false);
    // A cut-out pixel: saved without depth, while the scan keeps its own.
    Quince& first = *original.mQuinces[0];
    first.mColor[ImageRef(3, 2)] = CVD::kNoColourKey;
    const unsigned short liveDepth = first.mDepth[ImageRef(3, 2)];
    // If the pixel had no depth to begin with, the zero expected in the loaded image would prove
    // nothing.
    ASSERT_NE(liveDepth, 0);

    setGuardedText(currentSensorSerial, "12345");
    // Emptied first, so that the header line below is the very start of the history the save
    // stores; the check with rfind depends on that.
    sceneHistoryStream.str("");
    sceneHistoryStream << "===== header of the scan =====\n";
    // A null stream makes the save write to the path. The braces fill the first save option, the
    // coordinate code, which the scene then remembers in mSavedCoordinateCode.
    serializeScene(original, nullptr, path, SerializeHv, {kCoordsTargets});
    EXPECT_EQ(first.mDepth[ImageRef(3, 2)], liveDepth) << "saving changed the scan";
    EXPECT_EQ(original.mSavedCoordinateCode, kCoordsTargets);

    // The frames carry the serial of the sensor; the history is stored whole.
    std::ifstream raw(path, std::ios::binary);
    SlimHvFileInterface reader(raw);
    const ScanFileMetaData& stored = reader.readHeader();
    // rfind with position 0 can match nowhere but at the start, so this is a test for a prefix.
    EXPECT_EQ(stored.history.rfind("===== header of the scan =====\n", 0), 0u);
    // Searched from the colon on, because the text before it is the time of the save and changes
    // from run to run.
    EXPECT_NE(stored.history.find(": ==== Serialization into HV\n"), std::string::npos);
    KeyFrameRecord record;
    // After readHeader a key frame can be read by index, here the third without the two before it.
    // The return value is the sensor serial stored with the frame.
    EXPECT_EQ(reader.readKeyFrame(2, record), 12345);

    Scene loaded;
    bool processed = false;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(deserializeScene(in, loaded, helpers_, nullptr, nullptr, nullptr, &processed, nullptr, nullptr, -1));
    EXPECT_TRUE(processed);
    EXPECT_EQ(loaded.serializationFormat(), SerializeHv);
    // The stream was not emptied after the save and the load appends to it, so the expected text
    // is searched for instead of compared with the whole.
    EXPECT_NE(sceneHistoryStream.str().find(": ==== Loaded Scene From File ==== \n\n" + stored.history),
              std::string::npos);
    EXPECT_TRUE(loaded.mBadFrames.empty());

    // Fatal on a mismatch, as the loop below indexes three key frames.
    ASSERT_EQ(loaded.numQuinces(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Quince& a = *original.mQuinces[i];
        const Quince& b = *loaded.mQuinces[i];
        expectSamePose(a.mPose, b.mPose);
        const BasicCamera& camera = *a.mSourceCamera;
        // The high-resolution intrinsics are those of the source camera, in the order that starts
        // with fx at 0 and ends with cy at 3.
        EXPECT_EQ(b.mHighResIntrinsics[0], camera.fx);
        EXPECT_EQ(b.mHighResIntrinsics[3], camera.cy);
        EXPECT_EQ(b.mHighResSize[0], camera.size.x);
        EXPECT_EQ(b.mHighResSize[1], camera.size.y);
        ASSERT_TRUE(b.mSourceCamera && b.mSourceCameraHelper && b.mCamera);
        EXPECT_EQ(b.mSourceCamera->size, camera.size);
        EXPECT_EQ(b.mPostProcessed, a.mPostProcessed);
        EXPECT_EQ(b.mFixed, a.mFixed);
        EXPECT_EQ(b.mReferenceFrame, a.mReferenceFrame);
        // The depth was uploaded before the save, so the file holds it in full size. Without that
        // upload the flag would come back true, as it does in the test of every native format.
        EXPECT_FALSE(b.mLowResOnly);
        EXPECT_EQ(b.mId, a.mId);
        EXPECT_EQ(b.mUuid, a.mUuid);
        EXPECT_EQ(b.mDataLevel, a.mDataLevel);
        EXPECT_EQ(b.mExtraBytes, a.mExtraBytes);
        EXPECT_EQ(b.mPlanes.size(), a.mPlanes.size());
        for (std::size_t p = 0; p < a.mPlanes.size(); ++p)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(b.mPlanes[p][k], a.mPlanes[p][k]);
        for (int d = 0; d < 12; ++d)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(b.mDirections[d][k], a.mDirections[d][k]);
        EXPECT_EQ(b.mScanningAprilTags, a.mScanningAprilTags);
        EXPECT_EQ(b.mSensorProperties->sensorUid(), a.mSensorProperties->sensorUid());
        // Fatal when one side has a pose and the other has none, so that the optional is never
        // dereferenced empty below.
        ASSERT_EQ(b.mExternalPose.has_value(), a.mExternalPose.has_value());
        if (a.mExternalPose) {
            EXPECT_EQ(b.mExternalPose->stamp, a.mExternalPose->stamp);
            expectSamePose(b.mExternalPose->pose, a.mExternalPose->pose);
        }
        EXPECT_TRUE(sameImage(b.mColor, a.mColor));
        EXPECT_TRUE(sameImage(b.mWeightImage, a.mWeightImage));
        EXPECT_TRUE(sameImage(b.mSensorWeightImage, a.mSensorWeightImage));
        // Copies, because pixels are cleared in them to match what was saved, while the original
        // scan keeps its depth.
        CVD::Image<unsigned short> expectedFull;
        CVD::Image<unsigned short> expectedHalf;
        CVD::copyImage(a.mFullResDepth, expectedFull);
        CVD::copyImage(a.mDepth, expectedHalf);
        // The colour key sits at (3, 2) in the half-size image. Doubled, that is (6, 4), so
        // full-size columns 6 and 7 of rows 4 and 5 lose their depth.
        if (i == 0) {
            // The saved depth has none under the cut-out pixel (2 x 2 there).
            for (int y = 4; y < 6; ++y)
                for (int x = 6; x < 8; ++x)
                    expectedFull[ImageRef(x, y)] = 0;
            expectedHalf[ImageRef(3, 2)] = 0;
        }
        EXPECT_TRUE(sameImage(b.mFullResDepth, expectedFull));
        EXPECT_TRUE(sameImage(b.mDepth, expectedHalf));
        // Loading has put the depth on the GPU again, so the loaded scene can be saved with
        // full-size depth in turn.
        EXPECT_TRUE(b.hasFusedDepthTexture(0));
        // The weight texture is made for post-processed key frames and for no others.
        EXPECT_EQ(b.hasWeightTexture(), a.mPostProcessed);
        EXPECT_EQ(linksOf(loaded, b), linksOf(original, a));
    }
    // The decoded picture and its JPEG bytes are both kept after loading.
    EXPECT_EQ(loaded.mQuinces[1]->mHighResColor.size(), ImageRef(64, 48));
    EXPECT_FALSE(loaded.mQuinces[1]->mHighResColorJpeg.empty());

    // The scene's own values.
    {
        GuardedValue<std::string>::ReadAccess caption(loaded.mShared.caption);
        EXPECT_EQ(caption.value(), "Hall \xE2\x80\x93 east");
        GuardedValue<std::string>::ReadAccess detail(loaded.mShared.detailText);
        EXPECT_EQ(detail.value(), "ground floor");
        GuardedValue<CVD::Image<CVD::Rgba<unsigned char>>>::ReadAccess thumbA(original.mShared.thumbnail);
        GuardedValue<CVD::Image<CVD::Rgba<unsigned char>>>::ReadAccess thumbB(loaded.mShared.thumbnail);
        EXPECT_TRUE(sameImage(thumbA.value(), thumbB.value()));
    }
    // These literals repeat the ones in fillSceneValues; change both together.
    EXPECT_EQ(loaded.mIsProcessed, 1);
    EXPECT_EQ(loaded.mBaseProcessed, 0);
    EXPECT_EQ(loaded.mFrameFlagC, 1);
    EXPECT_EQ(loaded.mTargetLandings, 2);
    EXPECT_EQ(loaded.mCreationTime, 1715000123);
    EXPECT_EQ(loaded.mName, "Hall");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(loaded.mExportGravity[k], original.mExportGravity[k]);
        EXPECT_EQ(loaded.mSavedPoint[k], original.mSavedPoint[k]);
    }
    // Saved with kCoordsTargets, the scan comes back with the control target transform in
    // mSavedPoseA as well as in its own field.
    expectSamePose(loaded.mSavedPoseA, original.mControlTargetTransform);
    expectSamePose(loaded.mControlTargetTransform, original.mControlTargetTransform);
    EXPECT_EQ(loaded.mSavedCoordinateCode, kCoordsTargets);
    EXPECT_EQ(loaded.mSavedIndex, 4);
    EXPECT_EQ(loaded.mSavedFlag, 1);
    EXPECT_EQ(loaded.mStoredList, original.mStoredList);
    EXPECT_EQ(loaded.mStoredIndex, 1);
    EXPECT_EQ(loaded.mStoredValue, 0.75f);
    ASSERT_EQ(loaded.mPrincipalPlanes.planes.size(), 3u);
    EXPECT_EQ(loaded.mPrincipalPlanes.planes[0].values[2], 1.0f);
    EXPECT_EQ(loaded.mPrincipalPlanes.planes[1].word, 5u);
    expectSamePose(loaded.mPrincipalPlanes.pose, original.mPrincipalPlanes.pose);
    EXPECT_EQ(loaded.mPrincipalPlanes.groupA[0], 2.5f);
    EXPECT_EQ(loaded.mScaleBars.pairs(), original.mScaleBars.pairs());
    EXPECT_EQ(loaded.mScaleBars.acceptedLengths(), original.mScaleBars.acceptedLengths());
    EXPECT_EQ(loaded.mScaleBars.nominalLengths(), original.mScaleBars.nominalLengths());
    ASSERT_EQ(loaded.mScaleBars.colours().size(), 1u);
    EXPECT_EQ(loaded.mScaleBars.colours()[0].extra, 7);
    {
        GuardedValue<SceneGnssDataSet>::ReadAccess gnss(loaded.mShared.gnssFixes);
        ASSERT_EQ(gnss->fixes.size(), 2u);
        EXPECT_EQ(gnssBytes(gnss->fixes[1]), gnssBytes(someFix(2)));
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(loaded.mShared.hiResShots);
        ASSERT_EQ(shots->shots.size(), 1u);
        EXPECT_EQ(shots->shots[0].captureTime, 4242);
        EXPECT_EQ(shots->shots[0].fy, 901.0f);
        EXPECT_EQ(shots->shots[0].image.width(), 80);
        GuardedValue<SceneRecordList>::ReadAccess records(loaded.mShared.recordList);
        EXPECT_EQ(records->count, 2);
        EXPECT_EQ(records->records, (std::vector<std::vector<std::uint8_t>>{{1, 2, 3}, {4}}));
        GuardedValue<SceneOptionalPoint>::ReadAccess point(loaded.mShared.optionalPoint);
        EXPECT_TRUE(point->present);
        EXPECT_EQ(point->point[1], 8.5f);
        GuardedValue<std::pair<std::uint8_t, std::uint8_t>>::ReadAccess pair(loaded.mShared.bytePair);
        EXPECT_EQ(pair.value(), (std::pair<std::uint8_t, std::uint8_t>{3, 4}));
    }
    // The clusters come back from the key frames' planes.
    ASSERT_EQ(loaded.mPlaneClusters.size(), original.mPlaneClusters.size());
    // Without a cluster the loops below would compare nothing and still pass.
    ASSERT_FALSE(loaded.mPlaneClusters.empty());
    for (std::size_t c = 0; c < original.mPlaneClusters.size(); ++c) {
        ASSERT_EQ(loaded.mPlaneClusters[c].size(), original.mPlaneClusters[c].size());
        // Offsets are compared exactly and position by position: the reader has to feed the planes
        // in the same order and with the same gravity as addKeyFramePlanes did.
        for (std::size_t m = 0; m < original.mPlaneClusters[c].size(); ++m)
            EXPECT_EQ(loaded.mPlaneClusters[c][m].offset, original.mPlaneClusters[c][m].offset);
    }
}

// Key-frame blocks are encoded on several threads, batch by batch: the file
// is byte for byte the one a single thread writes, whatever the key-frame
// count (one less and one more than a batch of any thread count here), and
// progress still steps once per key frame in order.
TEST_F(SceneSerialization, TheFileIsTheSameWhateverTheThreadsThatEncodeIt)
{
    // Keeps each reported value in order, so that the serial and the threaded save can be compared
    // step by step.
    struct Steps : ProgressCallback {
        std::vector<float> values;
        void report(float value) override { values.push_back(value); }
    };
    const auto saved = [](Scene& scene, bool oneThread, Steps& steps) {
        // This switch belongs to the process, not to the save, so it is turned back below before
        // the next save or test.
        ThreadPool::setRunEverythingOnCaller(oneThread);
        // A save adds a line to the history and stores it in the file. Emptied here, the second
        // save does not carry the line of the first, and the two files can be equal.
        sceneHistoryStream.str("");
        ProgressHandler progress(&steps);
        SceneSaveOptions options;
        options.progress = &progress;
        std::ostringstream out;
        serializeScene(scene, &out, "memory", SerializeHv, options);
        ThreadPool::setRunEverythingOnCaller(false);
        std::string bytes = out.str();
        // The history's line of this save starts with the time of the save.
        const std::size_t line = bytes.find(": ==== Serialization into");
        // The time takes the 19 characters before the colon. They are overwritten with as many
        // dots, so no other byte moves. The check on 19 keeps the unsigned subtraction from
        // wrapping round.
        if (line != std::string::npos && line >= 19)
            bytes.replace(line - 19, 19, 19, '.');
        return bytes;
    };
    for (int keyFrames : {1, 15, 17, 33}) {
        SCOPED_TRACE(keyFrames);
        Scene scene;
        // One scene serves both saves, so the comparison also requires that saving leaves the
        // scene's stored values alone.
        testsupport::buildSyntheticScene(scene, {keyFrames, 3, ImageRef(64, 48), 4});
        Steps serial, parallel;
        const std::string one = saved(scene, true, serial);
        const std::string many = saved(scene, false, parallel);
        EXPECT_EQ(one.size(), many.size());
        // Compared to a bool, so that a failure does not print two binary files.
        EXPECT_TRUE(one == many);
        EXPECT_EQ(parallel.values, serial.values);
        EXPECT_TRUE(std::is_sorted(parallel.values.begin(), parallel.values.end()));
    }
}

// Without fused depth on the GPU each native format stores half-size depth, and the reader makes
// the full size from it. The format read back must be the one asked for, so the file's tag tells
// the four apart.
TEST_F(SceneSerialization, EveryNativeFormatReloadsAsItsOwnAndTheLightOneUpsamplesDepth)
{
    for (TarnSerializationFormat format : {SerializeHv, SerializeIdp, SerializeQlmhv, SerializeHvLight}) {
        SCOPED_TRACE(format);
        Scene original;
        testsupport::buildSyntheticScene(original, {3, 10, ImageRef(64, 48), 2});
        std::ostringstream out;
        serializeScene(original, &out, "memory", format);
        Scene loaded;
        ASSERT_TRUE(load(out.str(), loaded));
        EXPECT_EQ(loaded.serializationFormat(), format);
        ASSERT_EQ(loaded.numQuinces(), 3u);
        for (int i = 0; i < 3; ++i) {
            const Quince& a = *original.mQuinces[i];
            const Quince& b = *loaded.mQuinces[i];
            expectSamePose(a.mPose, b.mPose);
            EXPECT_TRUE(sameImage(b.mDepth, a.mDepth));
            EXPECT_TRUE(b.mLowResOnly) << "nothing was on the GPU, or the light format";
            // Full-size depth made by doubling the half-size pixels.
            ASSERT_EQ(b.mFullResDepth.size(), ImageRef(64, 48));
            // The odd steps 7 and 5 reach even and odd coordinates, so both halves of the doubled
            // pixels are tried. Full-size pixel (5, 7), for example, must equal half-size pixel
            // (2, 3).
            for (int y = 0; y < 48; y += 7)
                for (int x = 0; x < 64; x += 5)
                    ASSERT_EQ(b.mFullResDepth[ImageRef(x, y)], b.mDepth[ImageRef(x / 2, y / 2)]);
            EXPECT_TRUE(b.hasFusedDepthTexture(0));
            EXPECT_EQ(linksOf(loaded, b), linksOf(original, a));
        }
    }
}

TEST_F(SceneSerialization, ASceneWithFullResDepthSavedLightStoresOnlyHalfSizeDepth)
{
    Scene original;
    testsupport::buildSyntheticScene(original, {1, 10, ImageRef(64, 48), 1});
    // With this upload SerializeHv would store full-size depth, so the half size found after
    // loading is due to the light format.
    original.mQuinces[0]->uploadFusedDepthTexture(original.mQuinces[0]->mFullResDepth, false);
    std::ostringstream out;
    serializeScene(original, &out, "memory", SerializeHvLight);
    Scene loaded;
    ASSERT_TRUE(load(out.str(), loaded));
    EXPECT_EQ(loaded.serializationFormat(), SerializeHvLight);
    EXPECT_TRUE(loaded.mQuinces[0]->mLowResOnly);
    EXPECT_TRUE(sameImage(loaded.mQuinces[0]->mDepth, original.mQuinces[0]->mDepth));
    // The far corner: (63, 47) halves to (31, 23), the last pixel of the half-size image, so the
    // doubling reaches the edge.
    EXPECT_EQ(loaded.mQuinces[0]->mFullResDepth[ImageRef(63, 47)], loaded.mQuinces[0]->mDepth[ImageRef(31, 23)]);
}

// Stream positions of the blocks after the metadata (the key frames).
std::vector<std::pair<std::size_t, std::int32_t>> keyFrameBlocks(const std::string& bytes)
{
    // The metadata is read first because that leaves the stream at the first key-frame block. From
    // there the walk needs nothing but the block headers.
    std::istringstream in(bytes);
    ScanFileMetaData meta;
    SlimHvFileInterface::readMetaData(meta, SlimHvFileInterface::detectFormat(in), in, true, true, true, true);
    std::vector<std::pair<std::size_t, std::int32_t>> blocks;
    for (;;) {
        // Taken before the header is read, so each pair is the offset of the block's header and
        // the size the header claims. The contents start 8 bytes later.
        const auto at = static_cast<std::size_t>(in.tellg());
        const auto header = scanfile::readBlockHeader(in);
        if (!header)
            break;
        blocks.emplace_back(at, header->size);
        scanfile::skipBlock(in, *header, true);
    }
    return blocks;
}

// Every block boundary of a file, from the tag on.
std::vector<std::size_t> blockBoundaries(const std::string& bytes)
{
    std::istringstream in(bytes);
    in.seekg(static_cast<std::streamoff>(scanfile::kTagBytes));
    // The list starts with the end of the tag and gains the end of each block, so n blocks give n
    // + 1 entries and the last one should be the length of the file.
    std::vector<std::size_t> boundaries{scanfile::kTagBytes};
    while (const auto header = scanfile::readBlockHeader(in)) {
        scanfile::skipBlock(in, *header, true);
        boundaries.push_back(static_cast<std::size_t>(in.tellg()));
    }
    return boundaries;
}

TEST_F(SceneSerialization, ATamperedFrameIsDroppedAndItsLinksGoToTheFrameBeforeIt)
{
    std::string bytes = savedScene(SerializeHv);
    const auto frames = keyFrameBlocks(bytes);
    ASSERT_EQ(frames.size(), 3u);
    // The last byte of frame 1's digest.
    bytes[frames[1].first + 8 + static_cast<std::size_t>(frames[1].second) - 1] ^= 0x5A;

    testsupport::ProcessLogCapture log;
    Scene loaded;
    // One damaged key frame does not fail the load: it is listed in mBadFrames under its index in
    // the file, and the others stay.
    ASSERT_TRUE(load(bytes, loaded));
    EXPECT_EQ(loaded.mBadFrames, std::vector<std::int32_t>{1});
    ASSERT_EQ(loaded.numQuinces(), 2u);
    EXPECT_EQ(loaded.mQuinces[0]->mId, "kf-0");
    EXPECT_EQ(loaded.mQuinces[1]->mId, "kf-2");
    // Frame 0 linked to frame 1, which linked to frame 2 (score 0.6).
    EXPECT_EQ(linksOf(loaded, *loaded.mQuinces[0]), (std::vector<std::pair<int, float>>{{1, 0.5f + 0.1f}}));
    EXPECT_EQ(linksOf(loaded, *loaded.mQuinces[1]), (std::vector<std::pair<int, float>>{{0, 0.25f}}));
    EXPECT_TRUE(log.contains("Error reading HV: Error Reading frame image."));
}

TEST_F(SceneSerialization, AnUnknownTagIsRefusedWithTheReaderMessage)
{
    testsupport::ProcessLogCapture log;
    Scene loaded;
    bool processed = true;
    // The zeros after the wrong tag make the input longer than a tag, so it is refused for what it
    // says. The empty input below covers the short case.
    EXPECT_FALSE(load(std::string("NOT_A_SCAN_FILE!") + std::string(64, '\0'), loaded, &processed));
    EXPECT_TRUE(log.contains("Error reading HV: Given file stream is not a HV file."));
    EXPECT_EQ(loaded.numQuinces(), 0u);
    EXPECT_FALSE(load("", loaded));
}

// Three kinds of damage, each loaded into a scene of its own: files cut short must be refused,
// blocks with a false size must never give back both key frames, and flipped bytes may do either,
// as long as nothing is thrown.
TEST_F(SceneSerialization, CutFlippedAndLyingFilesFailCleanly)
{
    const std::string bytes = savedScene(SerializeHv, 2, ImageRef(32, 24));
    const std::vector<std::size_t> boundaries = blockBoundaries(bytes);
    ASSERT_GT(boundaries.size(), 20u);
    // The walk over the headers ended exactly at the end of the file, so the cuts and lies below
    // reach every block.
    ASSERT_EQ(boundaries.back(), bytes.size());

    // Cut at every block boundary and inside every block header.
    for (std::size_t cut : boundaries) {
        // The first position ends the file cleanly between two blocks; the second, 3 bytes on,
        // lies within an 8-byte header.
        for (std::size_t at : {cut, cut + 3}) {
            // A cut at the full length is no cut, and that file would load.
            if (at >= bytes.size())
                continue;
            SCOPED_TRACE(at);
            Scene loaded;
            // Even a cut after a complete key frame is refused, whereas a frame that is present
            // but damaged is dropped.
            EXPECT_FALSE(load(bytes.substr(0, at), loaded));
            EXPECT_EQ(loaded.numQuinces(), 0u) << "a failed load must leave the scene as it was";
        }
    }
    // Every block's size lying: one too many, one too few, huge, negative.
    for (std::size_t b = 0; b + 1 < boundaries.size(); ++b) {
        // A header holds 4 bytes and then the 4-byte size. The value is copied with memcpy because
        // it may lie at any alignment in the string.
        const std::size_t sizeAt = boundaries[b] + 4;
        std::int32_t size = 0;
        std::memcpy(&size, bytes.data() + sizeAt, 4);
        // 0x7FFFFFF0 is close to the largest 32-bit value, so adding to it can overflow. With -8 a
        // reader that simply skipped the size would land on the start of the same header, as 8 - 8
        // = 0, and never get on. An empty block also tries -1, from size - 1.
        for (std::int32_t lie : {size + 1, size - 1, 0x7FFFFFF0, -8}) {
            if (lie == size || lie < -8)
                continue;
            SCOPED_TRACE(testing::Message() << "block at " << boundaries[b] << " claims " << lie);
            std::string lying = bytes;
            std::memcpy(lying.data() + sizeAt, &lie, 4);
            Scene loaded;
            bool result = true;
            EXPECT_NO_THROW(result = load(lying, loaded));
            // Whatever still reads, a key-frame block that lies about its
            // size fails its digest, so both frames never come back.
            if (result) {
                EXPECT_LT(loaded.numQuinces(), 2u);
            }
        }
    }
    // Flipped bytes throughout: loads or refuses, never crashes or throws.
    for (std::size_t at = 0; at < bytes.size(); at += 53) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(~flipped[at]);
        Scene loaded;
        // The result is not looked at, since a flip in a caption may load and one in the tag may
        // not.
        EXPECT_NO_THROW(load(flipped, loaded)) << "flipped byte " << at;
    }
}

// Takes two sound records from a real scene, spoils one property at a time and expects the load to
// fail with the message for that kind of fault. The digests are those of the spoiled records, so
// the refusal comes from the checks on the content.
TEST_F(SceneSerialization, RecordsThatDoNotFitTheirCameraOrGraphAreRefused)
{
    Scene scene;
    testsupport::buildSyntheticScene(scene, {2, 10, ImageRef(32, 24), 1});
    std::vector<KeyFrameRecord> records(2);
    for (int i = 0; i < 2; ++i)
        scene.mQuinces[i]->serialize(records[i], scene.mQuinces, false, false);

    // The lambdas capture nothing and so convert to plain function pointers. The message is what
    // the log must hold after the reader's prefix.
    struct Case {
        const char* name;
        void (*tamper)(KeyFrameRecord&);
        const char* message;
    };
    const Case cases[] = {
        {"link beyond the file", [](KeyFrameRecord& r) { r.neighbours = {{2, 1.0f}}; },
         "The scene graph could not be loaded correctly."},
        {"negative link", [](KeyFrameRecord& r) { r.neighbours = {{-1, 1.0f}}; },
         "The scene graph could not be loaded correctly."},
        {"link to itself", [](KeyFrameRecord& r) { r.neighbours = {{0, 1.0f}}; },
         "The scene graph could not be loaded correctly."},
        {"camera larger than the depth", [](KeyFrameRecord& r) { r.imageSize = {64, 48}; },
         "Error Reading frame image."},
        {"camera of absurd size", [](KeyFrameRecord& r) { r.imageSize = {1 << 30, 1 << 30}; },
         "Error Reading frame image."},
        {"no focal length", [](KeyFrameRecord& r) { r.intrinsics[0] = 0.0f; }, "Error Reading frame image."},
        {"colour of another size", [](KeyFrameRecord& r) { r.color = colourPattern(8, 8, 1); },
         "Error Reading frame image."},
        {"camera beyond what a key frame takes", [](KeyFrameRecord& r) {
             // Consistent in itself, refused by the key frame: reported as
             // the unspecified reading error, not thrown.
             r.imageSize = {4000, 3000};
             r.postProcessed = false;
             // The other images still have the size of the small camera. Left in place they would
             // fail the size check, and the record would be refused with the frame image message
             // before it reached the key frame.
             r.color = {};
             r.weights = {};
             r.sensorWeights = {};
             // Half of 4000 x 3000, so the depth does fit the camera.
             r.depth = CVD::Image<unsigned short>(ImageRef(2000, 1500), 0);
         },
         "Unspecified file reading error"},
        {"full-size depth flag on half-size depth", [](KeyFrameRecord& r) {
             r.hasFullResDepth = true;
             // Cleared because both flags together are a different refusal, tested at the end as
             // an exception.
             r.lowResOnly = false;
         },
         "Error Reading frame image."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that no change carries over to the next.
        std::vector<KeyFrameRecord> tampered = records;
        // The record changed has to be the first: the case of a link to itself uses index 0. With
        // two records in the file, index 2 is the first one beyond it.
        c.tamper(tampered[0]);
        testsupport::ProcessLogCapture log;
        Scene loaded;
        EXPECT_FALSE(load(scanFile(SerializeHv, ScanFileMetaData(), tampered), loaded));
        EXPECT_TRUE(log.contains(std::string("Error reading HV: ") + c.message));
        EXPECT_EQ(loaded.numQuinces(), 0u);
    }

    // Both resolution flags: the key frame's own refusal passes through.
    std::vector<KeyFrameRecord> both = records;
    // Unlike the cases above, this reaches the caller as a GSUserException and not as a false
    // result.
    both[1].lowResOnly = true;
    both[1].hasFullResDepth = true;
    Scene loaded;
    try {
        load(scanFile(SerializeHv, ScanFileMetaData(), both), loaded);
        // Reached when load returns normally, with either result.
        ADD_FAILURE() << "no exception";
    } catch (const GSUserException& e) {
        EXPECT_STREQ(e.what(), "deserialization: Low-res / High-res mismatch!");
    }
}

// A key frame's high-resolution colour is decoded on load: its JPEG header
// decides the allocation, so a header beyond the scan file's sides or its own
// bytes, or a stream cut short, is refused before or during the decode. The
// key frame stays; only the picture goes.
TEST_F(SceneSerialization, HighResColourHeadersAreHeldToTheirBytes)
{
    Scene scene;
    testsupport::buildSyntheticScene(scene, {1, 10, ImageRef(32, 24), 1});
    KeyFrameRecord record;
    scene.mQuinces[0]->serialize(record, scene.mQuinces, false, false);
    JPEGBlob real;
    real.compress(colourPattern(64, 48, 2));
    const std::vector<std::uint8_t> whole(real.data(), real.data() + real.size());
    // The first half still holds the header with the true size, so it is the missing picture data
    // that makes the decoder refuse it.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);

    constexpr std::size_t kMiB = std::size_t(1) << 20;
    const struct {
        const char* what;
        std::vector<std::uint8_t> jpeg;
        bool accepted;
        // The largest single allocation the load may make. A header refused by itself must stay
        // within 1 MiB. The last picture has 1024 * 1024 / 512 = 2048 bytes, enough to pass the
        // header check, so its buffer of 3 bytes a pixel, 3 MiB, is allowed on top before the
        // decode fails.
        std::size_t largestAllocation;
    } cases[] = {
        {"a whole picture", whole, true, kMiB},
        {"a picture cut in half", cut, false, kMiB},
        {"9000 a side in 600 bytes", jpegClaiming(9000, 0), false, kMiB},
        {"8192 a side in 64 KiB", jpegClaiming(8192, 8192 * 8192 / 512 - 1), false, kMiB},
        {"1024 a side in 2 KiB: backed, but cut short", jpegClaiming(1024, 1024 * 1024 / 512), false, 1024 * 1024 * 3 + kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyFrameRecord crafted = record;
        crafted.highResColorJpeg = c.jpeg;
        const std::string file = scanFile(SerializeHv, ScanFileMetaData(), {crafted});
        Scene loaded;
        bool result = false;
        std::size_t largest = 0;
        {
            // Spans the load alone, so the records and the file built above do not count. The
            // figure is read while the watch still exists.
            allocation_watch::Scope watch;
            result = load(file, loaded);
            largest = watch.largest();
        }
        // The load succeeds for the refused pictures too: a bad picture does not cost its key
        // frame.
        ASSERT_TRUE(result);
        ASSERT_EQ(loaded.numQuinces(), 1u);
        const Quince& q = *loaded.mQuinces[0];
        EXPECT_LE(largest, c.largestAllocation);
        if (c.accepted) {
            EXPECT_EQ(q.mHighResColor.size(), ImageRef(64, 48));
            EXPECT_EQ(q.mHighResColorJpeg, c.jpeg);
        } else {
            EXPECT_EQ(q.mHighResColor.size(), ImageRef(0, 0));
            EXPECT_TRUE(q.mHighResColorJpeg.empty()) << "a refused picture is not saved again";
        }
    }
}

TEST_F(SceneSerialization, FrameCapCancelAndScaleBarFallbacks)
{
    const std::string bytes = savedScene(SerializeHv, 3, ImageRef(32, 24));
    Scene capped;
    // A cap of 2 on three key frames. The second one was linked to the third, so the reader has to
    // remove that link instead of leaving it pointing past the list.
    ASSERT_TRUE(load(bytes, capped, nullptr, 2));
    ASSERT_EQ(capped.numQuinces(), 2u);
    EXPECT_EQ(linksOf(capped, *capped.mQuinces[1]), (std::vector<std::pair<int, float>>{}))
        << "the link to the frame left out goes";

    CancelFlag cancel;
    // Set before the load begins, so the very first check of the flag has to stop it, with nothing
    // added to the scene.
    cancel.set();
    Scene cancelled;
    EXPECT_FALSE(load(bytes, cancelled, nullptr, -1, &cancel));
    EXPECT_EQ(cancelled.numQuinces(), 0u);

    // Scale bars: none stored, or pairs without colours.
    const brunson::ScaleBarSet defaults = Scene::defaultScaleBars();
    ScanFileMetaData meta;
    Scene none;
    // A scan without key frames is a valid file, and one without scale bars takes the default set.
    ASSERT_TRUE(load(scanFile(SerializeHv, meta, {}), none));
    EXPECT_EQ(none.mScaleBars.pairs(), defaults.pairs());
    EXPECT_EQ(none.mScaleBars.acceptedLengths(), defaults.acceptedLengths());
    meta.scaleBars.targetPairs = {{5, 6}};
    meta.scaleBars.acceptedLengths = {500.0f};
    // The flag is what says that the file holds scale bars; pairs and lengths are filled in, the
    // colours are left empty on purpose.
    meta.hasScaleBars = true;
    Scene noColours;
    ASSERT_TRUE(load(scanFile(SerializeHv, meta, {}), noColours));
    EXPECT_EQ(noColours.mScaleBars.pairs(), meta.scaleBars.targetPairs);
    // The colours fall back to the whole default list, whatever the number of stored pairs, while
    // the pairs stay those of the file.
    ASSERT_EQ(noColours.mScaleBars.colours().size(), defaults.colours().size());
    EXPECT_EQ(noColours.mScaleBars.colours()[2].blue, defaults.colours()[2].blue);
}

TEST_F(SceneSerialization, SavedFramesCarryTheSensorSerialRule)
{
    // Serials that come to zero take the fallback number: "0", text without digits, and
    // 4294967296, which is 2^32 and has no bit set in its low 32. 4294967295 has all 32 set, which
    // is -1 as a signed value. A serial too long for 64 bits also gives -1. The fallback does not
    // fit a signed 32-bit integer, hence the 64-bit column.
    const std::pair<const char*, std::int64_t> table[] = {
        {"0", 2976579765LL}, {"4294967296", 2976579765LL}, {"abc", 2976579765LL},
        {"12345", 12345}, {"4294967295", -1}, {"1234567890123456789012345", -1},
    };
    Scene scene;
    testsupport::buildSyntheticScene(scene, {1, 10, ImageRef(32, 24), 1});
    for (const auto& [serial, expected] : table) {
        SCOPED_TRACE(serial);
        // The serial is picked up at the time of the save and not kept in the key frames, so one
        // scene serves the whole table.
        setGuardedText(currentSensorSerial, serial);
        std::ostringstream out;
        serializeScene(scene, &out, "memory", SerializeHv);
        std::istringstream in(out.str());
        SlimHvFileInterface reader(in);
        // The header has to be read before a key frame can be.
        reader.readHeader();
        KeyFrameRecord record;
        EXPECT_EQ(reader.readKeyFrame(0, record), expected);
    }
    setGuardedText(currentSensorSerial, "0");
}

TEST_F(SceneSerialization, PointCloudFormatsAreExportedToThePathAndUnknownOnesRefused)
{
    testsupport::TempDir dir;
    Scene scene;
    testsupport::buildSyntheticScene(scene, {2, 10, ImageRef(32, 24), 1});
    std::ostringstream unused;
    const std::string path = dir.file("scan.pts");
    // The point cloud goes to the path even though a stream is given, and the stream must stay
    // empty.
    serializeScene(scene, &unused, path, SerializePts);
    EXPECT_TRUE(unused.str().empty());
    std::ifstream written(path);
    long long count = -1;
    // A PTS file starts with its number of points. If nothing can be read, the count is -1 or 0
    // and fails the check below.
    written >> count;
    EXPECT_GT(count, 0);

    std::ostringstream out;
    EXPECT_THROW(serializeScene(scene, &out, "memory", static_cast<TarnSerializationFormat>(99)), GSInternalException);
    // An unknown format is refused before the first byte is written.
    EXPECT_TRUE(out.str().empty());
}

TEST_F(SceneSerialization, ACancelledOrRefusedSaveLeavesThePreviousFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("scan.hv");
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the save starts.
    std::ofstream(path, std::ios::binary) << "previous scan";
    Scene scene;
    testsupport::buildSyntheticScene(scene, {2, 10, ImageRef(32, 24), 1});

    CancelFlag cancel;
    cancel.set();
    SceneSaveOptions options;
    options.cancel = &cancel;
    EXPECT_THROW(serializeScene(scene, nullptr, path, SerializeHv, options), GSUserException);
    EXPECT_EQ(fileContents(path), "previous scan");

    // A folder where the scan should go is refused, not replaced.
    EXPECT_THROW(serializeScene(scene, nullptr, dir.path(), SerializeHv), GSUserException);
    // The missing folder is not created for the save.
    EXPECT_THROW(serializeScene(scene, nullptr, dir.file("missing/scan.hv"), SerializeHv), GSUserException);
    EXPECT_EQ(fileContents(path), "previous scan");
}

// Stops the saving child once it is half-way through its key frames.
class HalfwaySignal : public ProgressCallback {
public:
    explicit HalfwaySignal(int fd) : fd_(fd) {}
    void report(float progress) override
    {
        // Progress is reported from within the save, so waiting here holds the child in the middle
        // of writing, where it can be killed.
        if (progress >= 0.5f)
            signalHalfwayAndWait(fd_);
    }

private:
    // Borrowed from the caller of the save; nothing here closes it.
    int fd_;
};

TEST_F(SceneSerialization, AKilledSaveLeavesThePreviousScanByteIdenticalAndLoadable)
{
    // The kill of a save forked from a single-threaded process is checked
    // under the thread checker too (CrashSafeSave); here the GL driver's
    // threads already run.
    if (testsupport::kThreadChecker)
        GTEST_SKIP() << "the thread checker cannot run a child forked from a process with threads";
    testsupport::TempDir dir;
    const std::string path = dir.file("scan.hv");
    Scene previous;
    testsupport::buildSyntheticScene(previous, {2, 10, ImageRef(32, 24), 5});
    serializeScene(previous, nullptr, path, SerializeHv);
    const std::string oldFile = fileContents(path);
    // fileContents gives an empty string for a missing file, so without this check two failed
    // readings would count as unchanged.
    ASSERT_FALSE(oldFile.empty());

    Scene next;
    // Four key frames against two: had the new scan replaced the old one, both the bytes and the
    // final count would show it.
    testsupport::buildSyntheticScene(next, {4, 10, ImageRef(32, 24), 6});
    ASSERT_TRUE(killSaveHalfway([&](int halfway) {
        HalfwaySignal signal(halfway);
        ProgressHandler progress(&signal);
        SceneSaveOptions options;
        options.progress = &progress;
        serializeScene(next, nullptr, path, SerializeHv, options);
    }));

    EXPECT_EQ(fileContents(path), oldFile) << "the previous scan changed";
    Scene loaded;
    std::ifstream in(path, std::ios::binary);
    bool processed = false;
    ASSERT_TRUE(deserializeScene(in, loaded, helpers_, nullptr, nullptr, nullptr, &processed, nullptr, nullptr, -1));
    EXPECT_EQ(loaded.numQuinces(), 2u);
}

} // namespace

// A measurement counts as complete with both of its points. The save keeps the complete ones and
// leaves out the one still being placed, and the selection is not restored.
TEST_F(SceneSerialization, CompleteMeasurementsAreSavedAndLoadedWithTheScan)
{
    Scene original;
    testsupport::buildSyntheticScene(original, {2, 10, ImageRef(64, 48), 1});
    SceneMeasurementPointToPoint complete;
    complete.addPoint({1.0f, 2.0f, 3.0f});
    complete.addPoint({4.0f, 5.0f, 6.0f});
    complete.caption = "Width";
    complete.setTarget(1, MeasurementTargetType::CHESSCORNER, 12);
    SceneMeasurementPointToPoint placing;
    placing.addPoint({7.0f, 8.0f, 9.0f});
    {
        GuardedValue<SceneMeasurementSet>::WriteAccess set(original.mShared.measurements);
        // The unfinished one comes first, so the kept one moves from index 1 to 0 and a selection
        // restored as 1 would point past the list.
        set->measurements = {std::make_shared<SceneMeasurementPointToPoint>(placing),
                             std::make_shared<SceneMeasurementPointToPoint>(complete)};
        set->selectedIndex = 1;
    }
    std::ostringstream out;
    serializeScene(original, &out, "memory", SerializeHv);
    Scene loaded;
    ASSERT_TRUE(load(out.str(), loaded));
    GuardedValue<SceneMeasurementSet>::ReadAccess set(loaded.mShared.measurements);
    ASSERT_EQ(set->measurements.size(), 1u) << "the one still being placed is not kept";
    const SceneMeasurementPointToPoint& read = *set->measurements[0];
    EXPECT_EQ(read.uid, complete.uid);
    EXPECT_EQ(read.caption, "Width");
    EXPECT_EQ(read.end, complete.end);
    EXPECT_EQ(read.primitives[1].kind, MeasurementTargetType::CHESSCORNER);
    EXPECT_EQ(read.numPoints, 2);
    EXPECT_EQ(set->selectedIndex, -1);
}

TEST_F(SceneSerialization, AnnotationsAreSavedAndLoadedWithTheScan)
{
    Scene original;
    testsupport::buildSyntheticScene(original, {2, 10, ImageRef(64, 48), 1});
    auto door = std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::makeVector(1.f, 2.f, 3.f)));
    door->applyDefaultClass();
    door->setCaption(L"Door");
    auto shot = std::make_shared<SceneAnnotationUnfinished>(AnnotationPosition(TooN::makeVector(4.f, 5.f, 6.f)));
    // Nothing but the start and end markers of a JPEG, so there is no picture to decode: the save
    // and load must carry the photo's bytes as they are.
    const char jpeg[] = {char(0xFF), char(0xD8), char(0xFF), char(0xD9)};
    shot->photo.setPhoto(jpeg, 4, 8, 8, nullptr, 0, 0, 0, 0, L"", "image/jpeg");
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(original.mShared.annotations);
        set->annotations = {door, shot};
    }
    std::ostringstream out;
    serializeScene(original, &out, "memory", SerializeHv);
    Scene loaded;
    ASSERT_TRUE(load(out.str(), loaded));
    GuardedValue<SceneAnnotationSet>::ReadAccess set(loaded.mShared.annotations);
    ASSERT_EQ(set->annotations.size(), 2u);
    EXPECT_EQ(set->annotations[0]->uid(), door->uid());
    EXPECT_EQ(set->annotations[0]->getCaption(), L"Door");
    // The stored kind decides which class is built again, and the cast below relies on it.
    EXPECT_EQ(set->annotations[1]->kind(), SceneAnnotation::Unfinished);
    EXPECT_EQ(static_cast<const SceneAnnotationUnfinished&>(*set->annotations[1]).photo.imageData.size(), 4u);
}

namespace {

// A scan of a 640 x 480 camera whose key frames hold their fused full-size
// depth on the GPU, as after scanning: an export reads each key frame's depth
// back into memory of its own. Depth lies on a small patch only, so that the
// points stay few while every read-back is full size.
struct FusedDepthScan {
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    // One camera and one sensor are shared by all the key frames. The centre is the middle of the
    // pixel grid: (640 - 1) / 2 = 319.5 and (480 - 1) / 2 = 239.5.
    std::shared_ptr<BasicCamera> camera = std::make_shared<LinearCamera>(
        ImageRef(kWidth, kHeight), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    Scene scene;

    // Uploads textures, so it needs a current GL context: build one inside a SceneSerialization
    // test, not before it.
    explicit FusedDepthScan(int keyFrames)
    {
        // Reused for every key frame. The same 10 x 10 patch is overwritten each time, so it needs
        // no clearing in between.
        CVD::Image<unsigned short> depth(ImageRef(kWidth, kHeight), 0);
        for (int i = 0; i < keyFrames; ++i) {
            auto* q = new Quince(TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(10.0 * i, 0.0, 0.0), 1.0));
            q->mId = std::to_string(i);
            q->mCamera = camera;
            q->mSourceCamera = camera;
            q->mSensorProperties = sensor;
            // Left at zero, so the exported points can come from the depth on the GPU and from
            // nowhere else.
            q->mDepth = CVD::Image<unsigned short>(ImageRef(kWidth / 2, kHeight / 2), 0);
            q->mColor = CVD::Image<CVD::Rgb<unsigned char>>(ImageRef(kWidth / 2, kHeight / 2),
                                                            CVD::Rgb<unsigned char>(90, 120, static_cast<unsigned char>(i)));
            for (int y = 200; y < 210; ++y)
                for (int x = 300; x < 310; ++x)
                    depth[ImageRef(x, y)] = static_cast<unsigned short>(1500 + i);
            q->uploadFusedDepthTexture(depth, false);
            // The scene's list takes the raw pointer; nothing here deletes it.
            scene.mQuinces.push_back(q);
        }
    }

    // 640 * 480 * 2 = 614400 bytes for the depth of one key frame.
    static constexpr std::size_t readBackBytes() { return std::size_t(kWidth) * kHeight * sizeof(unsigned short); }
};

// Sets its own flag once the progress reaches a given value. An export gets the object as its
// progress callback and the flag as its cancel flag, so the object has to outlive the export.
struct CancelAt final : ProgressCallback {
    explicit CancelAt(float at) : at(at) {}
    void report(float value) override
    {
        if (value >= at)
            flag.set();
    }
    float at;
    CancelFlag flag;
};

} // namespace

TEST_F(SceneSerialization, AScanOf200KeyFramesIsExportedInTheMemoryOfTwoKeyFramesAndBuffers)
{
    SKIP_UNDER_SANITIZER_ALLOCATOR();
    FusedDepthScan scan(200);
    testsupport::TempDir dir;
    // Two key frames' depth and colour, 2 * (614400 + 230400) bytes, and 64 MiB for buffers: about
    // 68.8 million bytes. The depth of all 200 key frames would take 122.88 million, so an export
    // that keeps every read-back goes over the bound.
    const std::size_t bound = 2 * (FusedDepthScan::readBackBytes() + 320 * 240 * 3) + (std::size_t(64) << 20);
    SceneExportSettings multi;
    multi.multiFile = true;
    const struct {
        const char* file;
        TarnSerializationFormat format;
        SceneExportSettings settings;
    } exports[] = {{"scan.ply", SerializePly, {}},
                   {"scan.pts", SerializePts, {}},
                   {"scan.las", SerializeLas, {}},
                   {"scan.e57", SerializeE57, {}},
                   {"frames.ply", SerializePly, multi}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.file);
        // Started after the scan is built and anew for each export, so the growth is that of one
        // export alone.
        allocation_watch::Scope watch;
        exportScene(scan.scene, dir.file(e.file), e.format, e.settings);
        EXPECT_LE(watch.peakGrowth(), bound);
    }
    // 200 key frames with 100 depth pixels each, at 15 bytes a point: an export that kept memory
    // low by leaving out key frames would fall below these 300000 bytes.
    EXPECT_GT(std::filesystem::file_size(dir.file("scan.ply")), 200u * 100u * 15u);
    // With multiFile the key frames go to a folder named after the target, numbered from 0 with
    // five digits, so the last of 200 is 00199.
    EXPECT_TRUE(std::filesystem::exists(dir.file("frames/frames_00199.ply")));
}

TEST_F(SceneSerialization, ACancelledReExportLeavesTheEarlierFileAsItWas)
{
    FusedDepthScan scan(12);
    testsupport::TempDir dir;
    const std::string target = dir.file("scan.ply");
    exportScene(scan.scene, target, SerializePly, {});
    const std::string earlier = fileContents(target);
    scan.scene.mQuinces.front()->mPose = TooN::SIM3<double>();  // a different export
    // Cancelled at the first report, half-way, and close to the end, when nearly all of the new
    // file has been written.
    for (float at : {0.0f, 0.5f, 0.95f}) {
        SCOPED_TRACE(at);
        // A new one for each round, because a flag once set stays set.
        CancelAt canceller(at);
        ProgressHandler progress(&canceller);
        EXPECT_THROW(exportScene(scan.scene, target, SerializePly, {}, &progress, &canceller.flag), GSUserException);
        EXPECT_EQ(fileContents(target), earlier);
        // The folder holds the earlier export and nothing else, so a cancelled export also has to
        // remove whatever it wrote beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(SceneSerialization, TheUserCoordinateSystemIsSavedAndLoadedWithTheScan)
{
    Scene original;
    testsupport::buildSyntheticScene(original, {2, 10, ImageRef(64, 48), 1});
    UserCoordinateSystem& ucs = original.mUserCoordinateSystem;
    PlaneConstraint floor;
    // A unit normal, as 0.36 + 0.64 = 1, and at a right angle to the wall's, so the two
    // constraints do not conflict.
    floor.normal = TooN::makeVector(0.0f, 0.6f, 0.8f);
    floor.distance = -100.0f;
    floor.axis = 2;
    PlaneConstraint wall;
    wall.normal = TooN::makeVector(1.0f, 0.0f, 0.0f);
    wall.axis = 0;
    wall.flipped = true;
    ASSERT_TRUE(ucs.setPlaneConstraint(floor, true));
    ASSERT_TRUE(ucs.setPlaneConstraint(wall, false));
    ucs.setOriginConstraint(TooN::makeVector(120.0f, -30.5f, 2000.0f), 0.0f, 0.0f, 0.0f);
    ucs.flipHandedness();
    ucs.setGeoAnchor({19.5, -155.5, 42.0, true, 4269});
    // Taken after the last change, as this is the state the loaded scene must match.
    const UserCoordinateRecord saved = ucs.record();
    // Makes sure that the saved frame really is left-handed; a right-handed one would not show
    // whether the flip is stored.
    ASSERT_FALSE(ucs.isRightHanded());

    std::ostringstream out;
    serializeScene(original, &out, "memory", SerializeHv);
    Scene loaded;
    ASSERT_TRUE(load(out.str(), loaded));
    expectSameUserCoordinates(loaded.mUserCoordinateSystem.record(), saved);
    EXPECT_TRUE(loaded.hasUserCoordinateSystem());
    const SceneCoordsAsLoaded asLoaded = loaded.coordsAsLoaded();
    // Compared without tolerance: the pose must come back bit for bit, not be computed again from
    // the constraints with rounding.
    EXPECT_EQ(asLoaded.userPose.get_rotation().get_matrix(), saved.pose.get_rotation().get_matrix());
    EXPECT_EQ(asLoaded.userPose.get_translation(), saved.pose.get_translation());
    EXPECT_EQ(asLoaded.anchor.latitude, 19.5);
    EXPECT_EQ(asLoaded.anchor.epsgCode, 4269);
    EXPECT_TRUE(asLoaded.anchor.isLatLong);
    EXPECT_EQ(asLoaded.activeCode, loaded.mSavedCoordinateCode);

    // A scan without a user frame, loaded into the same scene, leaves no
    // trace of the previous one.
    ASSERT_TRUE(load(savedScene(SerializeHv, 2), loaded));
    EXPECT_FALSE(loaded.hasUserCoordinateSystem());
    EXPECT_FALSE(loaded.mUserCoordinateSystem.geoAnchor().isLatLong);
    EXPECT_FALSE(loaded.coordsAsLoaded().anchor.isLatLong);
}
