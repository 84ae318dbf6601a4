#pragma once

// Saving a scene to the native scan file and loading it back: the scene's
// values become the file's metadata, each key frame one key-frame block
// (layout in scene/io/ScanFileFormat.h).
//
// Both run on the engine thread with its GL context current: saving reads the
// fused depth of key frames back from the GPU, loading uploads it.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "scene/KeyFrameRecord.h"
#include "scene/Quince.h"
#include "scene/io/TarnSerializationFormat.h"

class BufferAllocator;
class CameraHelperCache;
class CancelFlag;
class HVCalibration;
class ProgressHandler;
class Scene;

struct SceneSaveOptions {
    // The coordinate system the scan is saved in (SceneCoordinateCode); its
    // pose is stored with the scan.
    int outputTransformCode = 0;
    // Depth under cut-out colour (the key colour) is saved as no depth.
    bool clearKeyColourDepth = true;
    ProgressHandler* progress = nullptr;  // 0 .. 1
    // Saves pass none; a set flag stops the save with GSUserException.
    const CancelFlag* cancel = nullptr;
};

// Writes the scene in a native format: SerializeHv (5), SerializeIdp (9),
// SerializeQlmhv (15, no tag) or SerializeHvLight (16: half-size depth only,
// key-frame blocks enciphered). Appends "<time>: ==== Serialization into
// <format>" to the scene history first and stores the whole history with the
// scan; records the output pose and code in the scene's saved values.
//
// With a stream, writes there (`path` is then only a name for messages).
// Without one, replaces the file at `path` crash-safely: the bytes go to a
// temporary file in the same folder, which is synced and renamed over the
// target only when complete, so a failed, cancelled or killed save leaves the
// previous file as it was. A failure raises GSUserException (file) or
// GSInternalException (stream, key frame). Point-cloud formats go to
// exportScene (written to `path`, the stream unused) in the output system of
// options.outputTransformCode.
void serializeScene(Scene& scene, std::ostream* stream, const std::string& path, TarnSerializationFormat format,
                    const SceneSaveOptions& options = {});

// The name a format carries in the scene history ("HV", "IDP", "QLMHV", "HVX").
std::string sceneFormatName(TarnSerializationFormat format);

// Reads a stored scan from the stream into the scene. The key frames are
// appended, with their neighbour links restored; a key frame whose block
// fails its digest (or whose images do not decode) is dropped, the frames that
// linked to it take over its links, and its index in the file is listed in
// mBadFrames. Then the scene's values, plane clusters, principal planes, scale
// bars (the built-in ones where the file has none), shots, GNSS fixes and the
// history are taken over.
//
//   frameScale      left as it is: the file stores no frame scale
//   processedFlag   set to whether the scan is post-processed
//   cancel          polled between key frames; a set flag ends with false
//   frameCap        the number of key frames to read; -1 all
//
// A file that cannot be read ends in one error line "Error reading HV: " and
// the reader's message (the unspecified one for failures that are not the
// reader's own), and false; the scene is then left as it was. Only a key
// frame stored with both resolution flags raises (GSUserException
// "deserialization: Low-res / High-res mismatch!").
bool deserializeScene(std::istream& stream, Scene& scene, CameraHelperCache& cameraHelpers,
                      BufferAllocator* allocator, HVCalibration* calibration, float* frameScale, bool* processedFlag,
                      ProgressHandler* progress, const CancelFlag* cancel, int frameCap);

// The reader's message for the last scan file this thread failed to read
// (what the error line carried), so that the user can be shown why; empty
// when the last read succeeded or was cancelled.
const std::string& lastSceneReadError();

// One key-frame block read from the stream's position (unknown blocks before
// it are stepped over): the new key frame, with its cameras, full-size depth
// and textures, or, when its block is damaged, no key frame and the links the
// block still shows. `frameIndex` and `frameCount` place it in the file: a
// link to itself or beyond the file raises ReadException code 7, a record that
// does not fit its own camera size code 3.
struct QuinceReadResult {
    std::unique_ptr<Quince> quince;
    std::vector<KeyFrameRecord::Neighbour> droppedLinks;  // of a damaged block
    std::int64_t sensorSerialNumber = 0;
};
QuinceReadResult readQuinceFromStream(std::istream& in, TarnSerializationFormat format, std::int32_t frameIndex,
                                      std::int32_t frameCount, CameraHelperCache& cameraHelpers);
