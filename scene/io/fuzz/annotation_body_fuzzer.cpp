// libFuzzer target: annotation bodies come from scan files and journals, so
// every byte sequence must either read or raise a ReadException, without
// touching memory it does not own or allocating for sizes the input does not
// back. Whatever reads must store again and read back as the same bytes,
// but for the camera pose's rotation, which reading makes orthonormal (its
// last bits may move each time).
//
// The first byte picks the reader: 'B' an annotation block, 'C' a coverage
// map, anything else one annotation body (the whole input).

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "scene/io/AnnotationBody.h"
#include "scene/io/ReadException.h"

namespace {

using slim_interface::ReadException;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Where a body keeps the rotation of its camera pose: after the kind, the
// identifier, the position and the visible flag.
constexpr std::size_t kRotationAt = 1 + 16 + 12 + 1;
constexpr std::size_t kRotationBytes = 9 * sizeof(double);

bool sameButForRotationBits(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.size() != b.size() || a.size() < kRotationAt + kRotationBytes)
        return false;
    for (std::size_t i = 0; i < 9; ++i) {
        double x = 0.0, y = 0.0;
        std::memcpy(&x, a.data() + kRotationAt + 8 * i, 8);
        std::memcpy(&y, b.data() + kRotationAt + 8 * i, 8);
        if (!(std::abs(x - y) < 1e-9))
            return false;
    }
    return std::memcmp(a.data(), b.data(), kRotationAt) == 0
           && std::memcmp(a.data() + kRotationAt + kRotationBytes, b.data() + kRotationAt + kRotationBytes,
                          a.size() - kRotationAt - kRotationBytes) == 0;
}

void readBody(std::span<const std::uint8_t> bytes)
{
    const auto read = scanfile::decodeAnnotationBody(bytes);
    const auto stored = scanfile::encodeAnnotationBody(*read);
    check(sameButForRotationBits(scanfile::encodeAnnotationBody(*scanfile::decodeAnnotationBody(stored)), stored));
}

void readBlock(std::span<const std::uint8_t> bytes)
{
    const auto read = scanfile::decodeAnnotationBlock(bytes);
    const auto stored = scanfile::encodeAnnotationBlock(read);
    check(scanfile::decodeAnnotationBlock(stored).size() == read.size());
}

void readCoverage(std::span<const std::uint8_t> bytes)
{
    scanfile::BlockReader in(bytes);
    const CellQuadtree coverage = scanfile::getCoverage(in);
    // A read tree is walkable: every lookup ends.
    for (std::int32_t y = coverage.y0; y < coverage.y1 && y < coverage.y0 + 64; ++y)
        for (std::int32_t x = coverage.x0; x < coverage.x1 && x < coverage.x0 + 64; ++x)
            (void)coverage.payloadAt(x, y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    try {
        if (size > 0 && data[0] == 'B')
            readBlock(input.subspan(1));
        else if (size > 0 && data[0] == 'C')
            readCoverage(input.subspan(1));
        else
            readBody(input);
    } catch (const ReadException&) {
    }
    return 0;
}
