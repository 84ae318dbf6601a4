#pragma once

// Layout of the native scan file (".hv", the light variant "hvX", ".idp"
// under its own tag, and ".qlmhv" without a tag). Everything is little-endian.
//
//   tag           16 bytes: "HV_BINARY_DATA__" (.hv), "HV_LIGHT_DATA___"
//                 (light), "HV_INFIPOINTS___" (.idp); absent in .qlmhv
//   metadata      blocks, ended by one kBlockEndOfMetaData block
//   key frames    one kBlockKeyFrame block per key frame, in scene order
//
// A block is   int32 id | int32 size | size bytes of payload.
// Inside a payload:
//   string       u32 length | UTF-8 bytes
//   bytes        u32 length | bytes as stored
//   list         u32 count  | count elements
//   bool, u8     one byte
//   SE3          rotation matrix (9 doubles, row by row) | translation (3 doubles)
//   SIM3         rotation matrix (9 doubles) | translation (3 doubles) | scale (double)
//   image        bytes of a PNG (length 0: no image)
//
// A reader skips blocks whose id it does not know, as long as they fit in the
// rest of the file and in 64 MiB; every size, count and length is checked
// against the bytes left in its block before anything is allocated.
//
// Metadata blocks (payloads):
//   1  caption                     string
//   2  detail text                 string
//   3  thumbnail                   image (RGBA PNG)
//   4  scene history               string
//   5  scene log                   bytes (kept as the scene log wrote them)
//   6  processed marker            int32, non-zero when the scan is optimised
//   7  key-frame count             int32
//   8  staircase value             int32, > 0 for a staircase capture
//   9  scene flags                 u8 processed | u8 base processed | u8 flag C |
//                                  int32 target landings
//   10 saved values                SE3 pose A | 3 doubles point | int32 index |
//                                  u8 flag | SE3 pose B | int32 coordinate code
//   11 stored values               list of bytes | int32 index | float value
//   12 bad frames                  list of int32
//   13 plane observations          list of (4 floats normal and offset | int32 cluster)
//   14 scale bars                  list of (int32, int32) target pairs |
//                                  list of float accepted lengths |
//                                  list of float nominal lengths |
//                                  list of (4 floats, int32) colours
//   15 GNSS fix                    128 bytes of GnssData::write; one block per fix
//   16 high-resolution shot        SIM3 pose | float fx, fy, focus distance |
//                                  int64 capture time | bytes JPEG image |
//                                  bytes JPEG thumbnail; one block per shot
//   17 shared record list          int32 count | list of bytes
//   18 shared optional point       u8 present | 3 floats
//   19 shared byte pair            2 bytes
//   20 principal planes            list of (4 floats, u32 word) | SIM3 pose |
//                                  3 floats | 3 floats
//   21 scene header                int64 creation time (s since 1970) |
//                                  string name | 3 floats export gravity
//   99 end of metadata             empty
//   401 measurements               list of bytes (one measurement body each,
//                                  scene/io/MeasurementBody.h); written only
//                                  when the scan has measurements
//   402 user coordinate system     SE3 pose (may be left-handed) |
//                                  primary plane: 3 floats normal | float
//                                    distance | int32 axis | u8 flipped |
//                                  secondary plane: the same |
//                                  origin: 3 floats scene point | 3 floats
//                                    user coordinates |
//                                  double latitude, longitude, height |
//                                  int32 EPSG code | u8 anchored
//                                  (191 bytes; an unset plane has axis -1,
//                                  an unset origin is all zeros)
//   404 design data pointer        u8 type | int32 length | XML text
//                                  (scene/design/DesignDataPointer.h); written
//                                  only when the scan names a design
// Reserved for blocks that later subsystems add (read past like unknown ones):
//   400 annotations.
//
// Key-frame block 100, plain bytes of the record (in this order):
//   int64 sensor serial number | SIM3 pose | 9 floats intrinsics |
//   int32 width, height | int32 reserved | u8 post-processed |
//   u8 full-resolution depth | string id |
//   list of (int32 index, float score) neighbours |
//   list of scanning AprilTags (int32 id | 4 x 3 floats corners |
//     3 floats centre | u8 valid | 5 x 3 x 3 floats | int32 spare |
//     int32 target index) |
//   list of 5 floats planes | u8 fixed | u8 low-res only | u8 reference frame |
//   int32 sensor code | u8 data level | 12 x 3 floats directions |
//   int64 external pose stamp | SIM3 external pose | 16 bytes uuid |
//   image colour (RGB) | image depth (16-bit grey) | image weights (8-bit grey) |
//   image sensor weights (8-bit grey) | bytes high-resolution JPEG |
//   bytes extra bytes |
//   32 bytes Keccak-256 of everything before it in the block.
// In the light variant the payload is a fresh random 16-byte IV followed by
// the plain bytes and digest enciphered with AES-128 in CFB mode under the
// scan-file key. The metadata stays in clear, so that the gallery reads it
// without the key.

#include <cstdint>

#include "scene/StoredPictureLimits.h"

namespace scanfile {

inline constexpr std::size_t kTagBytes = 16;
inline constexpr char kTagBinary[] = "HV_BINARY_DATA__";
inline constexpr char kTagLight[] = "HV_LIGHT_DATA___";
inline constexpr char kTagInfipoints[] = "HV_INFIPOINTS___";

enum BlockId : std::int32_t {
    kBlockCaption = 1,
    kBlockDetailText = 2,
    kBlockThumbnail = 3,
    kBlockHistory = 4,
    kBlockSceneLog = 5,
    kBlockProcessedMarker = 6,
    kBlockKeyFrameCount = 7,
    kBlockStaircase = 8,
    kBlockSceneFlags = 9,
    kBlockSavedValues = 10,
    kBlockStoredValues = 11,
    kBlockBadFrames = 12,
    kBlockPlaneObservations = 13,
    kBlockScaleBars = 14,
    kBlockGnssFix = 15,
    kBlockHiResShot = 16,
    kBlockSharedRecordList = 17,
    kBlockSharedOptionalPoint = 18,
    kBlockSharedBytePair = 19,
    kBlockPrincipalPlanes = 20,
    kBlockSceneHeader = 21,
    kBlockEndOfMetaData = 99,
    kBlockKeyFrame = 100,
    kBlockReservedAnnotations = 400,
    kBlockReservedMeasurements = 401,
    kBlockUserCoordinateSystem = 402,
    kBlockDesignDataPointer = 404,
};

// Blocks the reader does not know are skipped only up to this size.
inline constexpr std::int64_t kMaxUnknownBlockBytes = std::int64_t(64) << 20;
// The largest width and height of an image in a scan file.
inline constexpr std::int32_t kMaxImageSide = kMaxStoredImageSide;
inline constexpr std::size_t kDigestBytes = 32;
inline constexpr std::size_t kIvBytes = 16;
inline constexpr std::size_t kGnssFixBytes = 128;

} // namespace scanfile
