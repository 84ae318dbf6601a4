// Exports written under a locale with a decimal comma (German: "0,5", "1.234")
// must match the C locale's byte for byte: other programs read them back with
// a decimal point.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/io/PointCloudExport.h"
#include "scene/io/tests/ExportTestScene.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/TempDir.h"

using namespace exporttest;

namespace {

// One single-file export to compare: the extension names the output file, and the same name is
// used to find it again.
struct TextExport {
    const char* extension;
    TarnSerializationFormat format;
};

constexpr TextExport kTextExports[] = {
    {"pts", SerializePts}, {"ptx", SerializePtx}, {"obj", SerializeObj}, {"ply", SerializePly}};

// Fractional coordinates in every field, a unit other than millimetres.
std::vector<ExportFrame> fractionalFrames()
{
    return {flatFrame(5, 4, 1234, somePose(0.3, 40.25, 1.15)), flatFrame(3, 2, 987, somePose(-1.1, -900.5, 0.95))};
}

PointExtractionSettings fractionalSettings()
{
    PointExtractionSettings settings;
    // Rotation and translation both have fractional parts, so the exported coordinates get
    // decimals that a wrong locale would write with a comma.
    settings.outputTransform =
        TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(0.2, 0.0, -0.4)), TooN::makeVector(10.5, 20.25, 30.125));
    settings.unitScale = 304.8;
    return settings;
}

// Every export of the fractional frames into `folder`.
void exportAll(const std::string& folder)
{
    const std::vector<ExportFrame> frames = fractionalFrames();
    const PointExtractionSettings settings = fractionalSettings();
    PointWriteOptions options;
    options.highPrecision = true;
    // Normals add further fractional numbers to the output of the formats that carry them.
    options.includeNormals = true;
    std::filesystem::create_directories(folder);
    for (const TextExport& e : kTextExports)
        serializePointCloud(frames, folder + "/all." + e.extension, e.format, settings, options);
    // Puts its files in a subfolder called "frames", where the test looks for the poses, the
    // alignment file and the first PLY.
    serializeMultiFiles(frames, folder, "frames", SerializePly, settings, options);
    serializeToE57(frames, folder + "/all.e57", settings);
}

} // namespace

TEST(LocaleIndependentExport, ExportsUnderADecimalCommaMatchTheCLocale)
{
    testsupport::TempDir dir;
    // The reference export runs before the locale is changed.
    exportAll(dir.file("c"));
    {
        testsupport::CommaDecimalLocale german;
        // If the comma locale could not be set, both exports would be made under the same locale
        // and would match without testing anything.
        ASSERT_TRUE(german.active()) << german.problem();
        exportAll(dir.file("de"));
    }
    for (const TextExport& e : kTextExports) {
        const std::string name = std::string("/all.") + e.extension;
        EXPECT_EQ(readFile(dir.file("de") + name), readFile(dir.file("c") + name)) << name;
    }
    for (const char* name : {"/frames/poses.txt", "/frames/alignFile.aln", "/frames/frames_00001.ply"})
        EXPECT_EQ(readFile(dir.file("de") + name), readFile(dir.file("c") + name)) << name;

    // GUIDs differ from one export to the next, so they are taken out before the XML is compared.
    const std::string xml = e57XmlWithoutGuids(dir.file("c") + "/all.e57");
    // Guards against an empty comparison: two documents without any float element would be equal
    // too.
    EXPECT_NE(xml.find("type=\"Float\">"), std::string::npos) << "the pose's numbers are compared:\n" << xml;
    EXPECT_EQ(e57XmlWithoutGuids(dir.file("de") + "/all.e57"), xml);
}
