// A save killed half-way must leave the previous scan as it was.

#include <gtest/gtest.h>


#include <dirent.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/CrashSafeFile.h"
#include "scene/io/tests/KilledSaveChild.h"
#include "scene/io/tests/ScanFileTestSupport.h"
#include "testsupport/TempDir.h"

namespace {

using namespace scanfile_test;
using slim_interface::SlimHvFileInterface;

// Reads the file byte for byte. A file that cannot be opened gives an empty string, so a missing
// scan shows up as a failed comparison.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Scans one folder level and returns the full path of a match, or an empty string if no entry is a
// temporary of the target.
std::string temporaryOf(const std::string& folder, const std::string& target)
{
    DIR* dir = ::opendir(folder.c_str());
    std::string found;
    while (dirent* e = ::readdir(dir))
        if (platform::isCrashSafeTemporaryOf(folder + "/" + e->d_name, target))
            found = folder + "/" + e->d_name;
    ::closedir(dir);
    return found;
}

TEST(CrashSafeSave, AKilledSaveLeavesThePreviousScanIntact)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("scan.hv");
    ScanFileMetaData oldMeta = fullMetaData(0);
    oldMeta.caption = "previous scan";
    const std::string oldFile = scanFile(SerializeHv, oldMeta, {});
    std::ofstream(path, std::ios::binary) << oldFile;
    const std::string newFile = scanFile(SerializeHv, fullMetaData(2), {fullKeyFrame(1), fullKeyFrame(2)});
    // Were the two halves equal, a save that overwrote the scan in place could go unnoticed by the
    // comparisons below.
    ASSERT_NE(newFile.substr(0, newFile.size() / 2), oldFile.substr(0, newFile.size() / 2));

    ASSERT_TRUE(killSaveHalfway([&](int halfway) {
        platform::writeFileCrashSafe(path, [&](std::ostream& out) {
            out.write(newFile.data(), static_cast<std::streamsize>(newFile.size() / 2));
            // Bytes still in the stream's buffer would die with the killed process, leaving the
            // temporary shorter than the half checked below.
            out.flush();
            signalHalfwayAndWait(halfway);
            return true;
        });
    }));

    // The half that was written went to the temporary file, not the scan.
    const std::string temporary = temporaryOf(dir.path(), path);
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(contents(temporary), newFile.substr(0, newFile.size() / 2));
    ASSERT_EQ(contents(path), oldFile) << "the previous scan changed";

    std::ifstream in(path, std::ios::binary);
    ScanFileMetaData read;
    ASSERT_EQ(SlimHvFileInterface::detectFormat(in), SerializeHv);
    SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, false, false, false);
    // oldFile was serialized with no key frames, so the count read back is 0 whatever fullMetaData
    // set.
    oldMeta.keyFrameCount = 0;
    expectSameMetaData(read, oldMeta);

    // The next save goes through and leaves the new scan whole.
    const auto result = platform::writeFileCrashSafe(path, [&](std::ostream& out) {
        out << newFile;
        return true;
    });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(contents(path), newFile);
}

} // namespace
