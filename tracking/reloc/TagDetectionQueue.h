#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "scene/tags/TagObservation.h"

class BasicCamera;
class ProcessedRGBDImage;

using TagDetectionMap = std::map<int, std::vector<TagObservation>>;

// Which ring slot a background detection belongs to, and which store of that
// slot: a slot written again since the job was queued no longer holds the
// frame the tags were found in.
struct TagDetectionTicket {
    int slot = -1;
    std::uint64_t storeCount = 0;
};

// Receives the result of a background detection on the queue's thread.
class TagDetectionListener {
public:
    virtual ~TagDetectionListener() = default;
    // failed: the detection itself failed (the map is then empty).
    virtual void storeAprilTagDetections(const TagDetectionTicket& ticket, const TagDetectionMap& detections,
                                         bool failed) = 0;
};

// The background AprilTag detection the relocaliser hands its stored frames
// to. An implementation copies what it needs of the frame in submit, runs the
// detection on its own thread and calls the listener once per accepted job;
// its destructor waits for a running job and drops the queued ones, so no
// callback arrives afterwards.
class TagDetectionQueue {
public:
    virtual ~TagDetectionQueue() = default;
    // Queues a detection of `frame` for the ticket; false when not queued.
    virtual bool submit(const ProcessedRGBDImage& frame, const std::shared_ptr<BasicCamera>& camera,
                        const TagDetectionTicket& ticket, TagDetectionListener* listener) = 0;
    // Jobs queued or running.
    virtual int busyJobs() const = 0;
};
