/*
 * Edits one point-to-point measurement and finds finished ones by their UID. Points arrive through
 * addPoint, which fills the start, then the end, and relies on setPoint to store them. Target
 * changes go through setTarget, clearTarget or reset, which keep usesAuxiliaryPoints in step with
 * the two references.
 */
#include "scene/measure/SceneMeasurementSet.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace {

std::string newUidText()
{
    return boost::uuids::to_string(boost::uuids::random_generator()());
}

int endOf(int index) { return index == 0 ? 0 : 1; }

} // namespace

SceneMeasurementPointToPoint::SceneMeasurementPointToPoint() : uid(newUidText()) {}

void SceneMeasurementPointToPoint::setPoint(int index, const std::array<float, 3>& point)
{
    (endOf(index) == 0 ? start : end) = point;
    lastPointIndex = endOf(index);
}

void SceneMeasurementPointToPoint::addPoint(const std::array<float, 3>& point)
{
    if (numPoints >= 2)
        return;
    // A negative count is treated as 0, so the point becomes the start and the count becomes 1.
    const int index = numPoints < 0 ? 0 : numPoints;
    setPoint(index, point);
    numPoints = index + 1;
}

void SceneMeasurementPointToPoint::clearTarget(int index)
{
    primitives[endOf(index)] = MeasurementPrimitiveReference{};
    // The flag depends on both ends: detaching the start leaves it true while the end still has a
    // target.
    updateUsesAuxiliaryPoints();
}

void SceneMeasurementPointToPoint::setTarget(int index, MeasurementTargetType::MeasurementTargetEnum type,
                                             std::int32_t targetIndex)
{
    primitives[endOf(index)] = MeasurementPrimitiveReference{type, targetIndex};
    updateUsesAuxiliaryPoints();
}

// Makes no copy itself; it gives this object a new UID, so call it on the duplicate.
void SceneMeasurementPointToPoint::cloneWithNewUid()
{
    uid = newUidText();
}

void SceneMeasurementPointToPoint::reset()
{
    numPoints = 0;
    lastPointIndex = 1;
    primitives = {};
    usesAuxiliaryPoints = false;
}

void SceneMeasurementPointToPoint::updateUsesAuxiliaryPoints()
{
    usesAuxiliaryPoints = primitives[0].kind != MeasurementTargetType::NONE ||
                          primitives[1].kind != MeasurementTargetType::NONE;
}

int SceneMeasurementSet::indexOfUid(const std::string& uid) const
{
    for (std::size_t row = 0; row < measurements.size(); ++row)
        if (measurements[row] && measurements[row]->uid == uid)
            return static_cast<int>(row);
    return -1;
}
