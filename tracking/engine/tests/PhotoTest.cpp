/*
 * Tests how the engine turns photos and depth-camera frames into scene shots and annotations. The
 * photo tests write JPEG bytes to a temporary directory, put the file's path in the engine's
 * photoPath, call the engine and then inspect the scene it filled. The frame tests build colour
 * and depth in memory and pass them in directly. A bad photo file is expected to throw and leave
 * the scene without shots, while a missing precondition, such as no annotation or no reference key
 * frame, is expected to return false.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/GSException.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/tests/EngineTestSupport.h"

using namespace enginetest;

namespace {

std::vector<std::uint8_t> jpegBytes(CVD::ImageRef size)
{
    CVD::Image<CVD::Rgb<unsigned char>> picture(size, CVD::Rgb<unsigned char>(120, 80, 40));
    JPEGBlob blob;
    blob.compress(picture);
    // The bytes are copied out because the blob that holds them ends with this function.
    return std::vector<std::uint8_t>(blob.data(), blob.data() + blob.size());
}

std::string writeFile(const testsupport::TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = dir.path() + "/" + name;
    // Opening truncates, so a test can write a shorter file under a name it used before. The
    // stream closes when the function returns, so the bytes are on file before the engine opens
    // the path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// gtest builds a new fixture for each test, so shots, annotations and photoPath never carry over
// from one test to the next.
class PhotoTest : public EngineStateTest {
protected:
    testsupport::TempDir dir;
    EngineUnderTest t;
};

TEST_F(PhotoTest, PhotoShotTakesFocalFromTheLargerSideAndAFallbackFocus)
{
    t.engine->photoPath = writeFile(dir, "big.jpg", jpegBytes(CVD::ImageRef(4000, 3000)));
    // A focus depth of 8 is not taken over: the shot below gets 1000 instead.
    t.engine->pyramids.focusDepth = 8.0f;
    ASSERT_TRUE(t.engine->addHiResShotFromPhoto());
    ASSERT_EQ(t.scene->shots.size(), 1u);
    const HiResShot& shot = t.scene->shots[0];
    // 3400 is 0.85 times the larger side, 4000; the smaller side, 3000, would give 2550. Both
    // focal lengths use the same side.
    EXPECT_FLOAT_EQ(shot.fx, 3400.0f);
    EXPECT_FLOAT_EQ(shot.fy, 3400.0f);
    EXPECT_FLOAT_EQ(shot.focusDistance, 1000.0f);
    EXPECT_EQ(shot.image.width(), 4000);
    EXPECT_GT(shot.thumbnail.size(), 0u);
    // A photo that became a shot is consumed, so the path must be set again before the next one.
    EXPECT_TRUE(t.engine->photoPath.empty());
}

TEST_F(PhotoTest, CutOrForeignPhotoFilesAddNothing)
{
    const std::vector<std::uint8_t> good = jpegBytes(CVD::ImageRef(64, 48));
    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back({});                                                      // empty
    bad.push_back({0xFF, 0xD8});                                            // too short
    bad.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + 20));  // header cut
    bad.push_back({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0});              // not a JPEG
    std::vector<std::uint8_t> flipped = good;
    // Starting at 2 leaves the two leading JPEG marker bytes intact, so the refusal has to come
    // from reading further. Every third byte is flipped, 2, 5, 8 and so on up to 197.
    for (std::size_t i = 2; i < 200 && i < flipped.size(); i += 3)
        flipped[i] ^= 0x5A;                                                 // header corrupted
    bad.push_back(flipped);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        t.engine->photoPath = writeFile(dir, "bad" + std::to_string(i) + ".jpg", bad[i]);
        EXPECT_THROW(t.engine->addHiResShotFromPhoto(), GSInternalException) << "case " << i;
        EXPECT_TRUE(t.scene->shots.empty()) << "case " << i;
    }
    t.engine->photoPath = dir.path() + "/missing.jpg";
    EXPECT_THROW(t.engine->addHiResShotFromPhoto(), GSInternalException);
    // An empty path is expected to throw like a missing file, not to return false.
    t.engine->photoPath.clear();
    EXPECT_THROW(t.engine->addHiResShotFromPhoto(), GSInternalException);
    EXPECT_TRUE(t.scene->shots.empty());
}

TEST_F(PhotoTest, EveryCutOfAPhotoIsRefused)
{
    const std::vector<std::uint8_t> good = jpegBytes(CVD::ImageRef(96, 64));
    const std::string path = dir.path() + "/cut.jpg";
    t.engine->photoPath = path;
    // The step grows with the length: 0 to 7 one by one, then 9, 11, 13, 15, 18. The header is cut
    // densely and the long remainder sparsely, and the full length is never reached.
    for (std::size_t length = 0; length < good.size(); length += 1 + length / 7) {
        writeFile(dir, "cut.jpg", std::vector<std::uint8_t>(good.begin(), good.begin() + long(length)));
        t.engine->photoPath = path;
        EXPECT_THROW(t.engine->addHiResShotFromPhoto(), GSInternalException) << "length " << length;
        // The scene has no annotation here, yet a throw is expected and not false: the file has to
        // be checked before the lack of an annotation is reported.
        EXPECT_THROW(t.engine->storePhotoJpeg(), GSInternalException) << "length " << length;
    }
    EXPECT_TRUE(t.scene->shots.empty());
    // The same path with all its bytes is accepted, which shows that the cuts alone caused the
    // refusals above.
    writeFile(dir, "cut.jpg", good);
    t.engine->photoPath = path;
    EXPECT_TRUE(t.engine->addHiResShotFromPhoto());
}

TEST_F(PhotoTest, StoredPhotoReplacesThePhotoOfTheLastUnfinishedAnnotation)
{
    t.engine->photoPath = writeFile(dir, "p.jpg", jpegBytes(CVD::ImageRef(64, 48)));
    EXPECT_FALSE(t.engine->storePhotoJpeg());  // no annotation yet
    auto unfinished = std::make_shared<SceneAnnotationUnfinished>(TooN::makeVector(0.0, 0.0, 0.0));
    t.scene->annotations.push_back(unfinished);
    EXPECT_TRUE(t.engine->storePhotoJpeg());
    // Storing again works because the first call left the path set and the annotation's photo may
    // be replaced.
    EXPECT_TRUE(t.engine->storePhotoJpeg());
    EXPECT_EQ(unfinished->photo.width, 64);
    EXPECT_EQ(unfinished->photo.mimeType, "image/jpeg");
    EXPECT_EQ(unfinished->photo.source, kPhotoSourceTabletCam);
    EXPECT_FALSE(t.engine->photoPath.empty());  // only the photo shot consumes the path
    // Only the last annotation counts: with a finished one behind it, the unfinished one no longer
    // takes a photo.
    t.scene->annotations.push_back(std::make_shared<SceneAnnotation>(TooN::makeVector(1.0, 0.0, 0.0)));
    EXPECT_FALSE(t.engine->storePhotoJpeg());
}

TEST_F(PhotoTest, AnnotationUsesTheNearestDepthAlongTheCentreRay)
{
    t.scene->add();
    CVD::Image<unsigned short> depth(CVD::ImageRef(64, 48), 0);
    // The only depth lies 2 pixels right of and 1 below the centre (32, 24), so reading the centre
    // pixel alone would find nothing.
    depth[CVD::ImageRef(34, 25)] = 1000;
    JPEGBlob photo;
    photo.compress(CVD::Image<CVD::Rgb<unsigned char>>(CVD::ImageRef(8, 8), CVD::Rgb<unsigned char>(1, 2, 3)));
    EXPECT_FALSE(t.engine->addPhotoAnnotationAtCentre(photo, true, depth));  // no reference key frame
    t.engine->referenceQuince = &t.scene->quinceAt(0);
    ASSERT_TRUE(t.engine->addPhotoAnnotationAtCentre(photo, true, depth));
    ASSERT_EQ(t.scene->annotations.size(), 1u);
    // The list holds base pointers; the cast gives null if the engine added another kind of
    // annotation.
    auto* placed = dynamic_cast<SceneAnnotationUnfinished*>(t.scene->annotations[0].get());
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->centreDepth, 1000.0f);
    EXPECT_NEAR(placed->position()[2], 1000.0, 1e-6);
    EXPECT_EQ(placed->photo.source, kPhotoSource3dCam);
    EXPECT_EQ(placed->quinceUid, t.scene->quinceAt(0).mUuid);

    CVD::Image<unsigned short> empty(CVD::ImageRef(64, 48), 0);
    EXPECT_FALSE(t.engine->addPhotoAnnotationAtCentre(photo, true, empty));
    EXPECT_EQ(t.scene->annotations.size(), 1u);
}

TEST_F(PhotoTest, FrameShotWithoutUsableDepthFocusesAtOneMetre)
{
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(64, 48), 30);
    ASSERT_TRUE(t.engine->addHiResShotFromFrame(frame, *frame.mDepth));
    ASSERT_EQ(t.scene->shots.size(), 1u);
    EXPECT_FLOAT_EQ(t.scene->shots[0].focusDistance, 1000.0f);
    EXPECT_EQ(t.scene->shots[0].image.width(), 64);
    // 525 scaled from a width of 640 to 64 gives 52.5.
    EXPECT_FLOAT_EQ(t.scene->shots[0].fx, 525.0f * 64.0f / 640.0f);
}

// A frame whose colour image (64 x 48) was reduced from a 128 x 96 RGB
// stream of the driver, every raw pixel (x, y, 7).
ProcessedRGBDImage frameWithFullSizeColour()
{
    ProcessedRGBDImage frame = makeFrame(CVD::ImageRef(64, 48), 30);
    auto raw = std::make_shared<cameraDrivers::RawDriverFrame>();
    raw->colorFormat = 0;
    raw->colorSize = CVD::ImageRef(128, 96);
    raw->colorData.resize(128 * 96 * 3);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            // Rows follow each other without padding, three bytes a pixel: pixel (100, 90) starts
            // at (90 * 128 + 100) * 3 = 34860. Both coordinates stay below 128, so they fit a byte
            // unchanged.
            std::uint8_t* at = &raw->colorData[std::size_t(y * 128 + x) * 3];
            at[0] = std::uint8_t(x);
            at[1] = std::uint8_t(y);
            at[2] = 7;
        }
    frame.mRawFrame = raw;
    frame.mColorStreamType = 2;
    return frame;
}

// "Take photo" from the depth camera: the full-size colour stream when it can
// be decoded, otherwise the frame's own colour; never an empty picture. The
// lens values follow the picture's width.
TEST_F(PhotoTest, FrameShotIsTheColourFrameWholeWithItsLensValues)
{
    const struct {
        const char* name;
        bool fullSizeDecodes;
        int width;
    } cases[] = {{"full-size stream", true, 128}, {"frame colour when the stream does not decode", false, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own engine, so the count of one shot below holds for both.
        EngineUnderTest engine;
        engine.parts->decodesHighResColour = c.fullSizeDecodes;
        ProcessedRGBDImage frame = frameWithFullSizeColour();
        ASSERT_TRUE(engine.engine->addHiResShotFromFrame(frame, *frame.mDepth));
        ASSERT_EQ(engine.scene->shots.size(), 1u);
        const HiResShot& shot = engine.scene->shots[0];
        EXPECT_EQ(shot.image.width(), c.width);
        EXPECT_GT(shot.image.size(), 100u);
        EXPECT_FLOAT_EQ(shot.fx, 525.0f * float(c.width) / 640.0f);
        // The height plays no part: a width of 128 gives 105 for both values, a width of 64 gives
        // 52.5.
        EXPECT_FLOAT_EQ(shot.fy, 525.0f * float(c.width) / 640.0f);
    }
}

// A frame without any colour gives no shot (the scanning page reports the
// failure) and no annotation, rather than an empty picture.
TEST_F(PhotoTest, FrameWithoutColourGivesNoShot)
{
    ProcessedRGBDImage frame;
    frame.mRgbd = std::make_shared<cameraDrivers::RGBDImage>();
    // The depth is filled, so only the missing colour can make the calls fail.
    frame.mDepth = std::make_shared<CVD::Image<unsigned short>>(CVD::ImageRef(64, 48), 800);
    EXPECT_FALSE(t.engine->addHiResShotFromFrame(frame, *frame.mDepth));
    EXPECT_TRUE(t.scene->shots.empty());
    t.scene->add();
    // Without a reference key frame the annotation would be refused anyway, and the check would
    // say nothing about colour.
    t.engine->referenceQuince = &t.scene->quinceAt(0);
    EXPECT_FALSE(t.engine->pickAnnotationFromFrame(frame, *frame.mDepth));
    EXPECT_TRUE(t.scene->annotations.empty());
}

// The engine's parts decode the driver's colour stream at its own size.
TEST_F(PhotoTest, LivePartsDecodeTheFullSizeColourStream)
{
    engine::LiveTrackingParts parts;
    ProcessedRGBDImage frame = frameWithFullSizeColour();
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    ASSERT_TRUE(parts.extractHighResColour(frame, colour, 2, nullptr));
    // This must hold before the next line, whose pixel lies outside a 64 x 48 image.
    ASSERT_EQ(colour.size(), CVD::ImageRef(128, 96));
    EXPECT_EQ(colour[CVD::ImageRef(100, 90)], CVD::Rgb<unsigned char>(100, 90, 7));
    // A colour image as large as the stream needs no decoding.
    frame.mRawFrame->colorSize = CVD::ImageRef(64, 48);
    // The data shrinks along with the size, so the stream stays consistent and only its equal size
    // can be the reason for false.
    frame.mRawFrame->colorData.resize(64 * 48 * 3);
    EXPECT_FALSE(parts.extractHighResColour(frame, colour, 2, nullptr));
}

TEST(ClosestDepthPixel, PrefersNearAndClose)
{
    CVD::Image<unsigned short> depth(CVD::ImageRef(40, 40), 0);
    CVD::ImageRef out;
    EXPECT_FALSE(pickClosestDepthPixel(depth, CVD::ImageRef(20, 20), out, 0.2f));
    // The smaller depth does not win by itself: 500 lies 9 pixels from the start, while 510 lies 1
    // pixel away and is picked.
    depth[CVD::ImageRef(20, 29)] = 500;
    depth[CVD::ImageRef(21, 20)] = 510;
    depth[CVD::ImageRef(25, 25)] = 10;  // below 20: never picked
    ASSERT_TRUE(pickClosestDepthPixel(depth, CVD::ImageRef(20, 20), out, 0.2f));
    EXPECT_EQ(out, CVD::ImageRef(21, 20));
}

} // namespace
