#pragma once

#include <mutex>

#include <TooN/se3.h>

// The coordinate system a user defined on a scan: its pose in scan
// coordinates and three constraint flags. Reader threads and the engine
// reach it at the same time, so every access takes its mutex.
class UserCoordinateSystem {
public:
    UserCoordinateSystem() = default;
    UserCoordinateSystem(const UserCoordinateSystem&) = delete;
    UserCoordinateSystem& operator=(const UserCoordinateSystem&) = delete;

    // Clears the flags and sets the pose to the identity.
    void reset();
    TooN::SE3<double> getPose() const;
    void setPose(const TooN::SE3<double>& pose);
    void setConstraint(int index, bool value);
    // A constraint flag set, or a pose away from the identity.
    bool isSet() const;

    // Held by whoever must keep the system unchanged for a while.
    std::mutex& mutex() const { return mMutex; }

private:
    mutable std::mutex mMutex;
    bool mConstraints[3] = {false, false, false};
    TooN::SE3<double> mPose;
};
