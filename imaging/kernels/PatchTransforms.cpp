#include "imaging/kernels/PatchTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/ImageRows.h"
#include "imaging/kernels/PoseFloat.h"

namespace CVD {

namespace {

std::int32_t fixed16(float value)
{
    const float scaled = value * 65536.0f;
    return static_cast<std::int32_t>(scaled < 0.0f ? scaled - 0.5f : scaled + 0.5f);
}

} // namespace

int warpPatchAffine(const SubImage<unsigned short>& source, const TooN::Matrix<2, 2, float>& A,
                    const TooN::Vector<2, float>& centre, ImageRef patchCentre, SubImage<unsigned short>& patch,
                    unsigned short invalidValue)
{
    const std::int32_t limitX = fixed16(static_cast<float>(source.size().x - 1));
    const std::int32_t limitY = fixed16(static_cast<float>(source.size().y - 1));
    int outside = 0;
    for (int i = 0; i < patch.size().y; ++i) {
        unsigned short* out = rowOf(patch, i);
        for (int j = 0; j < patch.size().x; ++j) {
            const auto dx = static_cast<float>(j - patchCentre.x), dy = static_cast<float>(i - patchCentre.y);
            const std::int32_t X = fixed16(A[0][0] * dx + A[0][1] * dy + centre[0]);
            const std::int32_t Y = fixed16(A[1][0] * dx + A[1][1] * dy + centre[1]);
            if (X < 0 || Y < 0 || X >= limitX || Y >= limitY) {
                out[j] = invalidValue;
                ++outside;
                continue;
            }
            const unsigned short* top = rowOf(source, Y >> 16) + (X >> 16);
            const unsigned short* bottom = top + source.stride();
            const std::uint64_t p00 = top[0], p01 = top[1], p10 = bottom[0], p11 = bottom[1];
            if (p00 == invalidValue || p01 == invalidValue || p10 == invalidValue || p11 == invalidValue) {
                out[j] = invalidValue;
                continue;
            }
            const std::uint64_t fx = X & 65535, fy = Y & 65535;
            const std::uint64_t value =
                ((p00 * (65536 - fx) + p01 * fx) * (65536 - fy) + (p10 * (65536 - fx) + p11 * fx) * fy + 32767) >> 32;
            out[j] = static_cast<unsigned short>(std::min<std::uint64_t>(value, 65535));
        }
    }
    return outside;
}

bool hasNoPixelEqualTo(const SubImage<unsigned short>& image, unsigned short value)
{
    for (int y = 0; y < image.size().y; ++y) {
        const unsigned short* row = rowOf(image, y);
        if (std::find(row, row + image.size().x, value) != row + image.size().x)
            return false;
    }
    return true;
}

bool computeCentralDepthDifferences(const SubImage<unsigned short>& image,
                                    SubImage<TooN::Vector<2, short>>& gradients)
{
    if (image.size() != gradients.size())
        return false;
    const int w = image.size().x, h = image.size().y;
    const auto diff = [](unsigned short a, unsigned short b) {
        return static_cast<short>(static_cast<std::uint16_t>(a - b));
    };
    for (int y = 0; y < h; ++y) {
        const unsigned short* row = rowOf(image, y);
        TooN::Vector<2, short>* g = rowOf(gradients, y);
        for (int x = 0; x < w; ++x) {
            g[x][0] = (x > 0 && x < w - 1) ? diff(row[x + 1], row[x - 1]) : 0;
            g[x][1] = (y > 0 && y < h - 1) ? diff(row[x + image.stride()], row[x - image.stride()]) : 0;
        }
    }
    for (int y = 0; y < h && w > 2; ++y) {
        TooN::Vector<2, short>* g = rowOf(gradients, y);
        g[0][0] = g[1][0];
        g[w - 1][0] = g[w - 2][0];
    }
    if (h > 2) {
        for (int x = 0; x < w; ++x) {
            gradients[ImageRef(x, 0)][1] = gradients[ImageRef(x, 1)][1];
            gradients[ImageRef(x, h - 1)][1] = gradients[ImageRef(x, h - 2)][1];
        }
    }
    return true;
}

Homography2D centreTransform2D(const Transform2D& transform, ImageRef size)
{
    const TooN::Vector<2, float> c = TooN::makeVector(static_cast<float>(size.x >> 1), static_cast<float>(size.y >> 1));
    Homography2D H = TooN::Identity;
    H.slice<0, 0, 2, 2>() = transform.M;
    const TooN::Vector<2, float> t = transform.t + c - transform.M * c;
    H[0][2] = t[0];
    H[1][2] = t[1];
    return H;
}

Homography2D rescaleTransform2D(const Homography2D& transform, int fromLevel, int toLevel)
{
    const float k = std::ldexp(1.0f, fromLevel - toLevel);
    const float d = 0.5f / k - 0.5f, e = 0.5f * k - 0.5f;
    const Homography2D toFrom = TooN::Data(1.0f / k, 0.0f, d, 0.0f, 1.0f / k, d, 0.0f, 0.0f, 1.0f);
    const Homography2D fromTo = TooN::Data(k, 0.0f, e, 0.0f, k, e, 0.0f, 0.0f, 1.0f);
    return fromTo * transform * toFrom;
}

Transform2D orthonormaliseTransform2D(const Homography2D& transform)
{
    TooN::Vector<2, float> r0 = transform[0].slice<0, 2>();
    TooN::Vector<2, float> r1 = transform[1].slice<0, 2>();
    for (int pass = 0; pass < 2; ++pass) {
        r0 /= std::sqrt(r0 * r0);
        r1 -= (r1 * r0) * r0;
        r1 /= std::sqrt(r1 * r1);
    }
    Transform2D out;
    out.M[0] = r0;
    out.M[1] = r1;
    out.t = TooN::makeVector(transform[0][2], transform[1][2]);
    return out;
}

} // namespace CVD
