#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>

#include "imaging/PlaneFitting.h"

// A plane the user picked (normal . x + distance = 0) and the user axis that
// is made to point along its normal (against it when flipped).
struct PlaneConstraint {
    TooN::Vector<3, float> normal = TooN::Zeros;
    float distance = 0.0f;
    std::int32_t axis = -1;
    bool flipped = false;

    // What a stored record must satisfy before it is applied: a unit normal
    // (within 1e-6) and an axis code 0, 1 or 2.
    bool isValid() const;
};

// A picked scene point and the user coordinates it is to have.
struct OriginConstraint {
    TooN::Vector<3, float> globalPoint = TooN::Zeros;
    TooN::Vector<3, float> localOffset = TooN::Zeros;

    // A record of zeros is what a scan without origin stores.
    bool isValid() const;
};

// The geographic anchor of a user frame; plain data, never derived from.
struct UserCoordinateAnchor {
    double latitude = 0.0;
    double longitude = 0.0;
    double height = 0.0;
    bool isLatLong = false;
    std::int32_t epsgCode = -1;  // of latitude and longitude; -1: none given
};

// Everything a user frame holds, as one value (what a scan file stores);
// empty slots are default records, which fail their validity tests.
struct UserCoordinateRecord {
    TooN::SE3<double> pose;
    PlaneConstraint primary;
    PlaneConstraint secondary;
    OriginConstraint origin;
    UserCoordinateAnchor anchor;
};

// The rotation about a x b that carries direction a onto direction b; the
// identity when they are parallel or antiparallel (callers that can meet
// antiparallel directions handle them first).
TooN::Matrix<3, 3, double> rotationBetweenDirections(const TooN::Vector<3, double>& a,
                                                     const TooN::Vector<3, double>& b);

// The coordinate system a user defines on a scan: an origin point and up to
// two plane constraints (primary, then secondary) from which the pose is
// derived after every change. The pose maps user coordinates into scene
// coordinates; its rotation's columns are the user axes. The GUI thread edits
// it while the engine thread saves, loads and exports, so every operation
// takes the mutex - the geographic fields too, since saves read them while
// the editor writes them.
class UserCoordinateSystem {
public:
    UserCoordinateSystem() { reset(); }
    UserCoordinateSystem(const UserCoordinateSystem&) = delete;
    UserCoordinateSystem& operator=(const UserCoordinateSystem&) = delete;

    using GeoAnchor = UserCoordinateAnchor;

    TooN::SE3<double> getPose() const;
    // Stores the pose as given (no recompute). A pose with a non-finite
    // entry is refused with false and an error line.
    bool setTransform(const TooN::SE3<double>& pose);
    bool isRightHanded() const;
    // Any constraint set, or a pose away from the identity.
    bool isActive() const;
    bool hasConstraints() const;

    void setOriginConstraint(const TooN::Vector<3, float>& globalPoint, float localX, float localY, float localZ);
    void setOriginLocalOffset(float localX, float localY, float localZ);
    bool getOriginGlobalPoint(TooN::Vector<3, float>& out) const;
    bool getOriginLocalOffset(TooN::Vector<3, float>& out) const;
    void clearOrigin();

    // For loading: stores the record without recomputing. A secondary that
    // shares the primary's axis or is parallel to it would leave the frame
    // undefined, so it is not stored (false).
    bool setPlaneConstraint(const PlaneConstraint& constraint, bool primary);
    // Fits a plane to the samples and stores it into the slot, keeping the
    // slot's flip. False, with nothing changed, when the fit fails or the new
    // plane is parallel to the other slot's. A secondary without primary or
    // on the primary's axis is an internal error. A primary fitted onto the
    // secondary's axis moves the secondary to the primary's former axis.
    bool setPlaneConstraintFromSamples(const std::vector<TooN::Vector<3, float>>& samples, int axis, bool primary,
                                       std::vector<TooN::Vector<3, float>>& inliers);
    // The robust fit's settings for plane constraints (millimetres), for
    // callers that choose the samples with the same fit.
    RobustPlaneFitSettings planeFitSettings() const;
    bool getPrimaryPlaneConstraint(PlaneConstraint& out) const;
    bool getSecondaryPlaneConstraint(PlaneConstraint& out) const;
    bool hasPlaneConstraint(bool primary) const;
    int getPlaneConstraintAxis(bool primary) const;
    bool isPlaneConstraintFlipped(bool primary) const;
    void togglePlaneConstraintFlip(bool primary);
    bool setPrimaryAxis(int axis);
    bool setSecondaryAxis(int axis);
    void flipHandedness();
    // Back to the identity without constraints; the geographic anchor stays.
    void reset();
    // Derives the pose from the constraints; takes no lock (callers hold the
    // mutex or have the object to themselves while loading).
    void recompute();

    GeoAnchor geoAnchor() const;
    void setGeoAnchor(const GeoAnchor& anchor);

    // Pose and origin read together under the mutex (for drawing).
    struct Snapshot {
        TooN::SE3<double> pose;
        bool hasOrigin = false;
        TooN::Vector<3, double> originGlobalPoint = TooN::Zeros;
    };
    Snapshot snapshot() const;
    UserCoordinateRecord record() const;

    // Held by whoever must keep the system unchanged for a while.
    std::mutex& mutex() const { return mMutex; }

    // Largest number of inliers the plane fit keeps for its final refit.
    std::int32_t maxRefitPoints = 5000;

private:
    std::optional<PlaneConstraint>& slot(bool primary) { return primary ? mPrimary : mSecondary; }
    const std::optional<PlaneConstraint>& slot(bool primary) const { return primary ? mPrimary : mSecondary; }
    void recomputeRotation(bool rightHanded);
    void recomputeTranslation();

    GeoAnchor mGeo;
    TooN::SE3<double> mPose;
    std::optional<OriginConstraint> mOrigin;
    std::optional<PlaneConstraint> mPrimary;
    std::optional<PlaneConstraint> mSecondary;
    mutable std::mutex mMutex;
};
