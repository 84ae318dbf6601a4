#include "drivers/playback/PlaybackOrder.h"

#include <utility>

namespace playback {

PlaybackOrder::PlaybackOrder(std::vector<double> recordedTimes, double singleFramePeriod)
    : times_(std::move(recordedTimes)), singleFramePeriod_(singleFramePeriod)
{
}

std::size_t PlaybackOrder::frameAt(std::uint64_t step) const
{
    if (times_.size() < 2)
        return 0;
    const std::uint64_t pass = step / stepsPerPass();
    const std::uint64_t within = step % stepsPerPass();
    return static_cast<std::size_t>(pass % 2 == 0 ? within : stepsPerPass() - within);
}

double PlaybackOrder::timeAt(std::uint64_t step) const
{
    return playTime(step, times_[frameAt(step)]);
}

double PlaybackOrder::playTime(std::uint64_t step, double recordedTime) const
{
    if (times_.size() < 2)
        return recordedTime + static_cast<double>(step) * singleFramePeriod_;
    // Pass p runs forwards for even p, from the first frame at
    // first + p * span; an odd pass runs backwards from the last frame at
    // first + p * span, reaching the first frame at first + (p + 1) * span.
    // Both hold the turning frame at the same time, so the times meet.
    const double first = times_.front();
    const double span = times_.back() - first;
    const double pass = static_cast<double>(step / stepsPerPass());
    return backwardsAt(step) ? first + (pass + 1.0) * span - (recordedTime - first) : recordedTime + pass * span;
}

bool PlaybackOrder::backwardsAt(std::uint64_t step) const
{
    return times_.size() >= 2 && (step / stepsPerPass()) % 2 == 1;
}

} // namespace playback
