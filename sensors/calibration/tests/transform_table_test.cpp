/*
 * Checks the table of rigid transforms between numbered components and the search that chains its
 * entries. Setting one entry also stores its inverse, and the search relies on this to walk a
 * chain in either direction. The tests apply the stored rotation and translation to sample points,
 * so composition order and inverses are judged by their effect. Expected matrices come from a
 * quarter turn about z, whose entries are exactly 0, 1 or -1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GSException.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

// Row by row, this maps (x, y, z) to (-y, x, z). It differs from its transpose, so a mix-up of row
// and column order is noticed.
const double kQuarterTurnZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};

// Computes R p + t with the rotation stored row by row: the rotation comes first, then the
// translation.
std::array<double, 3> applyTo(const RigidTransform& t, const std::array<double, 3>& p)
{
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = t.rotation[i * 3] * p[0] + t.rotation[i * 3 + 1] * p[1] + t.rotation[i * 3 + 2] * p[2] +
                 t.translation[i];
    return out;
}

void expectNear(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << "component " << i;
}

} // namespace

TEST(ComponentTransformTable, SetTransformWritesAnEntryAndItsInverse)
{
    ComponentTransformTable table;
    const double t[3] = {10, 0, 0};
    ComponentTransformTable::setTransform(table, 2, 5, kQuarterTurnZ, t, true, 1.0);
    ASSERT_TRUE(table.entry(2, 5).known);
    ASSERT_TRUE(table.entry(5, 2).known);
    EXPECT_EQ(table.entry(2, 5).translation, (std::array<double, 3>{10, 0, 0}));
    EXPECT_EQ(table.entry(5, 2).translation, (std::array<double, 3>{0, 10, 0})); // -(R^T)(10,0,0)
    // Forward then back is the identity.
    const std::array<double, 3> p{1, 2, 3};
    expectNear(applyTo(table.entry(5, 2), applyTo(table.entry(2, 5), p)), p);

    // Column order stores the transpose; the scale multiplies the translation,
    // in single precision for the float form.
    ComponentTransformTable columns;
    ComponentTransformTable::setTransform(columns, 0, 1, kQuarterTurnZ, t, false, 0.001);
    // The input has -1 at index 1 and 1 at index 3. Read in column order these swap places, so
    // index 1 now holds 1.
    EXPECT_EQ(columns.entry(0, 1).rotation[1], 1.0);
    EXPECT_DOUBLE_EQ(columns.entry(0, 1).translation[0], 0.01);
    const float rf[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float tf[3] = {0.1f, 0, 0};
    ComponentTransformTable::setTransform(columns, 3, 4, rf, tf, true, 3.0f);
    // The product is formed in float and then widened. Multiplying in double would give a slightly
    // different number, and this comparison is exact.
    EXPECT_EQ(columns.entry(3, 4).translation[0], double(0.1f * 3.0f));

    // The quarter turn and the translation are passed on purpose: for equal indexes they must be
    // ignored in favour of the identity.
    ComponentTransformTable::setTransform(columns, 6, 6, kQuarterTurnZ, t, true, 1.0);
    EXPECT_TRUE(columns.entry(6, 6).known);
    EXPECT_EQ(columns.entry(6, 6).rotation[1], 0.0) << "a == b is the identity";
}

TEST(HVCalibration, RelativeTransformTakesTheShortestFirstChain)
{
    ComponentTransformTable table;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double t1[3] = {1, 0, 0}, t2[3] = {0, 1, 0};
    // Two chains of equal length lead from 0 to 3, one through 1 and one through 2, so the result
    // depends on the search order alone.
    for (auto [a, b] : {std::pair{0, 1}, {1, 3}, {0, 2}, {2, 3}})
        ComponentTransformTable::setTransform(table, a, b, identity, t1, true, 1.0);
    RigidTransform out;
    ComponentTransformPath path = HVCalibration::relativeTransform(table, 0, 3, out);
    // The count includes both ends, so two steps give 3. The assertion stops the test before
    // unused index slots are read.
    ASSERT_EQ(path.count, 3);
    EXPECT_EQ(path.indexes[0], 0);
    EXPECT_EQ(path.indexes[1], 1) << "index 1 is tried before 2";
    EXPECT_EQ(path.indexes[2], 3);

    // A chain 2 -> 5 -> 6 composes [5][6] after [2][5].
    ComponentTransformTable chain;
    // The two translations differ so that the order of composition matters: the right order moves
    // the origin to (0, 2, 0), the reverse order would move it to (0, 0, 0).
    ComponentTransformTable::setTransform(chain, 2, 5, kQuarterTurnZ, t1, true, 1.0);
    ComponentTransformTable::setTransform(chain, 5, 6, kQuarterTurnZ, t2, true, 1.0);
    path = HVCalibration::relativeTransform(chain, 2, 6, out);
    ASSERT_EQ(path.count, 3);
    EXPECT_EQ(path.indexes[1], 5);
    const std::array<double, 3> p{0.5, -2, 7};
    expectNear(applyTo(out, p), applyTo(chain.entry(5, 6), applyTo(chain.entry(2, 5), p)));
    // And backwards through the inverses.
    path = HVCalibration::relativeTransform(chain, 6, 2, out);
    ASSERT_EQ(path.count, 3);
    expectNear(applyTo(out, applyTo(chain.entry(5, 6), applyTo(chain.entry(2, 5), p))), p);
}

TEST(HVCalibration, RelativeTransformWithoutAChainLeavesTheOutput)
{
    ComponentTransformTable table;
    RigidTransform out;
    out.translation = {9, 9, 9};
    ComponentTransformPath path = HVCalibration::relativeTransform(table, 3, 3, out);
    // A component reaches itself even in an empty table: the path holds one index and the output
    // is overwritten with the identity.
    EXPECT_EQ(path.count, 1);
    EXPECT_EQ(out.translation, (std::array<double, 3>{0, 0, 0}));

    out.translation = {9, 9, 9};
    path = HVCalibration::relativeTransform(table, 0, 4, out);
    // A count of 0 is the sign that no chain exists. The output then keeps its old content, so a
    // caller has to look at the count before using it.
    EXPECT_EQ(path.count, 0);
    EXPECT_EQ(out.translation, (std::array<double, 3>{9, 9, 9}));
    // Index 6 is used as a valid component above, while 7 is outside the table and throws instead
    // of reporting an empty path.
    EXPECT_THROW(HVCalibration::relativeTransform(table, 0, 7, out), GSInternalException);
}

TEST(HVCalibration, RgbToDepthTransformFillsStereoAndTable)
{
    HVCalibration calibration;
    const std::array<double, 9> r = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    // One call has to fill both places, the stereo calibration and table entry [2][5], with the
    // same rotation. The inverse [5][2] comes with it.
    EXPECT_TRUE(calibration.setRgbToDepthTransform(r, {25, 0, 0}));
    EXPECT_EQ(calibration.stereo.rotation, r);
    EXPECT_EQ(calibration.stereo.translation[0], 25.0);
    EXPECT_TRUE(calibration.transforms.entry(2, 5).known);
    EXPECT_EQ(calibration.transforms.entry(2, 5).rotation, r);
    EXPECT_TRUE(calibration.transforms.entry(5, 2).known);
}
