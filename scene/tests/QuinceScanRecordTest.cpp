/*
 * Sends a key frame through a KeyFrameRecord and back and compares what arrives: serialize fills
 * the record, deserialize loads it into a fresh Quince. Most record tests start from makeKeyFrame,
 * then alter either the key frame or the record before the second step. Refused input is checked
 * for leaving its target as it was, while damaged colour data is checked for not stopping the
 * load. The last two tests need no record: they cover depth upsampling and the relinking of
 * neighbours. Neighbour links are raw pointers, so the key frames they name have to outlive them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/GSException.h"
#include "imaging/ColourConversions.h"
#include "scene/KeyFrameRecord.h"
#include "scene/Quince.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorProperties.h"
#include "sensors/SensorPropertiesFactory.h"
#include "testsupport/LogReader.h"

namespace {

using CVD::ImageRef;

// The shift moves only the x translation, so key frames made with different shifts have different
// poses. Rotation and scale are fixed but not trivial, so a load that lost either of them would
// fail the pose comparison.
TooN::SIM3<double> somePose(double shift)
{
    return TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.1, -0.2, 0.3)),
                              TooN::makeVector(10.0 + shift, -20.0, 30.0), 1.5);
}

// A low-resolution key frame of a 640 x 480 camera (half-size depth and
// colour), with every field the record carries set to something particular.
std::unique_ptr<Quince> makeKeyFrame(double shift = 0.0)
{
    auto q = std::make_unique<Quince>(somePose(shift));
    // The two focal lengths differ by one, so exchanging them on the way into the record is
    // noticed: intrinsics[1] has to be 526.
    q->mSourceCamera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 526.0f, 319.5f, 239.5f});
    q->mId = "kf-7";
    q->mFixed = true;
    q->mReferenceFrame = true;
    q->mPostProcessed = true;
    q->mDataLevel = 2;
    q->mExtraBytes = {1, 2, 3};
    q->mPlanes = {{0.0f, 0.0f, 1.0f, 500.0f, 9.0f}, {1.0f, 0.0f, 0.0f, -20.0f, 9.0f}};
    q->mDirections[3] = TooN::makeVector(0.0f, 1.0f, 0.0f);
    ScanningAprilTag tag;
    tag.tagID = 12;
    tag.center = {1.0f, 2.0f, 700.0f};
    // Tag 12 goes in before tag 4, so the ascending order expected in the record can't be mere
    // insertion order.
    q->mScanningAprilTags[12] = tag;
    tag.tagID = 4;
    q->mScanningAprilTags[4] = tag;
    q->mExternalPose = Quince::ExternalPose{123456, somePose(5.0)};
    // Bytes 1 to 16, so the id is not all zero. An all-zero id is not kept on loading but replaced
    // by a new one.
    for (std::size_t i = 0; i < 16; ++i)
        q->mUuid[i] = static_cast<std::uint8_t>(i + 1);
    // The shared_ptr takes over ownership of what the factory returns.
    q->mSensorProperties = std::shared_ptr<SensorProperties>(createSensorProperties(-1));
    q->mDepth = CVD::Image<unsigned short>(ImageRef(320, 240));
    q->mColor = CVD::Image<CVD::Rgb<unsigned char>>(ImageRef(320, 240), CVD::Rgb<unsigned char>(10, 20, 30));
    // Depth runs from 800 to 800 + 319 + 239 = 1358. It fits the type and is nowhere 0, so a zero
    // found in a record must come from clearing.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            q->mDepth[ImageRef(x, y)] = static_cast<unsigned short>(800 + x + y);
    q->mWeightImage = CVD::Image<unsigned char>(ImageRef(320, 240), 200);
    q->mSensorWeightImage = CVD::Image<unsigned char>(ImageRef(320, 240), 100);
    return q;
}

TEST(QuinceScanRecord, RoundTripIntoANewKeyFrame)
{
    auto a = makeKeyFrame();
    auto b = makeKeyFrame(1.0);
    auto outsider = makeKeyFrame(2.0);
    // The list holds a scene member, a frame that is not in the scene and the key frame itself, in
    // descending score. Only the outsider may get lost.
    a->mNeighbours = {{b.get(), 0.9f}, {outsider.get(), 0.8f}, {a.get(), 0.5f}};
    // Stored neighbours are positions in this vector, so its order matters: a is 0 and b is 1.
    const std::vector<Quince*> scene{a.get(), b.get()};

    KeyFrameRecord record;
    ASSERT_TRUE(a->serialize(record, scene, false, false));
    EXPECT_TRUE(record.valid);
    EXPECT_TRUE(record.lowResOnly || !record.hasFullResDepth);
    // The size is that of the source camera, not the 320 x 240 of the images.
    EXPECT_EQ(record.imageSize, (std::array<std::int32_t, 2>{640, 480}));
    EXPECT_FLOAT_EQ(record.intrinsics[1], 526.0f);
    ASSERT_EQ(record.scanningAprilTags.size(), 2u);
    EXPECT_EQ(record.scanningAprilTags[0].tagID, 4);  // ascending tag id

    Quince loaded{TooN::SIM3<double>()};
    ASSERT_TRUE(loaded.deserialize(record));
    // ln() turns the similarity into a vector, so a single norm covers rotation, translation and
    // scale.
    EXPECT_LT(TooN::norm(loaded.mPose.ln() - a->mPose.ln()), 1e-12);
    // The inverse pose has to follow the loaded pose. Its product with the original pose should be
    // the identity, whose logarithm is zero; the looser tolerance leaves room for rounding in the
    // product.
    EXPECT_LT(TooN::norm((loaded.mInversePose * a->mPose).ln()), 1e-9);
    EXPECT_FALSE(loaded.mHasIdentityPose);
    EXPECT_EQ(loaded.mId, "kf-7");
    EXPECT_TRUE(loaded.mFixed);
    EXPECT_TRUE(loaded.mReferenceFrame);
    EXPECT_TRUE(loaded.mPostProcessed);
    EXPECT_TRUE(loaded.mLowResOnly);  // no full-size depth in the record
    EXPECT_EQ(loaded.mDataLevel, 2);
    EXPECT_EQ(loaded.mUuid, a->mUuid);
    EXPECT_EQ(loaded.mExtraBytes, a->mExtraBytes);
    ASSERT_EQ(loaded.mPlanes.size(), 2u);
    EXPECT_FLOAT_EQ(loaded.mPlanes[1][3], -20.0f);
    EXPECT_FLOAT_EQ(loaded.mDirections[3][1], 1.0f);
    EXPECT_EQ(loaded.mScanningAprilTags.size(), 2u);
    EXPECT_FLOAT_EQ(loaded.mScanningAprilTags.at(12).center[2], 700.0f);
    ASSERT_TRUE(loaded.mExternalPose.has_value());
    EXPECT_EQ(loaded.mExternalPose->stamp, 123456);
    EXPECT_EQ(loaded.mHighResSize, (std::array<std::int32_t, 2>{640, 480}));
    EXPECT_FLOAT_EQ(loaded.mHighResIntrinsics[0], 525.0f);
    ASSERT_NE(loaded.mSensorProperties, nullptr);

    // Neighbours: the outsider is dropped, the others keep order and score.
    ASSERT_EQ(loaded.mStoredValues.size(), 2u);
    // The score is compared exactly, so packing it together with the index must not round it.
    EXPECT_EQ(Quince::unpackStoredNeighbour(loaded.mStoredValues[0]), (std::pair<std::int32_t, float>{1, 0.9f}));
    EXPECT_EQ(Quince::unpackStoredNeighbour(loaded.mStoredValues[1]), (std::pair<std::int32_t, float>{0, 0.5f}));

    // Images share the key frame's buffers through the record.
    EXPECT_EQ(loaded.mDepth.data(), a->mDepth.data());
    // No pixels are copied on the way, so writing into an image of the loaded key frame also
    // changes the original.
    EXPECT_EQ(loaded.mColor.data(), a->mColor.data());
    EXPECT_EQ(loaded.mWeightImage.data(), a->mWeightImage.data());
    EXPECT_EQ(loaded.mSensorWeightImage.data(), a->mSensorWeightImage.data());
}

// Every check has to come before the first assignment in deserialize. The id, the pose flag and
// the depth of the target stand for all its fields.
TEST(QuinceScanRecord, RefusedRecordsChangeNothing)
{
    auto source = makeKeyFrame();
    KeyFrameRecord good;
    source->serialize(good, {}, false, false);

    struct Case {
        const char* name;
        void (*spoil)(KeyFrameRecord&);
        const char* message;
    };
    // The sizes fail in different ways: one has a zero side, the other 5000 x 2001 = 10,005,000
    // pixels. The spoiled depth is much lower than the camera image but one column too wide, so
    // each side has to be compared by itself.
    const Case cases[] = {
        {"both flags", [](KeyFrameRecord& r) { r.lowResOnly = r.hasFullResDepth = true; },
         "deserialization: Low-res / High-res mismatch!"},
        {"zero size", [](KeyFrameRecord& r) { r.imageSize = {0, 480}; }, "deserialization: invalid image size!"},
        {"huge size", [](KeyFrameRecord& r) { r.imageSize = {5000, 2001}; }, "deserialization: invalid image size!"},
        {"depth beyond size",
         [](KeyFrameRecord& r) { r.depth = CVD::Image<unsigned short>(ImageRef(641, 10)); },
         "deserialization: image larger than the camera!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy shares its image buffers with good. That does no harm because a case replaces
        // the whole depth image and never writes into its pixels.
        KeyFrameRecord record = good;
        c.spoil(record);
        Quince target{TooN::SIM3<double>()};
        target.mId = "untouched";
        try {
            target.deserialize(record);
            // Reached only if nothing was thrown. The failure is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const GSUserException& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(target.mId, "untouched");
        EXPECT_TRUE(target.mHasIdentityPose);
        EXPECT_EQ(target.mDepth.size().x, 0);
    }

    // A record that is merely not valid is turned down by the return value, without an exception.
    KeyFrameRecord notValid = good;
    notValid.valid = false;
    Quince target{TooN::SIM3<double>()};
    EXPECT_FALSE(target.deserialize(notValid));
    EXPECT_EQ(target.mId, "0");
}

TEST(QuinceScanRecord, ZeroUuidAndZeroIntrinsics)
{
    auto source = makeKeyFrame();
    KeyFrameRecord record;
    source->serialize(record, {}, false, false);
    record.uuid.fill(0);
    record.intrinsics.fill(0.0f);
    Quince loaded{TooN::SIM3<double>()};
    // The target's own id is zeroed too, so a non-zero id afterwards can only have been generated
    // during the load.
    loaded.mUuid.fill(0);
    ASSERT_TRUE(loaded.deserialize(record));
    EXPECT_NE(loaded.mUuid, (std::array<std::uint8_t, 16>{}));
    // The upper half of byte 6 holds the version of a UUID: 0x4a >> 4 gives 4.
    EXPECT_EQ(loaded.mUuid[6] >> 4, 4);  // version 4
    // Zero intrinsics are no reason to refuse the record. They are taken over as zeros, and the
    // size is still set.
    EXPECT_EQ(loaded.mHighResIntrinsics, (std::array<float, 9>{}));
    EXPECT_EQ(loaded.mHighResSize, (std::array<std::int32_t, 2>{640, 480}));
}

TEST(QuinceScanRecord, KeyColourClearingLeavesTheLiveDepth)
{
    auto q = makeKeyFrame();
    // One pixel inside the image and its very last one, to catch a loop that stops early.
    q->mColor[ImageRef(5, 7)] = CVD::kNoColourKey;
    q->mColor[ImageRef(319, 239)] = CVD::kNoColourKey;
    const unsigned short before = q->mDepth[ImageRef(5, 7)];
    KeyFrameRecord record;
    ASSERT_TRUE(q->serialize(record, {}, true, true));
    EXPECT_EQ(record.depth[ImageRef(5, 7)], 0);
    EXPECT_EQ(record.depth[ImageRef(319, 239)], 0);
    EXPECT_EQ(record.depth[ImageRef(6, 7)], q->mDepth[ImageRef(6, 7)]);
    // The record usually shares the depth buffer, so clearing needs a copy of its own; otherwise
    // the zeros would land in the live scan.
    EXPECT_NE(record.depth.data(), q->mDepth.data());
    EXPECT_EQ(q->mDepth[ImageRef(5, 7)], before);  // the scan is unchanged

    // A colour image that does not measure the depth refuses the clearing.
    q->mColor = CVD::Image<CVD::Rgb<unsigned char>>(ImageRef(160, 120));
    KeyFrameRecord refused;
    EXPECT_THROW(q->serialize(refused, {}, true, true), GSInternalException);
    // The record must not look usable after the exception.
    EXPECT_FALSE(refused.valid);
}

TEST(QuinceScanRecord, HighResColourTravelsAsJpeg)
{
    auto q = makeKeyFrame();
    q->mHighResColor = CVD::Image<CVD::Rgb<unsigned char>>(ImageRef(64, 48), CVD::Rgb<unsigned char>(0, 128, 255));
    // The patch covers whole 8 x 8 JPEG blocks, and the pixel checked later, (4, 4), lies well
    // inside it.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            q->mHighResColor[ImageRef(x, y)] = CVD::kNoColourKey;
    KeyFrameRecord record;
    q->serialize(record, {}, false, false);
    ASSERT_FALSE(record.highResColorJpeg.empty());
    // Raw pixels would take 64 x 48 x 3 = 9216 bytes, so a smaller size shows that the colour was
    // compressed.
    EXPECT_LT(record.highResColorJpeg.size(), 64u * 48u * 3u);

    // The capture has to exist before deserialize runs, as the message is logged there.
    testsupport::ProcessLogCapture log;
    Quince loaded{TooN::SIM3<double>()};
    ASSERT_TRUE(loaded.deserialize(record));
    EXPECT_EQ(loaded.mHighResColor.size(), ImageRef(64, 48));
    EXPECT_TRUE(log.contains("Found high-res RGB in quince, size [64 48]"));
    // The key colour blurred by compression is snapped back.
    const CVD::Rgb<unsigned char> snapped = loaded.mHighResColor[ImageRef(4, 4)];
    EXPECT_TRUE(snapped.red == 245 && snapped.green == 59 && snapped.blue == 229);

    // A damaged stream leaves the colour as it was and still loads.
    record.highResColorJpeg.assign(100, 0x42);
    Quince damaged{TooN::SIM3<double>()};
    EXPECT_TRUE(damaged.deserialize(record));
    EXPECT_EQ(damaged.mHighResColor.size().x, 0);
    // The id shows that the rest of the record was loaded although the colour could not be
    // decoded.
    EXPECT_EQ(damaged.mId, "kf-7");
}

TEST(QuinceScanRecord, UpsampleDepthDoublesAndCopiesTheOddEdges)
{
    Quince q{TooN::SIM3<double>()};
    q.mDepth = CVD::Image<unsigned short>(ImageRef(320, 240));
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            q.mDepth[ImageRef(x, y)] = static_cast<unsigned short>(x * 100 + y);
    // Both sides are one more than twice the half-size depth. The fill value 7 reveals an edge
    // that was left unwritten.
    CVD::Image<unsigned short> full(ImageRef(641, 481), 7);
    q.upsampleDepth(full);
    EXPECT_EQ(full[ImageRef(0, 0)], q.mDepth[ImageRef(0, 0)]);
    EXPECT_EQ(full[ImageRef(639, 479)], q.mDepth[ImageRef(319, 239)]);
    // Coordinates are halved and rounded down: (3, 5) reads (1, 2), which holds 1 * 100 + 2 = 102.
    EXPECT_EQ(full[ImageRef(3, 5)], q.mDepth[ImageRef(1, 2)]);
    // Column 640 would read column 320 of the half-size depth, which has only 0 to 319, so it
    // repeats column 639. Row 480 repeats row 479 for the same reason, the shared corner included.
    for (int y = 0; y < 481; ++y)
        EXPECT_EQ(full[ImageRef(640, y)], full[ImageRef(639, y)]) << y;
    for (int x = 0; x < 641; ++x)
        EXPECT_EQ(full[ImageRef(x, 480)], full[ImageRef(x, 479)]) << x;
}

TEST(QuinceScanRecord, RemovingAFrameRelinksItsNeighbours)
{
    Quince r{TooN::SIM3<double>()}, removed{TooN::SIM3<double>()}, n1{TooN::SIM3<double>()},
        n2{TooN::SIM3<double>()};
    // mNeighbours is the ordered list with scores, mNeighbourSet the plain set of linked frames.
    // Both must be kept in step when a frame goes.
    r.mNeighbours = {{&removed, 0.2f}, {&n1, 0.1f}};
    r.mNeighbourSet = {&removed, &n1};
    removed.mNeighbours = {{&n2, 0.9f}, {&r, 0.8f}, {&n1, 0.7f}};
    n2.mNeighbourSet = {&removed};
    n1.mNeighbourSet = {&removed, &r};

    // Detaching takes the frame out of its neighbours' sets but leaves its own list, which
    // adoptNeighboursOf reads next.
    removed.detachFromNeighbours();
    EXPECT_EQ(n2.mNeighbourSet.count(&removed), 0u);
    EXPECT_EQ(n1.mNeighbourSet.count(&removed), 0u);

    r.adoptNeighboursOf(&removed);
    // Appended after r's own, even with higher scores; no link to itself.
    const std::vector<std::pair<Quince*, float>> expected{{&n1, 0.1f}, {&n2, 0.9f}, {&n1, 0.7f}};
    // n1 stays in the list twice, with 0.1 and 0.7, as adopted entries are not merged. The set
    // holds it once.
    EXPECT_EQ(r.mNeighbours, expected);
    EXPECT_EQ(r.mNeighbourSet, (std::set<Quince*>{&n1, &n2}));
    // The link is entered on the other side as well: n2 now knows r.
    EXPECT_EQ(n2.mNeighbourSet.count(&r), 1u);
}

} // namespace
