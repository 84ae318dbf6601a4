#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "drivers/realsense/rs/RsApi.h"

namespace rs {

// What a full frame queue does with a new set.
enum class QueueOverflow {
    // The oldest set makes room: a live camera cannot wait, and the consumer
    // wants the newest frames.
    DropOldest,
    // The producer waits until the consumer takes a set: a recording played
    // without its clock loses no frame.
    WaitForRoom,
};

// Frame sets waiting for the consumer.
class FrameQueue {
public:
    explicit FrameQueue(std::size_t capacity, QueueOverflow overflow = QueueOverflow::DropOldest)
        : capacity_(capacity == 0 ? 1 : capacity), overflow_(overflow)
    {
    }

    std::size_t capacity() const { return capacity_; }
    QueueOverflow overflow() const { return overflow_; }
    // With WaitForRoom, blocks while the queue is full and open. A closed
    // queue drops the set.
    void enqueue(FrameSet set);
    // Throws Error when no set arrives within the time-out.
    FrameSet waitForFrame(int timeoutMs);
    // Releases producers waiting for room and drops every later set, so that
    // a consumer that stops reading never leaves a producer blocked.
    void close();

private:
    const std::size_t capacity_;
    const QueueOverflow overflow_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable room_;
    std::deque<FrameSet> sets_;
    bool closed_ = false;
};

// Groups the frames of several streams into sets by time stamp and delivers
// them into a queue. A set is complete once it holds one frame of every
// stream seen so far; a frame too far in time from the pending set, or of a
// stream the set already holds, sends the pending set on as it is.
class AsyncSyncer {
public:
    explicit AsyncSyncer(std::shared_ptr<FrameQueue> output) : output_(std::move(output)) {}

    // A stream the sets are to hold from the start, before its first frame.
    void expect(const StreamProfile& profile);
    // Safe to call from several sensor threads.
    void process(Frame frame);

private:
    static int streamKey(const Frame& frame);
    void flushLocked();

    std::shared_ptr<FrameQueue> output_;
    std::mutex mutex_;
    std::set<int> seenStreams_;
    std::map<int, Frame> pending_;
    double pendingTimeMs_ = 0;
};

} // namespace rs
