/*
 * Implements the parts of the block writer and reader that need range checks or know the layout of
 * poses. Every read goes through take(), which moves one shared position forward and throws when
 * too few bytes remain, so values must be read in the order they were written. Poses are stored as
 * a rotation matrix, a translation and, for similarities, a scale, and the rotation is verified
 * before a pose is built from it.
 */
#include "scene/io/BlockCoding.h"

#include <cmath>
#include <limits>

#include "core/InternalError.h"

namespace scanfile {

namespace {

constexpr std::int32_t kStreamError = 1;

void putMatrix(BlockWriter& out, const TooN::Matrix<3, 3, double>& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.put<double>(m(r, c));
}

void putVector(BlockWriter& out, const TooN::Vector<3, double>& v)
{
    for (int i = 0; i < 3; ++i)
        out.put<double>(v[i]);
}

// The stored rotation. Anything but a proper rotation (NaN, a reflection, a
// matrix far from orthonormal) is a damaged file: the rotation type would
// reject it by assertion, not by exception.
TooN::SO3<double> getRotation(BlockReader& in)
{
    TooN::Matrix<3, 3, double> m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = in.get<double>();
    constexpr double kTolerance = 1e-6;
    for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 3; ++s) {
            double dot = 0;
            for (int c = 0; c < 3; ++c)
                dot += m(r, c) * m(s, c);
            // Compares each pair of rows with the identity. Written as a negated "less than" so
            // that NaN, which fails every comparison, is refused as well. A row stretched by 1.001
            // gives 1.002001 instead of 1 and is refused.
            if (!(std::abs(dot - (r == s ? 1.0 : 0.0)) < kTolerance))
                throw slim_interface::ReadException(kStreamError);
        }
    }
    // Orthonormal rows still allow a determinant of -1: diag(1, 1, -1) passes the test above but
    // is a reflection, so the sign is checked separately.
    const double determinant = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                               m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                               m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    if (!(determinant > 0))
        throw slim_interface::ReadException(kStreamError);
    return TooN::SO3<double>(m);
}

TooN::Vector<3, double> getVector(BlockReader& in)
{
    TooN::Vector<3, double> v;
    for (int i = 0; i < 3; ++i)
        v[i] = in.get<double>();
    return v;
}

} // namespace

// Without the limit the cast would drop high bits: 4294967296 elements would be stored as a count
// of 0, and the elements after it would be read as something else.
void BlockWriter::putCount(std::size_t count)
{
    if (count > std::numeric_limits<std::uint32_t>::max())
        GS_RAISE_INTERNAL_ERROR("Scan-file list or text too long to save", 402);
    put<std::uint32_t>(static_cast<std::uint32_t>(count));
}

void BlockWriter::putSe3(const TooN::SE3<double>& pose)
{
    putMatrix(*this, pose.get_rotation().get_matrix());
    putVector(*this, pose.get_translation());
}

void BlockWriter::putSim3(const TooN::SIM3<double>& pose)
{
    putMatrix(*this, pose.get_rotation().get_matrix());
    putVector(*this, pose.get_translation());
    put<double>(pose.get_scale());
}

// Compares with the bytes left rather than adding to the position, since a huge count could wrap
// the sum. A refused request leaves the position unchanged. The pointer refers to the caller's
// bytes and is valid only as long as they are.
const std::uint8_t* BlockReader::take(std::size_t count)
{
    if (count > left())
        throw slim_interface::ReadException(kStreamError);
    const std::uint8_t* start = bytes_.data() + at_;
    at_ += count;
    return start;
}

// Divides instead of multiplying, so a large count cannot overflow. The bytes left are measured
// after the count itself is read. A minimum of 0 turns the check off and avoids dividing by zero.
std::size_t BlockReader::getCount(std::size_t minElementBytes)
{
    const std::uint32_t count = get<std::uint32_t>();
    if (minElementBytes > 0 && count > left() / minElementBytes)
        throw slim_interface::ReadException(kStreamError);
    return count;
}

std::string BlockReader::getString()
{
    const std::size_t length = getCount(1);
    const auto raw = getRaw(length);
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

std::vector<std::uint8_t> BlockReader::getBytes()
{
    const std::size_t length = getCount(1);
    const auto raw = getRaw(length);
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

TooN::SE3<double> BlockReader::getSe3()
{
    // Read in separate statements because C++ does not fix the order in which constructor
    // arguments are evaluated; nested calls could read the translation first.
    const TooN::SO3<double> rotation = getRotation(*this);
    const TooN::Vector<3, double> translation = getVector(*this);
    return TooN::SE3<double>(rotation, translation);
}

TooN::SIM3<double> BlockReader::getSim3()
{
    const TooN::SO3<double> rotation = getRotation(*this);
    const TooN::Vector<3, double> translation = getVector(*this);
    const double scale = get<double>();
    return TooN::SIM3<double>(rotation, translation, scale);
}

} // namespace scanfile
