#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "imaging/Image.h"
#include "imaging/kernels/EsmTrackers.h"
#include "imaging/pyramids/SimpleImagePyramid.h"
#include "tracking/align/RobustScale.h"
#include "tracking/reloc/CandidateRanking.h"
#include "tracking/reloc/RelocFrame.h"
#include "tracking/reloc/TagDetectionQueue.h"

class BasicCameraHelper;
class BufferAllocator;
class SensorProperties;
class ThreadPool;

// Why a relocalisation attempt ended; the counters are indexed by it.
enum RelocalizationCode : std::int32_t {
    kRelocFound = 0,
    kRelocTooLittleDepth = 1,
    kRelocNoScoredFrame = 2,
    kRelocNoRefinedCandidate = 3,
    kRelocPoorBestCandidate = 4,
    kRelocAmbiguous = 5,
    kRelocExcludedRatio = 6,
    kRelocAlignmentFailed = 7,
    kRelocVerificationFailed = 8,
    kRelocTagTestFailed = 9,
    kRelocNoUsableFrame = 10,
};

struct RelocalizationResult {
    std::int32_t code = kRelocNoScoredFrame;
    float bestScore = -1.0f;
    float alignmentResidual = -1.0f;
    float validFraction = -1.0f;
    float reprojectionError = -1.0f;
    float tagError = -1.0f;
    std::int32_t tagPointCount = 0;
    TooN::SIM3<double> pose;  // camera relative to the found frame: the caller's pose becomes pose^-1 * P
    std::int32_t bestIndex = -1;
    std::int32_t secondIndex = -1;
};

// A ring of recently tracked frames and the search that finds the current
// camera among them when tracking was lost.
class Relocalizer : public TagDetectionListener {
public:
    static constexpr int kMaxFrames = 128;
    using Clock = std::function<std::int64_t()>;

    // frameCount above 128 (the candidate table) is an internal error.
    explicit Relocalizer(int frameCount);
    ~Relocalizer() override;
    Relocalizer(const Relocalizer&) = delete;
    Relocalizer& operator=(const Relocalizer&) = delete;

    // Empties every slot and the ring position; the counters stay.
    void clear();
    // Slot n; outside 0 .. frameCount - 1 an internal error (the image
    // provider passes indices from the user interface).
    RelocFrame& frame(int n);
    RelocFrame& currentFrame() { return frames[static_cast<std::size_t>(index)]; }
    int frameCount() const { return static_cast<int>(frames.size()); }
    int ringIndex() const { return index; }
    int lastFrameIndex() const;
    void advance();
    int countUsableFrames() const;
    static int levelForRelocalisation(CVD::ImageRef size);

    // Counts successes at most once per 2000 ms; returns the time used.
    std::int64_t finishRelocalisation();
    void recordResult(int code);
    void resetStatistics();
    void logStatistics() const;
    const std::array<std::int32_t, 11>& statistics() const { return counters; }
    // Test hook: the monotonic clock in milliseconds.
    void setClock(Clock clockFunction) { clock = std::move(clockFunction); }

    // Background AprilTag detection of the current slot. Without a queue
    // factory (the detection is not built into this program) queueing is an
    // internal error.
    void setTagDetectionQueueFactory(std::function<std::unique_ptr<TagDetectionQueue>()> factory);
    void queueAprilTagDetection(const ProcessedRGBDImage& frame, const std::shared_ptr<BasicCamera>& camera);
    bool hasPendingDetections() const;
    // Stores the tags into the ticket's slot when the slot still holds the
    // frame they were found in and some tag was seen exactly once; then the
    // ring advances.
    void storeAprilTagDetections(const TagDetectionTicket& ticket, const TagDetectionMap& detections,
                                 bool failed) override;

    // Finds the current frame among the stored ones: the stored frame's index
    // with result.code 0, or -1 with the reason in result.code.
    int relocalize(const SimpleImagePyramid<unsigned short>& intensity,
                   const std::array<CVD::Image<unsigned short>, 10>& depthLevels,
                   const CVD::Image<unsigned short>& fullDepth, unsigned short invalidKey, int level,
                   BasicCameraHelper* cameraHelper, SensorProperties* sensorProperties, const FrameDepthStats& stats,
                   int forcedIndex, const float* invalidFractions, BufferAllocator* allocator,
                   RelocalizationResult& result, ThreadPool* pool, const TagDetectionMap* detections,
                   void* debugOutput = nullptr);

    // Ranking steps, public for the search and its tests.
    void scoreFrames(CVD::EsmEuclidean& tracker, const CVD::Image<unsigned short>& query, int level, int first,
                     int last, ZmssdScore* table, CVD::SubImage<unsigned char>* debug);
    void refineCandidates(const CVD::SubImage<unsigned short>& queryIntensity,
                          const CVD::SubImage<unsigned short>& queryDepth, unsigned short invalidKey,
                          BasicCameraHelper* cameraHelper, SensorProperties* sensorProperties,
                          const FrameDepthStats& stats, ThreadPool* pool, BufferAllocator* allocator, int first,
                          int count, ZmssdScore* table);

    std::mutex mutex;  // guards frames, index and the store counts
    std::int32_t successCount = 0;

private:
    struct QueryImages;
    bool frameUsable(int k) const;
    int searchLocked(const SimpleImagePyramid<unsigned short>& intensity,
                     const std::array<CVD::Image<unsigned short>, 10>& depthLevels,
                     const CVD::Image<unsigned short>& fullDepth, unsigned short invalidKey, int level,
                     BasicCameraHelper* cameraHelper, SensorProperties* sensorProperties, const FrameDepthStats& stats,
                     int forcedIndex, const float* invalidFractions, BufferAllocator* allocator,
                     RelocalizationResult& result, ThreadPool* pool, const TagDetectionMap* detections);

    std::array<std::int32_t, 11> counters{};
    std::array<CVD::EsmEuclidean, 4> trackers;
    std::vector<RelocFrame> frames;
    std::vector<std::uint64_t> storeCounts;
    std::int32_t index = 0;
    std::unique_ptr<TagDetectionQueue> workQueue;
    std::function<std::unique_ptr<TagDetectionQueue>()> queueFactory;
    std::int64_t lastSuccessTime = 0;
    std::vector<float> residualScratch;
    Clock clock;
};
