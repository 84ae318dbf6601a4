#pragma once

#include <string>

// The length unit of an export as the files state it. Files leave the
// program whatever its language, so the names are fixed English ones; the
// unit is known by its size alone (millimetres per unit), as the export
// settings carry it.
struct ExportUnit {
    std::string name;    // "millimetre", "metre", ...; for an unlisted size "unit of <n> mm"
    std::string symbol;  // "mm", "m", "ft", "ft(US)", ...; empty for an unlisted size
    double metres = 0.001;  // metres per unit
    // The GeoTIFF linear-unit code (9001 metre, 9002 foot, 9003 US survey
    // foot), or 32767 (user-defined, sized by `metres`) for the others.
    int geoTiffCode = 32767;
};

// The unit whose size is within a millionth of `millimetresPerUnit`
// (millimetres, centimetres, metres, inches, feet, US survey feet); an
// unlisted size gives a unit of that size.
ExportUnit exportUnitOf(double millimetresPerUnit);

// "<name> (<symbol>)", or the name alone: how the text formats state it.
std::string exportUnitStatement(const ExportUnit& unit);
