#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <TooN/so3.h>

#include "drivers/CameraDriver.h"
#include "drivers/ImuIntrinsics.h"

namespace sensors {

struct ImuSample {
    std::array<double, 3> rate{}; // radians per second
    std::int64_t timestampUs = 0;
};

// A reader's memory of the last bracketing pair, so that consecutive queries
// cost constant time.
struct ImuInterpolationCache {
    std::int32_t i0 = -1;
    std::int32_t i1 = -1;
    std::array<double, 3> deltaRotation{};
    std::array<double, 9> startRotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Integrates gyroscope samples into a device orientation over time: a
// bounded, time-ordered history of samples and integrated orientations
// (rotation vectors) with interpolation at any time inside it.
// addSample locks by itself; readers hold lock()/unlock() around rotationAt.
class ImuHistory {
public:
    static constexpr std::size_t kCapacity = 12000;
    static constexpr double kRateNoise = 0.00016968;

    ImuHistory();

    // Drops samples not newer than the latest; the domain is not used.
    void addSample(const double rate[3], std::int64_t timestampUs, cameraDrivers::FrameInfo::TimestampDomain domain);

    // 0 success (`out` row-major); 1 fewer than two samples; 3 no bracketing
    // pair; negative: how far (microseconds) the time lies outside the
    // history, saturated at the most negative 32-bit value. A cache whose
    // first index is not below its second is an internal error.
    std::int32_t rotationAt(std::int64_t timestampUs, ImuInterpolationCache& cache, std::array<double, 9>& out);

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    // Under lock(): the history itself.
    const std::vector<ImuSample>& samples() const { return samples_; }
    const std::vector<std::array<double, 3>>& orientations() const { return orientations_; }

    ImuIntrinsics gyroIntrinsics{};
    ImuIntrinsics accelIntrinsics{};

private:
    bool findPair(std::int64_t t, ImuInterpolationCache& cache) const;
    void search(std::int64_t t, std::int32_t lower, std::int32_t upper, ImuInterpolationCache& cache) const;
    bool brackets(std::int64_t t, const ImuInterpolationCache& cache) const;

    std::vector<ImuSample> samples_;
    std::vector<std::array<double, 3>> orientations_;
    TooN::SO3<double> currentOrientation_;
    std::int64_t lastTimestampUs_ = 0;
    std::array<double, 3> filteredRate_{};
    double rateVariance_ = 0.0;
    std::mutex mutex_;
};

// One history per IMU source key.
class ImuHistoryMap : public std::map<std::uint64_t, std::shared_ptr<ImuHistory>> {
public:
    // The key's history, created empty when there is none.
    std::shared_ptr<ImuHistory> ensure(std::uint64_t key);
};

} // namespace sensors
