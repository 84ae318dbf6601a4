#pragma once

#include <algorithm>
#include <cstdint>

// Robust (M-estimator) schedule of a least-squares loop: the multiplier of the
// robust residual scale and the lower and upper bounds of the resulting
// residual cutoff, with three further constants carried for other users.
// Subclasses make the bounds depend on the pyramid level and the iteration, so
// that the cutoff tightens as an alignment converges.
//
// The fields are public: the dense alignment reads them directly and the scene
// optimisation sets its own bounds. The constructors only store constants, so
// process-wide instances are complete at load time.
class MestimatorSettings {
public:
    constexpr MestimatorSettings() = default;
    virtual ~MestimatorSettings() = default;

    virtual double factorA() const { return mFactorA; }
    virtual double cutoffFactor() const { return mCutoffFactor; }
    virtual int limitA() const { return mLimitA; }
    // level: the current pyramid level (0 = full resolution); iteration: the
    // 0-based iteration at that level; startLevel and endLevel: the coarsest
    // and finest level of the run; iterations: the iteration count at level.
    virtual int minCutoff(int /*level*/, int /*iteration*/, int /*startLevel*/, int /*endLevel*/,
                          int /*iterations*/) const
    {
        return mMinCutoff;
    }
    virtual int limitB() const { return mLimitB; }
    virtual int maxCutoff(int /*level*/, int /*iteration*/, int /*startLevel*/) const { return mMaxCutoff; }

    double mFactorA = 2.4;
    double mCutoffFactor = 3.8;
    std::int32_t mLimitA = 25;
    std::int32_t mMinCutoff = 40;
    std::int32_t mLimitB = 159;
    std::int32_t mMaxCutoff = 159;
};

// Tracking against key frames: below the start level the lower bound shrinks
// from the third iteration on.
class MestimatorSettingsTrack : public MestimatorSettings {
public:
    constexpr MestimatorSettingsTrack() = default;

    int minCutoff(int level, int iteration, int startLevel, int /*endLevel*/, int /*iterations*/) const override
    {
        if (level == startLevel || iteration <= 1)
            return mMinCutoff;
        return mMinCutoff / std::min(iteration, 4);
    }
};

// Frame-to-frame alignment: the lower bound shrinks on the finest level of a
// run that spans more than one level below its start, and the upper bound
// below the start level.
class MestimatorSettingsFrame2Frame : public MestimatorSettings {
public:
    constexpr MestimatorSettingsFrame2Frame() = default;

    int minCutoff(int level, int iteration, int startLevel, int endLevel, int /*iterations*/) const override
    {
        if (level != endLevel || startLevel - level <= 1)
            return mMinCutoff;
        return mMinCutoff / std::min(iteration + 2, 4);
    }

    int maxCutoff(int level, int /*iteration*/, int startLevel) const override
    {
        if (level == startLevel)
            return mMaxCutoff;
        return static_cast<int>(static_cast<float>(mMaxCutoff) * 0.71f + 0.5f);
    }
};

// Relocalisation and the key-frame check: at the end level the lower bound
// drops to about a third on the last iteration, and otherwise shrinks like the
// tracking schedule.
class MestimatorSettingsRelocalization : public MestimatorSettings {
public:
    constexpr MestimatorSettingsRelocalization() = default;

    int minCutoff(int level, int iteration, int startLevel, int endLevel, int iterations) const override;
};

// A schedule read from tables indexed by the current step, which the user of
// the sequence sets. A step beyond a table takes its last entry. The tables
// are views: whoever sets one keeps its values alive.
class MestimatorSettingsCustomSequence : public MestimatorSettings {
public:
    template <typename T>
    struct Table {
        std::int32_t count = 0;
        const T* values = nullptr;
    };

    // steps 1 to 15 and repeats 1 or more, else an internal error.
    MestimatorSettingsCustomSequence(int steps, int repeats);

    double factorA() const override { return entry(mFactorATable); }
    double cutoffFactor() const override { return entry(mCutoffFactorTable); }
    int limitA() const override { return entry(mLimitATable); }
    int minCutoff(int, int, int, int, int) const override { return entry(mMinCutoffTable); }
    int limitB() const override { return entry(mLimitBTable); }
    int maxCutoff(int, int, int) const override { return entry(mMaxCutoffTable); }

    // A table without entries would be read past its end: refused with an
    // internal error, the old table stays.
    void setMinCutoffTable(Table<std::int32_t> table);
    void setMaxCutoffTable(Table<std::int32_t> table);
    void setCutoffFactorTable(Table<double> table);

    std::int32_t step = 0;
    std::int32_t steps = 0;
    std::int32_t totalSteps = 0;
    Table<double> mFactorATable;
    Table<double> mCutoffFactorTable;
    Table<std::int32_t> mLimitATable;
    Table<std::int32_t> mMinCutoffTable;
    Table<std::int32_t> mLimitBTable;
    Table<std::int32_t> mMaxCutoffTable;

private:
    template <typename T>
    T entry(const Table<T>& table) const
    {
        // Compared as unsigned, so a negative step also takes the last entry.
        const auto last = static_cast<std::uint32_t>(table.count - 1);
        return table.values[std::min(static_cast<std::uint32_t>(step), last)];
    }
};

// The process-wide schedules: the default an alignment configuration points
// to, the key-frame tracking schedule and the frame-to-frame schedule. They
// only hold constants and are complete before any code runs.
extern const MestimatorSettings defaultMestimatorSettings;
extern const MestimatorSettingsTrack defaultMestimatorSettingsTrack;
extern const MestimatorSettingsFrame2Frame defaultMestimatorSettingsFrame2Frame;

// The OpenGL frustum matrix of (left, right, bottom, top, near, far) in
// column-major order into out[16].
void makePerspectiveProjection(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                               float* out);
