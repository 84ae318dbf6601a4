#include "app/PlatformUtilities.h"

#include <QDir>
#include <QTemporaryDir>


#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "shell/StandardFolders.h"
#include "core/Tlog.h"
#include "platform/PowerSettings.h"
#include "testsupport/LogReader.h"

namespace {

TEST(FileTypeTable, ExtensionPerFormatCode)
{
    const std::vector<std::pair<int, QString>> table = {
        {0, ".pts"},  {1, ".pts"},  {2, ".pts"},  {3, ".hva"},    {4, ".ptx"},  {5, ".hv"},
        {6, ".obj"},  {7, ".ply"},  {8, ".ptg"},  {9, ".idp"},    {10, ".las"}, {11, ".laz"},
        {12, ".pod"}, {13, ".e57"}, {14, ".rcs"}, {15, ".qlmhv"}, {16, ".hvX"}, {17, ".???"},
        {-1, ".???"}, {1000, ".???"},
    };
    for (const auto& [code, extension] : table)
        EXPECT_EQ(fileTypeExtension(code), extension) << code;
    EXPECT_EQ(nativeFileExtensionWithDot(), ".hv");
}

TEST(FileTypeTable, OpenableScanFileNames)
{
    const std::vector<std::pair<QString, bool>> table = {
        {"/a/scan.hv", true},  {"/a/SCAN.HV", true}, {"/a/scan.hvX", true}, {"/a/scan.hvx", true},
        {"/a/scan.ply", false}, {"/a/scanhv", false}, {"RealSense D435", false}, {"/a/scan.hv.raw", false},
    };
    for (const auto& [path, openable] : table)
        EXPECT_EQ(isOpenableScanFileName(path), openable) << path.toStdString();
}

TEST(FileNames, FileNameWithExtension)
{
    struct Case {
        QString path;
        QString extension;
        QString expected;
    };
    const std::vector<Case> table = {
        {"/s/scan.hv.raw", ".hv", "/s/scan.hv.raw"},
        {"/s/scan.hv.raw", ".obj", "/s/scan.hv.raw.obj"},
        {"/s/scan.PLY", ".ply", "/s/scan.PLY"},
        {"/s/scan", ".ply", "/s/scan.ply"},
        {"ab", ".e57", "ab.e57"},
    };
    for (const Case& c : table)
        EXPECT_EQ(fileNameWithExtension(c.path, c.extension), c.expected) << c.path.toStdString();
}

TEST(FileNames, PreferredSuffixFromTheMimeDatabase)
{
    EXPECT_EQ(preferredSuffixForFileName("notes.txt"), "txt");
    EXPECT_EQ(preferredSuffixForFileName("photo.JPG"), "jpg");
    EXPECT_EQ(preferredSuffixForFileName("backup.tar.gz"), "tar.gz");
    EXPECT_EQ(preferredSuffixForFileName("no_pattern_matches_this.qqqzzz"), "");
    EXPECT_EQ(preferredSuffixForFileName(""), "");
}

TEST(FileNames, UrlPathsAndTheirFolders)
{
    const std::vector<std::pair<QString, QString>> paths = {
        {"scan.hv", ":scan.hv"},
        {"file:///home/u/Orbex/Data/scan.hv", "file:/home/u/Orbex/Data/scan.hv"},
        {"file:///home/u/a/../b/./scan%20one.hv", "file:/home/u/b/scan one.hv"},
        {"file:///home/u/folder/", "file:/home/u/folder"},
    };
    for (const auto& [text, expected] : paths)
        EXPECT_EQ(normalizeUrlPath(text), expected) << text.toStdString();

    const std::vector<std::pair<QString, QString>> folders = {
        {"file:///home/u/Orbex/Data/scan.hv", "file:/home/u/Orbex/Data/"},
        {"C:\\Users\\u\\Documents\\scan.hv", "c:/Users/u/Documents/"},
        // The file name also names a folder further up: only the last one goes.
        {"file:///data/scans/scans", "file:/data/scans/"},
        {"file:///data/scan.hv/scan.hv", "file:/data/scan.hv/"},
    };
    for (const auto& [text, expected] : folders)
        EXPECT_EQ(normalizedFolderPath(text), expected) << text.toStdString();
}

TEST(Screenshots, FolderListAndCount)
{
    shelltest::coreApplication();
    const QString shots = dataFolder() + "ScreenShots/";
    EXPECT_EQ(screenshotFolderName(), "ScreenShots");
    EXPECT_EQ(screenshotFolderOf("/x/room.hv"), shots + "room");
    // The whole extension goes, also for the light variant and dotted names.
    EXPECT_EQ(screenshotFolderOf("/x/room.hvX"), shots + "room");
    EXPECT_EQ(screenshotFolderOf("/x/site.v2.hv"), shots + "site.v2");

    EXPECT_EQ(screenshotCount("/x/room.hv"), 0);
    EXPECT_EQ(screenshotPathList("/x/room.hv"), "");
    shelltest::writeFile(shots + "room/b.png");
    shelltest::writeFile(shots + "room/A.png");
    QDir().mkpath(shots + "room/subfolder");
    EXPECT_EQ(screenshotCount("/x/room.hv"), 2);
    EXPECT_EQ(screenshotPathList("/x/room.hv"), shots + "room/A.png\n" + shots + "room/b.png\n");
}

std::array<std::int32_t, 3> recordedTimeouts()
{
    std::array<std::int32_t, 3> values{};
    platform::systemParametersInfo(platform::kGetLowPowerTimeout, 0, &values[0]);
    platform::systemParametersInfo(platform::kGetPowerOffTimeout, 0, &values[1]);
    platform::systemParametersInfo(platform::kGetScreenSaveTimeout, 0, &values[2]);
    return values;
}

TEST(PowerSettings, DisablingTwiceKeepsTheUsersTimeouts)
{
    platform::systemParametersInfo(platform::kSetLowPowerTimeout, 600, nullptr);
    platform::systemParametersInfo(platform::kSetPowerOffTimeout, 1200, nullptr);
    platform::systemParametersInfo(platform::kSetScreenSaveTimeout, 300, nullptr);

    restoreScreenSaverTimeouts(); // nothing saved: changes nothing
    EXPECT_EQ(recordedTimeouts(), (std::array<std::int32_t, 3>{600, 1200, 300}));

    disableScreenSaverTimeouts();
    EXPECT_EQ(recordedTimeouts(), (std::array<std::int32_t, 3>{0, 0, 0}));
    disableScreenSaverTimeouts();
    restoreScreenSaverTimeouts();
    EXPECT_EQ(recordedTimeouts(), (std::array<std::int32_t, 3>{600, 1200, 300}));
    restoreScreenSaverTimeouts();
    EXPECT_EQ(recordedTimeouts(), (std::array<std::int32_t, 3>{600, 1200, 300}));
}

TEST(PowerSettings, KeepAwakeReturnsThePreviousState)
{
    const unsigned int awake = platform::kEsContinuous | platform::kEsAwayModeRequired |
                               platform::kEsDisplayRequired | platform::kEsSystemRequired;
    releaseSystemAwake();
    EXPECT_EQ(keepSystemAwake(), platform::kEsContinuous);
    EXPECT_EQ(platform::currentExecutionState(), awake);
    EXPECT_EQ(releaseSystemAwake(), awake);
    EXPECT_EQ(platform::currentExecutionState(), platform::kEsContinuous);
}

TEST(Memory, FiguresAreRead)
{
    const float total = systemTotalMemMegs();
    const float available = systemFreeMemMegs();
    EXPECT_GT(total, 100.0f);
    EXPECT_GT(available, 0.0f);
    EXPECT_LE(available, total);
}

TEST(AutoLoad, StoredOnlyForAnExistingFile)
{
    shelltest::coreApplication();
    const QString existing = QString::fromStdString(shelltest::homeFolder()) + "/room.hv";
    shelltest::writeFile(existing);
    EXPECT_FALSE(setAutoLoadFile(existing + ".missing"));
    EXPECT_EQ(autoLoadFile(), "");
    EXPECT_TRUE(setAutoLoadFile(existing));
    EXPECT_FALSE(setAutoLoadFile("/nowhere/else.hv"));
    EXPECT_EQ(autoLoadFile(), existing);
    clearAutoLoadFile();
    EXPECT_EQ(autoLoadFile(), "");
}

// Every scan locks and unlocks the rotation: without the library each
// missing entry point is told once in the run, not once a scan.
TEST(RotationLock, WithoutTheLibraryOnlyAVerboseLineIsWrittenOnce)
{
    testsupport::ProcessLogCapture log;
    QString message = "unchanged";
    int state = 7;
    lockScreenRotation(message, state);
    unlockScreenRotation(message);
    EXPECT_TRUE(log.texts().empty()) << "verbose lines stay out at level 1";

    Tlog::instance().setLevel(2);
    for (int scan = 0; scan < 3; ++scan) {
        lockScreenRotation(message, state);
        unlockScreenRotation(message);
    }
    Tlog::instance().setLevel(1);
    EXPECT_EQ(message, "unchanged");
    EXPECT_EQ(state, 7);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"[ERROR] PivolineSupport: lockRotation not loaded.",
                                                     "[ERROR] PivolineSupport: unlockRotation not loaded."}));
}

TEST(Zip, FilesAreStoredUnderTheirBareNames)
{
    QTemporaryDir dir;
    shelltest::writeFile(dir.filePath("a/one.txt"), "first");
    shelltest::writeFile(dir.filePath("b/two.png"), "second");
    const QString archive = dir.filePath("out.zip");
    ASSERT_TRUE(zipFiles(archive, {QFileInfo(dir.filePath("a/one.txt")), QFileInfo(dir.filePath("b/two.png"))}));
    EXPECT_EQ(shelltest::archiveEntries(archive), (QStringList{"one.txt", "two.png"}));

    const QString empty = dir.filePath("empty.zip");
    ASSERT_TRUE(zipFiles(empty, {}));
    EXPECT_TRUE(shelltest::archiveEntries(empty).isEmpty());
    EXPECT_TRUE(QFileInfo(empty).isFile());
}

TEST(Zip, FailuresAnswerFalse)
{
    QTemporaryDir dir;
    shelltest::writeFile(dir.filePath("one.txt"), "first");
    EXPECT_FALSE(zipFiles(dir.filePath("missing/out.zip"), {QFileInfo(dir.filePath("one.txt"))}));
    const QString partial = dir.filePath("partial.zip");
    EXPECT_FALSE(zipFiles(partial, {QFileInfo(dir.filePath("one.txt")), QFileInfo(dir.filePath("gone.txt"))}));
    EXPECT_EQ(shelltest::archiveEntries(partial), (QStringList{"one.txt"}));
    // Two files of one bare name cannot both be stored.
    shelltest::writeFile(dir.filePath("sub/one.txt"), "again");
    EXPECT_FALSE(zipFiles(dir.filePath("twice.zip"),
                          {QFileInfo(dir.filePath("one.txt")), QFileInfo(dir.filePath("sub/one.txt"))}));
}

} // namespace
