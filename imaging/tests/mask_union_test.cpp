#include <gtest/gtest.h>

#include <vector>

#include "imaging/MaskUnion.h"

namespace {

// A mask of w x h inside a buffer with `stride` bytes per row, every byte
// `value` (padding included, so a write past the width shows).
struct Mask {
    Mask(int w, int h, int stride, unsigned char value) : bytes(std::size_t(stride * std::max(h, 1)), value),
                                                          view(bytes.data(), CVD::ImageRef(w, h), stride) {}
    unsigned char at(int x, int y) const { return bytes[std::size_t(y * view.stride() + x)]; }
    std::vector<unsigned char> bytes;
    CVD::SubImage<unsigned char> view;
};

TEST(BitwiseOrImages, CommonRegionOnlyWithEachImagesStride)
{
    struct Case {
        CVD::ImageRef a, b, d;
        CVD::ImageRef common;
    };
    const Case cases[] = {
        {{4, 3}, {4, 3}, {4, 3}, {4, 3}},
        {{5, 3}, {3, 4}, {4, 5}, {3, 3}},
        {{0, 3}, {4, 3}, {4, 3}, {0, 0}},
        {{4, 3}, {4, 0}, {4, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        Mask a(c.a.x, c.a.y, 7, 0x0F), b(c.b.x, c.b.y, 9, 0x30), d(c.d.x, c.d.y, 6, 0x80);
        CVD::bitwiseOrImages(a.view, b.view, d.view);
        for (int y = 0; y < std::max(c.d.y, 1); ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x < c.common.x && y < c.common.y;
                EXPECT_EQ(d.at(x, y), inside ? 0x3F : 0x80) << x << "," << y;
            }
    }
}

TEST(BitwiseOrImages, DestinationMayBeASource)
{
    Mask work(3, 2, 3, 0x01), add(3, 2, 5, 0x00);
    add.bytes[1] = 0x04;        // (1, 0)
    add.bytes[5 + 2] = 0x10;    // (2, 1)
    CVD::bitwiseOrImages(add.view, work.view, work.view);
    EXPECT_EQ(work.at(0, 0), 0x01);
    EXPECT_EQ(work.at(1, 0), 0x05);
    EXPECT_EQ(work.at(2, 1), 0x11);
}

} // namespace
