#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/globals/GSGlobals.h"
#include "imaging/Image.h"
#include "imaging/kernels/DepthConversion.h"
#include "imaging/kernels/DepthRegistration.h"
#include "imaging/kernels/tests/KernelTestSupport.h"

using CVD::ImageRef;
using kernel_tests::sharedPool;

namespace {

template <typename T> CVD::Image<T> imageOf(ImageRef size, std::initializer_list<T> values)
{
    CVD::Image<T> image(size);
    auto it = values.begin();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            image[ImageRef(x, y)] = *it++;
    return image;
}

template <typename T> unsigned short convertOne(T sample, double scale)
{
    CVD::Image<T> source(ImageRef(1, 1));
    source[ImageRef(0, 0)] = sample;
    CVD::Image<unsigned short> out(ImageRef(1, 1));
    if constexpr (std::is_same_v<T, float>)
        CVD::convertDepthImage(source, out, false, float(scale), 1, nullptr);
    else
        CVD::convertDepthImage(source, out, false, scale, 1, nullptr);
    return out[ImageRef(0, 0)];
}

template <typename T> unsigned short halveOne(std::initializer_list<T> block, double scale)
{
    const CVD::Image<T> source = imageOf<T>(ImageRef(2, 2), block);
    CVD::Image<unsigned short> out(ImageRef(1, 1));
    if constexpr (std::is_same_v<T, float>)
        CVD::convertDepthImage(source, out, true, float(scale), 1, nullptr);
    else
        CVD::convertDepthImage(source, out, true, scale, 1, nullptr);
    return out[ImageRef(0, 0)];
}

bool sameImages(const CVD::SubImage<unsigned short>& a, const CVD::SubImage<unsigned short>& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.size().y; ++y)
        for (int x = 0; x < a.size().x; ++x)
            if (a[ImageRef(x, y)] != b[ImageRef(x, y)])
                return false;
    return true;
}

CVD::Image<unsigned short> randomDepth(ImageRef size, unsigned seed, double holeFraction = 0.2)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> depth(400, 4000);
    std::uniform_real_distribution<double> hole(0.0, 1.0);
    CVD::Image<unsigned short> image(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            image[ImageRef(x, y)] = hole(rng) < holeFraction ? 0 : (unsigned short)depth(rng);
    return image;
}

// Pinhole rays of a camera, as the registration set-up builds them.
CVD::Image<RayMapPixel> pinholeRays(const cameraDrivers::CalibrationParameters& c)
{
    CVD::Image<RayMapPixel> rays(ImageRef(c.width, c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            rays[ImageRef(x, y)] = RayMapPixel{{(x - c.cx) / c.fx, (y - c.cy) / c.fy}};
    return rays;
}

cameraDrivers::CalibrationParameters camera(int width, int height, float f)
{
    cameraDrivers::CalibrationParameters c;
    c.width = width;
    c.height = height;
    c.fx = c.fy = f;
    c.cx = (width - 1) * 0.5f;
    c.cy = (height - 1) * 0.5f;
    return c;
}

class RegistrationKernels : public ::testing::Test {
protected:
    void SetUp() override
    {
        GSGlobals::destroyInstance();
        GSGlobals::instance().initialise();
    }
    void TearDown() override { GSGlobals::destroyInstance(); }
};

} // namespace

TEST(DepthConversion, ScalesRoundsAndRefusesOutOfRangeResults)
{
    EXPECT_EQ(convertOne<unsigned short>(1000, 1.0), 1000);
    EXPECT_EQ(convertOne<unsigned short>(1000, 0.1), 100);
    EXPECT_EQ(convertOne<unsigned short>(3, 0.25), 1);
    EXPECT_EQ(convertOne<int>(2500, 1.0), 2500);
    EXPECT_EQ(convertOne<float>(1.2345f, 1000.0), 1235);
    EXPECT_EQ(convertOne<double>(1.2345, 1000.0), 1235);
    EXPECT_EQ(convertOne<unsigned short>(0, 1.0), 0);
    // Out of range or not finite: no depth, never a wrapped plausible one.
    EXPECT_EQ(convertOne<float>(-0.5f, 1000.0), 0);
    EXPECT_EQ(convertOne<float>(70.0f, 1000.0), 0);
    EXPECT_EQ(convertOne<double>(70.0, 1000.0), 0);
    EXPECT_EQ(convertOne<int>(-300, 1.0), 0);
    EXPECT_EQ(convertOne<float>(std::nanf(""), 1000.0), 0);
    EXPECT_EQ(convertOne<float>(INFINITY, 1000.0), 0);
}

TEST(DepthConversion, HalvesByTheMeanOfValidSamples)
{
    EXPECT_EQ(halveOne<unsigned short>({1000, 1000, 1000, 1000}, 1.0), 1000);
    EXPECT_EQ(halveOne<unsigned short>({1000, 0, 1001, 0}, 1.0), 1000);
    // 80000 x 65536 does not fit 32 bits.
    EXPECT_EQ(halveOne<unsigned short>({20000, 20000, 20000, 20000}, 1.0), 20000);
    EXPECT_EQ(halveOne<unsigned short>({0, 0, 0, 0}, 1.0), 0);
    EXPECT_EQ(halveOne<int>({1000, 0, 1001, 0}, 1.0), 1000);
    EXPECT_EQ(halveOne<float>({1.0f, 0.0f, 0.0f, 0.0f}, 1000.0), 1000);
    EXPECT_EQ(halveOne<double>({1.0, 0.0, 0.0, 0.0}, 1000.0), 1000);
    EXPECT_EQ(halveOne<float>({-0.5f, -0.5f, -0.5f, -0.5f}, 1000.0), 0);
    EXPECT_EQ(halveOne<int>({-1000, -1000, -1000, -1000}, 1.0), 0);
    EXPECT_EQ(CVD::toFixed16(1.0 / 3.0), 21845);
}

TEST(DepthConversion, SizeRulesAndOddWidths)
{
    CVD::Image<unsigned short> source(ImageRef(641, 5));
    source.zero();
    for (int y = 0; y < 5; ++y)
        source[ImageRef(640, y)] = 5000; // the last column of an odd width is never read
    CVD::Image<unsigned short> half(ImageRef(320, 2));
    CVD::convertDepthImage(source, half, true, 1.0, 1, nullptr);
    for (int x = 0; x < 320; ++x)
        EXPECT_EQ(half[ImageRef(x, 1)], 0);
    CVD::Image<unsigned short> wrong(ImageRef(321, 2));
    EXPECT_THROW(CVD::convertDepthImage(source, wrong, true, 1.0, 1, nullptr), GSInternalException);
    EXPECT_THROW(CVD::convertDepthImage(source, wrong, false, 1.0, 1, nullptr), GSInternalException);
}

TEST(DepthConversion, StripedEqualsSerialForEveryKernel)
{
    const ImageRef size(64, 37);
    const CVD::Image<unsigned short> u16 = randomDepth(size, 3);
    CVD::Image<int> i32(size);
    CVD::Image<float> f32(size);
    CVD::Image<double> f64(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            i32[ImageRef(x, y)] = u16[ImageRef(x, y)];
            f32[ImageRef(x, y)] = u16[ImageRef(x, y)] * 0.001f;
            f64[ImageRef(x, y)] = u16[ImageRef(x, y)] * 0.001;
        }
    for (bool half : {false, true}) {
        const ImageRef outSize = half ? ImageRef(32, 18) : size;
        auto run = [&](auto& source, double scale, int parts) {
            CVD::Image<unsigned short> out(outSize);
            using T = typename std::remove_reference_t<decltype(source)>::value_type;
            if constexpr (std::is_same_v<T, float>)
                CVD::convertDepthImage(source, out, half, float(scale), (unsigned char)parts, &sharedPool());
            else
                CVD::convertDepthImage(source, out, half, scale, (unsigned char)parts, &sharedPool());
            return out;
        };
        for (int parts : {2, 4}) {
            EXPECT_TRUE(sameImages(run(u16, 0.7, 1), run(u16, 0.7, parts))) << half << parts;
            EXPECT_TRUE(sameImages(run(i32, 0.7, 1), run(i32, 0.7, parts))) << half << parts;
            EXPECT_TRUE(sameImages(run(f32, 1000.0, 1), run(f32, 1000.0, parts))) << half << parts;
            EXPECT_TRUE(sameImages(run(f64, 1000.0, 1), run(f64, 1000.0, parts))) << half << parts;
        }
    }
}

TEST(RegistrationHoles, FillsFromFourNeighboursByTheFixedRules)
{
    struct Case {
        unsigned short up, right, down, left;
        int minNeighbours;
        unsigned short expected;
    };
    const Case cases[] = {
        {1000, 1002, 1004, 1001, 2, 1002}, // mean of four
        {0, 1010, 0, 1000, 2, 1005}, // mean of two, no jump
        {1000, 1002, 0, 1001, 2, 1001}, // a zero next to a valid one is a jump: sorted index 2
        {1000, 0, 3000, 0, 2, 1000}, // jump: the smaller valid value
        {1000, 0, 0, 0, 2, 0}, // too few neighbours
        {1000, 0, 0, 0, 1, 1000},
    };
    for (const Case& c : cases) {
        CVD::Image<unsigned short> src =
            imageOf<unsigned short>(ImageRef(3, 3), {0, c.up, 0, c.left, 0, c.right, 0, c.down, 0});
        CVD::Image<unsigned short> dst(src.size());
        dst.zero();
        CVD::fillRegistrationHoles(src, dst, c.minNeighbours, 100, 0, 1, nullptr);
        EXPECT_EQ(dst[ImageRef(1, 1)], c.expected) << c.up << " " << c.right << " " << c.down << " " << c.left;
    }
}

TEST(RegistrationHoles, OuterRowsAndColumnsNeverFilledAndStripesAgree)
{
    CVD::Image<unsigned short> src(ImageRef(5, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            src[ImageRef(x, y)] = (x == 0 || y == 0 || x == 4 || y == 4) ? 0 : 1000;
    CVD::Image<unsigned short> dst(src.size());
    dst.zero();
    CVD::fillRegistrationHoles(src, dst, 1, 100, 0, 1, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dst[ImageRef(i, 0)], 0);
        EXPECT_EQ(dst[ImageRef(0, i)], 0);
        EXPECT_EQ(dst[ImageRef(i, 4)], 0);
        EXPECT_EQ(dst[ImageRef(4, i)], 0);
    }

    const CVD::Image<unsigned short> sparse = randomDepth(ImageRef(41, 23), 9, 0.4);
    CVD::Image<unsigned short> serial(sparse.size());
    serial.zero();
    CVD::fillRegistrationHoles(sparse, serial, 2, 100, 0, 1, nullptr);
    for (int parts : {2, 4}) {
        CVD::Image<unsigned short> striped(sparse.size());
        striped.zero();
        CVD::fillRegistrationHoles(sparse, striped, 2, 100, 0, (unsigned char)parts, &sharedPool());
        EXPECT_TRUE(sameImages(serial, striped)) << parts;
    }
    CVD::Image<unsigned short> small(ImageRef(40, 23));
    EXPECT_THROW(CVD::fillRegistrationHoles(sparse, small, 2, 100, 0, 1, nullptr), GSInternalException);
}

TEST_F(RegistrationKernels, ProjectionKeepsTheNearerDepthAndAgreesAcrossStripes)
{
    const cameraDrivers::CalibrationParameters depthCamera = camera(64, 48, 60.0f);
    const cameraDrivers::CalibrationParameters target = camera(80, 60, 70.0f);
    Aff3<double> transform;
    transform.translation = TooN::makeVector(50.0, 0.0, 0.0);
    const CVD::Image<RayMapPixel> rays = pinholeRays(depthCamera);
    const CVD::Image<unsigned short> depth = randomDepth(ImageRef(64, 48), 5);

    CVD::Image<unsigned short> serial(ImageRef(80, 60));
    Aabb2dInt serialBox;
    CVD::registerDepthToTarget(depth, rays, serial, target, transform, nullptr, &serialBox, false, 1, nullptr);
    int written = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            written += serial[ImageRef(x, y)] != 0;
    EXPECT_GT(written, 1000);
    for (int parts : {2, 4}) {
        CVD::Image<unsigned short> striped(ImageRef(80, 60));
        Aabb2dInt box;
        CVD::registerDepthToTarget(depth, rays, striped, target, transform, nullptr, &box, false, (unsigned char)parts,
                                   &sharedPool());
        EXPECT_TRUE(sameImages(serial, striped)) << parts;
        EXPECT_EQ(box.minX, serialBox.minX);
        EXPECT_EQ(box.maxY, serialBox.maxY);
    }

    // Two depth pixels on one target pixel: the nearer stays.
    CVD::Image<unsigned short> pair(ImageRef(2, 1));
    pair[ImageRef(0, 0)] = 2000;
    pair[ImageRef(1, 0)] = 1000;
    CVD::Image<RayMapPixel> sameRay(ImageRef(2, 1));
    sameRay[ImageRef(0, 0)] = sameRay[ImageRef(1, 0)] = RayMapPixel{{0.0f, 0.0f}};
    CVD::Image<unsigned short> out(ImageRef(80, 60));
    CVD::registerDepthToTarget(pair, sameRay, out, target, Aff3<double>(), nullptr, nullptr, false, 1, nullptr);
    EXPECT_EQ(out[ImageRef(40, 30)], 1000);

    CVD::Image<RayMapPixel> wrongRays(ImageRef(2, 2));
    EXPECT_THROW(CVD::registerDepthToTarget(pair, wrongRays, out, target, Aff3<double>(), nullptr, nullptr, false, 1,
                                            nullptr),
                 GSInternalException);
}

// The striped projection scatters into one private image per stripe, taken
// from the caller's stack allocator: all of them go back, or every frame
// would leave all but one on the capture thread's stack for good.
TEST_F(RegistrationKernels, StripedProjectionGivesItsScratchImagesBackToAStackAllocator)
{
    const cameraDrivers::CalibrationParameters depthCamera = camera(64, 48, 60.0f);
    const cameraDrivers::CalibrationParameters target = camera(80, 60, 70.0f);
    const CVD::Image<RayMapPixel> rays = pinholeRays(depthCamera);
    const CVD::Image<unsigned short> depth = randomDepth(ImageRef(64, 48), 7);
    PerThreadStackBufferAllocator stack;
    stack.reserve(1 << 20);
    for (int parts : {2, 4}) {
        CVD::Image<unsigned short> out(ImageRef(80, 60));
        for (int frame = 0; frame < 3; ++frame)
            CVD::registerDepthToTarget(depth, rays, out, target, Aff3<double>(), &stack, nullptr, false,
                                       (unsigned char)parts, &sharedPool());
        std::size_t held = 0;
        for (const BufferStack* chunk : stack.chunks())
            held += chunk->bufferCount();
        EXPECT_EQ(held, 0u) << parts << " stripes";
    }
}

TEST_F(RegistrationKernels, PointsAndTablesRenderWhereTheyShould)
{
    const cameraDrivers::CalibrationParameters target = camera(40, 30, 40.0f);
    // 2000 points on a plane 1.5 m away, in metres: serial and striped agree.
    std::vector<float> points;
    for (int i = 0; i < 2000; ++i) {
        points.push_back(float(i % 50 - 25) * 0.02f);
        points.push_back(float(i / 50 - 20) * 0.02f);
        points.push_back(1.5f);
    }
    CVD::Image<unsigned short> serial(ImageRef(40, 30));
    CVD::renderPointsToDepth(points.data(), 2000, points.size(), serial, target, Aff3<double>(), nullptr, true,
                             ImageRef(0, -1), nullptr, 1, nullptr);
    EXPECT_EQ(serial[ImageRef(20, 15)], 1500);
    CVD::Image<unsigned short> striped(ImageRef(40, 30));
    CVD::renderPointsToDepth(points.data(), 2000, points.size(), striped, target, Aff3<double>(), nullptr, true,
                             ImageRef(0, -1), nullptr, 4, &sharedPool());
    EXPECT_TRUE(sameImages(serial, striped));
    // A count beyond the buffer fails instead of reading past it.
    EXPECT_THROW(CVD::renderPointsToDepth(points.data(), 2001, points.size(), serial, target, Aff3<double>(), nullptr,
                                          true, ImageRef(0, -1), nullptr, 1, nullptr),
                 GSInternalException);

    // The table: entry 0 is (0, 0), entry 1000 of depth fx 300, colour fx
    // 600, t.x 58 is 34.8 + the offset.
    cameraDrivers::CalibrationParameters d = camera(40, 30, 300.0f);
    cameraDrivers::CalibrationParameters c = camera(40, 30, 600.0f);
    RegistrationLUT lut;
    lut.rebuild(d, c, TooN::makeVector(58.0, 0.0, 0.0), 16384);
    EXPECT_EQ(lut.mTable[0], std::make_pair(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(lut.mTable[1000].first, float(34.8 + lut.mOffsetX));
    EXPECT_TRUE(lut.matches(d, c, TooN::makeVector(58.0, 0.0, 0.0), 16384));
    EXPECT_FALSE(lut.matches(d, c, TooN::makeVector(58.0, 0.0, 1.0), 16384));
    EXPECT_FALSE(lut.matches(d, c, TooN::makeVector(std::nan(""), 0.0, 0.0), 16384));

    // Identity table: values at or above the size count as size - 1; 0 is never written.
    RegistrationLUT flat;
    flat.rebuild(camera(40, 30, 100.0f), camera(40, 30, 100.0f), TooN::makeVector(0.0, 0.0, 0.0), 100);
    CVD::Image<unsigned short> depth(ImageRef(40, 30));
    depth.zero();
    depth[ImageRef(10, 10)] = 5000;
    CVD::Image<unsigned short> out(ImageRef(40, 30));
    CVD::registerDepthByTable(depth, out, flat, nullptr, ImageRef(0, 0), nullptr, 1, nullptr);
    EXPECT_EQ(out[ImageRef(10, 10)], 99);
    const CVD::Image<unsigned short> many = randomDepth(ImageRef(40, 30), 11);
    CVD::Image<unsigned short> a(ImageRef(40, 30));
    CVD::Image<unsigned short> b(ImageRef(40, 30));
    CVD::registerDepthByTable(many, a, lut, nullptr, ImageRef(0, 0), nullptr, 1, nullptr);
    CVD::registerDepthByTable(many, b, lut, nullptr, ImageRef(0, 0), nullptr, 4, &sharedPool());
    EXPECT_TRUE(sameImages(a, b));
}
