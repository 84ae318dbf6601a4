/*
 * Builds scan-file records with recognisable values, turns them into file bytes through the
 * product's own writers and compares two records field by field. A test takes fullKeyFrame and
 * fullMetaData, passes them to scanFile, reads the resulting string back and hands both sides to
 * the expectSame functions. Small seeds fix the values, so two calls with the same seed give equal
 * records. The comparisons report through gtest, while sameImage returns a bool for the caller to
 * check. ScanKeyEnvironment stands apart: it changes the process environment for as long as it
 * lives.
 */
#pragma once

// Fixtures of the scan-file tests: records with every field set, files built
// from them, and exact comparisons.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include "core/globals/CurrentScan.h"
#include "imaging/io/JpegBlob.h"
#include "scene/KeyFrameRecord.h"
#include "scene/io/KeyFrameBlock.h"
#include "scene/io/ScanFileMetaData.h"
#include "scene/io/SlimHvFileInterface.h"
#include "testsupport/LyingJpeg.h"

namespace scanfile_test {

// Calls pixel(x, y) once per pixel, row by row. The result is assigned to T as it is, so a
// callback whose arithmetic is in int casts it itself and thereby decides how large values wrap.
template <typename T, typename F>
CVD::Image<T> patternImage(int width, int height, F pixel)
{
    CVD::Image<T> image(CVD::ImageRef(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[CVD::ImageRef(x, y)] = pixel(x, y);
    return image;
}

// The seed changes red and blue but not green, and each channel wraps at 256. Seed 1 gives pixel
// (2, 3) the colour (15, 39, 4): 2*7+1, 3*13 and (2^3)+3. At x = 40 the red value 281 wraps to 25.
inline CVD::Image<CVD::Rgb<unsigned char>> colourPattern(int width, int height, int seed)
{
    return patternImage<CVD::Rgb<unsigned char>>(width, height, [seed](int x, int y) {
        return CVD::Rgb<unsigned char>(static_cast<unsigned char>(x * 7 + seed), static_cast<unsigned char>(y * 13),
                                       static_cast<unsigned char>((x ^ y) + seed * 3));
    });
}

// A real JPEG stream whose frame header claims `side` x `side` (LyingJpeg.h).
inline std::vector<std::uint8_t> jpegClaiming(int side, std::size_t bytes)
{
    // The side serves as both width and height; a test that needs unequal sides calls the
    // testsupport function directly.
    return testsupport::jpegClaiming(side, side, bytes);
}

template <typename T>
bool sameImage(const CVD::Image<T>& a, const CVD::Image<T>& b)
{
    // Must come before the loops, which index b with the coordinates of a. Two images without
    // pixels but of equal size count as the same.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.size().y; ++y)
        for (int x = 0; x < a.size().x; ++x)
            if (!(a[CVD::ImageRef(x, y)] == b[CVD::ImageRef(x, y)]))
                return false;
    return true;
}

// Seed 2 gives the rotation vector (0.2, -0.2, 0.3), the translation (201, -2.25, 3000) and the
// scale 1.5. Keep the seed above -4, where the scale would reach zero.
inline TooN::SIM3<double> somePose(double seed)
{
    TooN::Vector<3> rotation = TooN::makeVector(0.1 * seed, -0.2, 0.3);
    TooN::Vector<3> translation = TooN::makeVector(100.5 * seed, -2.25, 3e3);
    return TooN::SIM3<double>(TooN::SO3<double>(rotation), translation, 1.0 + 0.25 * seed);
}

// Translation and scale must match to the bit, while the rotation may differ by 1e-14 per element.
// That leaves room for rounding when a matrix is made orthonormal again; doubles near 1 are about
// 2.2e-16 apart.
inline void expectSamePose(const TooN::SIM3<double>& a, const TooN::SIM3<double>& b)
{
    const auto ma = a.get_rotation().get_matrix();
    const auto mb = b.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ma(r, c), mb(r, c), 1e-14);
        EXPECT_EQ(a.get_translation()[r], b.get_translation()[r]);
    }
    EXPECT_EQ(a.get_scale(), b.get_scale());
}

// Gives both poses the scale 1 so that the SIM3 overload applies the same tolerances; its scale
// check then holds trivially.
inline void expectSamePose(const TooN::SE3<double>& a, const TooN::SE3<double>& b)
{
    expectSamePose(TooN::SIM3<double>(a.get_rotation(), a.get_translation(), 1.0),
                   TooN::SIM3<double>(b.get_rotation(), b.get_translation(), 1.0));
}

// Every field away from its reset value.
inline KeyFrameRecord fullKeyFrame(int seed = 1)
{
    // The seed reaches only the two poses, the id and the colour image. Frames of one file are
    // told apart by these, and all other fields are the same for every seed. A field added to
    // KeyFrameRecord needs a value here and a line in expectSameKeyFrame, or a round trip no
    // longer covers it.
    KeyFrameRecord r;
    r.pose = somePose(seed);
    r.intrinsics = {525.5f, 526.25f, 319.5f, 239.5f, 0.1f, -0.2f, 0.003f, 1e-4f, -2e-4f};
    // Deliberately unlike the sizes of the images below (8 x 6 and 16 x 12), so a reader that
    // derives one from the other is noticed.
    r.imageSize = {640, 480};
    r.reserved = 7;
    r.postProcessed = true;
    r.hasFullResDepth = true;
    // The last letter takes two bytes in UTF-8: with seed 1 the id has 9 characters but 10 bytes,
    // which shows a length counted in the wrong unit.
    r.id = "frame-" + std::to_string(seed) + " \xC3\xA4";
    r.neighbours = {{3, 0.75f}, {0, 0.5f}};
    ScanningAprilTag tag;
    tag.tagID = 537;
    tag.corners[2] = {1.f, 2.f, 3.f};
    tag.center = {4.f, 5.f, 6.f};
    tag.valid = false;
    tag.trackingPoints[4][2] = {7.f, 8.f, 9.f};
    tag.spare = 11;
    tag.targetIndex = 2;
    // A changed tag followed by a default one: if reading the first consumes too many or too few
    // bytes, the second comes out wrong.
    r.scanningAprilTags = {tag, ScanningAprilTag{}};
    r.planes = {{0.f, 0.f, 1.f, -1500.f, 0.5f}, {1.f, 0.f, 0.f, 20.f, 0.f}};
    r.fixed = true;
    r.lowResOnly = true;
    r.referenceFrame = true;
    r.sensorCode = 17;
    r.dataLevel = 3;
    // Slot 3 becomes (3, -3, 1.5), so a swapped component or a shifted slot gives a different
    // value.
    for (int i = 0; i < 12; ++i)
        r.directions[i] = {float(i), -float(i), 0.5f * i};
    // Too large for 32 bits, so a shortened field would lose its upper part.
    r.externalPoseStamp = 1234567890123LL;
    r.externalPose = somePose(-seed);
    // The bytes run from 0xA0 to 0xAF, all different and all above 0x7F, which shows both a
    // changed order and a sign extension.
    for (int i = 0; i < 16; ++i)
        r.uuid[i] = static_cast<std::uint8_t>(0xA0 + i);
    r.color = colourPattern(8, 6, seed);
    // The largest value is 15*4000+11 = 60011: it fits 16 unsigned bits but would turn negative as
    // a signed short.
    r.depth = patternImage<unsigned short>(16, 12, [](int x, int y) { return static_cast<unsigned short>(x * 4000 + y); });
    r.weights = patternImage<unsigned char>(8, 6, [](int x, int y) { return static_cast<unsigned char>(x * 30 + y); });
    r.sensorWeights = patternImage<unsigned char>(8, 6, [](int x, int y) { return static_cast<unsigned char>(255 - x - y); });
    r.highResColorJpeg = {0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9};  // stored as it is, never decoded here
    // The leading zero catches code that treats the bytes as a zero-terminated string.
    r.extraBytes = {0, 1, 2, 0xFE, 0xFF};
    r.valid = true;
    return r;
}

// Uses EXPECT throughout, so one run lists all differing fields instead of stopping at the first.
inline void expectSameKeyFrame(const KeyFrameRecord& a, const KeyFrameRecord& b)
{
    expectSamePose(a.pose, b.pose);
    EXPECT_EQ(a.intrinsics, b.intrinsics);
    EXPECT_EQ(a.imageSize, b.imageSize);
    EXPECT_EQ(a.reserved, b.reserved);
    EXPECT_EQ(a.postProcessed, b.postProcessed);
    EXPECT_EQ(a.hasFullResDepth, b.hasFullResDepth);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.neighbours, b.neighbours);
    EXPECT_EQ(a.scanningAprilTags, b.scanningAprilTags);
    EXPECT_EQ(a.planes, b.planes);
    EXPECT_EQ(a.fixed, b.fixed);
    EXPECT_EQ(a.lowResOnly, b.lowResOnly);
    EXPECT_EQ(a.referenceFrame, b.referenceFrame);
    EXPECT_EQ(a.sensorCode, b.sensorCode);
    EXPECT_EQ(a.dataLevel, b.dataLevel);
    EXPECT_EQ(a.directions, b.directions);
    EXPECT_EQ(a.externalPoseStamp, b.externalPoseStamp);
    expectSamePose(a.externalPose, b.externalPose);
    EXPECT_EQ(a.uuid, b.uuid);
    // Pixels must be equal, not just close, so the stored images have to survive without loss.
    EXPECT_TRUE(sameImage(a.color, b.color));
    EXPECT_TRUE(sameImage(a.depth, b.depth));
    EXPECT_TRUE(sameImage(a.weights, b.weights));
    EXPECT_TRUE(sameImage(a.sensorWeights, b.sensorWeights));
    EXPECT_EQ(a.highResColorJpeg, b.highResColorJpeg);
    EXPECT_EQ(a.extraBytes, b.extraBytes);
    EXPECT_EQ(a.valid, b.valid);
}

// The seed moves the time stamp, the last part of the date and the latitude: seed 1 gives 1001,
// 101 and 49.1. This keeps several fixes in one list distinguishable.
inline GnssData someFix(int seed)
{
    GnssData fix;
    fix.cpuTimestamp = 1000 + seed;
    fix.dateTime = GnssDateTime{2024, 5, 6, 7, 8, 9, 100 + seed};
    fix.latitude = 48.1 + seed;
    fix.longitude = -11.5;
    fix.noOfSatellites = 9;
    fix.hdop = 0.8;
    fix.quality = 4;
    fix.altitude = 519.25;
    fix.geoidSeparation = 47.5;
    fix.ageOfDiff = 1.5;
    return fix;
}

// Lets two fixes be compared by what GnssData::write puts out, so a member that write leaves out
// does not take part in the comparison.
inline std::string gnssBytes(const GnssData& fix)
{
    std::ostringstream out;
    fix.write(out);
    return out.str();
}

// A left-handed user frame with both planes, an origin and an anchor.
inline UserCoordinateRecord someUserCoordinates()
{
    UserCoordinateRecord r;
    TooN::Matrix<3, 3, double> leftHanded = TooN::SO3<double>(TooN::makeVector(0.3, -0.2, 0.7)).get_matrix();
    // Swapping two columns of a rotation turns its determinant from 1 to -1, which makes the frame
    // left-handed.
    for (int row = 0; row < 3; ++row)
        std::swap(leftHanded[row][0], leftHanded[row][1]);
    // Writes straight into the matrix held by the pose. Going through the SO3 constructor would
    // run TooN's orthonormalisation, which is meant for proper rotations. The cast is allowed
    // because r itself is not const.
    const_cast<TooN::Matrix<3, 3, double>&>(r.pose.get_rotation().get_matrix()) = leftHanded;
    // Neither 0.1 nor 1e4/3 has an exact binary form, so a detour through float or short decimal
    // text changes the value and fails the exact comparison.
    r.pose.get_translation() = TooN::makeVector(0.1, -250.0, 1e4 / 3.0);
    r.primary.normal = TooN::makeVector(0.0f, 0.6f, 0.8f);
    r.primary.distance = -12.5f;
    r.primary.axis = 2;
    r.primary.flipped = true;
    r.secondary.normal = TooN::makeVector(1.0f, 0.0f, 0.0f);
    r.secondary.distance = 3.0f;
    r.secondary.axis = 0;
    r.origin.globalPoint = TooN::makeVector(1.0f, 2.0f, 3.0f);
    r.origin.localOffset = TooN::makeVector(5e8f, 4e7f, 12.0f);
    r.anchor = {19.5, -155.5, 1234.25, true, 4326};
    return r;
}

// Unlike expectSamePose, this demands an identical rotation matrix. A reader that makes the
// left-handed matrix orthonormal, or turns it into a proper rotation, fails here.
inline void expectSameUserCoordinates(const UserCoordinateRecord& a, const UserCoordinateRecord& b)
{
    EXPECT_EQ(a.pose.get_rotation().get_matrix(), b.pose.get_rotation().get_matrix());
    EXPECT_EQ(a.pose.get_translation(), b.pose.get_translation());
    // The pairs hold copies, and the loop sees the primary plane first, then the secondary one. A
    // failure message names pa and pb only, so the values must tell which plane it was.
    for (const auto& [pa, pb] : {std::pair(a.primary, b.primary), std::pair(a.secondary, b.secondary)}) {
        EXPECT_EQ(pa.normal, pb.normal);
        EXPECT_EQ(pa.distance, pb.distance);
        EXPECT_EQ(pa.axis, pb.axis);
        EXPECT_EQ(pa.flipped, pb.flipped);
    }
    EXPECT_EQ(a.origin.globalPoint, b.origin.globalPoint);
    EXPECT_EQ(a.origin.localOffset, b.origin.localOffset);
    EXPECT_EQ(a.anchor.latitude, b.anchor.latitude);
    EXPECT_EQ(a.anchor.longitude, b.anchor.longitude);
    EXPECT_EQ(a.anchor.height, b.anchor.height);
    EXPECT_EQ(a.anchor.isLatLong, b.anchor.isLatLong);
    EXPECT_EQ(a.anchor.epsgCode, b.anchor.epsgCode);
}

// Every scene-wide value set, with the given key-frame count.
inline ScanFileMetaData fullMetaData(std::int32_t keyFrameCount)
{
    // Annotations are neither filled in here nor compared in expectSameMetaData;
    // annotation_body_test.cpp covers them with its own records.
    ScanFileMetaData m;
    m.caption = "Treppenhaus \xE2\x80\x93 Nord";
    m.detailText = "second floor\nwith landing";
    // Alpha runs from 100 to 104, so a thumbnail stored without it, or read back as opaque,
    // differs.
    m.thumbnail = patternImage<CVD::Rgba<unsigned char>>(5, 4, [](int x, int y) {
        return CVD::Rgba<unsigned char>(static_cast<unsigned char>(x * 50), static_cast<unsigned char>(y * 60), 9,
                                        static_cast<unsigned char>(100 + x));
    });
    m.history = "2024-05-06 07:08:09: ==== Serialization into HV\n";
    m.sceneLog = {0x10, 0x00, 0xFF, 0x20};
    m.processedMarker = 1;
    m.staircase = 3;
    m.keyFrameCount = keyFrameCount;
    // The three flags go true, false, true, so that exchanging two neighbours shows.
    m.isProcessed = true;
    m.baseProcessed = false;
    m.frameFlagC = true;
    m.targetLandings = 2;
    m.savedPoseA = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.2, 0.1, -0.4)), TooN::makeVector(1.0, 2.0, 3.0));
    m.savedPoint = {1.5, -2.5, 1e6};
    m.savedIndex = 4;
    m.savedFlag = true;
    m.savedPoseB = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(-0.3, 0.0, 0.1)), TooN::makeVector(-7.0, 0.0, 9.0));
    m.savedCoordinateCode = 3;
    // The empty entry in the middle checks that a length of zero is stored and does not shift the
    // entry after it.
    m.storedList = {{5}, {}, {0xF6, 0xFF, 7}};
    m.storedIndex = 2;
    m.storedValue = 0.125f;
    m.badFrames = {1, 9};
    m.planeObservations = {{{0.f, 0.f, 1.f, -10.f}, 0}, {{0.f, 1.f, 0.f, 3.f}, 4}};
    m.scaleBars.targetPairs = {{537, 551}, {1, 2}};
    m.scaleBars.acceptedLengths = {1200.f, 2200.f};
    m.scaleBars.nominalLengths = {1199.5f, -1.f};
    m.scaleBars.colours = {{0.7f, 0.f, 0.1f, 0.55f, 0}, {0.f, 0.75f, 0.f, 0.55f, 5}};
    m.gnssFixes = {someFix(1), someFix(2)};
    HiResShot shot;
    shot.pose = somePose(2);
    shot.fx = 1500.f;
    shot.fy = 1501.f;
    shot.focusDistance = 2500.f;
    shot.captureTime = 987654321;
    shot.setFromImage(colourPattern(200, 150, 4));
    m.hiResShots.push_back(shot);
    // Kept by hand at the number of entries in sharedRecords below; change both together.
    m.sharedRecordCount = 2;
    m.sharedRecords = {{1, 2, 3}, {}};
    m.sharedPoint = std::array<float, 3>{1.f, 2.f, 3.f};
    m.sharedBytePair = {7, 9};
    // Plane 0 keeps its defaults, plane 1 changes one value and plane 2 only its word, so an
    // offset between planes becomes visible.
    m.principalPlanes.planes.resize(3);
    m.principalPlanes.planes[1].values[2] = 1.0f;
    m.principalPlanes.planes[2].word = 0x8001u;
    m.principalPlanes.pose = somePose(3);
    m.principalPlanes.groupA[1] = 12.5f;
    m.principalPlanes.groupB[2] = -3.0f;
    m.creationTime = 1715000000;
    m.sceneName = "Stairwell";
    m.exportGravity = {0.0f, 9.81f, 0.5f};
    m.userCoordinates = someUserCoordinates();
    m.hasSavedValues = true;
    m.hasScaleBars = true;
    m.hasSceneHeader = true;
    return m;
}

// The size checks use ASSERT because the loops after them index b by the size of a. A failed
// ASSERT leaves this function only: later fields go unchecked and the calling test carries on.
inline void expectSameMetaData(const ScanFileMetaData& a, const ScanFileMetaData& b)
{
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_EQ(a.detailText, b.detailText);
    EXPECT_TRUE(sameImage(a.thumbnail, b.thumbnail));
    EXPECT_EQ(a.history, b.history);
    EXPECT_EQ(a.sceneLog, b.sceneLog);
    EXPECT_EQ(a.processedMarker, b.processedMarker);
    EXPECT_EQ(a.staircase, b.staircase);
    EXPECT_EQ(a.keyFrameCount, b.keyFrameCount);
    EXPECT_EQ(a.isProcessed, b.isProcessed);
    EXPECT_EQ(a.baseProcessed, b.baseProcessed);
    EXPECT_EQ(a.frameFlagC, b.frameFlagC);
    EXPECT_EQ(a.targetLandings, b.targetLandings);
    expectSamePose(a.savedPoseA, b.savedPoseA);
    EXPECT_EQ(a.savedPoint, b.savedPoint);
    EXPECT_EQ(a.savedIndex, b.savedIndex);
    EXPECT_EQ(a.savedFlag, b.savedFlag);
    expectSamePose(a.savedPoseB, b.savedPoseB);
    EXPECT_EQ(a.savedCoordinateCode, b.savedCoordinateCode);
    EXPECT_EQ(a.storedList, b.storedList);
    EXPECT_EQ(a.storedIndex, b.storedIndex);
    EXPECT_EQ(a.storedValue, b.storedValue);
    EXPECT_EQ(a.badFrames, b.badFrames);
    EXPECT_EQ(a.planeObservations, b.planeObservations);
    EXPECT_EQ(a.scaleBars.targetPairs, b.scaleBars.targetPairs);
    EXPECT_EQ(a.scaleBars.acceptedLengths, b.scaleBars.acceptedLengths);
    EXPECT_EQ(a.scaleBars.nominalLengths, b.scaleBars.nominalLengths);
    ASSERT_EQ(a.scaleBars.colours.size(), b.scaleBars.colours.size());
    for (std::size_t i = 0; i < a.scaleBars.colours.size(); ++i) {
        EXPECT_EQ(a.scaleBars.colours[i].red, b.scaleBars.colours[i].red);
        EXPECT_EQ(a.scaleBars.colours[i].alpha, b.scaleBars.colours[i].alpha);
        EXPECT_EQ(a.scaleBars.colours[i].extra, b.scaleBars.colours[i].extra);
    }
    ASSERT_EQ(a.gnssFixes.size(), b.gnssFixes.size());
    // Compared as written bytes, see gnssBytes.
    for (std::size_t i = 0; i < a.gnssFixes.size(); ++i)
        EXPECT_EQ(gnssBytes(a.gnssFixes[i]), gnssBytes(b.gnssFixes[i]));
    ASSERT_EQ(a.hiResShots.size(), b.hiResShots.size());
    for (std::size_t i = 0; i < a.hiResShots.size(); ++i) {
        const HiResShot& sa = a.hiResShots[i];
        const HiResShot& sb = b.hiResShots[i];
        expectSamePose(sa.pose, sb.pose);
        EXPECT_EQ(sa.fx, sb.fx);
        EXPECT_EQ(sa.fy, sb.fy);
        EXPECT_EQ(sa.focusDistance, sb.focusDistance);
        EXPECT_EQ(sa.captureTime, sb.captureTime);
        // The size has to match first, since memcmp reads that many bytes from both sides. Equal
        // bytes also mean that the picture was stored as it is and not encoded again.
        ASSERT_EQ(sa.image.size(), sb.image.size());
        EXPECT_EQ(0, std::memcmp(sa.image.data(), sb.image.data(), sa.image.size()));
        ASSERT_EQ(sa.thumbnail.size(), sb.thumbnail.size());
        EXPECT_EQ(0, std::memcmp(sa.thumbnail.data(), sb.thumbnail.data(), sa.thumbnail.size()));
        EXPECT_EQ(sa.viewCamera.width, sb.viewCamera.width);
    }
    // Checked before either optional is dereferenced; both absent counts as equal.
    ASSERT_EQ(a.userCoordinates.has_value(), b.userCoordinates.has_value());
    if (a.userCoordinates)
        expectSameUserCoordinates(*a.userCoordinates, *b.userCoordinates);
    EXPECT_EQ(a.sharedRecordCount, b.sharedRecordCount);
    EXPECT_EQ(a.sharedRecords, b.sharedRecords);
    EXPECT_EQ(a.sharedPoint, b.sharedPoint);
    EXPECT_EQ(a.sharedBytePair, b.sharedBytePair);
    ASSERT_EQ(a.principalPlanes.planes.size(), b.principalPlanes.planes.size());
    for (std::size_t i = 0; i < a.principalPlanes.planes.size(); ++i) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(a.principalPlanes.planes[i].values[k], b.principalPlanes.planes[i].values[k]);
        EXPECT_EQ(a.principalPlanes.planes[i].word, b.principalPlanes.planes[i].word);
    }
    expectSamePose(a.principalPlanes.pose, b.principalPlanes.pose);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.principalPlanes.groupA[k], b.principalPlanes.groupA[k]);
        EXPECT_EQ(a.principalPlanes.groupB[k], b.principalPlanes.groupB[k]);
    }
    EXPECT_EQ(a.creationTime, b.creationTime);
    EXPECT_EQ(a.sceneName, b.sceneName);
    EXPECT_EQ(a.exportGravity, b.exportGravity);
    EXPECT_EQ(a.hasSavedValues, b.hasSavedValues);
    EXPECT_EQ(a.hasScaleBars, b.hasScaleBars);
    EXPECT_EQ(a.hasSceneHeader, b.hasSceneHeader);
}

// A whole file: tag, metadata (with the frame count set) and key frames.
inline std::string scanFile(TarnSerializationFormat format, ScanFileMetaData meta,
                            const std::vector<KeyFrameRecord>& frames)
{
    // The count follows the frames and overrides what the caller put in meta: fullMetaData(9) with
    // two frames is written as 2. As meta is a copy, the caller's record keeps its 9.
    meta.keyFrameCount = static_cast<std::int32_t>(frames.size());
    std::ostringstream out;
    // The tag has to lead, as readers detect the format from the start of the stream. The same
    // format then goes to each frame, and frames follow in vector order because they are read by
    // index.
    slim_interface::SlimHvFileInterface::writeFormatTag(out, format);
    slim_interface::SlimHvFileInterface::writeMetaData(out, meta);
    for (const auto& frame : frames)
        writeKeyFrameRecord(out, frame, format);
    return out.str();
}

// The reader code of whatever the work throws; -1 when it throws nothing.
template <typename Work>
int readErrorCode(Work work)
{
    // Only ReadException is turned into a code. Another exception type passes through and fails
    // the test that called.
    try {
        work();
    } catch (const slim_interface::ReadException& e) {
        return e.code;
    }
    return -1;
}

// Sets ORBEX_SCAN_KEY for one scope and restores what was there.
class ScanKeyEnvironment {
public:
    // The environment belongs to the whole process, so scopes must nest, and other threads must
    // not read the environment while one opens or closes. The value must not be null.
    explicit ScanKeyEnvironment(const char* value)
    {
        // Copied before setenv runs, because the pointer from getenv may become invalid once the
        // variable changes.
        if (const char* old = std::getenv("ORBEX_SCAN_KEY")) {
            had_ = true;
            saved_ = old;
        }
        ::setenv("ORBEX_SCAN_KEY", value, 1);
    }
    ~ScanKeyEnvironment()
    {
        // A variable that did not exist is removed again instead of being left behind with an
        // empty value.
        if (had_)
            ::setenv("ORBEX_SCAN_KEY", saved_.c_str(), 1);
        else
            ::unsetenv("ORBEX_SCAN_KEY");
    }

private:
    // Tells a variable that was absent from one that was set to an empty text; saved_ alone could
    // not.
    bool had_ = false;
    std::string saved_;
};

} // namespace scanfile_test
