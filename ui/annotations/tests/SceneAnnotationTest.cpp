/*
 * Checks that a photo field takes over and drops its data as a whole, and that annotations created
 * at the same position still differ by identifier.
 */
#include <gtest/gtest.h>

#include "ui/annotations/SceneAnnotation.h"

namespace {

TEST(AnnotationFieldPhoto, SetAndClear)
{
    const std::vector<std::uint8_t> bytes{0xFF, 0xD8, 0xFF, 0x01, 0xFF, 0xD9};
    const std::vector<std::uint8_t> thumb{1, 2, 3};
    AnnotationFieldPhoto photo;
    photo.setPhoto(bytes.data(), 64, 48, static_cast<std::uint32_t>(bytes.size()), &thumb, "tablet", "jpeg");
    EXPECT_TRUE(photo.hasPhoto());
    EXPECT_EQ(photo.bytes, bytes);
    EXPECT_EQ(photo.size, 6u);
    EXPECT_EQ(photo.width, 64);
    EXPECT_EQ(photo.height, 48);
    EXPECT_EQ(photo.thumbnail, thumb);
    EXPECT_EQ(photo.sourceName, "tablet");
    EXPECT_EQ(photo.format, "jpeg");
    photo.setPhoto(nullptr, 0, 0, 0, nullptr, "", "jpeg");  // no bytes: no photo, nothing read
    EXPECT_FALSE(photo.hasPhoto());
    // Fills the field again, this time without a thumbnail, so that clear has something to remove.
    photo.setPhoto(bytes.data(), 64, 48, 6, nullptr, "", "jpeg");
    photo.clear();
    EXPECT_FALSE(photo.hasPhoto());
    EXPECT_TRUE(photo.bytes.empty());
    EXPECT_TRUE(photo.format.empty());
}

TEST(SceneAnnotation, EachGetsItsOwnVersion4Identifier)
{
    const SceneAnnotationUnfinished a(TooN::makeVector(1.0, 2.0, 3.0));
    const SceneAnnotationUnfinished b(TooN::makeVector(1.0, 2.0, 3.0));
    EXPECT_NE(a.identifier(), b.identifier());
    // In a UUID the upper half of byte 6 holds the version, and 4 marks a random one.
    EXPECT_EQ(a.identifier()[6] >> 4, 4);
    EXPECT_DOUBLE_EQ(a.position()[2], 3.0);
    EXPECT_FALSE(a.photo.hasPhoto());
}

} // namespace
