/*
 * Reads, skips and writes the blocks of a scan file, each an 8-byte header (id and payload size)
 * followed by the payload. After readBlockHeader the stream stands at the first payload byte, and
 * the caller must follow with either readBlockPayload or skipBlock to reach the next header. Read
 * failures raise ReadException with a code, while write failures raise an internal error.
 */
#include "scene/io/BlockStream.h"

#include <istream>
#include <limits>
#include <ostream>

#include "core/InternalError.h"
#include "imaging/io/ImageLimits.h"
#include "scene/io/BlockCoding.h"
#include "scene/io/ReadException.h"
#include "scene/io/ScanFileFormat.h"

namespace scanfile {

namespace {

constexpr std::int32_t kStreamError = 1;
constexpr std::int32_t kBigUnknownBlock = 2;

void failRead(std::int32_t code)
{
    throw slim_interface::ReadException(code);
}

} // namespace

std::optional<BlockHeader> readBlockHeader(std::istream& in)
{
    // A stream that failed earlier delivers no bytes, and with its end flag set it would look like
    // a normal end of file below.
    if (in.fail())
        failRead(kStreamError);
    std::uint8_t raw[8];
    in.read(reinterpret_cast<char*>(raw), sizeof raw);
    // Only an end with no byte read counts as the end of the blocks; 1 to 7 bytes are a cut-off
    // header and an error.
    if (in.gcount() == 0 && in.eof())
        return std::nullopt;
    if (in.gcount() != sizeof raw)
        failRead(kStreamError);
    BlockReader fields({raw, sizeof raw});
    BlockHeader header;
    header.id = fields.get<std::int32_t>();
    header.size = fields.get<std::int32_t>();
    // Later code casts the size to an unsigned 64-bit number, where -1 would become an enormous
    // length.
    if (header.size < 0)
        failRead(kStreamError);
    return header;
}

std::vector<std::uint8_t> readBlockPayload(std::istream& in, const BlockHeader& header)
{
    if (CVD::io_detail::streamCertainlyShorterThan(in, static_cast<std::uint64_t>(header.size)))
        failRead(kStreamError);
    std::vector<std::uint8_t> payload;
    if (!CVD::io_detail::readExactly(in, payload, static_cast<std::uint64_t>(header.size)))
        failRead(kStreamError);
    return payload;
}

void skipBlock(std::istream& in, const BlockHeader& header, bool knownBlock)
{
    const bool beyondFile = CVD::io_detail::streamCertainlyShorterThan(in, static_cast<std::uint64_t>(header.size));
    // Tested first so that an unknown block reaching past the end reports code 2, while a known
    // block with the same damage reports code 1.
    if (!knownBlock && (beyondFile || header.size > kMaxUnknownBlockBytes))
        failRead(kBigUnknownBlock);
    if (beyondFile)
        failRead(kStreamError);
    // Streams that cannot seek (pipes) are read through in small pieces.
    if (CVD::io_detail::bytesLeftInStream(in).has_value()) {
        // A file stream can be moved past its end without failing, which is why the length was
        // checked before this jump.
        in.seekg(header.size, std::ios_base::cur);
    } else {
        char scratch[4096];
        std::int64_t left = header.size;
        // A size of 10000 is read as 4096, 4096 and 1808 bytes. A short read sets the fail state,
        // which ends the loop and is reported below.
        while (left > 0 && in) {
            const auto chunk = static_cast<std::streamsize>(std::min<std::int64_t>(left, sizeof scratch));
            in.read(scratch, chunk);
            left -= in.gcount();
        }
    }
    if (in.fail())
        failRead(kStreamError);
}

void writeBlock(std::ostream& out, std::int32_t id, std::span<const std::uint8_t> payload)
{
    // The header stores the size as a signed 32-bit number, so 2147483647 bytes is the largest
    // payload. Checking first means that an oversized block leaves the stream untouched.
    if (payload.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        GS_RAISE_INTERNAL_ERROR("Scan-file block too large to save", 403);
    BlockWriter header;
    header.put<std::int32_t>(id);
    header.put<std::int32_t>(static_cast<std::int32_t>(payload.size()));
    out.write(reinterpret_cast<const char*>(header.bytes().data()), static_cast<std::streamsize>(header.bytes().size()));
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    // One test covers both writes, because a stream that failed on the header ignores the payload
    // write and stays failed.
    if (!out)
        GS_RAISE_INTERNAL_ERROR("Writing the scan file failed", 404);
}

} // namespace scanfile
