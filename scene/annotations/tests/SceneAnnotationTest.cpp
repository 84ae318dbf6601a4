/*
 * Pins down how annotations hold their fields, how classes are applied to them and how lists of
 * them are searched. The tests build annotations, fill them through applyDefaultClass(),
 * setClass() or the field list itself, and read back through the getters; the last group shares a
 * fixture that holds a list. field() and jpegPhoto() supply the class fields and the photo. The
 * kind tables and the UTF-8 helpers are tested in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/annotations/AnnotationQueries.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/WideText.h"

namespace {

std::shared_ptr<AnnotationFieldBase> field(AnnotationFieldBase::Type type, const std::wstring& name,
                                           bool mandatory = false)
{
    std::shared_ptr<AnnotationFieldBase> made(createAnnotationField(type));
    made->name = name;
    made->isMandatory = mandatory ? 1 : 0;
    return made;
}

// The 64 x 48 size and the non-ASCII file name are what the tests look for later, in the photo
// field's description and after the photo has been handed over.
AnnotationPhotoData jpegPhoto(int source)
{
    AnnotationPhotoData photo;
    const char bytes[] = {char(0xFF), char(0xD8), 1, 2, char(0xFF), char(0xD9)};
    const char thumb[] = {7, 8, 9};
    photo.setPhoto(bytes, 6, 64, 48, thumb, 3, 3, 1, 4, L"p\u00e9.jpg", "image/jpeg");
    photo.source = source;
    return photo;
}

TEST(SceneAnnotation, DefaultClassGivesTheFourBuiltInFieldsAndAFreshUid)
{
    SceneAnnotation a(AnnotationPosition(TooN::makeVector(1.f, 2.f, 3.f)));
    a.applyDefaultClass();
    a.applyDefaultClass();  // replaces, never doubles
    ASSERT_EQ(a.getFieldCount(), 4);
    const std::vector<std::pair<std::wstring, AnnotationFieldBase::Type>> expected = {
        {L"Caption", AnnotationFieldBase::Text},
        {L"WebLink", AnnotationFieldBase::Url},
        {L"Details", AnnotationFieldBase::Text},
        {L"Lat/Long", AnnotationFieldBase::LatLong}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.getFieldName(i), expected[std::size_t(i)].first);
        EXPECT_EQ(a.getFieldType(i), expected[std::size_t(i)].second);
        EXPECT_EQ(a.getField(i)->isEditable, i == 0 ? 0 : 1);
        EXPECT_EQ(a.getField(i)->isMandatory, 0);
    }
    // A new position field has no coordinate system yet: the code is -1 while the latitude is a
    // plain zero.
    const AnnotationLatLong latLong = a.getLatLong();
    EXPECT_EQ(latLong.epsgCode, -1);
    EXPECT_EQ(latLong.latitude, 0.0);
    EXPECT_EQ(a.className, L"Point");
    EXPECT_EQ(a.classIsBuiltIn, 1);

    // The UID has the text form of a random (version 4) UUID: 32 hex digits and four dashes.
    // Character 14 is the version digit, and the top two bits of byte 8 are 10 for the variant.
    const std::string uid = a.uid();
    ASSERT_EQ(uid.size(), 36u);
    for (std::size_t dash : {8u, 13u, 18u, 23u})
        EXPECT_EQ(uid[dash], '-');
    EXPECT_EQ(uid[14], '4');
    EXPECT_TRUE((a.identifier()[8] & 0xC0) == 0x80);
    EXPECT_NE(uid, SceneAnnotation(AnnotationPosition(TooN::Zeros)).uid());
    // The text and the bytes are one identity: the UID-taking constructor
    // restores the same bytes.
    EXPECT_EQ(SceneAnnotation(uid, a.position()).identifier(), a.identifier());
    EXPECT_THROW(SceneAnnotation("not-a-uid", a.position()), std::invalid_argument);
}

TEST(SceneAnnotation, FieldValuesTakeExactlyTheirOwnType)
{
    AnnotationFieldNumber number;
    number.setValue(2.5);
    EXPECT_THROW(number.setValue(3), boost::bad_any_cast);  // an int is not a number here
    EXPECT_THROW(number.setValue(boost::any()), boost::bad_any_cast);
    // A refused value leaves the old one in place: 2.5 is still there after an int and an empty
    // any.
    EXPECT_EQ(number.number, 2.5);

    AnnotationFieldLatLong latLong;
    // The code travels as the fourth element of a double vector; 4326.4 ends up as the whole
    // number 4326.
    latLong.setValue(TooN::Vector<4, double>(TooN::makeVector(0.0, 0.0, 0.0, 4326.4)));
    EXPECT_EQ(latLong.epsgCode, 4326);
    EXPECT_FALSE(latLong.hasValue());  // a code alone is no position
    // NaN counts as a value, unlike the zeros before it, so such a latitude is not mistaken for an
    // empty field.
    latLong.latitude = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(latLong.hasValue());

    AnnotationFieldPhoto photo;
    photo.photo = jpegPhoto(kPhotoSourceExternalCam);
    // The description is a narrow string, so the accented letter of the wide file name appears as
    // its two UTF-8 bytes.
    EXPECT_EQ(boost::any_cast<std::string>(photo.value()),
              "Photo image/jpeg, file: p\xc3\xa9.jpg, size: 64 x 48, source: 2");
    EXPECT_TRUE(photo.hasValue());
    photo.photo.clear();
    EXPECT_FALSE(photo.hasValue());
    EXPECT_EQ(photo.photo.source, kPhotoSourceExternalCam);  // clearing keeps the camera

    SceneAnnotation a(AnnotationPosition(TooN::Zeros));
    a.applyDefaultClass();
    // The default class gives fields 0 to 3, so 4 is the first index past the end. Reading and
    // writing values throw on a bad index, while getFieldType() answers None.
    EXPECT_THROW(a.setFieldValue(4, std::wstring(L"x")), SceneAnnotation::BadFieldIndexException);
    EXPECT_THROW(a.getFieldValue(-1), SceneAnnotation::BadFieldIndexException);
    EXPECT_THROW(a.setFieldValue(0, std::string("narrow")), boost::bad_any_cast);
    EXPECT_TRUE(a.getCaption().empty());
    EXPECT_EQ(a.getFieldType(9), AnnotationFieldBase::None);
}

TEST(SceneAnnotation, CaptionIsOnlyEverAFirstTextField)
{
    SceneAnnotation empty(AnnotationPosition(TooN::Zeros));
    empty.setCaption(L"x");
    EXPECT_TRUE(empty.getCaption().empty());

    // A stored file may start with another kind: no caption rather than a
    // cast of a link into a text.
    SceneAnnotation linkFirst(AnnotationPosition(TooN::Zeros));
    linkFirst.fields().push_back(field(AnnotationFieldBase::Url, L"WebLink"));
    linkFirst.fields().push_back(field(AnnotationFieldBase::Text, L"Details"));
    linkFirst.setCaption(L"x");
    EXPECT_TRUE(linkFirst.getCaption().empty());
    EXPECT_TRUE(linkFirst.getWebLink().empty());
    // Stays empty, so setCaption() has not moved on to the text field at index 1.
    EXPECT_EQ(linkFirst.getDetails(), L"");

    SceneAnnotation a(AnnotationPosition(TooN::Zeros));
    a.applyDefaultClass();
    a.setCaption(L"Door");
    a.setDetails(L"oak");
    a.setWebLink("https://example.org/door");
    EXPECT_EQ(a.getCaption(), L"Door");
    EXPECT_EQ(a.getDetails(), L"oak");  // the caption is never taken for the details
    EXPECT_EQ(a.getWebLink(), "https://example.org/door");
    // The result tells whether there was a position field to fill; `empty` has no fields and gets
    // null below. The second argument is the longitude.
    EXPECT_NE(a.setLatLong(1.5, 2.5, 3.5, 4326), nullptr);
    EXPECT_EQ(a.getLatLong().longitude, 2.5);
    EXPECT_EQ(empty.setLatLong(1, 2, 3, 4), nullptr);
    EXPECT_EQ(empty.getLatLong().epsgCode, -1);
}

TEST(SceneAnnotation, ClassesCopyValueFieldsAndSkipPrimitiveMarkers)
{
    const AnnotationFieldList planeClass = {field(AnnotationFieldBase::Text, L"Caption"),
                                            field(AnnotationFieldBase::Plane, L""),
                                            field(AnnotationFieldBase::Text, L"Details")};
    SceneAnnotation a(AnnotationPosition(TooN::Zeros));
    // The plane entry marks the kind of the class and is not copied, so three class fields give
    // two annotation fields.
    a.setClass(L"Wall", false, planeClass);
    ASSERT_EQ(a.getFieldCount(), 2);
    EXPECT_NE(a.fields()[0], planeClass[0]);  // deep copies: editing never reaches the class
    a.setCaption(L"edited");
    EXPECT_TRUE(static_cast<AnnotationFieldText&>(*planeClass[0]).text.empty());
    // setClass() appends to what is there, giving 2 + 2 fields, whereas applyDefaultClass()
    // replaces. A caller that wants a class applied once has to see to that itself.
    a.setClass(L"Wall", false, planeClass);
    EXPECT_EQ(a.getFieldCount(), 4);

    SceneAnnotation photos(AnnotationPosition(TooN::Zeros));
    photos.setClass(L"Shots", false,
                    {field(AnnotationFieldBase::Text, L"Caption"), field(AnnotationFieldBase::Photo, L"Empty"),
                     field(AnnotationFieldBase::Photo, L"Filled", true)});
    // Only field 2 gets data, and it is also the mandatory one. findMainPhotoIndex() settles on
    // it, but photoData() points to the first photo field, 1, even though that is empty, so the
    // two are not interchangeable.
    static_cast<AnnotationFieldPhoto*>(photos.getField(2))->photo = jpegPhoto(kPhotoSourceTabletCam);
    EXPECT_EQ(photos.findMainPhotoIndex(), 2);
    EXPECT_FALSE(photos.hasPhotoAt(1));
    EXPECT_EQ(photos.photoData(), &static_cast<AnnotationFieldPhoto*>(photos.getField(1))->photo);
    EXPECT_EQ(photos.mandatoryPhoto().width, 64);
    // With no photo at all, photoData() answers null and mandatoryPhoto() throws.
    SceneAnnotation none(AnnotationPosition(TooN::Zeros));
    EXPECT_EQ(none.photoData(), nullptr);
    EXPECT_ANY_THROW(none.mandatoryPhoto());
}

TEST(SceneAnnotation, KindsConvertOnlyThroughTheTable)
{
    // Kinds 0 to 3 and 5 to 7 survive the trip through both tables, 5 for example by way of 3.
    // Kinds 4, 8 and -1 map to 4, which leads back to 0, so they do not.
    const std::vector<std::pair<int, int>> kindToQml = {{0, 4}, {1, 0}, {2, 1}, {3, 2}, {4, 4},
                                                        {5, 3}, {6, 5}, {7, 6}, {8, 4}, {-1, 4}};
    for (const auto& [kind, qml] : kindToQml)
        EXPECT_EQ(annotationTypeFromKind(kind), qml) << kind;
    const std::vector<std::pair<int, int>> qmlToKind = {{0, 1}, {1, 2}, {2, 3}, {3, 5},
                                                        {4, 0}, {5, 6}, {6, 7}, {7, 0}};
    for (const auto& [qml, kind] : qmlToKind)
        EXPECT_EQ(kindFromAnnotationType(qml), kind) << qml;
    EXPECT_EQ(SceneAnnotation(AnnotationPosition(TooN::Zeros)).type(), SceneAnnotation::Point);
    EXPECT_EQ(SceneAnnotationUnfinished(AnnotationPosition(TooN::Zeros)).type(), SceneAnnotation::Unfinished);
    EXPECT_EQ(std::wstring(annotationTypeNames[SceneAnnotation::CoordLatLong]), L"CoordLatLong");
    EXPECT_EQ(std::wstring(annotationFieldTypeNames[9]), L"");
}

TEST(WideText, RoundTripsAndRefusesMalformedUtf8)
{
    // ASCII, then two-, three- and four-byte sequences, so each length is used in both directions.
    const std::wstring text = L"Caf\u00e9 \u6771\u4eac \U0001F600";
    EXPECT_EQ(annotations::fromUtf8(annotations::toUtf8(text)), text);
    // In order: a sequence cut after its lead byte, an overlong form, a surrogate, a value beyond
    // U+10FFFF and a byte that cannot start a sequence.
    for (const std::string bad : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff"})
        EXPECT_FALSE(annotations::fromUtf8(bad).has_value());
    EXPECT_EQ(annotations::toUtf8(std::wstring(1, wchar_t(0xD800))), "\xef\xbf\xbd");
}

// GoogleTest builds a new fixture for each test, so `list` starts empty and indexes follow the
// order of the add() calls.
class AnnotationQueries : public ::testing::Test {
protected:
    std::shared_ptr<SceneAnnotation> add(std::shared_ptr<SceneAnnotation> a)
    {
        list.push_back(a);
        return a;
    }

    SceneAnnotationList list;
};

TEST_F(AnnotationQueries, FindByCaptionAndUid)
{
    auto door = add(std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::Zeros)));
    door->applyDefaultClass();
    door->setCaption(L"Door");
    auto bare = add(std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::Zeros)));
    int index = 7;
    EXPECT_EQ(findAnnotationByCaption(list, L"", &index), bare);  // no fields: an empty caption
    EXPECT_EQ(index, 1);
    EXPECT_EQ(findAnnotationByCaption(list, L"Door", &index), door);
    EXPECT_EQ(index, 0);
    // Captions match as a whole, not by prefix, and a miss sets the index to -1.
    EXPECT_EQ(findAnnotationByCaption(list, L"Doo", &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(findAnnotationByCaption(list, L"Door", nullptr), door);
    EXPECT_EQ(findAnnotationIndexByUid(list, bare->uid()), 1);
    EXPECT_EQ(findAnnotationIndexByUid(list, ""), -1);
    EXPECT_EQ(findAnnotationIndexByUid({}, bare->uid()), -1);
}

TEST_F(AnnotationQueries, PhotoAnnotationsKeepListOrder)
{
    // No photo is stored in this test, so it is the type of the annotation, not image data, that
    // gets it collected.
    auto first = add(std::make_shared<SceneAnnotationPhoto>(AnnotationPosition(TooN::Zeros)));
    add(std::make_shared<SceneAnnotationUnfinished>(AnnotationPosition(TooN::Zeros)));
    add(std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::Zeros)));
    auto second = add(std::make_shared<SceneAnnotationPhoto>(AnnotationPosition(TooN::Zeros)));
    const auto photos = collectPhotoAnnotations(list);
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0], first);
    EXPECT_EQ(photos[1], second);
}

TEST_F(AnnotationQueries, UnfinishedAnnotationTakesItsClassOnce)
{
    // Kept as its own type because add() returns the base-class pointer, which does not give
    // access to `photo` and `initialized`.
    auto unfinished = std::make_shared<SceneAnnotationUnfinished>(AnnotationPosition(TooN::Zeros));
    unfinished->photo = jpegPhoto(kPhotoSourceTabletCam);
    add(unfinished);
    add(std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::Zeros)));
    const AnnotationFieldList photoClass = {field(AnnotationFieldBase::Text, L"Caption"),
                                            field(AnnotationFieldBase::Photo, L"Photo", true),
                                            field(AnnotationFieldBase::Photo, L"Second")};
    initializeUnfinishedAnnotation(list, 0, L"Shot", false, photoClass);
    // The second call has to leave the annotation alone; as setClass() appends, applying the class
    // again would give six fields instead of three.
    initializeUnfinishedAnnotation(list, 0, L"Shot", false, photoClass);
    EXPECT_TRUE(unfinished->initialized);
    ASSERT_EQ(unfinished->getFieldCount(), 3);
    EXPECT_EQ(unfinished->className, L"Shot");
    // Field 1 is the first photo field and also the mandatory one; it receives the image,
    // thumbnail, source and file name of the pending photo.
    const auto& handed = static_cast<AnnotationFieldPhoto*>(unfinished->getField(1))->photo;
    EXPECT_EQ(handed.imageData, unfinished->photo.imageData);
    EXPECT_EQ(handed.thumbData, unfinished->photo.thumbData);
    EXPECT_EQ(handed.source, kPhotoSourceTabletCam);
    EXPECT_EQ(handed.fileName, L"p\u00e9.jpg");
    EXPECT_FALSE(unfinished->hasPhotoAt(2));  // later photo fields stay empty
    EXPECT_FALSE(unfinished->photo.imageData.empty());  // the pending photo stays where it is

    initializeUnfinishedAnnotation(list, 1, L"Shot", false, photoClass);  // not unfinished
    EXPECT_EQ(list[1]->getFieldCount(), 0);
}

TEST_F(AnnotationQueries, ClassWithoutPhotoFieldLeavesThePendingPhoto)
{
    auto unfinished = std::make_shared<SceneAnnotationUnfinished>(AnnotationPosition(TooN::Zeros));
    unfinished->photo = jpegPhoto(kPhotoSource3dCam);
    add(unfinished);
    AnnotationFieldList pointClass;
    appendDefaultFields(pointClass);
    initializeUnfinishedAnnotation(list, 0, L"Point", true, pointClass);
    EXPECT_EQ(unfinished->getFieldCount(), 4);
    EXPECT_EQ(unfinished->findMainPhotoIndex(), -1);
    EXPECT_EQ(unfinished->photo.width, 64);
    // Without a photo field to take the image, photoData() gives the pending photo, so it can
    // still be reached.
    EXPECT_EQ(unfinished->photoData(), &unfinished->photo);
}

} // namespace
