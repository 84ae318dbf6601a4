/*
 * Supplies the shared schedule instances, the out-of-line schedule rules and an OpenGL projection
 * matrix. A custom sequence starts on constant built-in tables, and its setters swap in a caller's
 * table after checking it. The lookups themselves happen in the header, driven by the step its
 * user sets.
 */
#include "scene/MestimatorSettings.h"

#include <array>

#include "core/InternalError.h"

// constinit makes the compiler refuse any initialiser that would have to run at start-up, so other
// static objects can use these schedules in their own constructors.
constinit const MestimatorSettings defaultMestimatorSettings;
constinit const MestimatorSettingsTrack defaultMestimatorSettingsTrack;
constinit const MestimatorSettingsFrame2Frame defaultMestimatorSettingsFrame2Frame;

namespace {

constexpr int kMaxSequenceSteps = 15;
constexpr std::array<double, kMaxSequenceSteps> kDefaultFactorA = {2.4, 2.4, 2.4, 2.4, 2.4, 2.4, 2.4, 2.4,
                                                                  2.4, 2.4, 2.4, 2.4, 2.4, 2.4, 2.4};
constexpr std::array<double, kMaxSequenceSteps> kDefaultCutoffFactor = {3.8, 3.8, 3.8, 3.8, 3.8, 3.8, 3.8, 3.8,
                                                                       3.8, 3.8, 3.8, 3.8, 3.8, 3.8, 3.8};
constexpr std::array<std::int32_t, kMaxSequenceSteps> kDefaultLimitA = {25, 25, 25, 25, 25, 25, 25, 25,
                                                                       25, 25, 25, 25, 25, 25, 25};
constexpr std::array<std::int32_t, kMaxSequenceSteps> kDefaultMinCutoff = {40, 40, 40, 40, 40, 40, 40, 40,
                                                                          40, 40, 40, 40, 40, 40, 40};
constexpr std::array<std::int32_t, kMaxSequenceSteps> kDefaultLimitB = {159, 159, 159, 159, 159, 159, 159, 159,
                                                                       159, 159, 159, 159, 159, 159, 159};
constexpr std::array<std::int32_t, kMaxSequenceSteps> kDefaultMaxCutoff = kDefaultLimitB;

// A count of 0 would turn the last index, count - 1, into 4294967295 once unsigned, and the clamp
// in entry() would no longer limit anything.
template <typename T>
void checkTable(const MestimatorSettingsCustomSequence::Table<T>& table)
{
    if (table.count < 1 || table.values == nullptr)
        GS_RAISE_INTERNAL_ERROR("Robust schedule table without entries", __LINE__);
}

} // namespace

int MestimatorSettingsRelocalization::minCutoff(int level, int iteration, int /*startLevel*/, int endLevel,
                                                int iterations) const
{
    if (level != endLevel)
        return mMinCutoff;
    // Tested before the early-iteration rule, so a run of one iteration already takes the reduced
    // bound. With the default 40 this gives 14 (14.5 truncated).
    if (iteration == iterations - 1)
        return static_cast<int>(static_cast<float>(mMinCutoff) * 0.35f + 0.5f);
    if (iteration <= 1)
        return mMinCutoff;
    // From 40 the bound goes to 20 at iteration 2, 13 at iteration 3 and 10 from iteration 4 on,
    // unless that iteration is the last.
    return mMinCutoff / std::min(iteration, 4);
}

MestimatorSettingsCustomSequence::MestimatorSettingsCustomSequence(int stepCount, int repeats)
{
    if (stepCount < 1 || stepCount > kMaxSequenceSteps)
        GS_RAISE_INTERNAL_ERROR("Robust schedule sequence needs 1 to 15 steps", __LINE__);
    if (repeats < 1)
        GS_RAISE_INTERNAL_ERROR("Robust schedule sequence needs at least one repeat", __LINE__);
    steps = stepCount;
    totalSteps = stepCount * repeats;
    // The built-in tables have 15 entries whatever stepCount is. They have static storage, so
    // these views stay valid for the life of the object.
    mFactorATable = {kMaxSequenceSteps, kDefaultFactorA.data()};
    mCutoffFactorTable = {kMaxSequenceSteps, kDefaultCutoffFactor.data()};
    mLimitATable = {kMaxSequenceSteps, kDefaultLimitA.data()};
    mMinCutoffTable = {kMaxSequenceSteps, kDefaultMinCutoff.data()};
    mLimitBTable = {kMaxSequenceSteps, kDefaultLimitB.data()};
    mMaxCutoffTable = {kMaxSequenceSteps, kDefaultMaxCutoff.data()};
}

void MestimatorSettingsCustomSequence::setMinCutoffTable(Table<std::int32_t> table)
{
    checkTable(table);
    mMinCutoffTable = table;
}

void MestimatorSettingsCustomSequence::setMaxCutoffTable(Table<std::int32_t> table)
{
    checkTable(table);
    mMaxCutoffTable = table;
}

void MestimatorSettingsCustomSequence::setCutoffFactorTable(Table<double> table)
{
    checkTable(table);
    mCutoffFactorTable = table;
}

void makePerspectiveProjection(float left, float right, float bottom, float top, float nearPlane, float farPlane,
                               float* out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0f;
    // left and right, bottom and top, and near and far must differ pairwise, or the divisions
    // below have a zero divisor.
    out[0] = 2.0f * nearPlane / (right - left);
    out[5] = 2.0f * nearPlane / (top - bottom);
    out[8] = (right + left) / (right - left);
    out[9] = (top + bottom) / (top - bottom);
    // Together with out[11] and out[14] this maps depth -near to -1 and -far to 1 after the divide
    // by w. For near 1 and far 3 the entries are -2 and -3: z = -1 gives -1 / 1, and z = -3 gives
    // 3 / 3.
    out[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    out[11] = -1.0f;
    out[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
}
