#pragma once

#include <cstddef>
#include <cstring>

#include "imaging/Image.h"

namespace testsupport {

// Whether two images have the same size and, row by row, the very same
// bytes (floats too: -0 and NaN payloads count), whatever their strides.
template <typename T>
bool samePixels(const CVD::SubImage<T>& a, const CVD::SubImage<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.size().y; ++y)
        if (std::memcmp(a.data() + static_cast<std::ptrdiff_t>(y) * a.stride(),
                        b.data() + static_cast<std::ptrdiff_t>(y) * b.stride(), sizeof(T) * a.size().x) != 0)
            return false;
    return true;
}

} // namespace testsupport
