/*
 * Matches a size in millimetres against a fixed table to find the name, symbol and GeoTIFF code an
 * export states, and words them as one phrase.
 */
#include "scene/io/ExportUnit.h"

#include <cmath>

#include "core/NumberText.h"

namespace {

struct ListedUnit {
    double millimetres;
    const char* name;
    const char* symbol;
    int geoTiffCode;
};

constexpr int kUserDefined = 32767;

constexpr ListedUnit kListed[] = {
    {1.0, "millimetre", "mm", kUserDefined},
    {10.0, "centimetre", "cm", kUserDefined},
    {1000.0, "metre", "m", 9001},
    {25.4, "inch", "in", kUserDefined},
    {304.8, "foot", "ft", 9002},
    {1200000.0 / 3937.0, "US survey foot", "ft(US)", 9003},
};

} // namespace

ExportUnit exportUnitOf(double millimetresPerUnit)
{
    ExportUnit unit;
    unit.metres = millimetresPerUnit / 1000.0;
    // The settings carry the size as a float: a US survey foot arrives as
    // 304.80059814 mm, an international foot as 304.8 exactly.
    for (const ListedUnit& listed : kListed) {
        // The tolerance is relative: at a foot it is about 0.0003 mm, half the 0.0006 mm between
        // the two feet, so 304.80059814 matches the US survey foot alone.
        if (std::fabs(millimetresPerUnit - listed.millimetres) <= 1e-6 * listed.millimetres) {
            unit.name = listed.name;
            unit.symbol = listed.symbol;
            unit.geoTiffCode = listed.geoTiffCode;
            // The table's size replaces the rounded one that came in.
            unit.metres = listed.millimetres / 1000.0;
            return unit;
        }
    }
    unit.name = "unit of " + NumberText::general(millimetresPerUnit, 10) + " mm";
    return unit;
}

std::string exportUnitStatement(const ExportUnit& unit)
{
    return unit.symbol.empty() ? unit.name : unit.name + " (" + unit.symbol + ")";
}
