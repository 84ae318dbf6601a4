#pragma once

// Key-frame blocks of the native scan file: the record's fields, its images
// as PNG, the high-resolution JPEG and extra bytes as stored, and a
// Keccak-256 digest of the plain bytes, last. In the light variant the block
// is enciphered under the scan-file key with a fresh IV per block.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

#include "scene/KeyFrameRecord.h"
#include "scene/io/TarnSerializationFormat.h"

namespace scanfile {

// Keccak-256 with the original padding (not SHA3-256).
std::array<std::uint8_t, 32> keccak256(std::span<const std::uint8_t> bytes);

// The block's plain payload: the record's fields and the digest.
// Raises GSInternalException when an image cannot be stored.
std::vector<std::uint8_t> encodeKeyFrameRecord(const KeyFrameRecord& record, std::int64_t sensorSerialNumber);

// Checks the digest (code 3) before it decodes; a damaged field raises code 1
// or, for an image, code 3. Returns the sensor serial number of the block.
// The record is replaced only on success and left as it was on failure.
std::int64_t decodeKeyFrameRecord(std::span<const std::uint8_t> payload, KeyFrameRecord& record);

// The neighbour links of a block whose digest did not match, so that the
// scene can hand them to the frames that linked to the dropped one. Reads
// only the fields up to the links (everything before the images) of the
// plain payload, bounds-checked like any other read; ReadException when even
// those do not read.
std::vector<KeyFrameRecord::Neighbour> decodeKeyFrameNeighboursUnchecked(std::span<const std::uint8_t> payload);

// AES-128 CFB under the scan-file key (loaded into scanFileCipherKey first):
// a random 16-byte IV followed by the enciphered bytes, and back.
std::vector<std::uint8_t> encipherBlock(std::span<const std::uint8_t> plain);
std::vector<std::uint8_t> decipherBlock(std::span<const std::uint8_t> payload);

} // namespace scanfile

// Writes one key-frame block for the record, enciphered when the format is
// the light variant. The sensor serial number comes from the current sensor
// (see savedSensorSerialNumber). Nothing reaches the stream when the record
// cannot be encoded; GSInternalException reports it.
void writeKeyFrameRecord(std::ostream& out, const KeyFrameRecord& record, TarnSerializationFormat format);

// The two halves of writeKeyFrameRecord, for writers that encode several
// blocks at once: the encoding reads only the record and the given serial
// number, so it may run on any thread; the block goes out (enciphered for the
// light variant) on the writing thread, in the scan's order.
std::vector<std::uint8_t> encodeKeyFrameBlock(const KeyFrameRecord& record, std::int64_t sensorSerialNumber);
void writeEncodedKeyFrameBlock(std::ostream& out, std::vector<std::uint8_t> payload, TarnSerializationFormat format);

// Reads the key-frame block at the stream's position into the record,
// stepping over blocks it does not know; returns the block's sensor serial
// number. ReadException: code 5 when the stream ends before a key frame,
// the codes of decodeKeyFrameRecord and the block reading otherwise.
std::int64_t readKeyFrameRecord(std::istream& in, TarnSerializationFormat format, KeyFrameRecord& record);
