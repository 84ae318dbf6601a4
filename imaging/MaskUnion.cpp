#include "imaging/MaskUnion.h"

#include <algorithm>
#include <cstddef>

namespace CVD {

void bitwiseOrImages(const SubImage<unsigned char>& first, const SubImage<unsigned char>& second,
                     SubImage<unsigned char>& destination)
{
    const int width = std::min({first.size().x, second.size().x, destination.size().x});
    const int height = std::min({first.size().y, second.size().y, destination.size().y});
    if (width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        const unsigned char* a = first.data() + std::ptrdiff_t(y) * first.stride();
        const unsigned char* b = second.data() + std::ptrdiff_t(y) * second.stride();
        unsigned char* out = destination.data() + std::ptrdiff_t(y) * destination.stride();
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<unsigned char>(a[x] | b[x]);
    }
}

} // namespace CVD
