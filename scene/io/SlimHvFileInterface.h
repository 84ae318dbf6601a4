#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "scene/KeyFrameRecord.h"
#include "scene/io/ReadException.h"
#include "scene/io/ScanFileMetaData.h"
#include "scene/io/TarnSerializationFormat.h"

namespace slim_interface {

// Reading and writing of the native scan file's container (layout in
// scene/io/ScanFileFormat.h). Scan files are outside input: every failure is
// a ReadException with its code, and nothing is allocated for sizes the file
// does not back with bytes.
class SlimHvFileInterface {
public:
    // The format of the 16-byte tag at the stream's position: SerializeIdp
    // (9), SerializeHvLight (16) or SerializeHv (5). The position is restored
    // (and the stream state cleared) whatever the outcome; an unknown tag or
    // fewer than 16 bytes raise code 0.
    static TarnSerializationFormat detectFormat(std::istream& in);

    // Reads the metadata blocks of a file in the given format into the record,
    // from the stream's position (at the tag, for tagged formats) to the end of
    // the metadata; the stream is left at the first key frame.
    //   skipThumbnail     the thumbnail is neither decoded nor made
    //   skipHistory       the scene history text
    //   skipSceneObjects  shots, scale bars, plane observations, principal
    //                     planes and the shared items (not the GNSS fixes)
    //   skipSceneLog      the scene log
    // Code 1 when the stream is at its end or has failed before the first
    // block. Without a stored thumbnail (and not skipping it), a file that is
    // not the light variant and lists a key frame gets the colour image of its
    // first key frame as thumbnail; a failure there leaves the thumbnail empty.
    // Never touches the scan-file key.
    static void readMetaData(ScanFileMetaData& record, TarnSerializationFormat format, std::istream& in,
                             bool skipThumbnail, bool skipHistory, bool skipSceneObjects, bool skipSceneLog);

    // Writers. The tag (none for the tagless format), then the metadata blocks
    // ended by the end-of-metadata block; the key frames follow through
    // writeKeyFrameRecord. GSInternalException on a failed stream.
    static void writeFormatTag(std::ostream& out, TarnSerializationFormat format);
    static void writeMetaData(std::ostream& out, const ScanFileMetaData& record);

    // A reader over one open file: metadata first, then key frames by index.
    explicit SlimHvFileInterface(std::istream& in);

    // Detects the format and reads the metadata (all of it but the thumbnail
    // fallback's key frame, which the caller reads anyway).
    const ScanFileMetaData& readHeader();

    // The key frame at the index. Code 4 before readHeader, code 5 for an
    // index beyond the file's key frames; returns the frame's sensor serial
    // number.
    std::int64_t readKeyFrame(std::size_t index, KeyFrameRecord& record);

    TarnSerializationFormat format() const { return format_; }

private:
    std::istream& in_;
    TarnSerializationFormat format_ = SerializeHv;
    bool haveMetaData_ = false;
    ScanFileMetaData metaData_;
    // Stream positions of the key-frame blocks found so far.
    std::vector<std::streamoff> framePositions_;
    std::streamoff nextScanPosition_ = 0;
};

} // namespace slim_interface
