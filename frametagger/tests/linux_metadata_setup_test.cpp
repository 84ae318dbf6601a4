#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "frametagger/Frametagger.h"
#include "frametagger/LinuxMetadataSetup.h"

using namespace frametagger;
namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct AdminElevation : Elevation {
    bool isRunningAsAdmin() override { return true; }
    std::string ownPath() override { return "/unused"; }
    ElevatedRun runElevated(const std::string&, const std::string&) override { return {}; }
};

// A D400 camera on a fake sysfs tree: video interfaces 0 (two nodes) and 3
// (one node), and an interface of another class; beside it a fake /dev, a
// fake udev database and a udevadm that tags the nodes when asked.
class LinuxMetadataSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(root);
        writeText(usb / "2-1/idVendor", "8086\n");
        writeText(usb / "2-1/idProduct", "0b07\n");
        addInterface("2-1:1.0", "0e", {{"video0", "81:0"}, {"video1", "81:1"}});
        addInterface("2-1:1.3", "0e", {{"video2", "81:2"}});
        addInterface("2-1:1.5", "03", {});
        fs::create_directories(udevData);
        fs::create_directories(paths.rulesFile.parent_path());
        store.emplace(lister, UdevSetupPaths{paths.rulesFile, paths.legacy, udevData, dev}, [this](auto arguments) {
            calls.push_back(arguments.front());
            if (arguments.front() == "trigger" && udevTags)
                for (const char* number : {"81:0", "81:1", "81:2"})
                    writeText(udevData / (std::string("c") + number), "I:1\nG:uaccess\nQ:uaccess\n");
            return true;
        });
    }
    void TearDown() override { fs::remove_all(root); }

    void addInterface(const std::string& name, const std::string& interfaceClass,
                      std::vector<std::pair<std::string, std::string>> nodes)
    {
        writeText(usb / name / "bInterfaceClass", interfaceClass + "\n");
        for (const auto& [node, number] : nodes) {
            writeText(usb / name / "video4linux" / node / "dev", number + "\n");
            writeText(dev / node, "");
        }
    }
    int runElevatedCopy(std::vector<std::string>* messages = nullptr)
    {
        AdminElevation admin;
        return runFrametagger({kEnableMetadataFlag}, lister, *store, admin, messages);
    }
    std::string keyOf(const std::string& interfaceFolder)
    {
        for (const SysfsInterface& interface : lister.interfaces())
            if (fs::path(interface.sysfsFolder).filename() == interfaceFolder)
                return interface.devicePath;
        return "";
    }

    fs::path root = fs::temp_directory_path() / ("frametagger_setup_" + std::to_string(::getpid()));
    fs::path usb = root / "sys/bus/usb/devices";
    fs::path dev = root / "dev";
    fs::path udevData = root / "run/udev/data";
    struct {
        fs::path rulesFile;
        fs::path legacy;
    } paths{root / "etc/udev/rules.d/70-orbex-frametagger.rules", root / "etc/udev/rules.d/99-orbex-frametagger.rules"};
    SysfsCameraLister lister{(root / "sys/bus/usb/devices").string()};
    std::optional<UdevRulesMetadataStore> store;
    std::vector<std::string> calls;
    bool udevTags = true;
};

} // namespace

TEST_F(LinuxMetadataSetupTest, OneSeatAccessRulePerInterfaceWrittenOnce)
{
    writeText(paths.legacy, "SUBSYSTEM==\"video4linux\", MODE=\"0666\" # orbex-frametagger old\n");
    ASSERT_EQ(lister.interfaces().size(), 2u);
    const std::string key0 = keyOf("2-1:1.0"), key3 = keyOf("2-1:1.3");

    EXPECT_EQ(runElevatedCopy(), 0);

    const std::string expected =
        "# orbex-frametagger " + key0 + "\n" +
        "SUBSYSTEM==\"video4linux\", ENV{ID_VENDOR_ID}==\"8086\", ENV{ID_MODEL_ID}==\"0b07\", "
        "ENV{ID_USB_INTERFACE_NUM}==\"00\", TAG+=\"uaccess\"\n" +
        "# orbex-frametagger " + key3 + "\n" +
        "SUBSYSTEM==\"video4linux\", ENV{ID_VENDOR_ID}==\"8086\", ENV{ID_MODEL_ID}==\"0b07\", "
        "ENV{ID_USB_INTERFACE_NUM}==\"03\", TAG+=\"uaccess\"\n";
    const std::string written = readText(paths.rulesFile);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.find("MODE="), std::string::npos) << "nothing wider than the seat user";
    struct stat info {};
    ASSERT_EQ(::stat(paths.rulesFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 022, 0u) << "only root may change the rules";
    EXPECT_FALSE(fs::exists(paths.legacy)) << "the earlier world-open rules are gone";
    EXPECT_EQ(calls, (std::vector<std::string>{"control", "trigger", "settle"}));
    for (const auto& entry : fs::directory_iterator(paths.rulesFile.parent_path()))
        EXPECT_EQ(entry.path(), paths.rulesFile) << "no temporary file stays behind";

    // A second run finds every value present and adds nothing; neither does
    // a forced one.
    calls.clear();
    EXPECT_EQ(runElevatedCopy(), 0);
    AdminElevation admin;
    Frametagger(lister, *store, admin).checkAndEnableMetadata(true);
    EXPECT_EQ(readText(paths.rulesFile), expected);
    EXPECT_EQ(calls, (std::vector<std::string>{"control", "trigger", "settle"})) << "only the forced run re-checks";
}

// A rule that udev does not apply is a failure, not a success.
TEST_F(LinuxMetadataSetupTest, RulesWithoutEffectAreReportedAsFailure)
{
    udevTags = false;
    std::vector<std::string> messages;
    EXPECT_EQ(runElevatedCopy(&messages), 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "ERROR: Unable to write to metadata registry key!");
    EXPECT_EQ(store->readValue(kVideoInterfaceGuid, keyOf("2-1:1.3"), "MetadataBufferSizeInKB0"), 0u)
        << "a value counts as present only once its nodes are the seat user's";
}
