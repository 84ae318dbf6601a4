#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace playback {

// The order in which a playback plays a recording's frames for as long as
// it is asked to: forth to the last frame, back to the first, forth again,
// and so on, each end frame played once at its turn. Played so, the camera
// walks its path back the way it came and never jumps, so that a scan that
// outlasts its recording keeps tracking; starting over at the first frame
// would move the camera from its last pose to its first in one frame.
//
// The play times keep increasing: each step lasts as long as the recorded
// step it plays, forwards or backwards, so that the recording's timing (and
// any jitter in it) stays as it was. Steps are counted from 0, which plays
// the first frame at its recorded time.
class PlaybackOrder {
public:
    // `recordedTimes`: each frame's recorded time in seconds, increasing.
    // `singleFramePeriod`: how far apart a recording of one frame plays it.
    PlaybackOrder(std::vector<double> recordedTimes, double singleFramePeriod);

    std::size_t frameCount() const { return times_.size(); }
    // The frame that step `step` plays (the recording must have one).
    std::size_t frameAt(std::uint64_t step) const;
    // The play time of step `step`.
    double timeAt(std::uint64_t step) const;
    // The play time of a recorded time on the pass that holds step `step`:
    // for what was recorded between two frames (a depth frame beside its
    // colour frame, a motion sample), mapped as the frame's own time is.
    double playTime(std::uint64_t step, double recordedTime) const;
    // Whether the pass that holds step `step` plays the recording backwards:
    // the step after it then goes back in recorded time, and what moved
    // between the two moves the other way (an angular rate changes its sign).
    bool backwardsAt(std::uint64_t step) const;

private:
    // Steps per pass: from one end frame to the step before the other.
    std::uint64_t stepsPerPass() const { return times_.size() - 1; }

    std::vector<double> times_;
    double singleFramePeriod_;
};

} // namespace playback
