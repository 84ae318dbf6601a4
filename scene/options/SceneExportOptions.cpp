/*
 * Translates the record filled by the dialogs into the plain settings for layout, extraction and
 * whole-scene export, and holds two setters of the QML object, which signal real changes only.
 */
#include "scene/options/SceneExportOptions.h"

#include <algorithm>

PointWriteOptions SceneExportOptionsRaw::writeOptions() const
{
    PointWriteOptions options;
    options.separator = separator.toStdString();
    options.highPrecision = highPrecision;
    options.forCyclone = forCyclone;
    options.includeNormals = includeNormals;
    options.forFSSR = forFSSR;
    return options;
}

SceneExportSettings SceneExportOptionsRaw::sceneSettings() const
{
    SceneExportSettings settings;
    settings.outputTransformCode = outputTransformCode;
    // A scale of zero or below falls back to 1, which leaves lengths in millimetres.
    settings.unitScale = unitType.scale > 0 ? unitType.scale : 1.0;
    settings.percentage = percentage;
    settings.trimNoColorPoints = trimNoColorPoints;
    settings.multiFile = multiFile;
    settings.reuseFolder = forceWrite;
    settings.layout = writeOptions();
    return settings;
}

PointExtractionSettings SceneExportOptionsRaw::extractionSettings(const TooN::SE3<double>& outputTransform,
                                                                  float preferredMaxDepthMm) const
{
    PointExtractionSettings settings;
    settings.outputTransform = outputTransform;
    settings.unitScale = unitType.scale > 0 ? unitType.scale : 1.0;
    settings.percentage = percentage;
    settings.trimNoColorPoints = trimNoColorPoints;
    settings.maxDepthMm = preferredMaxDepthMm;
    // Normals are extracted for forFSSR too, even when includeNormals is off.
    settings.withNormals = includeNormals || forFSSR;
    return settings;
}

TarnSerializationFormat SceneExportOptionsRaw::ptsVariant() const
{
    if (ptsFormat == "XYZI")
        return SerializePtsVariant2;
    if (ptsFormat == "XYZRGB")
        return SerializePts;
    // Reached for the default XYZIRGB and for any unknown text, so an unknown format is not
    // reported.
    return SerializePtsVariant1;
}

void SceneExportOptions::setUnitType(const UnitType& v)
{
    if (raw_.unitType == v)
        return;
    raw_.unitType = v;
    emit changed();
}

// Clamping comes before the comparison: 250 becomes 100, and if 100 is already stored, changed()
// is not emitted.
void SceneExportOptions::setPercentage(int v)
{
    set(raw_.percentage, std::clamp(v, 1, 100));
}
