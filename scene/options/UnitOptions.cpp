/*
 * Holds a fixed table of length units and answers lookups by index or by scale; a miss gives a
 * default UnitType with scale 1.
 */
#include "scene/options/UnitOptions.h"

#include <cmath>

#include "shell/ExceptionReporting.h"

namespace {

// The exact US survey foot is 1200/3937 m; as a float it is 304.80059814453125 mm.
constexpr float kUsSurveyFootMillimetres = static_cast<float>(1200000.0 / 3937.0);
// Feet (304.8) and US survey feet (about 304.8006) lie some 0.0006 apart, so this tolerance
// absorbs float rounding and still tells them apart.
constexpr float kScaleTolerance = 0.0001f;

} // namespace

UnitOptions::UnitOptions(QObject* parent) : QObject(parent)
{
    // The position in this list is the index getUnit() takes, so reordering changes the meaning of
    // indices that callers hold.
    units_ = {
        {tr("mm"), tr("millimetres"), 1.0f},
        {tr("cm"), tr("centimetres"), 10.0f},
        {tr("m"), tr("metres"), 1000.0f},
        {tr("in"), tr("inches"), 25.4f},
        {tr("ft"), tr("feet"), 304.8f},
        {tr("ft"), tr("US survey feet"), kUsSurveyFootMillimetres},
    };
}

UnitType UnitOptions::getUnit(int index) const
{
    if (index < 0 || index >= units_.size())
        return UnitType{};
    return units_.at(index);
}

UnitType UnitOptions::getUnitFromScale(float scale) const
{
    for (const UnitType& unit : units_)
        if (std::fabs(unit.scale - scale) < kScaleTolerance)
            return unit;
    return UnitType{};
}

float UnitOptions::getUnitScale(int index) const
{
    // An index such as -1 gives 1 here, never 0, so callers can divide by the result.
    return getUnit(index).scale;
}

QString UnitOptions::getUnitShortName(int index) const
{
    return getUnit(index).shortName;
}

QString UnitOptions::getUnitLongName(int index) const
{
    return getUnit(index).longName;
}

QStringList UnitOptions::getStringList()
{
    return guardSlot("UnitOptions::getStringList", [&] {
        QStringList names;
        for (const UnitType& unit : units_)
            names.append(unit.longName);
        return names;
    });
}
