// Replacing a file: the target holds the old or the whole new contents, and
// no temporary file outlives a failed save.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CrashSafeFile.h"
#include "testsupport/TempDir.h"

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* e = ::readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    ::closedir(dir);
    return names;
}

std::string pattern(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return s;
}

TEST(CrashSafeFile, ReplacesOnlyWhenTheWriterSucceeds)
{
    // Larger than the write buffer, so that bytes reach the temporary file
    // before the writer decides.
    const std::string fresh = pattern(1 << 20);
    enum class Writer { Succeeds, Fails, Throws };
    const struct {
        Writer writer;
        bool replaced;
    } cases[] = {{Writer::Succeeds, true}, {Writer::Fails, false}, {Writer::Throws, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.writer));
        testsupport::TempDir dir;
        const std::string path = dir.file("scan.hv");
        std::ofstream(path, std::ios::binary) << "old contents";
        ::chmod(path.c_str(), 0640);

        auto write = [&](std::ostream& out) {
            out.write(fresh.data(), static_cast<std::streamsize>(fresh.size()));
            if (c.writer == Writer::Throws)
                throw std::runtime_error("writer failed");
            return c.writer == Writer::Succeeds;
        };
        platform::CrashSafeWriteResult result;
        if (c.writer == Writer::Throws)
            EXPECT_THROW(platform::writeFileCrashSafe(path, write), std::runtime_error);
        else
            result = platform::writeFileCrashSafe(path, write);

        EXPECT_EQ(result.ok, c.replaced);
        EXPECT_EQ(contents(path), c.replaced ? fresh : "old contents");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"scan.hv"}) << "no temporary file is left";
        struct stat st {};
        ::stat(path.c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the permissions of the old file stay";
    }
}

TEST(CrashSafeFile, RefusesWhatItCannotReplaceSafely)
{
    testsupport::TempDir dir;
    const std::string folder = dir.file("scan.hv");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    bool called = false;
    auto write = [&](std::ostream& out) {
        called = true;
        out << "x";
        return true;
    };
    const auto onFolder = platform::writeFileCrashSafe(folder, write);
    EXPECT_FALSE(onFolder.ok);
    EXPECT_EQ(onFolder.step, platform::CrashSafeWriteResult::Step::NotRegularFile);
    EXPECT_FALSE(called);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    const auto noFolder = platform::writeFileCrashSafe(dir.file("missing/scan.hv"), write);
    EXPECT_FALSE(noFolder.ok);
    EXPECT_EQ(noFolder.step, platform::CrashSafeWriteResult::Step::Open);
    EXPECT_EQ(noFolder.error, ENOENT);
}

TEST(CrashSafeFile, WritesANewFileAndRecognisesItsTemporaries)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("new.hv");
    std::string temporarySeen;
    const auto result = platform::writeFileCrashSafe(path, [&](std::ostream& out) {
        out << "complete";
        for (const auto& name : entries(dir.path()))
            temporarySeen = dir.file(name);
        return true;
    });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(contents(path), "complete");
    EXPECT_TRUE(platform::isCrashSafeTemporaryOf(temporarySeen, path)) << temporarySeen;
    EXPECT_FALSE(platform::isCrashSafeTemporaryOf(path, path));
    EXPECT_FALSE(platform::isCrashSafeTemporaryOf(dir.file("other.hv.saving-1-0"), path));
}

// Committing as a new file takes a name only while it is free: a taken name
// is reported and left alone, and the same finished file can go to the next.
TEST(CrashSafeFile, CommitAsNewFileNeverReplaces)
{
    testsupport::TempDir dir;
    const std::string taken = dir.file("shot.jpg");
    std::ofstream(taken, std::ios::binary) << "earlier";
    {
        platform::PendingFileReplacement pending(taken);
        ASSERT_TRUE(pending.status().ok);
        ASSERT_EQ(::write(pending.fd(), "fresh", 5), 5);
        const auto onTaken = pending.commitAsNewFile(taken);
        EXPECT_FALSE(onTaken.ok);
        EXPECT_EQ(onTaken.step, platform::CrashSafeWriteResult::Step::Rename);
        EXPECT_EQ(onTaken.error, EEXIST);
        EXPECT_EQ(contents(taken), "earlier");
        EXPECT_TRUE(pending.commitAsNewFile(dir.file("shot (2).jpg")).ok);
    }
    EXPECT_EQ(contents(dir.file("shot (2).jpg")), "fresh");
    auto names = entries(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"shot (2).jpg", "shot.jpg"})) << "no temporary file is left";
}

} // namespace

// A write killed half-way leaves its temporary file; the next write of that
// target removes it, and a sweep of the folder removes those of every target.
// Only names of exactly our form whose writer is gone are touched.
TEST(CrashSafeFile, TemporariesOfKilledWritersAreRemovedAndNothingElse)
{
    testsupport::TempDir dir;
    const std::string target = dir.file("room.hv");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::PendingFileReplacement pending(target);
        if (::write(pending.fd(), "half", 4) != 4)
            ::_exit(2);
        ::kill(::getpid(), SIGKILL); // no destructor runs: as a killed save
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string dead = std::to_string(child);
    const std::string killed = "room.hv.saving-" + dead + "-0";
    ASSERT_EQ(contents(dir.file(killed)), "half");
    EXPECT_EQ(platform::crashSafeTemporaryWriter(killed), long(child));

    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> kept = {"room.hv.saving-" + alive + "-0", "room.hv.saving-" + dead + "-0.bak",
                                           "room.hv.saving-x" + dead + "-0", "room.hv.saving-" + dead + "-",
                                           ".saving-" + dead + "-0", "room.hv.saving-" + std::to_string(::getpid()) + "-7"};
    for (const std::string& name : kept)
        std::ofstream(dir.file(name)) << "keep";
    ::mkdir(dir.file("folder.saving-" + dead + "-0").c_str(), 0700);
    const std::string otherTarget = "export.json.saving-" + dead + "-3";
    std::ofstream(dir.file(otherTarget)) << "{";

    ASSERT_TRUE(platform::writeFileCrashSafe(target, [](std::ostream& out) { return bool(out << "whole"); }).ok);
    std::vector<std::string> left = entries(dir.path());
    EXPECT_EQ(std::count(left.begin(), left.end(), killed), 0) << "the killed save's temporary stays";
    EXPECT_EQ(std::count(left.begin(), left.end(), otherTarget), 1) << "another target's is its own write's business";

    EXPECT_EQ(platform::removeStaleCrashSafeTemporaries(dir.path()), 1u);
    left = entries(dir.path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    expected.push_back("room.hv");
    expected.push_back("folder.saving-" + dead + "-0");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(contents(target), "whole");
}
