/*
 * Integrates angular rates into a history of orientations and answers which rotation held at a
 * given time. addSample() filters each rate, steps the current orientation and appends one entry
 * to samples_ and one to orientations_, so an index means the same moment in both. rotationAt()
 * has findPair() locate the samples around the requested time and interpolates between their
 * orientations. The caller's cache carries that pair and its rotations from one query to the next.
 * Strictly increasing timestamps underlie both the search and the interpolation.
 */
#include "drivers/ImuHistory.h"

#include <cmath>
#include <limits>

#include "core/InternalError.h"

namespace sensors {

namespace {

using Vec3 = TooN::Vector<3, double>;
using Mat3 = TooN::Matrix<3, 3, double>;

Vec3 toVector(const std::array<double, 3>& v) { return TooN::makeVector(v[0], v[1], v[2]); }
std::array<double, 3> toArray(const Vec3& v) { return {v[0], v[1], v[2]}; }

std::array<double, 9> toArray(const Mat3& m)
{
    std::array<double, 9> out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = m(i, j);
    return out;
}

Mat3 toMatrix(const std::array<double, 9>& a)
{
    Mat3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = a[i * 3 + j];
    return m;
}

// Gram-Schmidt over the rows, so that rounding does not pile up over
// thousands of integration steps.
Mat3 orthonormaliseRows(Mat3 m)
{
    m[0] = TooN::unit(m[0]);
    m[1] -= m[0] * (m[0] * m[1]);
    m[1] = TooN::unit(m[1]);
    m[2] -= m[0] * (m[0] * m[2]);
    m[2] -= m[1] * (m[1] * m[2]);
    m[2] = TooN::unit(m[2]);
    return m;
}

// The 32-bit limit corresponds to about 35.8 minutes in microseconds; anything further away is
// reported as that limit.
std::int32_t saturatedDistance(std::int64_t distance)
{
    // The distance is negative here; one that leaves 32 bits must not wrap
    // into a positive (or success) code.
    if (distance < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(distance);
}

} // namespace

ImuHistory::ImuHistory()
{
    // Matches the length the history may reach before addSample() trims it.
    samples_.reserve(kCapacity * 3 / 2);
    orientations_.reserve(kCapacity * 3 / 2);
}

void ImuHistory::addSample(const double rate[3], std::int64_t t, cameraDrivers::FrameInfo::TimestampDomain)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t dtUs = t - lastTimestampUs_;
    // Dropping repeated and older timestamps keeps the history strictly increasing, which the
    // binary search needs and which keeps the span in rotationAt() above zero.
    if (dtUs <= 0)
        return;
    const Vec3 measured = TooN::makeVector(rate[0], rate[1], rate[2]);
    samples_.push_back({{rate[0], rate[1], rate[2]}, t});
    // A last timestamp of 0 marks an empty history: there is no interval to integrate over, and
    // the filter takes the first rate as its starting value.
    if (lastTimestampUs_ == 0) {
        // The first step assumes 5 ms.
        const Vec3 increment = measured / 200.0;
        currentOrientation_ = TooN::SO3<double>::exp(increment);
        orientations_.push_back(toArray(increment));
        filteredRate_ = {rate[0], rate[1], rate[2]};
        const double deviation = std::sqrt(1000.0) * kRateNoise;
        rateVariance_ = deviation * deviation;
    } else {
        const double dt = static_cast<double>(dtUs) / 1000000.0;
        // One-dimensional Kalman step shared by the three axes. Measurement variance grows as the
        // interval shrinks: at dt = 0.005 s it is 200 * kRateNoise squared. The predicted variance
        // p gains (4 * 0.005) squared = 0.0004, and the gain k moves the old rate towards the
        // measured one by p / (p + r).
        const double measurementDeviation = std::sqrt(1.0 / dt) * kRateNoise;
        const double r = measurementDeviation * measurementDeviation;
        const double p = (4.0 * dt) * (4.0 * dt) + rateVariance_;
        const double k = p / (p + r);
        const Vec3 previous = toVector(filteredRate_);
        const Vec3 filtered = previous + k * (measured - previous);
        filteredRate_ = toArray(filtered);
        rateVariance_ = p - p * k;
        // The first half of the interval turns at the previous filtered rate and the second half
        // at the new one. Increments multiply on the right, the same order rotationAt() uses when
        // it interpolates.
        const Mat3 stepped = currentOrientation_.get_matrix() *
                             TooN::SO3<double>::exp(previous * (dt / 2)).get_matrix() *
                             TooN::SO3<double>::exp(filtered * (dt / 2)).get_matrix();
        currentOrientation_ = TooN::SO3<double>(orthonormaliseRows(stepped));
        orientations_.push_back(toArray(currentOrientation_.ln()));
    }
    // Trimming in batches avoids shifting the vectors on each sample: with a kCapacity of 1000,
    // the 1501st entry triggers a cut to the newest 1000. Both vectors must lose the same number
    // of entries to stay aligned.
    if (samples_.size() > kCapacity * 3 / 2) {
        samples_.erase(samples_.begin(), samples_.end() - kCapacity);
        orientations_.erase(orientations_.begin(), orientations_.end() - kCapacity);
    }
    lastTimestampUs_ = t;
}

// Both ends count as inside, so a time exactly on a sample shared by two pairs keeps the cached
// pair. The indices must already be valid.
bool ImuHistory::brackets(std::int64_t t, const ImuInterpolationCache& c) const
{
    return samples_[c.i0].timestampUs <= t && t <= samples_[c.i1].timestampUs;
}

// Binary search that keeps the sample at lower no later than t and narrows until the two indices
// are neighbours. The caller must pass bounds that enclose t, with lower below upper.
void ImuHistory::search(std::int64_t t, std::int32_t lower, std::int32_t upper, ImuInterpolationCache& cache) const
{
    while (upper - lower > 1) {
        const std::int32_t middle = lower + (upper - lower) / 2;
        if (t < samples_[middle].timestampUs)
            upper = middle;
        else
            lower = middle;
    }
    cache.i0 = lower;
    cache.i1 = upper;
}

// Returns true only when the cached pair still encloses t, which lets the caller reuse the
// rotations stored with it. False means that they must be computed again, even if a pair was
// found.
bool ImuHistory::findPair(std::int64_t t, ImuInterpolationCache& cache) const
{
    const auto n = static_cast<std::int32_t>(samples_.size());
    if (n <= 1) {
        cache.i0 = cache.i1 = -1;
        return false;
    }
    if (t < samples_.front().timestampUs) {
        cache.i0 = cache.i1 = 0;
        return false;
    }
    if (t > samples_.back().timestampUs) {
        cache.i0 = cache.i1 = n - 1;
        return false;
    }
    // A pair from before a trim may point past the history: search afresh.
    if (cache.i0 < 0 || cache.i1 < 0 || (cache.i0 < 1 && cache.i1 < 1) || cache.i0 >= n || cache.i1 >= n) {
        search(t, 0, n - 1, cache);
        return false;
    }
    if (cache.i0 >= cache.i1)
        GS_RAISE_INTERNAL_ERROR("IMU interpolation cache out of order", 180);
    if (brackets(t, cache))
        return true;
    // Queries that move forward in time often need just the next pair, so that one is tried before
    // searching the rest; the branch below does the same backwards.
    if (t > samples_[cache.i1].timestampUs && cache.i1 < n - 1) {
        ++cache.i0;
        ++cache.i1;
        if (!brackets(t, cache))
            search(t, cache.i0, n - 1, cache);
        return false;
    }
    if (t < samples_[cache.i0].timestampUs && cache.i0 > 0) {
        --cache.i0;
        --cache.i1;
        if (!brackets(t, cache))
            search(t, 0, cache.i1, cache);
        return false;
    }
    search(t, cache.i0, cache.i1, cache);
    return false;
}

// Returns 0 on success, 1 with fewer than two samples and 3 without a usable pair. A time outside
// the history gives the negative distance in microseconds to the nearest end, so 250 us too early
// or too late yields -250. The output is written only on success.
std::int32_t ImuHistory::rotationAt(std::int64_t t, ImuInterpolationCache& cache, std::array<double, 9>& out)
{
    if (samples_.size() < 2)
        return 1;
    if (t < samples_.front().timestampUs)
        return saturatedDistance(t - samples_.front().timestampUs);
    if (t > samples_.back().timestampUs)
        return saturatedDistance(samples_.back().timestampUs - t);

    const bool reusable = findPair(t, cache);
    if (cache.i0 < 0 || cache.i1 < 0)
        return 3;
    if (cache.i0 == cache.i1) {
        out = toArray(TooN::SO3<double>::exp(toVector(orientations_[cache.i0])).get_matrix());
        return 0;
    }
    if (!reusable) {
        const TooN::SO3<double> r0 = TooN::SO3<double>::exp(toVector(orientations_[cache.i0]));
        const TooN::SO3<double> r1 = TooN::SO3<double>::exp(toVector(orientations_[cache.i1]));
        cache.startRotation = toArray(r0.get_matrix());
        cache.deltaRotation = toArray((r0.inverse() * r1).ln());
    }
    const std::int64_t t0 = samples_[cache.i0].timestampUs;
    const std::int64_t span = samples_[cache.i1].timestampUs - t0;
    // With samples at 1000 and 6000 us, a query at 2000 us gives h = 0.2, so a fifth of the
    // relative rotation is applied to the start rotation. At h = 1 the result is the later
    // sample's orientation.
    const double h = static_cast<double>(t - t0) / static_cast<double>(span);
    const Mat3 rotation =
        toMatrix(cache.startRotation) * TooN::SO3<double>::exp(h * toVector(cache.deltaRotation)).get_matrix();
    out = toArray(rotation);
    return 0;
}

std::shared_ptr<ImuHistory> ImuHistoryMap::ensure(std::uint64_t key)
{
    // Indexing inserts an empty pointer for a new key, which is then filled. The returned pointer
    // shares ownership, so the history outlives its map entry while a caller holds it.
    auto& entry = (*this)[key];
    if (!entry)
        entry = std::make_shared<ImuHistory>();
    return entry;
}

} // namespace sensors
