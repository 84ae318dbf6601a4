#pragma once

#include <initializer_list>
#include <vector>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"

// Small literal images for value tables: pixels given row by row.

namespace small_images {

template <typename T>
CVD::Image<T> imageOf(CVD::ImageRef size, std::initializer_list<T> rowMajor)
{
    CVD::Image<T> image(size);
    int i = 0;
    for (const T& value : rowMajor) {
        image[CVD::ImageRef(i % size.x, i / size.x)] = value;
        ++i;
    }
    return image;
}

// A one-pixel image of `value`.
template <typename T>
CVD::Image<T> single(T value)
{
    return CVD::Image<T>(CVD::ImageRef(1, 1), value);
}

// Every pixel of a view, row by row.
template <typename T>
std::vector<T> pixelsOf(const CVD::SubImage<T>& image)
{
    std::vector<T> pixels;
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            pixels.push_back(image[CVD::ImageRef(x, y)]);
    return pixels;
}

} // namespace small_images
