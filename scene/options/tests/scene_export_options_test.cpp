/*
 * Pins the defaults of the options record, its mapping to the writers' settings, and the behaviour
 * of the QML object that wraps it: change signals, clamping of the percentage, and the trip of the
 * record through a QVariant.
 */
#include <QSignalSpy>
#include <QVariant>

#include <gtest/gtest.h>

#include "scene/options/SceneExportOptions.h"

TEST(SceneExportOptionsTest, DefaultsAndMappingToWriters)
{
    const SceneExportOptionsRaw raw;
    EXPECT_EQ(raw.unitType.scale, 1.0f);
    EXPECT_TRUE(raw.unitType.shortName.isEmpty());
    EXPECT_EQ(raw.separator, ",");
    EXPECT_EQ(raw.ptsFormat, "XYZIRGB");
    EXPECT_EQ(raw.outputTransformCode, 0);
    EXPECT_EQ(raw.percentage, 100);
    EXPECT_FALSE(raw.forCyclone || raw.multiFile || raw.highPrecision || raw.forceWrite || raw.aprilTagSimpleFormat ||
                 raw.includeNormals || raw.forFSSR || raw.trimNoColorPoints);

    struct Case {
        const char* columns;
        TarnSerializationFormat variant;
    };
    // The text "other" stands for an unknown format, which falls through to variant 1 just as
    // XYZIRGB does.
    for (const Case& c : {Case{"XYZI", SerializePtsVariant2}, Case{"XYZRGB", SerializePts}, Case{"XYZIRGB", SerializePtsVariant1},
                          Case{"other", SerializePtsVariant1}}) {
        SceneExportOptionsRaw options;
        options.ptsFormat = c.columns;
        EXPECT_EQ(options.ptsVariant(), c.variant) << c.columns;
    }

    SceneExportOptionsRaw feet;
    feet.unitType.scale = 304.8f;
    feet.forFSSR = true;
    feet.separator = ";";
    const PointExtractionSettings settings = feet.extractionSettings(TooN::SE3<double>(), 4000.0f);
    // The expected value is the float widened to double, about 304.79999; comparing with the
    // double literal 304.8 would fail.
    EXPECT_DOUBLE_EQ(settings.unitScale, double(304.8f));
    // includeNormals is still false here, so forFSSR alone must switch the normals on.
    EXPECT_TRUE(settings.withNormals);
    EXPECT_EQ(settings.maxDepthMm, 4000.0f);
    EXPECT_EQ(feet.writeOptions().separator, ";");

    feet.outputTransformCode = 3;
    feet.multiFile = true;
    feet.forceWrite = true;
    feet.percentage = 30;
    const SceneExportSettings scene = feet.sceneSettings();
    EXPECT_EQ(scene.outputTransformCode, 3);
    EXPECT_DOUBLE_EQ(scene.unitScale, double(304.8f));
    EXPECT_EQ(scene.percentage, 30);
    EXPECT_TRUE(scene.multiFile && scene.reuseFolder && scene.layout.forFSSR);
    EXPECT_EQ(scene.layout.separator, ";");
}

TEST(SceneExportOptionsTest, ObjectHandsOutItsRecordAndTravelsAsVariant)
{
    SceneExportOptions options;
    QSignalSpy changed(&options, &SceneExportOptions::changed);
    options.setProperty("percentage", 40);
    options.setProperty("ptsFormat", QString("XYZI"));
    options.setProperty("outputTransformCode", 5);
    options.setPercentage(0);
    // Each of the four calls changes a value: 100 to 40, XYZIRGB to XYZI, 0 to 5, and 40 to 1,
    // since 0 is clamped. Setting a stored value again would not count.
    EXPECT_EQ(changed.count(), 4);
    const SceneExportOptionsRaw raw = options.asRaw();
    EXPECT_EQ(raw.percentage, 1);
    EXPECT_EQ(raw.ptsFormat, "XYZI");
    EXPECT_EQ(raw.outputTransformCode, 5);
    const QVariant v = QVariant::fromValue(raw);
    EXPECT_EQ(v.value<SceneExportOptionsRaw>().outputTransformCode, 5);
    options.setPercentage(250);
    EXPECT_EQ(options.percentage(), 100);
}
