/*
 * Checks when a user coordinate system counts as set: through a constraint, or through a pose that
 * differs from the identity by more than the tolerances, until reset() clears both.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/geo/UserCoordinateSystem.h"

TEST(UserCoordinateSystem, SetByAConstraintOrAPoseAwayFromTheIdentity)
{
    UserCoordinateSystem system;
    EXPECT_FALSE(system.isSet());
    // Within the tolerances (translation 0.001, rotation 1e-4) it is still the identity.
    system.setPose(TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.0005, 0.0, 0.0)));
    EXPECT_FALSE(system.isSet());
    system.setPose(TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(0.002, 0.0, 0.0)));
    EXPECT_TRUE(system.isSet());
    EXPECT_DOUBLE_EQ(system.getPose().get_translation()[0], 0.002);
    system.reset();
    EXPECT_FALSE(system.isSet());
    // A constraint is enough by itself, with the pose still the identity. Index 2 is accepted,
    // while 3 throws.
    system.setConstraint(2, true);
    EXPECT_TRUE(system.isSet());
    system.reset();
    EXPECT_FALSE(system.isSet());
    EXPECT_THROW(system.setConstraint(3, true), std::out_of_range);
}
