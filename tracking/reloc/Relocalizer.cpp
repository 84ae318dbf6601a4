/*
 * Keeps the ring of stored frames and counts the outcomes of the searches. index names the slot
 * being written; its frame is kept only once the ring advances, and until then the next store
 * overwrites it. Tag detection runs in the background under a ticket of slot and store count, and
 * its callback stores tags and advances only while that ticket still matches.
 */
#include "tracking/reloc/Relocalizer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/TimeUtil.h"

namespace {

// Report lines of the relocaliser's internal errors.
constexpr int kFrameCountLine = 88;
constexpr int kFrameIndexLine = 131;
constexpr int kNoQueueLine = 214;
constexpr int kFailedDetectionLine = 241;

} // namespace

Relocalizer::Relocalizer(int frameCount) : clock([] { return TimeUtil::nowMilliseconds(); })
{
    // At least one frame is required: advance divides by the count and lastFrameIndex reads the
    // last element.
    if (frameCount > kMaxFrames || frameCount < 1)
        GS_RAISE_INTERNAL_ERROR("Relocaliser frame count out of range", kFrameCountLine);
    frames = std::vector<RelocFrame>(static_cast<std::size_t>(frameCount));
    storeCounts.assign(static_cast<std::size_t>(frameCount), 0);
}

Relocalizer::~Relocalizer()
{
    // The queue's destructor waits for a running job, whose callback needs
    // the frames and the mutex: it goes first.
    workQueue.reset();
}

void Relocalizer::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    index = 0;
    for (RelocFrame& f : frames)
        f.reset();
    // Detections still on their way belong to frames that are gone.
    for (std::uint64_t& count : storeCounts)
        ++count;
    successCount = 0;
    lastSuccessTime = 0;
}

RelocFrame& Relocalizer::frame(int n)
{
    if (n < 0 || n >= frameCount())
        GS_RAISE_INTERNAL_ERROR("Relocaliser frame index out of range", kFrameIndexLine);
    return frames[static_cast<std::size_t>(n)];
}

int Relocalizer::lastFrameIndex() const
{
    // At index 0 the ring is either fresh or has just wrapped; a complete last slot tells the two
    // apart.
    if (index > 0)
        return index - 1;
    return frames.back().isComplete() ? frameCount() - 1 : -1;
}

// Must not lock, since storeAprilTagDetections calls it with the mutex held. With 50 frames, 49 is
// followed by 0.
void Relocalizer::advance() { index = (index + 1) % frameCount(); }

int Relocalizer::countUsableFrames() const
{
    // Counts complete frames only; unlike frameUsable it ignores the flags of the last search.
    return static_cast<int>(std::count_if(frames.begin(), frames.end(), [](const RelocFrame& f) {
        return f.isComplete();
    }));
}

// Picks the level whose pixel count is nearest to 1200. For 640 x 480, levels 3, 4 and 5 have
// 4800, 1200 and 300 pixels, so it returns 4. On a tie the finer level stays, and an empty image
// gives 0.
int Relocalizer::levelForRelocalisation(CVD::ImageRef size)
{
    int best = 0;
    long long bestDistance = -1;
    for (int level = 0;; ++level) {
        const long long pixels = static_cast<long long>(size.x >> level) * static_cast<long long>(size.y >> level);
        if (pixels <= 0)
            break;
        const long long distance = std::llabs(pixels - 1200);
        if (bestDistance < 0 || distance < bestDistance) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

std::int64_t Relocalizer::finishRelocalisation()
{
    const std::int64_t now = clock();
    // Successes inside the window do not extend it: at 10000, 11500 and 12100 ms the first and
    // third count.
    if (now - lastSuccessTime > 2000) {
        ++successCount;
        lastSuccessTime = now;
    }
    return now;
}

void Relocalizer::recordResult(int code)
{
    // Codes outside the array are ignored, so a new RelocalizationCode also needs a larger
    // counters array.
    if (code >= 0 && code < static_cast<int>(counters.size()))
        ++counters[static_cast<std::size_t>(code)];
}

void Relocalizer::resetStatistics() { counters.fill(0); }

void Relocalizer::logStatistics() const
{
    std::ostringstream line;
    line << "Relocalisation outcomes [";
    for (std::size_t i = 0; i < counters.size(); ++i)
        line << counters[i] << (i + 1 < counters.size() ? " " : "");
    line << "]";
    Tlog::verboseLine() << line.str() << std::endl;
}

void Relocalizer::setTagDetectionQueueFactory(std::function<std::unique_ptr<TagDetectionQueue>()> factory)
{
    queueFactory = std::move(factory);
}

void Relocalizer::queueAprilTagDetection(const ProcessedRGBDImage& frameImage,
                                         const std::shared_ptr<BasicCamera>& camera)
{
    // The queue is created on first use and then kept.
    if (!workQueue) {
        if (!queueFactory)
            GS_RAISE_INTERNAL_ERROR("Background AprilTag detection is not available", kNoQueueLine);
        workQueue = queueFactory();
        if (!workQueue)
            GS_RAISE_INTERNAL_ERROR("Background AprilTag detection is not available", kNoQueueLine);
    }
    // The caller has just written the current slot: a new store of it.
    const std::size_t slot = static_cast<std::size_t>(index);
    // Counting before the ticket is built makes older tickets for this slot stop matching.
    ++storeCounts[slot];
    workQueue->submit(frameImage, camera, TagDetectionTicket{index, storeCounts[slot]}, this);
}

bool Relocalizer::hasPendingDetections() const { return workQueue && workQueue->busyJobs() != 0; }

void Relocalizer::storeAprilTagDetections(const TagDetectionTicket& ticket, const TagDetectionMap& detections,
                                          bool failed)
{
    // The early returns leave index alone, so the slot is written again by the next store.
    if (failed)
        GS_RAISE_INTERNAL_ERROR("Background AprilTag detection failed", kFailedDetectionLine);
    if (detections.empty())
        return;
    const bool someSeenOnce = std::any_of(detections.begin(), detections.end(),
                                          [](const auto& entry) { return entry.second.size() == 1; });
    if (!someSeenOnce)
        return;  // the next store overwrites the slot
    std::lock_guard<std::mutex> lock(mutex);
    // Only the frame the tags were found in may take them: the slot must
    // still be the current one and not have been written again since.
    if (ticket.slot != index || ticket.slot < 0 || ticket.slot >= frameCount() ||
        storeCounts[static_cast<std::size_t>(ticket.slot)] != ticket.storeCount)
        return;
    // These tags later decide in a search with detections whether the frame is eligible; advancing
    // then protects the slot from the next store.
    currentFrame().tags = detections;
    advance();
}

bool Relocalizer::frameUsable(int k) const
{
    // searchLocked rewrites eligible and allowed for each search, so the answer holds only after
    // that and under the mutex.
    const RelocFrame& f = frames[static_cast<std::size_t>(k)];
    return f.isComplete() && f.eligible && f.allowed;
}
