#pragma once

#include <TooN/TooN.h>

#include <cstddef>
#include <cstdint>

#include "imaging/FormatConversions.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

// Single-threaded per-pixel operations for images that are small or already
// handled per stripe: scaling and constants, type conversions, key tests that
// set destination pixels, counts and sums, border bands and whole-row copies.
//
// Operations on two images work on their overlap (smaller width and height,
// anchored top-left) and touch nothing outside it. Conversions to an integer
// type truncate toward zero and keep the low bits of the destination's width
// when the value does not fit; a value beyond the 64-bit range, or not a
// number, becomes 0.

namespace CVD {

// The factor type scaleImage takes for each pixel type.
template <typename T>
struct ScaleFactorOf {
    using type = float;
};
template <>
struct ScaleFactorOf<double> {
    using type = double;
};
template <>
struct ScaleFactorOf<unsigned short> {
    using type = double;
};

// destination = factor * source, or factor * source + destination when
// accumulating; source and destination may be one image. float and 3-vectors
// of float in single precision; int: the single-precision result truncated;
// unsigned short: the double result truncated to its low 16 bits; double and
// 3-vectors of double in double precision.
template <typename T>
void scaleImage(const SubImage<T>& source, typename ScaleFactorOf<T>::type factor, SubImage<T>& destination,
                bool accumulate);

// Cross-type and double-factor forms of scaleImage: unsigned short to float
// in single precision; float to float computed in double precision (both
// operands converted) and stored as float. A float factor on float images
// still picks the single-precision template.
void scaleImage(const SubImage<unsigned short>& source, float factor, SubImage<float>& destination, bool accumulate);
void scaleImage(const SubImage<float>& source, double factor, SubImage<float>& destination, bool accumulate);

// destination = source + constant, or (source + constant) + destination when
// accumulating. A constant of exactly 0 does nothing at all, whatever the
// images and the flag. Instance: float.
template <typename T>
void addConstant(const SubImage<T>& source, T constant, SubImage<T>& destination, bool accumulate);

// destination = limit where source > limit, else source. Instance: float.
template <typename T>
void minWithConstant(const SubImage<T>& source, T limit, SubImage<T>& destination);

// Conversions of FormatConversions.h's convertImage for further pixel pairs;
// each returns true.
template <>
bool convertImage<unsigned short, int>(const SubImage<unsigned short>& source, SubImage<int>& destination);
template <>
bool convertImage<int, short>(const SubImage<int>& source, SubImage<short>& destination);
template <>
bool convertImage<unsigned short, float>(const SubImage<unsigned short>& source, SubImage<float>& destination);
template <>
bool convertImage<float, unsigned short>(const SubImage<float>& source, SubImage<unsigned short>& destination);
template <>
bool convertImage<double, float>(const SubImage<double>& source, SubImage<float>& destination);
template <>
bool convertImage<double, int>(const SubImage<double>& source, SubImage<int>& destination);

// destination = (int)(source * factor + 0.5) in single precision, low 16 bits.
// Instance: <int, unsigned short>.
template <typename S, typename D>
void convertScaled(const SubImage<S>& source, float factor, SubImage<D>& destination);

// destination = source >> (shift & 31), low bits. Instance: <unsigned short,
// unsigned char>. Returns true.
template <typename S, typename D>
bool convertShifted(const SubImage<S>& source, SubImage<D>& destination, int shift);

// The first byte in memory of each 2-byte pixel. Instance: unsigned short.
// Returns true.
template <typename T>
bool extractFirstByte(const SubImage<T>& source, SubImage<unsigned char>& destination);

// Key tests: the destination pixel is set only where the test holds, the
// others stay untouched. Each returns how many pixels it set.
//
// destination = value where source == key. Instances: <unsigned char, unsigned
// char>, <unsigned char, short>, <unsigned char, int>, <unsigned char,
// TooN::Vector<3, float>> and <unsigned short, unsigned char>.
template <typename S, typename D>
unsigned setWhereEqualSerial(const SubImage<S>& source, S key, SubImage<D>& destination, D value);

// Both components of the destination set where the depth equals key.
unsigned markPixelsWithDepth(const SubImage<unsigned short>& source, unsigned short key,
                             SubImage<TooN::Vector<2, unsigned char>>& destination, unsigned char first,
                             unsigned char second);

// destination = value where the chosen component (0 or 1) of the source equals
// key; any other component is an internal error raised before anything is
// written.
unsigned setWhereComponentEqual(const SubImage<TooN::Vector<2, unsigned char>>& source, int component,
                                unsigned char key, SubImage<short>& destination, short value);

// destination = value where source > threshold (setWhereGreater) or source <
// threshold (setWhereLess). Instance: unsigned short.
template <typename T>
unsigned setWhereGreater(const SubImage<T>& source, T threshold, SubImage<T>& destination, T value);
template <typename T>
unsigned setWhereLess(const SubImage<T>& source, T threshold, SubImage<T>& destination, T value);

// Pixels equal to value. Instance: unsigned short.
template <typename T>
int countEqual(const SubImage<T>& image, T value);

// Pixels <= threshold, compared as signed 32-bit values. Instance: unsigned
// short.
template <typename T>
int countAtMost(const SubImage<T>& image, int threshold);

// sum = the sum of every pixel read as unsigned. Instance: unsigned short.
template <typename T>
void sumImage(const SubImage<T>& image, std::int64_t& sum);

// Fills bands `width` pixels deep with value on the chosen sides (the bits of
// BorderSides in ImageUtilities.h: 8 top, 4 bottom, 2 left, 1 right). Top and
// bottom bands are whole rows; left and right bands cover the rows between the
// top and bottom bands that are filled, else all rows. A width of 0 or less
// does nothing; a band deeper than the image fills the whole image. Instance:
// unsigned char, unsigned short.
template <typename T>
void fillBorder(SubImage<T>& image, T value, int width, int sides);

// Copies width x (smaller height) pixels from source to destination, which
// must have the same width (internal error otherwise, nothing written).
// Instances: unsigned char, unsigned short, Rgb<unsigned char>.
template <typename T>
void copySameWidth(const SubImage<T>& source, SubImage<T>& destination);

// Walks the pixels of a view row by row, jumping over the elements between
// the end of a row and the start of the next. finished() once past the last
// pixel; an image without pixels starts finished.
template <typename T>
class SubImagePixelIterator {
public:
    explicit SubImagePixelIterator(SubImage<T>& image)
        : mPosition(image.data()), mRowEnd(image.data() + image.size().x),
          mImageEnd(image.data() + static_cast<std::ptrdiff_t>(image.size().y) * image.stride()),
          mRowGap(image.stride() - image.size().x), mStride(image.stride())
    {
        if (image.data() == nullptr || image.size().x <= 0 || image.size().y <= 0)
            mImageEnd = nullptr;
    }

    T& operator*() const { return *mPosition; }
    T* operator->() const { return mPosition; }
    bool finished() const { return mImageEnd == nullptr; }

    SubImagePixelIterator& operator++()
    {
        ++mPosition;
        if (mPosition == mRowEnd) {
            mPosition += mRowGap;
            mRowEnd += mStride;
            if (mPosition >= mImageEnd)
                mImageEnd = nullptr;
        }
        return *this;
    }

private:
    T* mPosition;
    T* mRowEnd;
    T* mImageEnd;
    int mRowGap;
    int mStride;
};

} // namespace CVD
