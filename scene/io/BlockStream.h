#pragma once

// Tagged blocks on a stream: int32 id, int32 size, payload. Reading checks
// every size against the rest of the file before it allocates.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <vector>

namespace scanfile {

struct BlockHeader {
    std::int32_t id = 0;
    std::int32_t size = 0;
};

// The next block's header; nothing when the stream ends cleanly before it.
// A header cut short or a negative size raise ReadException code 1.
std::optional<BlockHeader> readBlockHeader(std::istream& in);

// A known block's payload: code 1 when it is larger than the rest of the file
// or the stream ends inside it.
std::vector<std::uint8_t> readBlockPayload(std::istream& in, const BlockHeader& header);

// Steps over a block. An unknown block larger than the rest of the file or
// than 64 MiB raises code 2 (the file is probably not a scan file); a known
// one that the caller skips on purpose only needs to fit in the file (code 1).
void skipBlock(std::istream& in, const BlockHeader& header, bool knownBlock);

// Writes one block; a payload beyond 2 GiB or a failing stream raise
// GSInternalException, so that no save is reported as done when it is not.
void writeBlock(std::ostream& out, std::int32_t id, std::span<const std::uint8_t> payload);

} // namespace scanfile
