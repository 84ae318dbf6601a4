// Writers that take their frames one at a time: the same bytes as they made
// from frames held in memory, and frames asked for in order, once per pass.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/io/ExportFrameSource.h"
#include "testsupport/AllocationWatch.h"
#include "scene/io/tests/ExportTestScene.h"
#include "scene/io/tests/VariedExportFrames.h"
#include "testsupport/Sanitizers.h"
#include "testsupport/TempDir.h"

using namespace exporttest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Makes each frame when asked, as the scene's source does, and notes the
// order in which frames were asked for.
class MadeFrames final : public ExportFrameSource {
public:
    explicit MadeFrames(std::size_t count) : count_(count) {}

    std::size_t size() const override { return count_; }
    const ExportFrame& frame(std::size_t index, ExportFrame& scratch) const override
    {
        asked.push_back(index);
        scratch = variedFrame(int(index));
        return scratch;
    }
    bool holdsFrames() const override { return false; }

    mutable std::vector<std::size_t> asked;

private:
    std::size_t count_;
};

// The bytes of a single-file case, or of every file of a multi-file folder
// (each name, then its contents, in name order).
std::string caseBytes(const fs::path& dir, const WriterCase& c)
{
    if (!c.multiFile)
        return readFile((dir / c.name).string());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / c.name))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string bytes;
    for (const std::string& name : names)
        bytes += name + readFile((dir / c.name / name).string());
    return bytes;
}

void writeCase(const ExportFrameSource& frames, const fs::path& dir, const WriterCase& c)
{
    if (c.multiFile)
        serializeMultiFiles(frames, dir.string(), c.name, c.format, variedExtraction(), c.options);
    else
        serializePointCloud(frames, (dir / c.name).string(), c.format, variedExtraction(), c.options);
}

// Each pass over the frames asks for them in order, one after another.
bool askedInPasses(const std::vector<std::size_t>& asked, std::size_t frames)
{
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (asked[i] != i % frames)
            return false;
    return asked.size() % frames == 0 && !asked.empty();
}

} // namespace

TEST(StreamedExport, EveryWriterWritesTheBytesItWroteFromFramesHeldInMemory)
{
    // The files the writers made of these frames when every frame was held
    // in memory before the first point was written (PLY, OBJ and LAS since
    // they state their unit, the text formats since they keep their
    // resolution in units larger than millimetres).
    const std::map<std::string, std::uint64_t> earlierFiles = {
        {"xyzrgb.pts", 0x2b03e508631d6920ull}, {"xyzirgb.pts", 0x2165f32204a995caull},
        {"xyzi.pts", 0x84b65a55102ce7c3ull},   {"grid.ptx", 0x348d1c4a633805cdull},
        {"points.obj", 0x67a63406717b15ceull}, {"float.ply", 0x76d0da3e26f37bfcull},
        {"double.ply", 0xd1437caa44665a5dull}, {"normals.ply", 0x1cdcaf58f096b3cfull},
        {"fssr.ply", 0xb48675425365b55full},   {"points.las", 0x3955e21e945d5f1bull},
        {"frames-ply", 0x674dfe9c69de9241ull}, {"frames-ptx", 0xd670c00aacdf204dull},
    };
    const std::vector<ExportFrame> held = variedFrames();
    for (const WriterCase& c : writerCases()) {
        SCOPED_TRACE(c.name);
        TempDir heldDir, madeDir;
        writeCase(ExportFrameList(held), heldDir.path(), c);
        MadeFrames made(held.size());
        writeCase(made, madeDir.path(), c);
        const std::string bytes = caseBytes(madeDir.path(), c);
        EXPECT_EQ(bytes, caseBytes(heldDir.path(), c));
        // A LAS file carries the day it was made (day of the year, year).
        std::string dated = bytes;
        if (c.format == SerializeLas && dated.size() > 94)
            dated.replace(90, 4, 4, '\0');
        EXPECT_EQ(fnv1a(dated), earlierFiles.at(c.name));
        EXPECT_TRUE(askedInPasses(made.asked, held.size()));
        // Only the formats with totals in their headers take a counting pass.
        const bool counts = c.format == SerializePly || c.format == SerializeLas || c.format <= SerializePtsVariant2;
        EXPECT_EQ(made.asked.size(), held.size() * (counts && !c.multiFile ? 2 : 1));
    }
}

TEST(StreamedExport, E57TakesEachFrameOnceAndWritesTheSameSections)
{
    const std::vector<ExportFrame> held = variedFrames();
    TempDir dir;
    serializeToE57(ExportFrameList(held), dir.file("held.e57"), variedExtraction());
    MadeFrames made(held.size());
    serializeToE57(made, dir.file("made.e57"), variedExtraction());
    EXPECT_EQ(made.asked, (std::vector<std::size_t>{0, 1, 2}));
    // The files differ only in their GUIDs and creation time, inside the XML
    // section at the end; everything before it (header and point sections)
    // is the same byte for byte.
    const std::string heldBytes = readFile(dir.file("held.e57"));
    const std::string madeBytes = readFile(dir.file("made.e57"));
    ASSERT_EQ(madeBytes.size(), heldBytes.size());
    std::uint64_t xmlOffset = 0;
    std::memcpy(&xmlOffset, heldBytes.data() + 24, sizeof xmlOffset);
    ASSERT_GT(xmlOffset, 20000u);
    ASSERT_LT(xmlOffset, heldBytes.size());
    EXPECT_EQ(madeBytes.substr(0, xmlOffset), heldBytes.substr(0, xmlOffset));
    // The XML tree, written a frame at a time, has the text the writer made
    // when it built the whole tree at once.
    EXPECT_EQ(fnv1a(e57XmlWithoutGuids(dir.file("made.e57"))), 0x1fcb07588bf10245ull);
    EXPECT_EQ(e57XmlWithoutGuids(dir.file("made.e57")), e57XmlWithoutGuids(dir.file("held.e57")));
}

TEST(StreamedExport, E57TreeOfThousandsOfFramesTakesMemoryThatDoesNotGrowWithThem)
{
    SKIP_UNDER_SANITIZER_ALLOCATOR();
    // Tiny frames, so that the XML tree is what the writer's memory is made
    // of: built as one tree it took about 27 KB a frame, 54 MB for these.
    const std::vector<ExportFrame> frames(2000, flatFrame(2, 2, 1000));
    TempDir dir;
    allocation_watch::Scope watch;
    serializeToE57(ExportFrameList(frames), dir.file("many.e57"), {});
    EXPECT_LT(watch.peakGrowth(), std::size_t(2) << 20);
}
