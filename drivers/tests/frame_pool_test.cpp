/*
 * Checks the frame type that carries images from a driver to its users, and the pool that recycles
 * such frames. The setters work out byte counts and image sizes from the format and must leave the
 * frame untouched when they refuse. Orientation queries go through a source that the frame does
 * not own, with a fixed orientation as a fallback for the rotation alone. The pool hands out
 * shared pointers whose last release brings the object back with its contents, even when the pool
 * itself is gone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/GSException.h"
#include "drivers/PoolObjectAllocator.h"
#include "drivers/RawDriverFrame.h"

using namespace cameraDrivers;
using CVD::ImageRef;

TEST(RawDriverFrame, ColourFormatsSizeTheirBytesAndImages)
{
    // stored is the size given to the setter and image the size reported back. They differ for
    // formats 9 and 10, where one stored pixel holds two image pixels (320 x 480 x 4 = 614400
    // bytes for 640x480), and for 11, where 720 stored rows of one byte per pixel stand for 480
    // image rows.
    struct Case {
        int format;
        ImageRef stored;
        std::size_t bytes;
        ImageRef image;
    };
    const Case cases[] = {
        {0, {4, 3}, 36, {4, 3}},         {1, {4, 3}, 48, {4, 3}},   {2, {4, 3}, 36, {4, 3}},
        {7, {4, 3}, 48, {4, 3}},         {8, {4, 3}, 24, {4, 3}},   {9, {4, 3}, 48, {8, 3}},
        {10, {320, 480}, 614400, {640, 480}}, {11, {640, 720}, 460800, {640, 480}},
        {12, {4, 3}, 12, {4, 3}},        {14, {4, 3}, 24, {4, 3}},
    };
    for (const Case& c : cases) {
        RawDriverFrame frame;
        // With a null data pointer the setter still sizes the buffer, so sizes can be tested
        // without pixels.
        frame.setColorStream(nullptr, c.stored, c.format, 2, nullptr);
        EXPECT_EQ(frame.colorData.size(), c.bytes) << "format " << c.format;
        EXPECT_EQ(frame.imageSize(2), c.image) << "format " << c.format;
        EXPECT_EQ(frame.dataFormat(2), c.format);
    }
    // For 4x3 pixels the counts mean 2 bytes per pixel for formats 0 and 1, 4 bytes for 2 and 4,
    // and 8 bytes for 5.
    const std::pair<int, std::size_t> depth[] = {{0, 24}, {1, 24}, {2, 48}, {4, 48}, {5, 96}};
    for (const auto& [format, bytes] : depth) {
        RawDriverFrame frame;
        frame.setDepthStream(nullptr, {4, 3}, format, nullptr, 0.001);
        EXPECT_EQ(frame.depthData.size(), bytes) << "depth format " << format;
    }
}

TEST(RawDriverFrame, RefusedSettersLeaveTheFrameAsItWas)
{
    RawDriverFrame frame;
    const std::vector<std::uint8_t> pixels(4 * 3 * 3, 7);
    // Gives the frame a known good state, against which the refused calls below are compared.
    frame.setColorStream(pixels.data(), {4, 3}, 0, 2, nullptr);

    // An unknown format must not leave a larger size over the old bytes.
    EXPECT_THROW(frame.setColorStream(pixels.data(), {400, 300}, 13, 0, nullptr), exceptions::UnknownColorDataFormat);
    EXPECT_THROW(frame.setInfrared1Stream(nullptr, {400, 300}, 99, 0, nullptr), exceptions::UnknownColorDataFormat);
    EXPECT_THROW(frame.setDepthStream(nullptr, {400, 300}, 6, nullptr, 1.0), exceptions::UnknownDepthDataFormat);
    EXPECT_THROW(frame.setColorStream(nullptr, {-4, 3}, 0, 2, nullptr), GSInternalException);
    // 65536 x 65536 is 2 to the power 32, which would wrap to 0 in 32 bits and pass for an empty
    // image. Below, 40000 x 40000 still fits in 32 bits, but times 8 bytes it is 12.8 billion and
    // does not.
    EXPECT_THROW(frame.setColorStream(nullptr, {65536, 65536}, 0, 2, nullptr), GSInternalException);
    EXPECT_THROW(frame.setDepthStream(nullptr, {40000, 40000}, 5, nullptr, 1.0), GSInternalException);

    EXPECT_EQ(frame.colorSize, ImageRef(4, 3));
    EXPECT_EQ(frame.colorFormat, 0);
    EXPECT_EQ(frame.colorData, pixels);
    // The infrared and depth fields still have their defaults, so the refused calls did not store
    // a format, size or scale before throwing.
    EXPECT_EQ(frame.infrared1Format, 14);
    EXPECT_EQ(frame.depthSize, ImageRef(0, 0));
    EXPECT_EQ(frame.depthScale, 0.001);
    // (3, 2) is the last pixel of a 4x3 image, so the size and the bytes still belong together.
    EXPECT_EQ(frame.imageAsRgb(2)[ImageRef(3, 2)], (CVD::Rgb<unsigned char>(7, 7, 7)));
}

TEST(RawDriverFrame, StreamNumbersViewsCalibrationsAndReset)
{
    RawDriverFrame frame;
    // Streams 2 to 5 are accepted for images. The neighbours 1 and 6 must throw, as must negative
    // numbers.
    EXPECT_THROW(frame.imageSize(6), GSInternalException);
    EXPECT_THROW(frame.imageSize(1), GSInternalException);
    EXPECT_THROW(frame.dataFormat(-1), GSInternalException);

    CalibrationParameters ir;
    ir.fx = 500.0f;
    CalibrationParameters colour;
    colour.width = 640;
    frame.setInfrared1Stream(nullptr, {4, 2}, 12, 0, &ir);
    frame.setColorStream(nullptr, {4, 2}, 12, 2, &colour);
    frame.setColorStream(nullptr, {4, 2}, 12, 2, nullptr);
    EXPECT_EQ(frame.colorCalibration.width, 640) << "a null calibration keeps the previous one";
    EXPECT_EQ(frame.infrared1Source, 0);

    // An 8-bit grey stream is too small for an RGB or 16-bit view.
    EXPECT_EQ(frame.imageAsUchar(4).size(), ImageRef(4, 2));
    // The view checks the bytes at hand: 4x2 pixels have 8 bytes here, while RGB would need 24 and
    // 16-bit values 16.
    EXPECT_THROW(frame.imageAsRgb(4), GSInternalException);
    EXPECT_THROW(frame.imageAsUshort(2), GSInternalException);

    // reset sets the sizes to zero and clears the colour calibration, but keeps the infrared
    // calibration and bytes. After a reset the size, not the length of the data, tells whether an
    // image is present.
    frame.reset();
    for (int stream = 2; stream <= 5; ++stream)
        EXPECT_EQ(frame.imageSize(stream), ImageRef(0, 0)) << stream;
    EXPECT_EQ(frame.depthSize, ImageRef(0, 0));
    EXPECT_EQ(frame.colorCalibration.width, 0);
    EXPECT_EQ(frame.infrared1Calibration.fx, 500.0f) << "infrared calibrations survive reset";
    EXPECT_EQ(frame.infrared1Data.size(), 8u);
}

namespace {

// Answers a fixed pose and result code, as an IMU-backed source would.
class FixedSource : public OrientationSource {
public:
    explicit FixedSource(std::int32_t code) : code_(code) {}
    std::int32_t orientationAt(std::int64_t t, int, OrientationPose& out) override
    {
        askedAt = t;
        out.rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1}; // 90 degrees about z
        out.translation = {1, 2, 3};
        out.scale = 2.0;
        return code_;
    }
    // The time of the last query, kept so that a test can see which of the frame's times was
    // passed on.
    std::int64_t askedAt = 0;

private:
    std::int32_t code_;
};

} // namespace

TEST(RawDriverFrame, OrientationQueries)
{
    RawDriverFrame frame;
    frame.colorTimeUs = 4242;
    std::array<double, 9> rotation{};
    OrientationPose pose;
    {
        auto source = std::make_shared<FixedSource>(0);
        frame.setOrientationSource(source);
        EXPECT_EQ(frame.orientationAtColorTime(rotation), 0);
        EXPECT_EQ(source->askedAt, 4242);
        EXPECT_EQ(rotation[1], -1.0);
    }
    EXPECT_EQ(frame.orientationAtColorTime(rotation), 3) << "the source is gone";
    EXPECT_EQ(frame.poseAtColorTime(pose), 3);
    // With no live source, the rotation query falls back on this value and returns its code 5.
    frame.fixedOrientation = FixedOrientation{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 1}, 5};
    EXPECT_EQ(frame.orientationAtColorTime(rotation), 5);
    EXPECT_EQ(frame.poseAtColorTime(pose), 3) << "a pose needs a live source even with a fixed orientation";
    frame.fixedOrientation.reset();

    // Code 1 composes with the source's own alignment: t + c R k, R S, c g.
    auto source = std::make_shared<FixedSource>(1);
    // The source's own alignment, set apart from the pose it answers. The matrices are stored row
    // by row, so R k is the first column of the answer's rotation, (0, 1, 0), and R S is the
    // identity. The scales multiply to 2 x 3 = 6.
    source->rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1}; // undoes the answer's rotation
    source->offset = {1, 0, 0};
    source->scale = 3.0;
    frame.setOrientationSource(source);
    EXPECT_EQ(frame.poseAtColorTime(pose), 1);
    EXPECT_EQ(pose.rotation, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(pose.translation, (std::array<double, 3>{1, 4, 3})); // (1,2,3) + 2 x (0,1,0)
    EXPECT_EQ(pose.scale, 6.0);
}

TEST(PoolObjectAllocator, BoundedPoolRefusesAndReusesTheReturnedObject)
{
    PoolObjectAllocator<RawDriverFrame> pool(2);
    auto first = pool.allocate();
    auto second = pool.allocate();
    first->sensorName = "first";
    try {
        // At the limit the pool throws instead of waiting or growing, and the refused call is not
        // counted: two objects are still out afterwards.
        pool.allocate();
        FAIL() << "a third object exceeds the limit";
    } catch (const exceptions::ObjectPoolExhausted& e) {
        EXPECT_EQ(exceptions::messageOf(e), "Object Pool max allocation limit of 2 exceeded.");
    }
    EXPECT_EQ(pool.numAllocated(), 2);
    RawDriverFrame* firstAddress = first.get();
    first.reset();
    // The count covers objects in use, not objects constructed, so a release makes room under the
    // limit.
    EXPECT_EQ(pool.numAllocated(), 1);
    auto again = pool.allocate();
    EXPECT_EQ(again.get(), firstAddress);
    // The pool does not clean what comes back. Whoever takes an object has to overwrite or reset
    // the fields it relies on.
    EXPECT_EQ(again->sensorName, "first") << "a returned object keeps its contents";
}

TEST(PoolObjectAllocator, LastReturnedComesOutFirstAndClonesShareNothing)
{
    PoolObjectAllocator<RawDriverFrame> pool;
    auto a = pool.allocate();
    auto b = pool.allocate();
    RawDriverFrame* aAddress = a.get();
    RawDriverFrame* bAddress = b.get();
    // Returned in the order a, b and expected back as b, a.
    a.reset();
    b.reset();
    auto x = pool.allocate();
    auto y = pool.allocate();
    auto z = pool.allocate();
    EXPECT_EQ(x.get(), bAddress);
    EXPECT_EQ(y.get(), aAddress);
    // a and b are both in use again at this point, so the third request has to construct an
    // object.
    EXPECT_NE(z.get(), aAddress);
    EXPECT_NE(z.get(), bAddress);
    EXPECT_EQ(z->infrared1Format, 14) << "a new object is default-constructed";

    // The released object stays in the original pool's free list and keeps its address. If the
    // clone shared that list, it would hand out exactly this one.
    x.reset(); // one free object in the original
    // clone returns a plain pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<PoolObjectAllocator<RawDriverFrame>> clone(pool.clone());
    EXPECT_EQ(clone->maxAllocations(), 0);
    EXPECT_EQ(clone->numAllocated(), 0);
    auto fromClone = clone->allocate();
    EXPECT_NE(fromClone.get(), bAddress) << "the clone constructs its own";
    fromClone.reset();
    // y and z are still out in the original. The clone's object was counted in the clone alone.
    EXPECT_EQ(pool.numAllocated(), 2);
    EXPECT_EQ(clone->numAllocated(), 0);
}

TEST(PoolObjectAllocator, ObjectsOutliveThePoolAndReturnFromOtherThreads)
{
    std::shared_ptr<RawDriverFrame> survivor;
    {
        PoolObjectAllocator<RawDriverFrame> pool;
        survivor = pool.allocate();
        survivor->setColorStream(nullptr, {64, 48}, 0, 2, nullptr);
        // Leaves one free object behind, so that the pool goes away with one object free and one
        // in use.
        auto freeOne = pool.allocate();
        freeOne.reset();
    }
    // The pool object is gone; the frame is still usable and goes back to
    // the inner state, which then dies with its free objects.
    EXPECT_EQ(survivor->colorData.size(), 64u * 48u * 3u);
    // The move leaves the thread with the last reference, so the return to the pool's inner state
    // runs there. The lambda has to be mutable for reset to be allowed on its captured pointer.
    std::thread releaser([frame = std::move(survivor)]() mutable { frame.reset(); });
    releaser.join();
    EXPECT_FALSE(survivor);
}
