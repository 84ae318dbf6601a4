#pragma once

#include <cstdint>

// Output formats of a scan, with the codes that callers and settings pass.
enum TarnSerializationFormat : std::int32_t {
    SerializePts = 0,          // PTS, first column variant
    SerializePtsVariant1 = 1,  // PTS, second column variant
    SerializePtsVariant2 = 2,  // PTS, third column variant
    SerializeHva = 3,          // ".hva"
    SerializePtx = 4,
    SerializeHv = 5,           // native ".hv"
    SerializeObj = 6,
    SerializePly = 7,
    SerializePtg = 8,
    SerializeIdp = 9,          // ".idp": the native layout under its own tag
    SerializeLas = 10,
    SerializeLaz = 11,
    SerializePod = 12,
    SerializeE57 = 13,
    SerializeRcs = 14,
    SerializeQlmhv = 15,       // ".qlmhv": the native layout without a tag
    SerializeHvLight = 16,     // "hvX": the light variant, frame blocks enciphered
};

// True for the formats that use the native block layout.
inline bool isNativeScanFormat(TarnSerializationFormat format)
{
    return format == SerializeHv || format == SerializeIdp || format == SerializeQlmhv || format == SerializeHvLight;
}
