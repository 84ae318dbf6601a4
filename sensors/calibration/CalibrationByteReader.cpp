#include "sensors/calibration/CalibrationByteReader.h"

#include <cmath>
#include <vector>

CalibrationByteReader::CalibrationByteReader(std::istream& in) : in_(in)
{
    const std::istream::pos_type here = in_.tellg();
    if (here == std::istream::pos_type(-1))
        return;
    in_.seekg(0, std::ios_base::end);
    const std::istream::pos_type end = in_.tellg();
    in_.seekg(here);
    if (end != std::istream::pos_type(-1))
        streamEnd_ = static_cast<std::int64_t>(end);
    limit_ = streamEnd_;
}

std::int64_t CalibrationByteReader::position() const
{
    if (!in_.good())
        return -1;
    return static_cast<std::int64_t>(in_.tellg());
}

std::int64_t CalibrationByteReader::bytesLeft() const
{
    const std::int64_t here = position();
    return here < 0 || here > limit_ ? 0 : limit_ - here;
}

void CalibrationByteReader::setLimit(std::int64_t absoluteLimit)
{
    limit_ = absoluteLimit < streamEnd_ ? absoluteLimit : streamEnd_;
}

bool CalibrationByteReader::readRaw(void* destination, std::int64_t count)
{
    if (count < 0 || count > bytesLeft())
        return false;
    in_.read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
    return in_.gcount() == static_cast<std::streamsize>(count);
}

bool CalibrationByteReader::readText(std::int64_t count, std::string& text)
{
    if (count < 0 || count > bytesLeft())
        return false;
    std::string bytes(static_cast<std::size_t>(count), '\0');
    if (!readRaw(bytes.data(), count))
        return false;
    text.assign(bytes.c_str());
    return true;
}

bool CalibrationByteReader::skip(std::int64_t count)
{
    if (count < 0 || count > bytesLeft())
        return false;
    return seek(position() + count);
}

bool CalibrationByteReader::seek(std::int64_t absolutePosition)
{
    if (absolutePosition < 0 || absolutePosition > streamEnd_)
        return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(absolutePosition));
    return in_.good();
}

// The same modified Gram-Schmidt as a rotation group element built from a
// matrix, without its handedness assertion: a mirrored matrix in a file must
// not stop the program.
std::array<double, 9> orthonormalisedRotation(const std::array<double, 16>& matrix)
{
    double rows[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = matrix[static_cast<std::size_t>(r * 4 + c)];
    for (int r = 0; r < 3; ++r) {
        for (int earlier = 0; earlier < r; ++earlier) {
            double dot = 0.0;
            for (int c = 0; c < 3; ++c)
                dot += rows[r][c] * rows[earlier][c];
            for (int c = 0; c < 3; ++c)
                rows[r][c] -= dot * rows[earlier][c];
        }
        double lengthSquared = 0.0;
        for (int c = 0; c < 3; ++c)
            lengthSquared += rows[r][c] * rows[r][c];
        const double inverse = 1.0 / std::sqrt(lengthSquared);
        for (int c = 0; c < 3; ++c)
            rows[r][c] *= inverse;
    }
    std::array<double, 9> rotation{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[static_cast<std::size_t>(r * 3 + c)] = rows[r][c];
    return rotation;
}
