/*
 * Keeps a pose, constraint flags and a control point consistent between threads by locking mMutex
 * in each method. The mutex is not recursive, so code that holds it through mutex() must not call
 * these methods on the same thread.
 */
#include "ui/geo/UserCoordinateSystem.h"

#include <stdexcept>

#include "sensors/PosePredicates.h"

void UserCoordinateSystem::reset()
{
    std::lock_guard<std::mutex> hold(mMutex);
    mConstraints[0] = mConstraints[1] = mConstraints[2] = false;
    mPose = TooN::SE3<double>();
    mHasControlPoint = false;
}

TooN::SE3<double> UserCoordinateSystem::getPose() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mPose;
}

void UserCoordinateSystem::setPose(const TooN::SE3<double>& pose)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mPose = pose;
}

void UserCoordinateSystem::setConstraint(int index, bool value)
{
    std::lock_guard<std::mutex> hold(mMutex);
    // Valid indices are 0 to 2; -1 or 3 throws before a flag changes, and the guard releases the
    // mutex.
    if (index < 0 || index > 2)
        throw std::out_of_range("User coordinate system has three constraints");
    mConstraints[index] = value;
}

bool UserCoordinateSystem::isSet() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mConstraints[0] || mConstraints[1] || mConstraints[2] || !isIdentityPose(mPose);
}

UserCoordinateSystem::Snapshot UserCoordinateSystem::snapshot() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return Snapshot{mPose, mHasControlPoint, mControlPoint};
}

void UserCoordinateSystem::setControlPoint(const TooN::Vector<3, double>& point)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mControlPoint = point;
    mHasControlPoint = true;
}

void UserCoordinateSystem::clearControlPoint()
{
    std::lock_guard<std::mutex> hold(mMutex);
    // The point keeps its old value; only the flag says whether it counts.
    mHasControlPoint = false;
}
