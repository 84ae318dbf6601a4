#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/measure/MeasurementTargetType.h"

// What an end of a measurement is attached to: a MeasurementTargetType value
// (0 none; 2 plane and 3 cylinder are the primitive kinds) and the target's
// index (-1 none).
struct MeasurementPrimitiveReference {
    std::int32_t kind = MeasurementTargetType::NONE;
    std::int32_t id = -1;
};

// A point-to-point measurement of a scan: its ends in scan coordinates
// (millimetres), the auxiliary ends it shows instead while an end is attached
// to a target, and the display state the scene view reads (visibility, and
// per end whether its label is hidden behind the surface and whether that
// just changed). numPoints is 0 (not set), 1 (incomplete) or 2 (complete);
// of the operations below only addPoint and reset change it.
struct SceneMeasurementPointToPoint {
    // Visible, no points, no targets, the end point set last 1 and a fresh UID.
    SceneMeasurementPointToPoint();

    bool visible = true;
    std::int32_t numPoints = 0;
    std::int32_t lastPointIndex = 1;
    std::array<float, 3> start{};
    std::array<float, 3> end{};
    std::array<float, 3> auxiliaryStart{};
    std::array<float, 3> auxiliaryEnd{};
    // True while either end has a target.
    bool usesAuxiliaryPoints = false;
    std::array<bool, 2> endHidden{false, false};
    std::array<bool, 2> endChanged{false, false};
    // The target of each end (start, end).
    std::array<MeasurementPrimitiveReference, 2> primitives{};
    std::string caption;  // UTF-8; empty until the user names it
    // Bytes a newer writer attached; kept and stored again unread.
    std::vector<std::uint8_t> extraBytes;
    std::string uid;  // text of a random UUID

    const std::array<float, 3>& endPoint(int index) const { return index == 0 ? start : end; }

    // Stores the point as start (index 0) or end (any other index) and
    // remembers it as the end set last; the count stays as it is.
    void setPoint(int index, const std::array<float, 3>& point);
    // Places the next point (start, then end) and counts it; with both ends
    // placed it changes nothing.
    void addPoint(const std::array<float, 3>& point);
    // Detaches an end (0 start, any other index the end) from its target.
    void clearTarget(int index);
    void setTarget(int index, MeasurementTargetType::MeasurementTargetEnum type, std::int32_t targetIndex);
    // A duplicate must not share its original's identity.
    void cloneWithNewUid();
    // No points and no targets; points, caption and UID are kept.
    void reset();
    bool isComplete() const { return numPoints >= 2; }

private:
    void updateUsesAuxiliaryPoints();
};

// The point-to-point measurements of a scan: the one being placed with the
// point currently under the cursor, the finished ones, and which of them is
// selected (-1 = none).
struct SceneMeasurementSet {
    SceneMeasurementPointToPoint inProgress;
    std::array<float, 3> currentPoint{};
    std::vector<std::shared_ptr<SceneMeasurementPointToPoint>> measurements;
    int selectedIndex = -1;

    // The first row whose UID has the same bytes; -1 when none.
    int indexOfUid(const std::string& uid) const;
};
