#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstring>
#include <vector>

#include "core/GSException.h"
#include "imaging/io/HiResShot.h"
#include "imaging/io/JpegBlob.h"
#include "imaging/io/tests/ImageIoTestSupport.h"

using CVD::Image;
using CVD::ImageRef;
using Rgb8 = CVD::Rgb<unsigned char>;

namespace {

// Smooth content, so that JPEG's loss stays small.
Image<Rgb8> gradient(ImageRef size)
{
    Image<Rgb8> image(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            image[ImageRef(x, y)] = Rgb8(static_cast<unsigned char>(x * 255 / size.x),
                                         static_cast<unsigned char>(y * 255 / size.y), 128);
    return image;
}

int largestDifference(const Image<Rgb8>& a, const Image<Rgb8>& b)
{
    int largest = 0;
    for (int i = 0; i < a.size().x * a.size().y; ++i) {
        largest = std::max({largest, std::abs(a.data()[i].red - b.data()[i].red),
                            std::abs(a.data()[i].green - b.data()[i].green),
                            std::abs(a.data()[i].blue - b.data()[i].blue)});
    }
    return largest;
}

unsigned char* arrayCopyOf(const JPEGBlob& blob)
{
    auto* bytes = new unsigned char[blob.size()];
    std::memcpy(bytes, blob.data(), blob.size());
    return bytes;
}

} // namespace

TEST(JpegBlob, CompressAndDecompressAPicture)
{
    const Image<Rgb8> picture = gradient(ImageRef(64, 48));
    JPEGBlob blob;
    blob.compress(picture);
    EXPECT_TRUE(blob.ownedByCodec());
    EXPECT_EQ(blob.width(), 64);
    EXPECT_EQ(blob.height(), 48);
    Image<Rgb8> decoded;
    EXPECT_TRUE(blob.decompress(decoded));
    ASSERT_EQ(decoded.size(), ImageRef(64, 48));
    EXPECT_LE(largestDifference(decoded, picture), 8);

    // An image of the right size is decoded into its own buffer.
    const Rgb8* buffer = decoded.data();
    EXPECT_TRUE(blob.decompress(decoded));
    EXPECT_EQ(decoded.data(), buffer);
}

TEST(JpegBlob, EmptyAndDamagedBlobs)
{
    JPEGBlob empty;
    empty.compress(Image<Rgb8>(ImageRef(0, 5)));
    EXPECT_EQ(empty.data(), nullptr);
    Image<Rgb8> untouched(ImageRef(2, 2), Rgb8(1, 2, 3));
    EXPECT_TRUE(empty.decompress(untouched));
    EXPECT_EQ(untouched.size(), ImageRef(2, 2));

    // Not a JPEG: adopting throws after taking the buffer, decoding empties the image.
    auto* junk = new unsigned char[16]();
    JPEGBlob blob;
    EXPECT_THROW(blob.adopt(junk, 16), GSInternalException);
    EXPECT_EQ(blob.data(), junk);
    EXPECT_EQ(blob.size(), 16u);
    EXPECT_FALSE(blob.decompress(untouched));
    EXPECT_EQ(untouched.size(), ImageRef(0, 0));
}

TEST(JpegBlob, CopiesMovesAndAdoption)
{
    JPEGBlob codec;
    codec.compress(gradient(ImageRef(40, 30)));

    JPEGBlob sameSize;
    sameSize = codec;
    EXPECT_TRUE(sameSize.ownedByCodec());
    const unsigned char* reused = sameSize.data();
    sameSize = codec;  // same size and allocator: the buffer is reused
    EXPECT_EQ(sameSize.data(), reused);
    EXPECT_EQ(std::memcmp(sameSize.data(), codec.data(), codec.size()), 0);

    JPEGBlob adopted;
    adopted.adopt(arrayCopyOf(codec), codec.size());
    EXPECT_FALSE(adopted.ownedByCodec());
    EXPECT_EQ(adopted.width(), 40);
    adopted = codec;  // another allocator: reallocated with the codec's
    EXPECT_TRUE(adopted.ownedByCodec());

    JPEGBlob moved(std::move(adopted));
    EXPECT_EQ(adopted.data(), nullptr);
    EXPECT_EQ(adopted.size(), 0u);
    EXPECT_EQ(adopted.width(), 0);
    EXPECT_EQ(adopted.height(), 0);
    EXPECT_FALSE(adopted.ownedByCodec());
    EXPECT_EQ(moved.width(), 40);

    moved = JPEGBlob();
    EXPECT_EQ(moved.data(), nullptr);
}

TEST(HiResShot, ThumbnailSizes)
{
    EXPECT_EQ(thumbnailSize(ImageRef(1920, 1080)), ImageRef(256, 144));
    EXPECT_EQ(thumbnailSize(ImageRef(1080, 1920)), ImageRef(144, 256));
    EXPECT_EQ(thumbnailSize(ImageRef(100, 50)), ImageRef(288, 144));
    EXPECT_EQ(thumbnailSize(ImageRef(500, 500)), ImageRef(144, 144));
    // Extreme aspect ratios: the long side stops at 14,400, and products
    // beyond 32 bits do not wrap.
    EXPECT_EQ(thumbnailSize(ImageRef(1, 30000)), ImageRef(144, 14400));
    EXPECT_EQ(thumbnailSize(ImageRef(30000000, 2)), ImageRef(14400, 144));
    EXPECT_EQ(thumbnailSize(ImageRef(100000, 99999)), ImageRef(144, 144));
    EXPECT_EQ(thumbnailSize(ImageRef(0, 10)), ImageRef(0, 0));
}

TEST(HiResShot, ShotFromAPictureRoundTrips)
{
    const Image<Rgb8> picture = gradient(ImageRef(640, 480));
    HiResShot shot;
    EXPECT_EQ(shot.focusDistance, 1000.0f);
    EXPECT_TRUE(shot.isVisible);
    EXPECT_FALSE(shot.isOccluded);
    EXPECT_EQ(shot.pose.get_scale(), 1.0);

    shot.setFromImage(picture);
    EXPECT_EQ(shot.image.width(), 640);
    EXPECT_EQ(shot.thumbnail.width(), 192);
    EXPECT_EQ(shot.thumbnail.height(), 144);
    EXPECT_FLOAT_EQ(shot.viewCamera.fx, 0.85f * 640);
    EXPECT_FLOAT_EQ(shot.viewCamera.width, 640.0f);

    // The copy is deep and decodes to the same picture.
    const HiResShot copy = shot;
    EXPECT_NE(copy.image.data(), shot.image.data());
    Image<Rgb8> decoded;
    ASSERT_TRUE(copy.image.decompress(decoded));
    EXPECT_LE(largestDifference(decoded, picture), 8);
    Image<Rgb8> thumbnail;
    ASSERT_TRUE(copy.thumbnail.decompress(thumbnail));
    EXPECT_EQ(thumbnail.size(), ImageRef(192, 144));

    shot.setFromImage(Image<Rgb8>());
    EXPECT_EQ(shot.image.data(), nullptr);
    EXPECT_EQ(shot.thumbnail.data(), nullptr);
    EXPECT_EQ(shot.viewCamera.fx, 0.0f);
    EXPECT_EQ(shot.viewCamera.cameraToWorld[15], 0.0f);
}

TEST(HiResShot, ViewCameraIsTheRigidInverseOfThePose)
{
    HiResShot shot;
    shot.pose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, std::numbers::pi / 2)),
                                   TooN::makeVector(10.0, 20.0, 30.0), 2.0);
    shot.updateViewCamera();
    const float* m = shot.viewCamera.cameraToWorld;
    // R is a quarter turn about z; the matrix keeps R^T unscaled.
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m[1], 1.0f, 1e-6);
    EXPECT_NEAR(m[4], -1.0f, 1e-6);
    EXPECT_NEAR(m[10], 1.0f, 1e-6);
    // -(R^T t) / s = -(20, -10, 30) / 2
    EXPECT_NEAR(m[3], -10.0f, 1e-5);
    EXPECT_NEAR(m[7], 5.0f, 1e-5);
    EXPECT_NEAR(m[11], -15.0f, 1e-5);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(shot.viewCamera.fx, 0.0f);  // no picture: 0.85 x 0

    // Focal lengths of 0 become 0.85 x the larger side of the picture.
    shot.image.compress(gradient(ImageRef(40, 30)));
    shot.fy = 123.0f;
    shot.updateViewCamera();
    EXPECT_FLOAT_EQ(shot.viewCamera.fx, 34.0f);
    EXPECT_FLOAT_EQ(shot.viewCamera.fy, 123.0f);
}

TEST(HiResShot, ThumbnailOfTinyPicturesIsRefused)
{
    Image<Rgb8> thumbnail;
    EXPECT_THROW(makeThumbnailImage(Image<Rgb8>(ImageRef(1, 1), Rgb8(1, 1, 1)), thumbnail), GSInternalException);
    makeThumbnailImage(gradient(ImageRef(288, 288)), thumbnail);  // one halving, exact size
    EXPECT_EQ(thumbnail.size(), ImageRef(144, 144));
}
