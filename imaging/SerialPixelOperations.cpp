#include "imaging/SerialPixelOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/InternalError.h"
#include "imaging/ImageRows.h"
#include "imaging/ImageUtilities.h"
#include "imaging/OperationErrors.h"
#include "imaging/TruncatingConversions.h"

namespace CVD {

namespace {

// Calls op(sourcePixel, destinationPixel) over the overlap, rows from the top.
// op must read its source pixel before it writes the destination one: the two
// may be the same pixel.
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

template <typename T, typename Op>
void forEachPixel(const SubImage<T>& image, Op op)
{
    for (int y = 0; y < image.size().y; ++y) {
        const T* row = rowOf(image, y);
        for (int x = 0; x < image.size().x; ++x)
            op(row[x]);
    }
}

using detail::truncatedLowBits;

// ---- scaling rules per pixel type ----

template <typename T>
struct ScaleRule;

template <>
struct ScaleRule<float> {
    static float apply(float s, float f, float d, bool accumulate) { return accumulate ? f * s + d : f * s; }
};

template <>
struct ScaleRule<double> {
    static double apply(double s, double f, double d, bool accumulate) { return accumulate ? f * s + d : f * s; }
};

template <>
struct ScaleRule<int> {
    static int apply(int s, float f, int d, bool accumulate)
    {
        const float product = f * static_cast<float>(s);
        return truncatedLowBits<int>(accumulate ? product + static_cast<float>(d) : product);
    }
};

template <>
struct ScaleRule<unsigned short> {
    static unsigned short apply(unsigned short s, double f, unsigned short d, bool accumulate)
    {
        const double product = f * static_cast<double>(s);
        return truncatedLowBits<unsigned short>(accumulate ? product + static_cast<double>(d) : product);
    }
};

template <typename C>
struct ScaleRule<TooN::Vector<3, C>> {
    static TooN::Vector<3, C> apply(const TooN::Vector<3, C>& s, float f, const TooN::Vector<3, C>& d,
                                    bool accumulate)
    {
        const C factor = static_cast<C>(f);
        TooN::Vector<3, C> result;
        for (int i = 0; i < 3; ++i)
            result[i] = accumulate ? factor * s[i] + d[i] : factor * s[i];
        return result;
    }
};

} // namespace

template <typename T>
void scaleImage(const SubImage<T>& source, typename ScaleFactorOf<T>::type factor, SubImage<T>& destination,
                bool accumulate)
{
    // The flag is decided once per call, so that each row loop is a plain
    // multiply (and add) that the compiler can vectorise.
    if (accumulate)
        forOverlap(source, destination, [&](const T& s, T& d) { d = ScaleRule<T>::apply(s, factor, d, true); });
    else
        forOverlap(source, destination, [&](const T& s, T& d) { d = ScaleRule<T>::apply(s, factor, d, false); });
}

template void scaleImage<float>(const SubImage<float>&, float, SubImage<float>&, bool);
template void scaleImage<double>(const SubImage<double>&, double, SubImage<double>&, bool);
template void scaleImage<int>(const SubImage<int>&, float, SubImage<int>&, bool);
template void scaleImage<unsigned short>(const SubImage<unsigned short>&, double, SubImage<unsigned short>&, bool);
template void scaleImage<TooN::Vector<3, float>>(const SubImage<TooN::Vector<3, float>>&, float,
                                                 SubImage<TooN::Vector<3, float>>&, bool);
template void scaleImage<TooN::Vector<3, double>>(const SubImage<TooN::Vector<3, double>>&, float,
                                                  SubImage<TooN::Vector<3, double>>&, bool);

void scaleImage(const SubImage<unsigned short>& source, float factor, SubImage<float>& destination, bool accumulate)
{
    if (accumulate)
        forOverlap(source, destination, [&](const unsigned short& s, float& d) { d = static_cast<float>(s) * factor + d; });
    else
        forOverlap(source, destination, [&](const unsigned short& s, float& d) { d = static_cast<float>(s) * factor; });
}

void scaleImage(const SubImage<float>& source, double factor, SubImage<float>& destination, bool accumulate)
{
    if (accumulate)
        forOverlap(source, destination, [&](const float& s, float& d) {
            d = static_cast<float>(static_cast<double>(s) * factor + static_cast<double>(d));
        });
    else
        forOverlap(source, destination,
                   [&](const float& s, float& d) { d = static_cast<float>(static_cast<double>(s) * factor); });
}

template <typename T>
void addConstant(const SubImage<T>& source, T constant, SubImage<T>& destination, bool accumulate)
{
    // Callers rely on 0 being a no-op even into another image.
    if (constant == T(0))
        return;
    forOverlap(source, destination, [&](const T& s, T& d) { d = accumulate ? (s + constant) + d : s + constant; });
}

template void addConstant<float>(const SubImage<float>&, float, SubImage<float>&, bool);

template <typename T>
void minWithConstant(const SubImage<T>& source, T limit, SubImage<T>& destination)
{
    forOverlap(source, destination, [&](const T& s, T& d) { d = s > limit ? limit : s; });
}

template void minWithConstant<float>(const SubImage<float>&, float, SubImage<float>&);

// ---- conversions ----

template <>
bool convertImage<unsigned short, int>(const SubImage<unsigned short>& source, SubImage<int>& destination)
{
    forOverlap(source, destination, [](unsigned short s, int& d) { d = s; });
    return true;
}

template <>
bool convertImage<int, short>(const SubImage<int>& source, SubImage<short>& destination)
{
    forOverlap(source, destination, [](int s, short& d) { d = static_cast<short>(s); });
    return true;
}

template <>
bool convertImage<unsigned short, float>(const SubImage<unsigned short>& source, SubImage<float>& destination)
{
    forOverlap(source, destination, [](unsigned short s, float& d) { d = static_cast<float>(s); });
    return true;
}

template <>
bool convertImage<float, unsigned short>(const SubImage<float>& source, SubImage<unsigned short>& destination)
{
    forOverlap(source, destination, [](float s, unsigned short& d) { d = truncatedLowBits<unsigned short>(s); });
    return true;
}

template <>
bool convertImage<double, float>(const SubImage<double>& source, SubImage<float>& destination)
{
    forOverlap(source, destination, [](double s, float& d) { d = static_cast<float>(s); });
    return true;
}

template <>
bool convertImage<double, int>(const SubImage<double>& source, SubImage<int>& destination)
{
    forOverlap(source, destination, [](double s, int& d) { d = truncatedLowBits<int>(s); });
    return true;
}

template <typename S, typename D>
void convertScaled(const SubImage<S>& source, float factor, SubImage<D>& destination)
{
    forOverlap(source, destination,
               [&](const S& s, D& d) { d = truncatedLowBits<D>(static_cast<float>(s) * factor + 0.5f); });
}

template void convertScaled<int, unsigned short>(const SubImage<int>&, float, SubImage<unsigned short>&);

template <typename S, typename D>
bool convertShifted(const SubImage<S>& source, SubImage<D>& destination, int shift)
{
    const unsigned bits = static_cast<unsigned>(shift) & 31u;
    forOverlap(source, destination, [&](const S& s, D& d) { d = static_cast<D>(static_cast<unsigned>(s) >> bits); });
    return true;
}

template bool convertShifted<unsigned short, unsigned char>(const SubImage<unsigned short>&,
                                                            SubImage<unsigned char>&, int);

template <typename T>
bool extractFirstByte(const SubImage<T>& source, SubImage<unsigned char>& destination)
{
    static_assert(sizeof(T) == 2, "extractFirstByte reads 2-byte pixels");
    forOverlap(source, destination, [](const T& s, unsigned char& d) { std::memcpy(&d, &s, 1); });
    return true;
}

template bool extractFirstByte<unsigned short>(const SubImage<unsigned short>&, SubImage<unsigned char>&);

// ---- key tests ----

namespace {

template <typename S, typename D, typename Test>
unsigned setWhere(const SubImage<S>& source, SubImage<D>& destination, const D& value, Test test)
{
    unsigned count = 0;
    forOverlap(source, destination, [&](const S& s, D& d) {
        if (test(s)) {
            d = value;
            ++count;
        }
    });
    return count;
}

} // namespace

template <typename S, typename D>
unsigned setWhereEqualSerial(const SubImage<S>& source, S key, SubImage<D>& destination, D value)
{
    return setWhere(source, destination, value, [key](const S& s) { return s == key; });
}

template unsigned setWhereEqualSerial<unsigned char, unsigned char>(const SubImage<unsigned char>&, unsigned char,
                                                                    SubImage<unsigned char>&, unsigned char);
template unsigned setWhereEqualSerial<unsigned char, short>(const SubImage<unsigned char>&, unsigned char,
                                                            SubImage<short>&, short);
template unsigned setWhereEqualSerial<unsigned char, int>(const SubImage<unsigned char>&, unsigned char,
                                                          SubImage<int>&, int);
template unsigned setWhereEqualSerial<unsigned char, TooN::Vector<3, float>>(const SubImage<unsigned char>&,
                                                                             unsigned char,
                                                                             SubImage<TooN::Vector<3, float>>&,
                                                                             TooN::Vector<3, float>);
template unsigned setWhereEqualSerial<unsigned short, unsigned char>(const SubImage<unsigned short>&,
                                                                     unsigned short, SubImage<unsigned char>&,
                                                                     unsigned char);

unsigned markPixelsWithDepth(const SubImage<unsigned short>& source, unsigned short key,
                             SubImage<TooN::Vector<2, unsigned char>>& destination, unsigned char first,
                             unsigned char second)
{
    TooN::Vector<2, unsigned char> value;
    value[0] = first;
    value[1] = second;
    return setWhere(source, destination, value, [key](unsigned short s) { return s == key; });
}

unsigned setWhereComponentEqual(const SubImage<TooN::Vector<2, unsigned char>>& source, int component,
                                unsigned char key, SubImage<short>& destination, short value)
{
    if (component != 0 && component != 1) {
        gs::raiseInternalError(GS_SCRAMBLED("Component index of a two-component image out of range:"),
                               GS_SCRAMBLED_SOURCE_FILE(), __func__, __LINE__, std::to_string(component));
    }
    return setWhere(source, destination, value,
                    [&](const TooN::Vector<2, unsigned char>& s) { return s[component] == key; });
}

template <typename T>
unsigned setWhereGreater(const SubImage<T>& source, T threshold, SubImage<T>& destination, T value)
{
    return setWhere(source, destination, value, [threshold](const T& s) { return s > threshold; });
}

template <typename T>
unsigned setWhereLess(const SubImage<T>& source, T threshold, SubImage<T>& destination, T value)
{
    return setWhere(source, destination, value, [threshold](const T& s) { return s < threshold; });
}

template unsigned setWhereGreater<unsigned short>(const SubImage<unsigned short>&, unsigned short,
                                                  SubImage<unsigned short>&, unsigned short);
template unsigned setWhereLess<unsigned short>(const SubImage<unsigned short>&, unsigned short,
                                               SubImage<unsigned short>&, unsigned short);

// ---- counts and sums ----

template <typename T>
int countEqual(const SubImage<T>& image, T value)
{
    int count = 0;
    forEachPixel(image, [&](const T& p) { count += p == value ? 1 : 0; });
    return count;
}

template <typename T>
int countAtMost(const SubImage<T>& image, int threshold)
{
    int count = 0;
    forEachPixel(image, [&](const T& p) { count += static_cast<int>(p) <= threshold ? 1 : 0; });
    return count;
}

template <typename T>
void sumImage(const SubImage<T>& image, std::int64_t& sum)
{
    sum = 0;
    forEachPixel(image, [&](const T& p) { sum += static_cast<std::int64_t>(p); });
}

template int countEqual<unsigned short>(const SubImage<unsigned short>&, unsigned short);
template int countAtMost<unsigned short>(const SubImage<unsigned short>&, int);
template void sumImage<unsigned short>(const SubImage<unsigned short>&, std::int64_t&);

// ---- borders and copies ----

namespace {

template <typename T>
void fillRowPart(SubImage<T>& image, int y, int x0, int count, const T& value)
{
    T* row = rowOf(image, y) + x0;
    for (int x = 0; x < count; ++x)
        row[x] = value;
}

} // namespace

template <typename T>
void fillBorder(SubImage<T>& image, T value, int width, int sides)
{
    const ImageRef size = image.size();
    if (width <= 0 || size.x <= 0 || size.y <= 0)
        return;
    // A band deeper than the image stops at its far edge instead of writing
    // past it.
    const int bandRows = std::min(width, size.y);
    const int bandColumns = std::min(width, size.x);
    if (sides & kBorderTop)
        for (int y = 0; y < bandRows; ++y)
            fillRowPart(image, y, 0, size.x, value);
    if (sides & kBorderBottom)
        for (int y = size.y - bandRows; y < size.y; ++y)
            fillRowPart(image, y, 0, size.x, value);
    const int firstRow = (sides & kBorderTop) ? bandRows : 0;
    const int endRow = (sides & kBorderBottom) ? size.y - bandRows : size.y;
    for (int y = firstRow; y < endRow; ++y) {
        if (sides & kBorderLeft)
            fillRowPart(image, y, 0, bandColumns, value);
        if (sides & kBorderRight)
            fillRowPart(image, y, size.x - bandColumns, bandColumns, value);
    }
}

template void fillBorder<unsigned char>(SubImage<unsigned char>&, unsigned char, int, int);
template void fillBorder<unsigned short>(SubImage<unsigned short>&, unsigned short, int, int);

template <typename T>
void copySameWidth(const SubImage<T>& source, SubImage<T>& destination)
{
    if (source.size().x != destination.size().x) {
        gs::raiseInternalError(GS_SCRAMBLED("Images of a same-width copy differ in width:"),
                               GS_SCRAMBLED_SOURCE_FILE(), __func__, __LINE__,
                               detail::sizesText(source.size(), destination.size()));
    }
    // Row by row: one block for packed images, and still right for views
    // whose stride is larger than their width.
    const int rows = std::min(source.size().y, destination.size().y);
    if (source.size().x <= 0 || rows <= 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(source.size().x) * sizeof(T);
    for (int y = 0; y < rows; ++y)
        std::memmove(static_cast<void*>(rowOf(destination, y)), rowOf(source, y), rowBytes);
}

template void copySameWidth<unsigned char>(const SubImage<unsigned char>&, SubImage<unsigned char>&);
template void copySameWidth<unsigned short>(const SubImage<unsigned short>&, SubImage<unsigned short>&);
template void copySameWidth<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&, SubImage<Rgb<unsigned char>>&);

} // namespace CVD
