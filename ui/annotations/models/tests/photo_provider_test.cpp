// Photo thumbnails and the photo image provider: sizes from any header, a
// decoder that never takes damaged or oversized photos, the URL grammar, the
// key colour and the thumbnail cache kept in the annotation.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QQuickWindow>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <random>

#include "scene/Scene.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/AnnotationImageSupport.h"
#include "ui/annotations/models/HvPhotoAnnotationProvider.h"
#include "ui/annotations/models/PhotoThumbnail.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/bridge/HvApiItem.h"
#include "scene/StoredPictureLimits.h"
#include "testsupport/LyingJpeg.h"

namespace {

// The format decides whether pixels survive: "PNG" gives them back exactly, "JPG" only nearly.
// Tests that compare exact colours therefore have to use PNG.
QByteArray encodedPhoto(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Red grows to the right and green downwards, both staying below 255; for a width of 1200 the last
// column has 1199 * 255 / 1200 = 254. The constant blue of 90 keeps each pixel far from the key
// colour, so no gradient pixel turns transparent.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 90));
    return image;
}

// Overwrites four bytes, the most significant first: 60000 is 0xEA60 and becomes 00 00 EA 60. The
// caller has to keep `at` + 3 inside the array.
void putBigEndian(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// The CRC-32 that PNG uses, computed bit by bit: it starts with all bits set and is inverted at
// the end.
quint32 pngCrc(const QByteArray& bytes, int from, int count)
{
    quint32 crc = 0xffffffffu;
    for (int i = from; i < from + count; ++i) {
        // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and
        // would disturb the upper 24 bits.
        crc ^= static_cast<quint8>(bytes[i]);
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is mixed in only when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG whose header announces `width` x `height` (with a correct
// checksum) over the pixels of a 4 x 4 picture: the size check must refuse
// it before the decoder allocates for the announced size.
QByteArray pngWithAnnouncedSize(quint32 width, quint32 height)
{
    QByteArray bytes = encodedPhoto(gradient(4, 4), "PNG");
    // The header chunk follows the 8-byte signature: its length is at 8, its type at 12, the width
    // at 16, the height at 20, five more bytes from 24 and the checksum at 29.
    putBigEndian(bytes, 16, width);
    putBigEndian(bytes, 20, height);
    // Has to come after both sizes are in place, because the checksum covers them: 4 bytes of type
    // and 13 of data, 17 from offset 12. With a wrong checksum the picture could be refused as
    // damaged, and the size check would go untested.
    putBigEndian(bytes, 29, pngCrc(bytes, 12, 17));
    return bytes;
}

// The short side becomes 144 and the long one follows in proportion, up to 14400: 4000 x 3000
// gives 4000 * 144 / 3000 = 192 by 144, while 1 x 30000 would need 4320000 and is clamped. A side
// of zero or less gives an invalid size.
TEST(PhotoThumbnail, SizesKeepTheShortSideAndClampTheLongOne)
{
    struct Case {
        int w, h;
        QSize expected;
    };
    const Case cases[] = {
        {4000, 3000, QSize(192, 144)},  {3000, 4000, QSize(144, 192)},  {1000, 1000, QSize(144, 144)},
        {100, 300, QSize(144, 432)},    {10, 1000, QSize(144, 14400)},  {1, 30000, QSize(144, 14400)},
        {30000, 1, QSize(14400, 144)},  {2000000000, 3, QSize(14400, 144)},
        // 32-bit products would wrap here: 100000 x 144 > 2^32 / 1000.
        {100000, 99999, QSize(144, 144)}, {0, 10, QSize()}, {10, -1, QSize()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(annotation_photos::thumbnailSizeFor(c.w, c.h), c.expected) << c.w << " x " << c.h;
}

TEST(PhotoThumbnail, GeneratedThroughTwiceTheSizeAndNotForEmptyInput)
{
    testsupport::guiApplication();
    QImage thumbnail;
    annotation_photos::generateThumbnail(gradient(4000, 3000), thumbnail);
    EXPECT_EQ(thumbnail.size(), QSize(192, 144));
    SceneAnnotationModel model;
    QImage viaModel;
    // The model's method follows the same size rule: 100 x 300 becomes 144 x 432. The output keeps
    // this picture for the check with empty input below.
    model.generateThumbnail(gradient(100, 300), viaModel);
    EXPECT_EQ(viaModel.size(), QSize(144, 432));
    model.generateThumbnail(QImage(), viaModel);
    EXPECT_EQ(viaModel.size(), QSize(144, 432)) << "an empty input leaves the output alone";
}

// Stored photos come from files anyone can hand over: a cut, flipped or
// oversized photo gives no image, never a crash or a huge allocation.
TEST(PhotoThumbnail, DamagedAndOversizedPhotosDoNotDecode)
{
    testsupport::guiApplication();
    const QByteArray jpeg = encodedPhoto(gradient(64, 48), "JPG");
    ASSERT_FALSE(annotation_photos::decodePhoto(jpeg, "JPG").isNull());
    EXPECT_FALSE(annotation_photos::decodePhoto(jpeg, "png").isNull()) << "the content decides, not the suffix";
    // A JPEG ends with a two-byte marker. The loop stops before it, so each cut also takes at
    // least one byte of what comes ahead of the marker.
    for (int cut = 1; cut < jpeg.size() - 2; cut += 7)
        EXPECT_TRUE(annotation_photos::decodePhoto(jpeg.left(cut), "JPG").isNull()) << "cut at " << cut;
    EXPECT_TRUE(annotation_photos::decodePhoto(QByteArray(300, 'x'), "JPG").isNull());
    // 60000 x 10 is only 600000 pixels, so it is the long side that stands out here. In the next
    // line the product of the sides no longer fits in 32 bits.
    EXPECT_TRUE(annotation_photos::decodePhoto(pngWithAnnouncedSize(60000, 10), "PNG").isNull());
    EXPECT_TRUE(annotation_photos::decodePhoto(pngWithAnnouncedSize(0x7fffffff, 0x7fffffff), "PNG").isNull());
    // Flipped bytes: whatever decodes stays within the limits.
    std::mt19937 random(61);
    // The generator has a fixed seed, so each run meets the same 200 damaged photos. A photo that
    // does not decode gives a null image of size 0 x 0, which passes the checks as well.
    for (int round = 0; round < 200; ++round) {
        // Each round starts from the intact photo, so damage does not pile up and at most four
        // bytes differ.
        QByteArray damaged = jpeg;
        for (int flips = 0; flips < 4; ++flips)
            damaged[static_cast<int>(random() % damaged.size())] = static_cast<char>(random());
        const QImage image = annotation_photos::decodePhoto(damaged, "JPG");
        EXPECT_LE(image.width(), kMaxStoredImageSide);
        EXPECT_LE(image.height(), kMaxStoredImageSide);
    }
}

// A JPEG header alone decides the picture's allocation: a few hundred bytes
// announcing millions of pixels are refused before anything is decoded,
// whole or as a thumbnail, while a real photo gives its thumbnail at size.
TEST(PhotoThumbnail, LyingJpegHeadersAreRefusedBeforeDecoding)
{
    testsupport::guiApplication();
    const auto lying = [](int width, int height, std::size_t bytes) {
        const std::vector<std::uint8_t> jpeg = testsupport::jpegClaiming(width, height, bytes);
        // Copies the bytes, which is needed because the vector ends with the lambda.
        return QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<int>(jpeg.size()));
    };
    // The first two announce 4000000 pixels, which for 1024 bytes means about 3900 pixels per
    // byte. The third has 64 KiB for a picture only 16 pixels high, so its width alone has to get
    // it refused.
    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"2000 x 2000 in 631 bytes", lying(2000, 2000, 631)},
        {"2000 x 2000 in 1 KiB: too few bytes for its pixels", lying(2000, 2000, 1024)},
        {"a side above the stored limit, backed by its bytes", lying(kMaxStoredImageSide + 1, 16, 64 * 1024)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(annotation_photos::decodePhoto(c.bytes, "JPG").isNull());
        EXPECT_TRUE(annotation_photos::decodeThumbnail(c.bytes, "JPG").isNull());
    }
    const QImage thumbnail = annotation_photos::decodeThumbnail(encodedPhoto(gradient(1200, 900), "JPG"), "JPG");
    EXPECT_EQ(thumbnail.size(), QSize(192, 144));
    // The last column is taken from the right edge, where red is 253 or 254. The tolerance of 12
    // leaves room for JPEG loss and scaling, while an empty or mirrored picture would miss it.
    EXPECT_NEAR(qRed(thumbnail.pixel(191, 0)), 255, 12) << "the picture itself, scaled";
}

TEST(PhotoThumbnail, PositionTextIsTheSameUnderEveryLocale)
{
    testsupport::guiApplication();
    SceneAnnotationModel model;
    const QString expected = QString::fromUtf8("47°30'0.000\"N, 122°15'0.000\"W, 100.000 m");
    EXPECT_EQ(model.getLatLongText(47.5, -122.25, 100, 1, "m"), expected);
    // At -0.5 the degrees are 0, so only the letter S carries the sign. The fourth argument
    // divides the height: 2500 / 1000 gives 2.500.
    EXPECT_EQ(model.getLatLongText(-0.5, 10, 2500, 1000, "m"), QString::fromUtf8("0°30'0.000\"S, 10°00'0.000\"E, 2.500 m"));
    testsupport::CommaDecimalLocale german;
    // Without this check the comparison below would also pass where the comma locale could not be
    // set, and would prove nothing.
    ASSERT_TRUE(german.active()) << german.problem();
    EXPECT_EQ(model.getLatLongText(47.5, -122.25, 100, 1, "m"), expected);
}

TEST(PhotoProviderIds, GrammarOfTheImageIds)
{
    struct Case {
        const char* id;
        bool ok;
        int annotation, field;
        bool thumbnail;
    };
    // Empty parts are skipped and a foreign prefix is ignored, but the two numbers must come last.
    // A negative number parses; it is refused later, when no such annotation is found.
    const Case cases[] = {
        {"3/1", true, 3, 1, false},   {"thumb/3/1", true, 3, 1, true}, {"x/3/1", true, 3, 1, false},
        {"3//1", true, 3, 1, false},  {"3/1/thumb", false, 0, 0, false}, {"7", false, 0, 0, false},
        {"", false, 0, 0, false},     {"a/b", false, 0, 0, false},       {"-1/2", true, -1, 2, false},
    };
    for (const Case& c : cases) {
        HvPhotoAnnotationProvider::PhotoId id;
        ASSERT_EQ(HvPhotoAnnotationProvider::parseId(c.id, id), c.ok) << c.id;
        if (!c.ok)
            continue;
        EXPECT_EQ(id.annotation, c.annotation) << c.id;
        EXPECT_EQ(id.field, c.field) << c.id;
        EXPECT_EQ(id.thumbnail, c.thumbnail) << c.id;
    }
    HvPhotoAnnotationProvider provider;
    EXPECT_EQ(provider.getFieldURL(3, 1), "image://photoAnnotations/3/1");
    EXPECT_EQ(provider.getFieldURLThumbnail(3, 1), "image://photoAnnotations/thumb/3/1");
}

// A scan with three point annotations and, at row 3, a photo annotation
// whose field 1 holds the photo; a root item for the provider to find.
class PhotoProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        window = std::make_unique<QQuickWindow>();
        api = std::make_unique<HvApiItem>();
        // The item makes its engine objects when it enters a window.
        api->setParentItem(window->contentItem());
        annotation_images::setRootItemProvider([this] { return api.get(); });
        // The three points take rows 0 to 2, which puts the photo annotation at row 3, the first
        // number in the image ids below.
        for (int i = 0; i < 3; ++i)
            add(std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::makeVector(1.f * i, 0.f, 0.f))));
        photoAnnotation = std::make_shared<SceneAnnotationPhoto>(AnnotationPosition(TooN::Zeros));
        photoAnnotation->applyDefaultClass();
        auto field = std::make_shared<AnnotationFieldPhoto>();
        field->name = L"Photo";
        // The default class has to be applied first, since inserting at begin() + 1 needs at least
        // one field to be there. The photo field lands at index 1, where photo() expects it.
        photoAnnotation->fields().insert(photoAnnotation->fields().begin() + 1, field);
        add(photoAnnotation);
    }
    void TearDown() override
    {
        // Cleared before the item is destroyed, because the lambda reads `api`.
        annotation_images::setRootItemProvider({});
        api.reset();
        window.reset();
    }

    // The scene shares the annotation with the caller, so what a test later changes through
    // photoAnnotation is what the provider reads.
    void add(std::shared_ptr<SceneAnnotation> annotation)
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine->sceneModel().mShared.annotations);
        set->annotations.push_back(std::move(annotation));
    }

    // The cast is unchecked and holds only as long as field 1 is the one inserted in SetUp.
    AnnotationPhotoData& photo() { return static_cast<AnnotationFieldPhoto&>(*photoAnnotation->fields()[1]).photo; }

    // The size is stored as given and need not match the bytes, which lets a test pair damaged
    // bytes with a believable size. The cached thumbnail is emptied, so the next thumbnail has to
    // be made from the new bytes.
    void setPhoto(const QByteArray& bytes, int width, int height, const char* suffix)
    {
        photo().setPhoto(bytes.constData(), bytes.size(), width, height, nullptr, 0, 0, 0, 0, L"p", suffix);
        photo().thumbData.clear();
    }

    void announce() { provider.onFileLoaded(engine, SceneState{}); }

    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<HvApiItem> api;
    boost::shared_ptr<TarnOperator> engine = boost::make_shared<TarnOperator>();
    std::shared_ptr<SceneAnnotationPhoto> photoAnnotation;
    HvPhotoAnnotationProvider provider;
};

TEST_F(PhotoProviderTest, FullPhotoThumbnailAndCache)
{
    setPhoto(encodedPhoto(gradient(400, 300), "JPG"), 400, 300, "jpg");
    QSignalSpy sizes(&provider, &HvPhotoAnnotationProvider::expectedImageSizeChanged);
    announce();
    EXPECT_EQ(provider.expectedImageSize(), QSize(400, 300));
    EXPECT_EQ(provider.expectedImageThumbSize(), QSize(400, 300));
    EXPECT_EQ(sizes.count(), 1);
    announce();
    EXPECT_EQ(sizes.count(), 1) << "the same sizes again announce nothing";

    QSize size;
    for (const char* id : {"3/1", "x/3/1", "3//1"}) {
        const QImage full = provider.requestImage(id, &size, QSize());
        EXPECT_EQ(full.size(), QSize(400, 300)) << id;
        EXPECT_EQ(full.format(), QImage::Format_RGBA8888) << id;
    }
    EXPECT_EQ(provider.requestImage("3/1", &size, QSize(40, 0)).size(), QSize(400, 300)) << "one side 0: natural";
    EXPECT_EQ(provider.requestImage("3/1", &size, QSize(40, 30)).size(), QSize(40, 30));
    EXPECT_EQ(size, QSize(40, 30));

    // The requests for the full photo, scaled or not, have left the cache empty.
    ASSERT_TRUE(photo().thumbData.empty());
    const QImage first = provider.requestImage("thumb/3/1", nullptr, QSize());
    EXPECT_EQ(first.size(), QSize(192, 144));
    EXPECT_TRUE(annotation_photos::thumbnailCacheFits(photo())) << "the first thumbnail fills the cache";
    photo().imageData.assign(10, 'x');  // from now on only the cache can answer
    // The ten bytes no longer decode, so an equal picture can only come from the cache.
    EXPECT_EQ(provider.requestImage("thumb/3/1", nullptr, QSize()), first);
}

TEST_F(PhotoProviderTest, MisfittingCacheIsRebuilt)
{
    setPhoto(encodedPhoto(gradient(400, 300), "PNG"), 400, 300, "png");
    announce();
    struct Damage {
        const char* what;
        std::function<void(AnnotationPhotoData&)> apply;
    };
    // Each entry breaks the match between the cached bytes and the size or format kept beside
    // them. Four times the height needs four times the bytes, 0 is Qt's invalid format, and RGBA64
    // needs 8 bytes per pixel. Used as they stand, such values could make an image read past the
    // end of its bytes.
    const Damage damages[] = {
        {"too few bytes", [](AnnotationPhotoData& p) { p.thumbData.resize(p.thumbData.size() / 2); }},
        {"size larger than the bytes", [](AnnotationPhotoData& p) { p.thumbHeight *= 4; }},
        {"no pixel format", [](AnnotationPhotoData& p) { p.thumbFormat = 0; }},
        {"unknown pixel format", [](AnnotationPhotoData& p) { p.thumbFormat = 999; }},
        {"deeper format than the bytes", [](AnnotationPhotoData& p) { p.thumbFormat = QImage::Format_RGBA64; }},
    };
    for (const Damage& damage : damages) {
        // Fills the cache in the first round and confirms in later ones that it is whole again, so
        // each damage is applied to a fitting cache.
        ASSERT_FALSE(provider.requestImage("thumb/3/1", nullptr, QSize()).isNull());
        ASSERT_TRUE(annotation_photos::thumbnailCacheFits(photo()));
        damage.apply(photo());
        EXPECT_FALSE(annotation_photos::thumbnailCacheFits(photo())) << damage.what;
        EXPECT_EQ(provider.requestImage("thumb/3/1", nullptr, QSize()).size(), QSize(192, 144)) << damage.what;
        EXPECT_TRUE(annotation_photos::thumbnailCacheFits(photo())) << damage.what;
    }
}

TEST_F(PhotoProviderTest, KeyColourIsTransparent)
{
    QImage keyed(2, 1, QImage::Format_RGB888);
    keyed.setPixel(0, 0, qRgb(250, 62, 229));  // squared distance 34
    keyed.setPixel(1, 0, qRgb(255, 59, 229));  // squared distance 100
    // The distances are taken from the key colour (245, 59, 229): 5² + 3² = 34 becomes
    // transparent, 10² = 100 does not. PNG is needed here, as JPEG would shift the colours and
    // with them the distances.
    setPhoto(encodedPhoto(keyed, "PNG"), 2, 1, "png");
    announce();
    const QImage image = provider.requestImage("3/1", nullptr, QSize());
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(image.pixel(0, 0)), 250) << "the colour stays";
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 255);
}

TEST_F(PhotoProviderTest, EveryFailureServesThePlaceholder)
{
    const QByteArray jpeg = encodedPhoto(gradient(64, 48), "JPG");
    setPhoto(jpeg, 64, 48, "jpg");
    announce();
    // The request for 20 x 20 shows that the placeholder is not scaled. The format tells it apart
    // too: served photos are RGBA8888.
    const auto isPlaceholder = [&](const QString& id) {
        QSize size;
        const QImage image = provider.requestImage(id, &size, QSize(20, 20));
        return image.size() == QSize(1, 1) && size == QSize(1, 1) && image.format() == QImage::Format_RGB888;
    };
    // The ids fail at different stages: some do not parse, 4 and -1 name no annotation, fields 0
    // and 2 hold no photo, field 9 does not exist, and annotation 0 is a plain point.
    for (const char* id : {"3/1/thumb", "7", "4/1", "-1/1", "3/0", "3/2", "3/9", "0/0", "abc"})
        EXPECT_TRUE(isPlaceholder(id)) << id;

    const QByteArray damaged[] = {jpeg.left(jpeg.size() / 2), QByteArray(500, '\xff'), pngWithAnnouncedSize(60000, 60000)};
    for (const QByteArray& bytes : damaged) {
        setPhoto(bytes, 64, 48, "jpg");
        EXPECT_TRUE(isPlaceholder("3/1"));
        EXPECT_TRUE(isPlaceholder("thumb/3/1"));
        EXPECT_TRUE(photo().thumbData.empty()) << "nothing cached for a photo that does not decode";
    }

    // Without a root item, and without a scene, nothing is served either.
    setPhoto(jpeg, 64, 48, "jpg");
    annotation_images::setRootItemProvider({});
    EXPECT_TRUE(isPlaceholder("3/1"));
    annotation_images::setRootItemProvider([this] { return api.get(); });
    // Confirms that the photo itself is fine and that only the missing root item caused the
    // failure before.
    EXPECT_FALSE(isPlaceholder("3/1"));
    // Releases the operator, and with it the scene; the provider does not keep it alive and has to
    // notice that it is gone.
    engine.reset();
    EXPECT_TRUE(isPlaceholder("3/1"));
    QSignalSpy sizes(&provider, &HvPhotoAnnotationProvider::expectedImageSizeChanged);
    provider.onSceneContentHasChanged();
    EXPECT_EQ(provider.expectedImageSize(), QSize(0, 0)) << "a scene that went away has no photos";
    EXPECT_EQ(sizes.count(), 1);
}

TEST_F(PhotoProviderTest, UnfinishedAnnotationServesItsPhotoForAnyField)
{
    // This annotation holds its photo directly and not in a field, so the field number in the id
    // plays no part. It is added behind the four from SetUp and gets row 4.
    auto unfinished = std::make_shared<SceneAnnotationUnfinished>(AnnotationPosition(TooN::Zeros));
    const QByteArray png = encodedPhoto(gradient(30, 20), "PNG");
    unfinished->photo.setPhoto(png.constData(), png.size(), 30, 20, nullptr, 0, 0, 0, 0, L"u", "png");
    add(unfinished);
    announce();
    EXPECT_EQ(provider.requestImage("4/0", nullptr, QSize()).size(), QSize(30, 20));
    EXPECT_EQ(provider.requestImage("4/99", nullptr, QSize()).size(), QSize(30, 20));
    // The short side of 20 becomes 144, and 30 * 144 / 20 = 216.
    EXPECT_EQ(provider.requestImage("thumb/4/5", nullptr, QSize()).size(), QSize(216, 144));
}

TEST_F(PhotoProviderTest, ConnectsOnceAndRelaysFileRequests)
{
    provider.connectToApi();
    provider.connectToApi();
    QSignalSpy intents(&provider, &HvPhotoAnnotationProvider::receivedFileLoadIntent);
    // The path is only passed on as text; no file is opened for it here.
    emit api->receivedFileLoadIntent("/tmp/a.hv");
    EXPECT_EQ(intents.count(), 1) << "a second call makes no second connection";
    setPhoto(encodedPhoto(gradient(40, 30), "PNG"), 40, 30, "png");
    // announce() is not called in this test, so the size of 40 x 30 can only have arrived through
    // the connection.
    emit api->generalResources()->newSceneLoaded(engine, SceneState{});
    EXPECT_EQ(provider.expectedImageSize(), QSize(40, 30));
}

} // namespace
