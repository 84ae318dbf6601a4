#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/ThreadPool.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/tests/StripedTestSupport.h"

// The property of every kernel with a vector path: forced onto the portable
// reference path and left on the best path of this processor, it writes the
// same bytes, on images of odd sizes whose rows start at odd addresses (the
// views of striped_tests::Padded), with the values that mark invalid pixels
// in runs, serially and in stripes.

namespace vector_paths {

using striped_tests::Bytes;

// One run: the size of the main image (each kernel derives its other sizes
// from it), the parts and pool, and the seed all contents come from.
struct Shape {
    CVD::ImageRef size;
    std::uint8_t parts;
    ThreadPool* pool;
    unsigned seed;
};

struct KernelCase {
    std::string name;
    std::function<Bytes(const Shape&)> run;
};

inline void PrintTo(const KernelCase& kernel, std::ostream* os)
{
    *os << kernel.name;
}

inline std::string caseName(const testing::TestParamInfo<KernelCase>& info)
{
    return info.param.name;
}

// Values drawn in runs of 1 to 24 equal pixels: long runs of one special
// value cross the vector widths, single ones land in every lane.
template <typename T>
class Runs {
public:
    explicit Runs(std::function<T(std::mt19937&)> draw) : draw(std::move(draw)) {}

    T operator()(std::mt19937& rng)
    {
        if (left == 0) {
            current = draw(rng);
            left = rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 24) : 1;
        }
        --left;
        return current;
    }

private:
    std::function<T(std::mt19937&)> draw;
    T current{};
    int left = 0;
};

// Colours with the key colour and the channel extremes.
inline CVD::Rgb<unsigned char> specialColour(std::mt19937& rng, CVD::Rgb<unsigned char> key)
{
    switch (rng() % 6) {
    case 0:
        return key;
    case 1:
        return CVD::Rgb<unsigned char>(255, 255, 255);
    case 2:
        return CVD::Rgb<unsigned char>(0, 0, 0);
    case 3: // one channel away from the key
        return CVD::Rgb<unsigned char>(key.red, key.green, static_cast<unsigned char>(key.blue ^ 1));
    default:
        return CVD::Rgb<unsigned char>(static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng()),
                                       static_cast<unsigned char>(rng()));
    }
}

// Depths with 0, 65535, the given invalid value, near-equal surfaces, jumps
// and anything else.
inline unsigned short specialDepth(std::mt19937& rng, unsigned short invalid)
{
    switch (rng() % 8) {
    case 0:
        return invalid;
    case 1:
        return 0;
    case 2:
        return 65535;
    case 3:
        return static_cast<unsigned short>(rng());
    default:
        return striped_tests::randomDepth(rng);
    }
}

// Sizes from a single pixel to several vector widths plus a remainder.
inline const std::vector<CVD::ImageRef>& oddSizes()
{
    static const std::vector<CVD::ImageRef> sizes = {CVD::ImageRef(1, 1),   CVD::ImageRef(2, 2),
                                                     CVD::ImageRef(7, 3),   CVD::ImageRef(9, 4),
                                                     CVD::ImageRef(17, 6),  CVD::ImageRef(34, 5),
                                                     CVD::ImageRef(67, 12), CVD::ImageRef(130, 9)};
    return sizes;
}

// Runs the kernel on each size and seed, serially and in 3 stripes, on the
// portable path and on every vector path this processor has, and expects
// the same bytes from each. Skips when this processor has no vector path.
inline void expectVectorEqualsPortable(const KernelCase& kernel, const std::vector<CVD::ImageRef>& sizes)
{
    const std::vector<CVD::simd::Path> paths = CVD::simd::supportedPaths();
    if (paths.size() < 2)
        GTEST_SKIP() << "this processor runs the portable path only";
    ThreadPool pool(3);
    for (const CVD::ImageRef size : sizes)
        for (unsigned seed : {1u, 2u, 3u})
            for (int stripes : {1, 3}) {
                // A stripe needs a row.
                const auto parts = static_cast<std::uint8_t>(std::min(stripes, size.y));
                const Shape shape{size, parts, parts > 1 ? &pool : nullptr, seed};
                Bytes reference;
                {
                    const CVD::simd::ScopedPathLimit portable(CVD::simd::Path::kPortable);
                    reference = kernel.run(shape);
                }
                for (std::size_t p = 1; p < paths.size(); ++p) {
                    const CVD::simd::ScopedPathLimit limit(paths[p]);
                    const Bytes vector = kernel.run(shape);
                    EXPECT_TRUE(vector == reference)
                        << kernel.name << " on the " << CVD::simd::pathName(paths[p]) << " path at " << size.x
                        << " x " << size.y << ", seed " << seed << ", " << int(parts) << " parts";
                }
            }
}

} // namespace vector_paths
