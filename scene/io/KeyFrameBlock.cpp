/*
 * Turns a key-frame record into the payload of a scan-file block and back. Encoding lays down the
 * sensor serial number and the fields, then a digest over those bytes; the light format enciphers
 * the result before the block is written. Reading runs the other way: step over other blocks,
 * decipher, check the digest, then decode. The fields carry no tags, so the put and get functions
 * must name them in the same order and widths.
 */
#include "scene/io/KeyFrameBlock.h"

#include <cryptopp/aes.h>
#include <cryptopp/keccak.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>

#include <algorithm>
#include <istream>
#include <ostream>

#include "core/globals/CurrentScan.h"
#include "core/globals/ScanFileCipherKey.h"
#include "scene/io/BlockCoding.h"
#include "scene/io/BlockStream.h"
#include "scene/io/ReadException.h"
#include "scene/io/ScanFileFormat.h"
#include "scene/io/ScanFileImages.h"

namespace scanfile {

namespace {

constexpr std::int32_t kImageOrDigestError = 3;
constexpr std::int32_t kNoFrame = 5;

// Smallest encoded sizes, so that a count is refused before anything is
// reserved for it.
constexpr std::size_t kNeighbourBytes = 8;
// Adds up to 253 bytes, field by field as putAprilTag writes them. A change there must be repeated
// here, or getCount judges the tag count by a wrong size.
constexpr std::size_t kAprilTagBytes = 4 + 12 * 4 + 3 * 4 + 1 + 45 * 4 + 4 + 4;
constexpr std::size_t kPlaneBytes = 5 * 4;

void putAprilTag(BlockWriter& out, const ScanningAprilTag& tag)
{
    out.put<std::int32_t>(tag.tagID);
    for (const auto& corner : tag.corners)
        out.putArray(corner);
    out.putArray(tag.center);
    out.putBool(tag.valid);
    for (const auto& group : tag.trackingPoints)
        for (const auto& point : group)
            out.putArray(point);
    out.put<std::int32_t>(tag.spare);
    out.put<std::int32_t>(tag.targetIndex);
}

ScanningAprilTag getAprilTag(BlockReader& in)
{
    ScanningAprilTag tag;
    tag.tagID = in.get<std::int32_t>();
    for (auto& corner : tag.corners)
        in.getArray(corner);
    in.getArray(tag.center);
    tag.valid = in.getBool();
    for (auto& group : tag.trackingPoints)
        for (auto& point : group)
            in.getArray(point);
    tag.spare = in.get<std::int32_t>();
    tag.targetIndex = in.get<std::int32_t>();
    return tag;
}

void putFields(BlockWriter& out, const KeyFrameRecord& r)
{
    out.putSim3(r.pose);
    out.putArray(r.intrinsics);
    out.putArray(r.imageSize);
    out.put<std::int32_t>(r.reserved);
    out.putBool(r.postProcessed);
    out.putBool(r.hasFullResDepth);
    out.putString(r.id);
    // The links stand ahead of the images so that getLeadingFields reaches them without decoding
    // any image.
    out.putCount(r.neighbours.size());
    for (const auto& n : r.neighbours) {
        out.put<std::int32_t>(n.index);
        out.put<float>(n.score);
    }
    out.putCount(r.scanningAprilTags.size());
    for (const auto& tag : r.scanningAprilTags)
        putAprilTag(out, tag);
    out.putCount(r.planes.size());
    for (const auto& plane : r.planes)
        out.putArray(plane);
    out.putBool(r.fixed);
    out.putBool(r.lowResOnly);
    out.putBool(r.referenceFrame);
    out.put<std::int32_t>(r.sensorCode);
    out.put<std::uint8_t>(r.dataLevel);
    for (const auto& direction : r.directions)
        out.putArray(direction);
    out.put<std::int64_t>(r.externalPoseStamp);
    out.putSim3(r.externalPose);
    out.putArray(r.uuid);
    putImage(out, r.color);
    putImage(out, r.depth);
    putImage(out, r.weights);
    putImage(out, r.sensorWeights);
    out.putBytes(r.highResColorJpeg);
    out.putBytes(r.extraBytes);
}

// The fields up to the neighbour links: all that is read of a block whose
// digest failed.
void getLeadingFields(BlockReader& in, KeyFrameRecord& r)
{
    r.pose = in.getSim3();
    in.getArray(r.intrinsics);
    in.getArray(r.imageSize);
    r.reserved = in.get<std::int32_t>();
    r.postProcessed = in.getBool();
    r.hasFullResDepth = in.getBool();
    r.id = in.getString();
    r.neighbours.resize(in.getCount(kNeighbourBytes));
    for (auto& n : r.neighbours) {
        n.index = in.get<std::int32_t>();
        n.score = in.get<float>();
    }
}

void getFields(BlockReader& in, KeyFrameRecord& r)
{
    // Shares the leading part with the unchecked reading, and goes on at the byte where that
    // stopped.
    getLeadingFields(in, r);
    const std::size_t tags = in.getCount(kAprilTagBytes);
    r.scanningAprilTags.reserve(tags);
    for (std::size_t i = 0; i < tags; ++i)
        r.scanningAprilTags.push_back(getAprilTag(in));
    r.planes.resize(in.getCount(kPlaneBytes));
    for (auto& plane : r.planes)
        in.getArray(plane);
    r.fixed = in.getBool();
    r.lowResOnly = in.getBool();
    r.referenceFrame = in.getBool();
    r.sensorCode = in.get<std::int32_t>();
    r.dataLevel = in.get<std::uint8_t>();
    for (auto& direction : r.directions)
        in.getArray(direction);
    r.externalPoseStamp = in.get<std::int64_t>();
    r.externalPose = in.getSim3();
    in.getArray(r.uuid);
    getImage(in, r.color);
    getImage(in, r.depth);
    getImage(in, r.weights);
    getImage(in, r.sensorWeights);
    r.highResColorJpeg = in.getBytes();
    r.extraBytes = in.getBytes();
}

// Keys a cipher from the scan-file key buffer. The key never leaves it: no
// copy is logged, none goes into an error text.
template <typename Cipher>
void keyCipher(Cipher& cipher, const std::uint8_t* iv)
{
    // Must come before the key is used: the next line takes both the bytes and the length from the
    // shared buffer.
    loadScanFileCipherKey();
    cipher.SetKeyWithIV(scanFileCipherKey.BytePtr(), scanFileCipherKey.size(), iv, kIvBytes);
}

} // namespace

std::array<std::uint8_t, 32> keccak256(std::span<const std::uint8_t> bytes)
{
    CryptoPP::Keccak_256 hash;
    std::array<std::uint8_t, 32> digest{};
    hash.Update(bytes.data(), bytes.size());
    hash.Final(digest.data());
    return digest;
}

std::vector<std::uint8_t> encodeKeyFrameRecord(const KeyFrameRecord& record, std::int64_t sensorSerialNumber)
{
    BlockWriter out;
    out.put<std::int64_t>(sensorSerialNumber);
    putFields(out, record);
    // Taken before it is appended, so the digest covers the serial number and all the fields but
    // not itself.
    const auto digest = keccak256(out.bytes());
    out.putArray(digest);
    // The writer is done, so its buffer is moved out instead of copied.
    return std::move(out.bytes());
}

std::int64_t decodeKeyFrameRecord(std::span<const std::uint8_t> payload, KeyFrameRecord& record)
{
    // A 20-byte payload would make the subtraction below wrap round to a huge length; it is
    // refused with the same code as a wrong digest.
    if (payload.size() < kDigestBytes)
        throw slim_interface::ReadException(kImageOrDigestError);
    const auto plain = payload.first(payload.size() - kDigestBytes);
    const auto digest = keccak256(plain);
    if (!std::equal(digest.begin(), digest.end(), payload.end() - kDigestBytes))
        throw slim_interface::ReadException(kImageOrDigestError);

    BlockReader in(plain);
    // Decoding fills a local record, and the move at the end is the first write to the caller's
    // one, so an exception halfway leaves that unchanged.
    KeyFrameRecord decoded;
    const auto serialNumber = in.get<std::int64_t>();
    getFields(in, decoded);
    // The flag is not stored in the block; having passed the digest and decoded to the end is what
    // sets it.
    decoded.valid = true;
    record = std::move(decoded);
    return serialNumber;
}

std::vector<KeyFrameRecord::Neighbour> decodeKeyFrameNeighboursUnchecked(std::span<const std::uint8_t> payload)
{
    BlockReader in(payload);
    KeyFrameRecord r;
    // Read only to move on to the pose, where getLeadingFields starts.
    in.get<std::int64_t>();  // sensor serial number
    getLeadingFields(in, r);
    return r.neighbours;
}

std::vector<std::uint8_t> encipherBlock(std::span<const std::uint8_t> plain)
{
    // CFB needs no padding, so 100 plain bytes give 116: the IV and as many enciphered bytes as
    // plain ones.
    std::vector<std::uint8_t> payload(kIvBytes + plain.size());
    CryptoPP::AutoSeededRandomPool random;
    // Under the same key, a repeated IV would turn equal opening bytes into equal enciphered ones.
    random.GenerateBlock(payload.data(), kIvBytes);
    CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption cipher;
    keyCipher(cipher, payload.data());
    cipher.ProcessData(payload.data() + kIvBytes, plain.data(), plain.size());
    return payload;
}

// A wrong key goes unnoticed here, as CFB yields bytes whatever the key; the digest check in
// decodeKeyFrameRecord is what catches it.
std::vector<std::uint8_t> decipherBlock(std::span<const std::uint8_t> payload)
{
    if (payload.size() < kIvBytes)
        throw slim_interface::ReadException(kImageOrDigestError);
    std::vector<std::uint8_t> plain(payload.size() - kIvBytes);
    CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption cipher;
    keyCipher(cipher, payload.data());
    cipher.ProcessData(plain.data(), payload.data() + kIvBytes, plain.size());
    return plain;
}

} // namespace scanfile

void writeKeyFrameRecord(std::ostream& out, const KeyFrameRecord& record, TarnSerializationFormat format)
{
    writeEncodedKeyFrameBlock(out, encodeKeyFrameBlock(record, savedSensorSerialNumber()), format);
}

std::vector<std::uint8_t> encodeKeyFrameBlock(const KeyFrameRecord& record, std::int64_t sensorSerialNumber)
{
    return scanfile::encodeKeyFrameRecord(record, sensorSerialNumber);
}

// Takes the payload by value because the light format replaces it with the enciphered bytes; the
// other formats write it as it came.
void writeEncodedKeyFrameBlock(std::ostream& out, std::vector<std::uint8_t> payload, TarnSerializationFormat format)
{
    if (format == SerializeHvLight)
        payload = scanfile::encipherBlock(payload);
    scanfile::writeBlock(out, scanfile::kBlockKeyFrame, payload);
}

std::int64_t readKeyFrameRecord(std::istream& in, TarnSerializationFormat format, KeyFrameRecord& record)
{
    // Ends with the first key-frame block, whether it decodes or throws, or with code 5 once no
    // header is left.
    for (;;) {
        const auto header = scanfile::readBlockHeader(in);
        if (!header)
            throw slim_interface::ReadException(scanfile::kNoFrame);
        if (header->id != scanfile::kBlockKeyFrame) {
            scanfile::skipBlock(in, *header, false);
            continue;
        }
        const std::vector<std::uint8_t> payload = scanfile::readBlockPayload(in, *header);
        // Deciphering comes first because the digest was taken over the plain bytes.
        if (format == SerializeHvLight)
            return scanfile::decodeKeyFrameRecord(scanfile::decipherBlock(payload), record);
        return scanfile::decodeKeyFrameRecord(payload, record);
    }
}
