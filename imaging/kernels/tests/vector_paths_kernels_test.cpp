#include <gtest/gtest.h>

#include "imaging/Histograms.h"
#include "imaging/kernels/IntensityPyramids.h"
#include "imaging/tests/VectorPathSupport.h"

// The grey-pyramid kernels with a vector path give the bytes of their
// portable reference path (see VectorPathSupport.h).

namespace {

using namespace vector_paths;
using striped_tests::Padded;
using CVD::ImageRef;

constexpr unsigned short kGreyKey = 65535;

// Grey levels around the histogram's last bin, the key and full-scale sums.
unsigned short specialGrey(std::mt19937& rng)
{
    switch (rng() % 6) {
    case 0:
        return kGreyKey;
    case 1:
        return static_cast<unsigned short>(250 + rng() % 12);
    case 2:
        return static_cast<unsigned short>(rng());
    default:
        return static_cast<unsigned short>(rng() % 256);
    }
}

const KernelCase kGreyLevels[] = {
    {"HalfSampleMean",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> source(ImageRef(2 * s.size.x + 1, 2 * s.size.y + 1), rng);
         source.fill(rng, Runs<unsigned short>(specialGrey));
         Padded<unsigned short> destination(s.size, rng);
         CVD::halfSampleMean<unsigned short>(source.view(), destination.view(), 0);
         return destination.bytes();
     }},
    {"EqualiseKeepingKey",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> image(s.size, rng);
         image.fill(rng, Runs<unsigned short>(specialGrey));
         std::int32_t bins[CVD::kHistogramBins];
         CVD::buildDepthHistogram(image.view(), kGreyKey, bins, 1, nullptr);
         CVD::equalizeGreyHistogram(image.view(), bins, &kGreyKey);
         return image.bytes();
     }},
    {"EqualiseEverything",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> image(s.size, rng);
         image.fill(rng, Runs<unsigned short>(specialGrey));
         std::int32_t bins[CVD::kHistogramBins];
         CVD::histogram<unsigned short>(image.view(), bins);
         CVD::equalizeGreyHistogram(image.view(), bins, nullptr);
         return image.bytes();
     }},
};

class GreyLevelPaths : public testing::TestWithParam<KernelCase> {};

TEST_P(GreyLevelPaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

INSTANTIATE_TEST_SUITE_P(Kernels, GreyLevelPaths, testing::ValuesIn(kGreyLevels), caseName);

} // namespace
