// libFuzzer target: scan files come from outside the program, so every byte
// sequence must either read or raise a ReadException, without touching memory
// it does not own and without allocating for sizes the input does not back.
//
// An input is read as a whole file (tagged, or tagless when no tag matches):
// the metadata with every block and the thumbnail fallback, then the first
// key frames by index. An input starting with 'K' is instead taken as the
// plain fields of one key-frame block and given a valid digest, so that the
// field decoder is reached past the digest check.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "scene/io/KeyFrameBlock.h"
#include "scene/io/ScanFileFormat.h"
#include "scene/io/SlimHvFileInterface.h"

namespace {

using slim_interface::ReadException;
using slim_interface::SlimHvFileInterface;

void readAsFile(const std::string& bytes)
{
    TarnSerializationFormat format = SerializeQlmhv;
    {
        std::istringstream in(bytes);
        try {
            format = SlimHvFileInterface::detectFormat(in);
        } catch (const ReadException&) {
        }
        ScanFileMetaData meta;
        try {
            SlimHvFileInterface::readMetaData(meta, format, in, false, false, false, false);
        } catch (const ReadException&) {
        }
    }
    std::istringstream in(bytes);
    SlimHvFileInterface reader(in);
    try {
        const ScanFileMetaData& meta = reader.readHeader();
        for (std::int32_t i = 0; i < meta.keyFrameCount && i < 4; ++i) {
            KeyFrameRecord frame;
            reader.readKeyFrame(static_cast<std::size_t>(i), frame);
        }
    } catch (const ReadException&) {
    }
}

void readAsFrameFields(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> payload(data, data + size);
    const auto digest = scanfile::keccak256(payload);
    payload.insert(payload.end(), digest.begin(), digest.end());
    KeyFrameRecord frame;
    try {
        scanfile::decodeKeyFrameRecord(payload, frame);
    } catch (const ReadException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == 'K') {
        readAsFrameFields(data + 1, size - 1);
        return 0;
    }
    readAsFile(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
