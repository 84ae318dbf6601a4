#include "imaging/ImageCopies.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "core/InternalError.h"
#include "imaging/ImageRows.h"
#include "imaging/PixelTypes.h"

namespace CVD {

namespace {

using Pair = TooN::Vector<2, unsigned char>;

template <typename S, typename D, typename Op>
void forOverlap(const SubImage<S>& source, SubImage<D>& destination, Op op)
{
    const ImageRef size = overlapOf(source, destination);
    for (int y = 0; y < size.y; ++y) {
        const S* in = rowOf(source, y);
        D* out = rowOf(destination, y);
        for (int x = 0; x < size.x; ++x)
            op(in[x], out[x]);
    }
}

template <typename T>
void copyRows(const SubImage<T>& source, SubImage<T>& destination, ImageRef size)
{
    if (size.x <= 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * sizeof(T);
    for (int y = 0; y < size.y; ++y)
        std::memmove(static_cast<void*>(rowOf(destination, y)), rowOf(source, y), rowBytes);
}

// Whether the source's first pixel lies in the destination's buffer.
template <typename T>
bool liesInBuffer(const SubImage<T>& source, const Image<T>& destination)
{
    if (source.data() == nullptr || destination.data() == nullptr)
        return false;
    const T* begin = destination.data();
    const T* end = begin + static_cast<std::ptrdiff_t>(destination.size().x) * destination.size().y;
    return !std::less<const T*>()(source.data(), begin) && std::less<const T*>()(source.data(), end);
}

void checkComponentIndex(int index, int components, const char* function)
{
    if (index < 0 || index >= components) {
        std::ostringstream detail;
        detail << index << " of " << components << " components";
        gs::raiseInternalError(GS_SCRAMBLED("Component index out of range:"), GS_SCRAMBLED_SOURCE_FILE(), function,
                               __LINE__, detail.str());
    }
}

} // namespace

template <typename T>
bool copyImageOverlap(const SubImage<T>& source, SubImage<T>& destination)
{
    copyRows(source, destination, overlapOf(source, destination));
    return true;
}

template bool copyImageOverlap<unsigned char>(const SubImage<unsigned char>&, SubImage<unsigned char>&);
template bool copyImageOverlap<unsigned short>(const SubImage<unsigned short>&, SubImage<unsigned short>&);
template bool copyImageOverlap<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&, SubImage<Rgb<unsigned char>>&);
template bool copyImageOverlap<double>(const SubImage<double>&, SubImage<double>&);
template bool copyImageOverlap<float>(const SubImage<float>&, SubImage<float>&);
template bool copyImageOverlap<int>(const SubImage<int>&, SubImage<int>&);
template bool copyImageOverlap<TooN::Vector<3, float>>(const SubImage<TooN::Vector<3, float>>&,
                                                       SubImage<TooN::Vector<3, float>>&);

template <typename T>
void copyImage(const SubImage<T>& source, Image<T>& destination)
{
    if (source.size().x <= 0 || source.size().y <= 0)
        return;
    // A source inside the destination's buffer must survive the resize: the
    // extra holder makes the buffer shared, so the destination gets a new one
    // and the old one lives until the copy is done.
    // The view is copied first: the source may be the destination itself,
    // whose pixel pointer the resize replaces.
    const SubImage<T> from = source;
    Image<T> sourceBuffer;
    if (liesInBuffer(from, destination))
        sourceBuffer = destination;
    // resize keeps the buffer only when its size fits and nobody else holds
    // it; writing into a shared buffer would change the other images too.
    destination.resize(from.size());
    copyRows(from, destination, from.size());
}

template void copyImage<unsigned char>(const SubImage<unsigned char>&, Image<unsigned char>&);
template void copyImage<unsigned short>(const SubImage<unsigned short>&, Image<unsigned short>&);
template void copyImage<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&, Image<Rgb<unsigned char>>&);
template void copyImage<Pair>(const SubImage<Pair>&, Image<Pair>&);

template <typename T>
void releaseImage(Image<T>& image)
{
    const Image<T> empty;
    image.assignShared(&empty);
}

template void releaseImage<unsigned char>(Image<unsigned char>&);
template void releaseImage<unsigned short>(Image<unsigned short>&);

template <typename T>
void ensureSize(Image<T>& image, ImageRef size)
{
    if (image.size() != size)
        image.resize(size);
}

template void ensureSize<Rgba<unsigned char>>(Image<Rgba<unsigned char>>&, ImageRef);

void setFirstComponent(SubImage<Pair>& destination, const SubImage<unsigned char>& source)
{
    forOverlap(source, destination, [](unsigned char s, Pair& d) { d[0] = s; });
}

void setSecondComponent(SubImage<Pair>& destination, const SubImage<unsigned char>& source)
{
    forOverlap(source, destination, [](unsigned char s, Pair& d) { d[1] = s; });
}

void markSecondComponent(SubImage<Pair>& destination, const SubImage<unsigned char>& mask, unsigned char value)
{
    forOverlap(mask, destination, [value](unsigned char m, Pair& d) { d[1] = (d[1] != 0 || m != 0) ? value : 0; });
}

void interleaveComponents(const SubImage<unsigned char>& first, const SubImage<unsigned char>& second,
                          SubImage<Pair>& destination)
{
    const ImageRef inputs = overlapOf(first, second);
    const ImageRef size(std::min(inputs.x, destination.size().x), std::min(inputs.y, destination.size().y));
    for (int y = 0; y < size.y; ++y) {
        const unsigned char* a = rowOf(first, y);
        const unsigned char* b = rowOf(second, y);
        Pair* out = rowOf(destination, y);
        for (int x = 0; x < size.x; ++x) {
            out[x][0] = a[x];
            out[x][1] = b[x];
        }
    }
}

void extractComponent(const SubImage<Pair>& source, int index, SubImage<unsigned char>& destination)
{
    checkComponentIndex(index, 2, __func__);
    forOverlap(source, destination, [index](const Pair& s, unsigned char& d) { d = s[index]; });
}

void extractComponent(const SubImage<TooN::Vector<3, short>>& source, int index, SubImage<int>& destination)
{
    checkComponentIndex(index, 3, __func__);
    forOverlap(source, destination, [index](const TooN::Vector<3, short>& s, int& d) { d = s[index]; });
}

void raiseUnsupportedImageCopy(ImageRef sourceSize, ImageRef destinationSize, ImageRef overlap, const char* function)
{
    std::ostringstream detail;
    detail << sourceSize << " to " << destinationSize << ", overlap " << overlap;
    gs::raiseInternalError(GS_SCRAMBLED("No conversion between these pixel types:"), GS_SCRAMBLED_SOURCE_FILE(),
                           function, __LINE__, detail.str());
}

template <>
bool convertImage<unsigned short, TooN::Vector<2, short>>(const SubImage<unsigned short>& source,
                                                           SubImage<TooN::Vector<2, short>>& destination)
{
    throwUnsupportedImageCopy(source, destination, overlapOf(source, destination));
}

template <typename T>
void equalizeImageHistogram(SubImage<T>& image, std::int32_t* histogram)
{
    for (int i = 1; i < 256; ++i)
        histogram[i] += histogram[i - 1];
    const std::int32_t* firstOccupied = std::find_if(histogram, histogram + 256, [](std::int32_t h) { return h > 0; });
    const std::int32_t first = firstOccupied != histogram + 256 ? *firstOccupied : 0;
    const std::int32_t total = histogram[255];
    // One occupied bin (or none) has nothing to stretch, and would divide by 0.
    if (total == first)
        return;
    const float scale = 255.0f / static_cast<float>(total - first);
    for (int y = 0; y < image.size().y; ++y) {
        T* row = rowOf(image, y);
        for (int x = 0; x < image.size().x; ++x) {
            // 16-bit images: the key value 65535 (no data) stays as it is and
            // values past the last bin share it, as the depth histogram counts them.
            if constexpr (sizeof(T) > 1)
                if (row[x] == 65535)
                    continue;
            const int bin = std::min<int>(row[x], 255);
            const float stretched = scale * static_cast<float>(histogram[bin] - first) + 0.5f;
            row[x] = static_cast<T>(static_cast<int>(std::min(255.0f, stretched)));
        }
    }
}

template void equalizeImageHistogram<unsigned char>(SubImage<unsigned char>&, std::int32_t*);
template void equalizeImageHistogram<unsigned short>(SubImage<unsigned short>&, std::int32_t*);

} // namespace CVD
