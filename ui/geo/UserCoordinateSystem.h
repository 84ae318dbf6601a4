#pragma once

#include <mutex>

#include <TooN/se3.h>

// The coordinate system a user defined on a scan: its pose in scan
// coordinates, three constraint flags and an optional control point (the
// point the user tied the origin to, in scan coordinates). Reader threads and the engine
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
    // Pose and control point read together under the mutex; the point is
    // only meaningful when hasControlPoint is true.
    struct Snapshot {
        TooN::SE3<double> pose;
        bool hasControlPoint = false;
        TooN::Vector<3, double> controlPoint = TooN::Zeros;
    };
    Snapshot snapshot() const;
    void setControlPoint(const TooN::Vector<3, double>& point);
    void clearControlPoint();

    // Held by whoever must keep the system unchanged for a while.
    std::mutex& mutex() const { return mMutex; }

private:
    mutable std::mutex mMutex;
    bool mConstraints[3] = {false, false, false};
    TooN::SE3<double> mPose;
    bool mHasControlPoint = false;
    TooN::Vector<3, double> mControlPoint = TooN::Zeros;
};
