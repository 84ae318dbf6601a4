// Saving a scene to the native scan file and loading it back.

#include "scene/io/SceneSerialization.h"

#include "scene/io/SceneExport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <future>
#include <istream>
#include <new>
#include <ostream>
#include <set>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/ProgressHandler.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/CurrentScan.h"
#include "core/globals/GSGlobals.h"
#include "core/globals/ScanFileReaderMessages.h"
#include "platform/CrashSafeFile.h"
#include "platform/UsableCores.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/AnnotationBody.h"
#include "scene/io/BlockCoding.h"
#include "scene/io/BlockStream.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/KeyFrameBlock.h"
#include "scene/io/ReadException.h"
#include "scene/io/UserCoordinateBlock.h"
#include "scene/io/ScanFileFormat.h"
#include "scene/io/SceneLog.h"
#include "scene/io/SlimHvFileInterface.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/CameraIntrinsics.h"

namespace {

// Per thread: each engine thread reads its own files.
std::string& lastReadError()
{
    thread_local std::string message;
    return message;
}

using slim_interface::ReadException;
using slim_interface::SlimHvFileInterface;

// Report lines of the writer's failures.
constexpr int kNotNativeFormat = 420;
constexpr int kKeyFrameNotSerialised = 421;
constexpr int kStreamWriteFailed = 422;

// Reader codes raised here.
constexpr std::int32_t kStreamError = 1;
constexpr std::int32_t kFrameImageError = 3;
constexpr std::int32_t kNoFrame = 5;
constexpr std::int32_t kGraphError = 7;
constexpr std::int32_t kUnspecified = 8;

constexpr char kResolutionMismatch[] = "deserialization: Low-res / High-res mismatch!";

// A key frame whose full-size depth has at most this many pixels came without
// one; the reader makes it from the half-size depth.
constexpr std::int64_t kNoFullResDepthPixels = 1000;

std::string localTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void reportProgress(ProgressHandler* progress, std::size_t done, std::size_t total)
{
    if (progress != nullptr && total > 0)
        progress->setProgress(static_cast<float>(done) / static_cast<float>(total));
}

// --- saving

// The scene's values as the file stores them. Records the output pose and
// code in the scene's saved values, as the file will carry them.
ScanFileMetaData metaDataOf(Scene& scene, const SceneSaveOptions& options)
{
    ScanFileMetaData m;
    {
        GuardedValue<std::string>::ReadAccess caption(scene.mShared.caption);
        m.caption = caption.value();
    }
    {
        GuardedValue<std::string>::ReadAccess detail(scene.mShared.detailText);
        m.detailText = detail.value();
    }
    {
        GuardedValue<CVD::Image<CVD::Rgba<unsigned char>>>::ReadAccess thumbnail(scene.mShared.thumbnail);
        m.thumbnail = thumbnail.value();
    }
    m.history = sceneHistory->str();
    m.sceneLog = sceneLog->encryptedBlock();
    m.processedMarker = scene.mIsProcessed ? 1 : 0;
    // Stair-case capture is the only source of plane clusters.
    m.staircase = scene.mPlaneClusters.empty() ? 0 : 1;
    m.keyFrameCount = static_cast<std::int32_t>(scene.mQuinces.size());
    m.isProcessed = scene.mIsProcessed != 0;
    m.baseProcessed = scene.mBaseProcessed != 0;
    m.frameFlagC = scene.mFrameFlagC != 0;
    m.targetLandings = scene.mTargetLandings;

    scene.mSavedPoseA = scene.getCoordinateTransform(options.outputTransformCode);
    scene.mSavedPoseB = scene.mControlTargetTransform;
    scene.mSavedCoordinateCode = options.outputTransformCode;
    m.savedPoseA = scene.mSavedPoseA;
    m.savedPoint = {scene.mSavedPoint[0], scene.mSavedPoint[1], scene.mSavedPoint[2]};
    m.savedIndex = scene.mSavedIndex;
    m.savedFlag = scene.mSavedFlag != 0;
    m.savedPoseB = scene.mSavedPoseB;
    m.savedCoordinateCode = scene.mSavedCoordinateCode;
    m.hasSavedValues = true;

    m.storedList = scene.mStoredList;
    m.storedIndex = scene.mStoredIndex;
    m.storedValue = scene.mStoredValue;
    m.badFrames = scene.mBadFrames;
    for (std::size_t c = 0; c < scene.mPlaneClusters.size(); ++c)
        for (const PlaneObservation& o : scene.mPlaneClusters[c])
            m.planeObservations.push_back(
                {{o.normal[0], o.normal[1], o.normal[2], o.offset}, static_cast<std::int32_t>(c)});

    const brunson::ScaleBarSet& bars = scene.mScaleBars;
    m.scaleBars.targetPairs = bars.pairs();
    m.scaleBars.acceptedLengths = bars.acceptedLengths();
    m.scaleBars.nominalLengths = bars.nominalLengths();
    m.scaleBars.colours = bars.colours();
    m.hasScaleBars = true;
    {
        GuardedValue<SceneGnssDataSet>::ReadAccess gnss(scene.mShared.gnssFixes);
        m.gnssFixes = gnss->fixes;
    }
    {
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(scene.mShared.hiResShots);
        m.hiResShots = shots->shots;
    }
    {
        // Only complete measurements are stored: one still being placed has
        // no end to keep.
        GuardedValue<SceneMeasurementSet>::ReadAccess measurements(scene.mShared.measurements);
        for (const auto& measurement : measurements->measurements)
            if (measurement && measurement->isComplete())
                m.measurements.push_back(*measurement);
    }
    {
        // Copies through the stored form: the file is written after the
        // access ends, while the user interface may edit the live records.
        GuardedValue<SceneAnnotationSet>::ReadAccess annotations(scene.mShared.annotations);
        for (const auto& annotation : annotations->annotations) {
            if (!annotation)
                continue;
            if (scanfile::isStorableAnnotation(*annotation))
                m.annotations.push_back(scanfile::decodeAnnotationBody(scanfile::encodeAnnotationBody(*annotation)));
            else
                Tlog::line().markError() << "Annotation " << annotation->uid() << " of kind " << annotation->kind()
                                         << " has no stored form; not saved" << std::endl;
        }
    }
    {
        GuardedValue<SceneDesignData>::ReadAccess design(scene.mShared.designData);
        m.designDataPointer = design->designDataPointer;
    }
    {
        GuardedValue<SceneRecordList>::ReadAccess records(scene.mShared.recordList);
        m.sharedRecordCount = records->count;
        m.sharedRecords = records->records;
    }
    {
        GuardedValue<SceneOptionalPoint>::ReadAccess point(scene.mShared.optionalPoint);
        if (point->present)
            m.sharedPoint = std::array<float, 3>{point->point[0], point->point[1], point->point[2]};
    }
    {
        GuardedValue<std::pair<std::uint8_t, std::uint8_t>>::ReadAccess pair(scene.mShared.bytePair);
        m.sharedBytePair = {pair->first, pair->second};
    }
    m.principalPlanes = scene.mPrincipalPlanes;
    m.creationTime = scene.mCreationTime;
    m.sceneName = scene.mName;
    m.exportGravity = {scene.mExportGravity[0], scene.mExportGravity[1], scene.mExportGravity[2]};
    m.hasSceneHeader = true;
    m.userCoordinates = scene.mUserCoordinateSystem.record();
    return m;
}

// How many threads encode key-frame blocks at once: the PNG compression of
// their images is most of a save's time, and the blocks are independent.
std::size_t blockEncodingThreads()
{
    if (ThreadPool::runEverythingOnCaller() || GSGlobals::instance().mSingleThreaded)
        return 1;
    return std::clamp<std::size_t>(platform::usableCoreCount(), 1, 8);
}

// Encodes the prepared records (on the calling thread and a few helpers,
// each record on one thread) and leaves each payload at its record's place.
void encodeKeyFrameBlocks(const std::vector<KeyFrameRecord>& records, std::size_t count, std::int64_t serial,
                          std::vector<std::vector<std::uint8_t>>& payloads)
{
    std::atomic<std::size_t> next{0};
    const auto encodeNext = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            payloads[i] = encodeKeyFrameBlock(records[i], serial);
    };
    std::vector<std::future<void>> helpers;
    for (std::size_t t = 1; t < std::min(blockEncodingThreads(), count); ++t)
        helpers.push_back(std::async(std::launch::async, encodeNext));
    // Every helper is waited for before a failure leaves: they read the records.
    std::exception_ptr failure;
    try {
        encodeNext();
    } catch (...) {
        failure = std::current_exception();
        next = count;
    }
    for (auto& helper : helpers) {
        try {
            helper.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The key frames go out in batches: each batch is prepared on the calling
// thread (which may read depth from the GPU), encoded on several threads and
// written in order, so the file is the same whatever the thread count.
void writeKeyFrames(Scene& scene, std::ostream& out, TarnSerializationFormat format, const SceneSaveOptions& options)
{
    const bool lowResOnly = format == SerializeHvLight;
    const std::size_t keyFrames = scene.mQuinces.size();
    const std::size_t total = keyFrames + 1;
    const std::size_t batch = 2 * blockEncodingThreads();
    const std::int64_t serial = savedSensorSerialNumber();
    std::vector<KeyFrameRecord> records(batch);
    std::vector<std::vector<std::uint8_t>> payloads(batch);
    for (std::size_t first = 0; first < keyFrames; first += batch) {
        if (options.cancel != nullptr && options.cancel->isSet())
            throw GSUserException("Saving was cancelled.");
        const std::size_t count = std::min(batch, keyFrames - first);
        for (std::size_t i = 0; i < count; ++i) {
            // The record shares the key frame's images; it is written before
            // anything can change them.
            scene.mQuinces[first + i]->serialize(records[i], scene.mQuinces, lowResOnly, options.clearKeyColourDepth);
            if (!records[i].valid)
                GS_RAISE_INTERNAL_ERROR("Key frame could not be prepared for saving", kKeyFrameNotSerialised);
        }
        encodeKeyFrameBlocks(records, count, serial, payloads);
        for (std::size_t i = 0; i < count; ++i) {
            writeEncodedKeyFrameBlock(out, std::move(payloads[i]), format);
            records[i].reset();
            reportProgress(options.progress, first + i + 2, total);
        }
    }
}

void writeScene(Scene& scene, std::ostream& out, TarnSerializationFormat format, const ScanFileMetaData& meta,
                const SceneSaveOptions& options)
{
    SlimHvFileInterface::writeFormatTag(out, format);
    SlimHvFileInterface::writeMetaData(out, meta);
    reportProgress(options.progress, 1, scene.mQuinces.size() + 1);
    writeKeyFrames(scene, out, format, options);
    out.flush();
}

[[noreturn]] void failSaveToFile(const std::string& path, const platform::CrashSafeWriteResult& result)
{
    const std::string reason = platform::describeFailure(result);
    Tlog::line().markError() << "Could not save the scan to " << path << ": " << reason << std::endl;
    throw GSUserException("Could not save the scan to " + path + ": " + reason);
}

// --- loading

// The tagless variant starts straight with the caption block.
TarnSerializationFormat detectSceneFormat(std::istream& in)
{
    try {
        return SlimHvFileInterface::detectFormat(in);
    } catch (const ReadException&) {
        in.clear();
        const std::streampos start = in.tellg();
        std::uint8_t raw[4] = {};
        in.read(reinterpret_cast<char*>(raw), sizeof raw);
        const bool complete = in.gcount() == static_cast<std::streamsize>(sizeof raw);
        in.clear();
        in.seekg(start);
        std::int32_t firstId = 0;
        std::memcpy(&firstId, raw, sizeof firstId);
        if (complete && firstId == scanfile::kBlockCaption)
            return SerializeQlmhv;
        throw;
    }
}

bool finitePositive(float value) { return std::isfinite(value) && value > 0.0f; }

template <typename T>
bool emptyOrSized(const CVD::Image<T>& image, CVD::ImageRef size)
{
    return (image.size().x == 0 && image.size().y == 0) || image.size() == size;
}

// What Quince::deserialize and the cameras take on trust: the camera, and
// every image against it. A record with both resolution flags is left to
// Quince::deserialize, which refuses it in its own words.
void validateRecord(const KeyFrameRecord& r, std::int32_t frameIndex, std::int32_t frameCount)
{
    for (const KeyFrameRecord::Neighbour& n : r.neighbours)
        if (n.index < 0 || n.index >= frameCount || n.index == frameIndex)
            throw ReadException(kGraphError);
    if (r.lowResOnly && r.hasFullResDepth)
        return;
    const CVD::ImageRef size(r.imageSize[0], r.imageSize[1]);
    if (size.x < 2 || size.y < 2 || size.x > scanfile::kMaxImageSide || size.y > scanfile::kMaxImageSide)
        throw ReadException(kFrameImageError);
    const auto& k = r.intrinsics;
    if (!finitePositive(k[0]) || !finitePositive(k[1]) ||
        !std::all_of(k.begin(), k.end(), [](float v) { return std::isfinite(v); }))
        throw ReadException(kFrameImageError);
    const CVD::ImageRef half(size.x >> 1, size.y >> 1);
    if (r.depth.size() != (r.hasFullResDepth ? size : half))
        throw ReadException(kFrameImageError);
    if (!emptyOrSized(r.color, half) || !emptyOrSized(r.weights, half) || !emptyOrSized(r.sensorWeights, half))
        throw ReadException(kFrameImageError);
    if (r.postProcessed && r.weights.size() != half)
        throw ReadException(kFrameImageError);
}

// The cameras from the stored intrinsics, the full-size depth (made from the
// half-size one when the frame came without), and the textures.
void completeLoadedQuince(Quince& q, CameraHelperCache& cameraHelpers)
{
    const auto& k = q.mHighResIntrinsics;
    const CVD::ImageRef size(q.mHighResSize[0], q.mHighResSize[1]);
    const CameraIntrinsics intrinsics(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8]);
    q.mSourceCamera = cameraHelpers.getOrCreateCamera(intrinsics, size);
    q.mSourceCameraHelper = cameraHelpers.getHelperFor(*q.mSourceCamera);
    q.mCamera = q.mSourceCamera;

    const std::int64_t fullPixels = std::int64_t(q.mFullResDepth.size().x) * q.mFullResDepth.size().y;
    if (fullPixels <= kNoFullResDepthPixels) {
        q.mFullResDepth = CVD::Image<unsigned short>(size, 0);
        q.upsampleDepth(q.mFullResDepth);
    }
    q.uploadFusedDepthTexture(q.mFullResDepth, true);
    if (q.mPostProcessed)
        q.uploadWeightTexture(q.mWeightImage);
}

// A key frame as read: a dropped one is a stand-in (no images) that keeps
// the graph whole until it is removed, with the links its block still showed.
struct LoadedFrame {
    std::unique_ptr<Quince> quince;
    bool dropped = false;
    std::vector<KeyFrameRecord::Neighbour> droppedLinks;
};

// The links restored once every key frame is read, from the (index, score)
// pairs of the file, in order. Links to frames beyond the frame cap are left
// out, and so are a damaged block's links that lead nowhere.
void relinkNeighbours(const std::vector<LoadedFrame>& loaded)
{
    const auto count = static_cast<std::int32_t>(loaded.size());
    for (std::int32_t i = 0; i < count; ++i) {
        std::vector<std::pair<std::int32_t, float>> links;
        if (loaded[i].dropped) {
            for (const auto& n : loaded[i].droppedLinks)
                links.emplace_back(n.index, n.score);
        } else {
            for (std::uint64_t stored : loaded[i].quince->mStoredValues)
                links.push_back(Quince::unpackStoredNeighbour(stored));
        }
        Quince* from = loaded[i].quince.get();
        for (const auto& [index, score] : links) {
            if (index < 0 || index >= count || index == i)
                continue;
            Quince* to = loaded[index].quince.get();
            from->mNeighbours.emplace_back(to, score);
            from->mNeighbourSet.insert(to);
            to->mNeighbourSet.insert(from);
        }
    }
}

brunson::ScaleBarSet scaleBarsOf(const ScanFileMetaData& meta)
{
    const brunson::ScaleBarSet defaults = Scene::defaultScaleBars();
    const ScanFileScaleBars& stored = meta.scaleBars;
    if (!meta.hasScaleBars || stored.targetPairs.empty() || stored.acceptedLengths.empty())
        return defaults;
    return brunson::ScaleBarSet(stored.targetPairs, stored.acceptedLengths,
                                stored.colours.empty() ? defaults.colours() : stored.colours, stored.nominalLengths);
}

// What the file held, for telling later whether the user changed it.
void recordCoordsAsLoaded(Scene& scene, const ScanFileMetaData& meta)
{
    SceneCoordsAsLoaded loaded;
    if (meta.userCoordinates) {
        loaded.userPose = meta.userCoordinates->pose;
        loaded.anchor = meta.userCoordinates->anchor;
    }
    loaded.controlTargetTransform = meta.savedPoseB;
    loaded.activeCode = scene.mSavedCoordinateCode;
    scene.setCoordsAsLoaded(loaded);
}

void applyMetaData(Scene& scene, ScanFileMetaData& meta)
{
    {
        GuardedValue<std::string>::WriteAccess caption(scene.mShared.caption);
        caption.value() = meta.caption;
    }
    {
        GuardedValue<std::string>::WriteAccess detail(scene.mShared.detailText);
        detail.value() = meta.detailText;
    }
    {
        GuardedValue<CVD::Image<CVD::Rgba<unsigned char>>>::WriteAccess thumbnail(scene.mShared.thumbnail);
        thumbnail.value() = meta.thumbnail;
    }
    scene.mIsNewScene = 0;
    scene.mIsProcessed = meta.isProcessed || meta.processedMarker != 0 ? 1 : 0;
    scene.mBaseProcessed = meta.baseProcessed.value_or(scene.mIsProcessed != 0) ? 1 : 0;
    scene.mFrameFlagC = meta.frameFlagC ? 1 : 0;
    scene.mTargetLandings = meta.targetLandings;

    if (meta.hasSceneHeader) {
        scene.mCreationTime = meta.creationTime;
        scene.mName = meta.sceneName;
        scene.mExportGravity = TooN::makeVector(meta.exportGravity[0], meta.exportGravity[1], meta.exportGravity[2]);
    }
    scene.mPrincipalPlanes = meta.principalPlanes;

    scene.mSavedPoseA = meta.savedPoseA;
    scene.mSavedPoint = TooN::makeVector(meta.savedPoint[0], meta.savedPoint[1], meta.savedPoint[2]);
    scene.mSavedIndex = meta.savedIndex;
    scene.mSavedFlag = meta.savedFlag ? 1 : 0;
    scene.mSavedPoseB = meta.savedPoseB;
    // The writer keeps the control-target transform in the second pose.
    scene.setControlTargetTransform(meta.savedPoseB);
    scene.syncUserCoordinateSystem();
    if (meta.userCoordinates) {
        scene.mUserCoordinateSystem.reset();
        applyUserCoordinates(scene.mUserCoordinateSystem, *meta.userCoordinates);
    }
    if (meta.hasSavedValues) {
        scene.mSavedCoordinateCode = meta.savedCoordinateCode;
    } else {
        int code = scene.coordinateCodeOfPose(meta.savedPoseA);
        if (code == kCoordsGlobal) {
            if (scene.hasControlTargetTransform())
                code = kCoordsTargets;
            else if (scene.hasUserCoordinateSystem())
                code = kCoordsUser;
            else if (scene.mPrincipalPlanes.hasPlanes())
                code = kCoordsAutoDetected;
        }
        scene.mSavedCoordinateCode = code;
    }
    recordCoordsAsLoaded(scene, meta);

    scene.mStoredList = meta.storedList;
    scene.mStoredIndex = meta.storedIndex;
    scene.mStoredValue = meta.storedValue;
    scene.mScaleBars = scaleBarsOf(meta);
    {
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(scene.mShared.hiResShots);
        shots->shots = std::move(meta.hiResShots);
    }
    {
        GuardedValue<SceneGnssDataSet>::WriteAccess gnss(scene.mShared.gnssFixes);
        gnss->fixes = std::move(meta.gnssFixes);
    }
    {
        GuardedValue<SceneMeasurementSet>::WriteAccess set(scene.mShared.measurements);
        set->measurements.clear();
        for (SceneMeasurementPointToPoint& measurement : meta.measurements)
            set->measurements.push_back(std::make_shared<SceneMeasurementPointToPoint>(std::move(measurement)));
        set->selectedIndex = -1;
    }
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(scene.mShared.annotations);
        set->annotations = std::move(meta.annotations);
    }
    {
        // A scan without the block names no design.
        GuardedValue<SceneDesignData>::WriteAccess design(scene.mShared.designData);
        design->designDataPointer = std::move(meta.designDataPointer);
    }
    {
        GuardedValue<SceneRecordList>::WriteAccess records(scene.mShared.recordList);
        records->count = meta.sharedRecordCount;
        records->records = std::move(meta.sharedRecords);
    }
    {
        GuardedValue<SceneOptionalPoint>::WriteAccess point(scene.mShared.optionalPoint);
        point->present = meta.sharedPoint.has_value();
        const std::array<float, 3> value = meta.sharedPoint.value_or(std::array<float, 3>{});
        std::copy(value.begin(), value.end(), point->point);
    }
    {
        GuardedValue<std::pair<std::uint8_t, std::uint8_t>>::WriteAccess pair(scene.mShared.bytePair);
        pair.value() = {meta.sharedBytePair[0], meta.sharedBytePair[1]};
    }
}

// The stair-case plane clusters, rebuilt from the planes the key frames keep.
void rebuildPlaneClusters(Scene& scene, std::size_t firstNew)
{
    for (std::size_t i = firstNew; i < scene.mQuinces.size(); ++i) {
        const Quince& q = *scene.mQuinces[i];
        for (const auto& plane : q.mPlanes) {
            CameraPlane observed;
            observed.normal = TooN::makeVector(plane[0], plane[1], plane[2]);
            observed.distance = plane[3];
            scene.addPlaneObservation(observed, q.mPose, scene.mExportGravity);
        }
    }
}

bool readScene(std::istream& in, Scene& scene, CameraHelperCache& cameraHelpers, bool* processedFlag,
               ProgressHandler* progress, const CancelFlag* cancel, int frameCap)
{
    const TarnSerializationFormat format = detectSceneFormat(in);
    ScanFileMetaData meta;
    SlimHvFileInterface::readMetaData(meta, format, in, false, false, false, false);
    if (meta.keyFrameCount < 0)
        throw ReadException(kStreamError);
    const std::int32_t fileFrames = meta.keyFrameCount;
    const std::int32_t toRead = frameCap >= 0 ? std::min(frameCap, fileFrames) : fileFrames;

    // Nothing reaches the scene before the whole file has been read.
    std::vector<LoadedFrame> loaded;
    std::set<int> dropped;
    for (std::int32_t i = 0; i < toRead; ++i) {
        if (cancel != nullptr && cancel->isSet()) {
            Tlog::line() << "Loading the scan was cancelled after " << i << " key frames" << std::endl;
            return false;
        }
        QuinceReadResult frame = readQuinceFromStream(in, format, i, fileFrames, cameraHelpers);
        LoadedFrame entry;
        if (frame.quince) {
            entry.quince = std::move(frame.quince);
        } else {
            Tlog::line().markError() << "Error reading HV: " << scanFileReadErrorMessage(kFrameImageError)
                                     << " (key frame " << i << " is left out)" << std::endl;
            entry.quince = std::make_unique<Quince>(TooN::SIM3<double>());
            entry.dropped = true;
            entry.droppedLinks = std::move(frame.droppedLinks);
            dropped.insert(i);
        }
        loaded.push_back(std::move(entry));
        reportProgress(progress, static_cast<std::size_t>(i) + 1, static_cast<std::size_t>(toRead) + 1);
    }
    relinkNeighbours(loaded);

    const std::size_t firstNew = scene.mQuinces.size();
    scene.mQuinces.reserve(firstNew + loaded.size());
    for (LoadedFrame& frame : loaded)
        scene.mQuinces.push_back(frame.quince.release());
    // A dropped frame leaves the graph as a removed one does: the first frame
    // that linked to it takes over its links.
    std::set<int> droppedInScene;
    for (int i : dropped)
        droppedInScene.insert(static_cast<int>(firstNew) + i);
    scene.removeFrame(droppedInScene);
    scene.mBadFrames.assign(dropped.begin(), dropped.end());

    applyMetaData(scene, meta);
    rebuildPlaneClusters(scene, firstNew);
    scene.mSerializationFormat = format;
    *sceneHistory << localTimeStamp() << ": ==== Loaded Scene From File ==== \n\n" << meta.history;
    if (processedFlag != nullptr)
        *processedFlag = meta.processedMarker != 0 || meta.isProcessed;
    reportProgress(progress, 1, 1);
    return true;
}

} // namespace

std::string sceneFormatName(TarnSerializationFormat format)
{
    switch (format) {
    case SerializeHv: return "HV";
    case SerializeIdp: return "IDP";
    case SerializeQlmhv: return "QLMHV";
    case SerializeHvLight: return "HVX";
    default: return "format " + std::to_string(static_cast<int>(format));
    }
}

void serializeScene(Scene& scene, std::ostream* stream, const std::string& path, TarnSerializationFormat format,
                    const SceneSaveOptions& options)
{
    if (isPointCloudExportFormat(format)) {
        // Point-cloud formats are written from the key frames by the export
        // writers, always to the path.
        SceneExportSettings settings;
        settings.outputTransformCode = options.outputTransformCode;
        exportScene(scene, path, format, settings, options.progress, options.cancel);
        return;
    }
    if (!isNativeScanFormat(format))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Neither a scan-file nor an export format", kNotNativeFormat,
                                       std::to_string(static_cast<int>(format)));
    *sceneHistory << localTimeStamp() << ": ==== Serialization into " << sceneFormatName(format) << std::endl;
    const ScanFileMetaData meta = metaDataOf(scene, options);
    if (options.progress != nullptr)
        options.progress->setProgress(0.0f);
    if (stream != nullptr) {
        writeScene(scene, *stream, format, meta, options);
        if (!*stream)
            GS_RAISE_INTERNAL_ERROR("Writing the scan file failed", kStreamWriteFailed);
        return;
    }
    const platform::CrashSafeWriteResult result = platform::writeFileCrashSafe(path, [&](std::ostream& out) {
        writeScene(scene, out, format, meta, options);
        return static_cast<bool>(out);
    });
    if (!result.ok)
        failSaveToFile(path, result);
    Tlog::line() << "Saved the scan (" << scene.mQuinces.size() << " key frames) to " << path << std::endl;
}

QuinceReadResult readQuinceFromStream(std::istream& in, TarnSerializationFormat format, std::int32_t frameIndex,
                                      std::int32_t frameCount, CameraHelperCache& cameraHelpers)
{
    QuinceReadResult result;
    std::vector<std::uint8_t> payload;
    for (;;) {
        const auto header = scanfile::readBlockHeader(in);
        if (!header)
            throw ReadException(kNoFrame);
        if (header->id == scanfile::kBlockKeyFrame) {
            payload = scanfile::readBlockPayload(in, *header);
            break;
        }
        scanfile::skipBlock(in, *header, false);
    }
    if (format == SerializeHvLight)
        payload = scanfile::decipherBlock(payload);

    KeyFrameRecord record;
    try {
        result.sensorSerialNumber = scanfile::decodeKeyFrameRecord(payload, record);
    } catch (const ReadException& e) {
        if (e.code != kFrameImageError)
            throw;
        // A damaged frame is left out; its links, where they still read,
        // go to the frames that linked to it.
        try {
            result.droppedLinks = scanfile::decodeKeyFrameNeighboursUnchecked(payload);
        } catch (const ReadException&) {
            result.droppedLinks.clear();
        }
        return result;
    }
    validateRecord(record, frameIndex, frameCount);
    auto quince = std::make_unique<Quince>(record.pose);
    quince->deserialize(record);
    completeLoadedQuince(*quince, cameraHelpers);
    result.quince = std::move(quince);
    return result;
}

bool deserializeScene(std::istream& stream, Scene& scene, CameraHelperCache& cameraHelpers,
                      BufferAllocator* /*allocator*/, HVCalibration* /*calibration*/, float* /*frameScale*/,
                      bool* processedFlag, ProgressHandler* progress, const CancelFlag* cancel, int frameCap)
{
    int code = kUnspecified;
    lastReadError().clear();
    try {
        return readScene(stream, scene, cameraHelpers, processedFlag, progress, cancel, frameCap);
    } catch (const ReadException& e) {
        code = e.code;
    } catch (const GSUserException& e) {
        // A key frame's own refusal of a record with both resolution flags
        // reaches the caller as it is.
        if (std::strcmp(e.what(), kResolutionMismatch) == 0)
            throw;
        code = kUnspecified;
    } catch (const std::exception&) {
        // Anything else a damaged file sets off (a camera the models refuse,
        // memory running out despite the size checks) is still a file that
        // cannot be read, not a failure of the program.
        code = kUnspecified;
    }
    lastReadError() = scanFileReadErrorMessage(code);
    Tlog::line().markError() << "Error reading HV: " << lastReadError() << std::endl;
    return false;
}

const std::string& lastSceneReadError()
{
    return lastReadError();
}
