#pragma once

#include <array>
#include <string>

// Vocabulary tables shared by the annotation, save-state and calibration code.
// They are filled before main and never change, so any thread reads them
// without a lock.

// The names of the annotation field types (annotationFieldTypeNames, by the
// value of AnnotationFieldType::AnnotationFieldEnum; entry 9 empty) and of the
// annotation type codes (annotationTypeNames, 0 None ... 7 CoordLatLong; not
// the values of AnnotationType::AnnotationTypeEnum) live with the annotation
// records, which the scene below this program uses too.
#include "scene/annotations/SceneAnnotation.h"

// Entry i holds (i - 255) / 255.0, so a value v in -255 ... 256 converts at
// entry 255 + v and an unsigned byte b becomes b / 255 with one table load.
constexpr std::array<double, 512> makeByteToUnitDoubleTable()
{
    std::array<double, 512> table{};
    for (int i = 0; i < 512; ++i)
        table[i] = static_cast<double>(i - 255) / 255.0;
    return table;
}

inline constexpr std::array<double, 512> byteToUnitDoubleTable = makeByteToUnitDoubleTable();
