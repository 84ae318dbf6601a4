#pragma once

// AprilTag detection during scanning: a small background queue with its own
// thread pool. The engine hands it copies of selected frames with the key
// frame they belong to; a worker detects the tags, measures the depth at
// their corners and leaves the results in a finished list that the engine
// drains after every frame. The relocaliser's queue is the same class behind
// its two-call interface.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <TooN/sim3.h>

#include "capture/FrameRecords.h"
#include "scene/tags/TagObservation.h"
#include "tracking/reloc/TagDetectionQueue.h"

class BasicCamera;
class OneTimeBarrier;
class Quince;
class ThreadPool;

namespace april_tag_lines {
inline constexpr int kHighResGrey = 402;
} // namespace april_tag_lines

struct AprilTagJob {
    ProcessedRGBDImage frame;
    // The frame's pose relative to the key frame.
    TooN::SIM3<double> pose;
    Quince* keyFrame = nullptr;
    std::shared_ptr<BasicCamera> camera;
    int pauseMicroseconds = 500000;
    // Kept for the consumer, which compares it with the scene's key frames.
    Quince* consumerKeyFrame = nullptr;
    // Called on the worker with every finished result, with the ticket.
    TagDetectionListener* listener = nullptr;
    TagDetectionTicket ticket;
    bool requireDepth = true;
    bool fillDepthHoles = false;
    // Both positive: detect in the high-resolution grey image, halved until
    // it is at most maxDetectionWidth wide.
    int maxDetectionWidth = 0;
    int maxDetectionHeight = 0;
};

struct AprilTagJobResult {
    AprilTagJob job;
    std::map<int, std::vector<TagObservation>> tags;
    int reserved = 0;
    // The detection threw; the failure was logged and the map is empty.
    bool failed = false;
    // High-resolution detection was asked for but the frame's colour could
    // not be registered: the depth-sized grey image was searched instead.
    bool highResUnavailable = false;
};

class AprilTagActiveDetector : public TagDetectionQueue {
public:
    // Must be made on the thread that will own its pool (the engine's
    // per-frame thread); starts the workers at once.
    AprilTagActiveDetector(std::uint64_t workerCount, std::uint64_t capacity);
    ~AprilTagActiveDetector() override;
    AprilTagActiveDetector(const AprilTagActiveDetector&) = delete;
    AprilTagActiveDetector& operator=(const AprilTagActiveDetector&) = delete;

    // Queues a copy while at most `capacity` jobs are pending (so capacity + 1
    // can wait); false, dropping nothing queued, otherwise.
    bool submit(const AprilTagJob& job);
    bool hasResults();
    std::size_t pendingCount();
    int busyCount();
    // Blocks until a result exists; call after hasResults.
    AprilTagJobResult takeResult();
    // Waits for the running jobs, then stops the workers.
    void stopWorkers();
    // Stops, drops both queues and starts the workers again.
    void clear();

    // The relocaliser's interface: a detection of a stored frame with its
    // settings (pause 0.2 s, depth not required), reported to the listener.
    bool submit(const ProcessedRGBDImage& frame, const std::shared_ptr<BasicCamera>& camera,
                const TagDetectionTicket& ticket, TagDetectionListener* listener) override;
    int busyJobs() const override;

    // Maps a detection-image position to the depth image (pixel centres on
    // integers); false when it falls outside (0, size - 1.01] either way.
    static bool depthImagePoint(float x, float y, CVD::ImageRef detectionSize, CVD::ImageRef depthSize, float& xOut,
                                float& yOut);
    // The detection of one frame; usable without the queue.
    static AprilTagJobResult detectAprilTags(ThreadPool* pool, const AprilTagJob& job);

private:
    void startWorkers(std::uint64_t count);
    void workerLoop();
    // Logs each text once in this detector's life (one scan).
    void reportOnce(const std::string& text);

    mutable std::mutex mutex_;
    std::unique_ptr<ThreadPool> pool_;
    std::vector<std::unique_ptr<OneTimeBarrier>> barriers_;
    std::condition_variable workAvailable_;
    std::condition_variable resultAvailable_;
    bool stopping_ = false;
    std::uint64_t workerCount_;
    std::uint64_t capacity_;
    std::deque<AprilTagJob> pending_;
    int inProgress_ = 0;
    std::deque<AprilTagJobResult> finished_;
    std::mutex reportedMutex_;
    std::set<std::string> reported_;
};
