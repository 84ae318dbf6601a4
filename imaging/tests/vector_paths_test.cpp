#include <gtest/gtest.h>

#include "imaging/ColourConversions.h"
#include "imaging/CpuDispatch.h"
#include "imaging/FormatConversions.h"
#include "imaging/tests/VectorPathSupport.h"

// Every kernel with a vector path gives the bytes of its portable reference
// path (see VectorPathSupport.h), and the dispatch can be forced back onto
// the reference.

namespace {

using namespace vector_paths;
using striped_tests::Padded;
using CVD::ImageRef;
using Rgb8 = CVD::Rgb<unsigned char>;
using Bgrx8 = CVD::Bgrx<unsigned char>;

const Rgb8 kKey = CVD::kNoColourKey;

TEST(CpuDispatch, ForcedPortableIsTheActivePathUntilTheLimitIsLifted)
{
    const CVD::simd::Path before = CVD::simd::activePath();
    {
        const CVD::simd::ScopedPathLimit portable(CVD::simd::Path::kPortable);
        EXPECT_EQ(CVD::simd::activePath(), CVD::simd::Path::kPortable);
        EXPECT_FALSE(CVD::simd::useAvx2());
    }
    EXPECT_EQ(CVD::simd::activePath(), before);
    const CVD::simd::ScopedPathLimit best(CVD::simd::Path::kAvx2);
    EXPECT_EQ(CVD::simd::activePath(), CVD::simd::supportedPath());
}

// ---- colour to grey ----

Padded<Rgb8> colourSource(const Shape& shape, std::mt19937& rng)
{
    Padded<Rgb8> source(shape.size, rng);
    source.fill(rng, Runs<Rgb8>([](std::mt19937& r) { return specialColour(r, kKey); }));
    return source;
}

template <typename D, typename Convert>
Bytes colourToGrey(const Shape& shape, Convert convert)
{
    std::mt19937 rng(shape.seed);
    Padded<Rgb8> source = colourSource(shape, rng);
    Padded<D> destination(shape.size, rng);
    convert(source.view(), destination.view(), shape);
    return destination.bytes();
}

const KernelCase kColourToGrey[] = {
    {"RgbToGrey",
     [](const Shape& s) {
         return colourToGrey<unsigned char>(s, [](auto& in, auto& out, const Shape& sh) {
             CVD::convertRgbToGrey(in, out, sh.parts, sh.pool);
         });
     }},
    {"RgbToU16WithKey",
     [](const Shape& s) {
         return colourToGrey<unsigned short>(s, [](auto& in, auto& out, const Shape& sh) {
             CVD::convertRgbToU16WithKey(in, kKey, 65535, out, sh.parts, sh.pool);
         });
     }},
    {"RgbToLuminance",
     [](const Shape& s) {
         return colourToGrey<unsigned char>(s, [](auto& in, auto& out, const Shape& sh) {
             CVD::convertRgbToLuminance(in, out, sh.parts, sh.pool);
         });
     }},
    {"RgbToLuminanceWithKey",
     [](const Shape& s) {
         return colourToGrey<unsigned short>(s, [](auto& in, auto& out, const Shape& sh) {
             CVD::convertRgbToLuminanceWithKey(in, kKey, 65535, out, sh.parts, sh.pool);
         });
     }},
    {"BgrxToLuminance",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<Bgrx8> source(s.size, rng); // random bytes: every channel value, any fourth byte
         Padded<unsigned short> destination(s.size, rng);
         CVD::convertBgrxToLuminance(source.view(), destination.view(), s.parts, s.pool);
         return destination.bytes();
     }},
};

class ColourToGreyPaths : public testing::TestWithParam<KernelCase> {};

TEST_P(ColourToGreyPaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

INSTANTIATE_TEST_SUITE_P(Kernels, ColourToGreyPaths, testing::ValuesIn(kColourToGrey), caseName);

} // namespace
