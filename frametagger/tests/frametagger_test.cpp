#include <gtest/gtest.h>

#include <map>
#include <set>

#include "frametagger/Frametagger.h"

using namespace frametagger;

namespace {

const std::string kGuid = "e5323777-f976-4f5b-9b55-b94699c46e44";

std::string port(const std::string& pid, const std::string& mi, const std::string& instance)
{
    return "\\\\?\\usb#vid_8086&pid_" + pid + "&mi_" + mi + "#6&" + instance + "&0&0000#{" + kGuid + "}\\global";
}

struct FakeCameras : CameraLister {
    std::vector<CameraInfo> cameras;
    int calls = 0;
    std::vector<CameraInfo> listCameras() override
    {
        ++calls;
        return cameras;
    }
};

// Device keys with their values; keys may differ in case from the ports.
struct FakeStore : MetadataStore {
    std::map<std::string, std::map<std::string, std::uint32_t>> values;
    std::set<std::string> unwritable;
    int accesses = 0;
    std::vector<std::string> deviceKeys(const std::string& guid) override
    {
        ++accesses;
        std::vector<std::string> keys;
        if (guid == kGuid)
            for (const auto& entry : values)
                keys.push_back(entry.first);
        return keys;
    }
    bool openForReading(const std::string&, const std::string&) override { return true; }
    std::optional<std::uint32_t> readValue(const std::string&, const std::string& key,
                                           const std::string& name) override
    {
        const auto& keyValues = values[key];
        const auto found = keyValues.find(name);
        if (found == keyValues.end())
            return std::nullopt;
        return found->second;
    }
    bool openForWriting(const std::string&, const std::string&) override { return true; }
    bool writeValue(const std::string&, const std::string& key, const std::string& name, std::uint32_t value) override
    {
        if (unwritable.count(key))
            return false;
        values[key][name] = value;
        return true;
    }
};

struct FakeElevation : Elevation {
    bool admin = false;
    std::string path = "/opt/orbex/Frametagger";
    ElevatedRun answer{true, 0};
    std::vector<std::string> runs;
    // What the elevated copy does: runs the program as administrator.
    std::function<void()> elevatedCopy;
    bool isRunningAsAdmin() override { return admin; }
    std::string ownPath() override { return path; }
    ElevatedRun runElevated(const std::string& program, const std::string& argument) override
    {
        runs.push_back(program + " " + argument);
        if (answer.started && elevatedCopy)
            elevatedCopy();
        return answer;
    }
};

class FrametaggerTest : public ::testing::Test {
protected:
    int run(std::vector<std::string> arguments = {})
    {
        messages.clear();
        return runFrametagger(arguments, cameras, store, elevation, &messages);
    }
    bool logged(const std::string& text) const
    {
        for (const auto& message : messages)
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }
    void addD400()
    {
        cameras.cameras.push_back({"D400", {port("0b07", "00", "1a2b"), port("0b07", "03", "1a2b"), std::nullopt}});
        store.values[port("0B07", "00", "1A2B")] = {};
        store.values[port("0b07", "03", "1a2b")] = {};
    }

    FakeCameras cameras;
    FakeStore store;
    FakeElevation elevation;
    std::vector<std::string> messages;
};

} // namespace

TEST(FrametaggerIds, ParsesPortsAndCountsValues)
{
    DeviceId id;
    ASSERT_TRUE(parseDeviceId(port("0B64", "00", "abc1"), id));
    EXPECT_EQ(id.pid, "0B64");
    EXPECT_EQ(id.mi, "00");
    EXPECT_EQ(id.instanceId, "abc1");
    EXPECT_EQ(id.guid, kGuid);
    DeviceId untouched{"x", "y", "z", "w"};
    EXPECT_FALSE(parseDeviceId("usb#vid_8086&pid_0b07", untouched));
    EXPECT_EQ(untouched.pid, "x");
    const struct {
        const char* pid;
        const char* mi;
        int count;
    } cases[] = {{"0b07", "03", 1}, {"0b07", "00", 2}, {"0b0d", "00", 3}, {"0B3D", "00", 3}, {"0b64", "00", 3},
                 {"0b64", "01", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(metadataValueCount({c.pid, c.mi, kGuid, "1"}), c.count) << c.pid << " " << c.mi;
}

TEST_F(FrametaggerTest, NothingToDo)
{
    EXPECT_EQ(run(), 0) << "no camera";
    EXPECT_TRUE(elevation.runs.empty());
    EXPECT_EQ(store.accesses, 0);

    cameras.cameras.push_back({"F200", {port("0a66", "00", "1")}});
    cameras.cameras.push_back({std::nullopt, {port("0a67", "00", "1")}});
    EXPECT_EQ(run(), 0) << "no supported product line";
    EXPECT_TRUE(elevation.runs.empty());

    // All values present (case differs between ports and keys): no elevation.
    addD400();
    store.values[port("0B07", "00", "1A2B")] = {{"MetadataBufferSizeInKB0", 5}, {"MetadataBufferSizeInKB1", 5}};
    store.values[port("0b07", "03", "1a2b")] = {{"MetadataBufferSizeInKB0", 5}};
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(elevation.runs.empty());
}

TEST_F(FrametaggerTest, MissingValuesAreWrittenAfterElevation)
{
    // An L500 on mi 00 needs three values; a zero counts as missing.
    cameras.cameras.push_back({"L500", {port("0b64", "00", "77")}});
    store.values[port("0b64", "00", "77")] = {{"MetadataBufferSizeInKB0", 5}, {"MetadataBufferSizeInKB1", 0}};
    elevation.elevatedCopy = [this] {
        FakeElevation admin;
        admin.admin = true;
        Frametagger copy(cameras, store, admin);
        copy.checkAndEnableMetadata(false);
    };
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(elevation.runs.size(), 1u);
    EXPECT_EQ(elevation.runs[0], "/opt/orbex/Frametagger --enable_metadata");
    for (const char* name : {"MetadataBufferSizeInKB0", "MetadataBufferSizeInKB1", "MetadataBufferSizeInKB2"})
        EXPECT_EQ(store.values[port("0b64", "00", "77")][name], 5u) << name;
}

TEST_F(FrametaggerTest, FailedOrImpossibleElevationExitsWithAnError)
{
    addD400();
    const struct {
        const char* what;
        std::string path;
        ElevatedRun answer;
        const char* message;
    } cases[] = {
        {"declined", "/opt/orbex/Frametagger", {false, -1}, "Unable to elevate to admin privilege"},
        {"copy failed", "/opt/orbex/Frametagger", {true, 1}, "Failed to set metadata registry keys!"},
        {"own path cut short", "", {true, 0}, "Unable to fetch module name!"},
    };
    for (const auto& c : cases) {
        elevation.path = c.path;
        elevation.answer = c.answer;
        elevation.runs.clear();
        EXPECT_EQ(run(), 1) << c.what;
        EXPECT_TRUE(logged(c.message)) << c.what;
        if (c.path.empty()) {
            EXPECT_TRUE(elevation.runs.empty()) << "a truncated path is never launched";
        }
    }
}

TEST_F(FrametaggerTest, ElevatedWriteFailureExitsWithAnError)
{
    addD400();
    elevation.admin = true;
    store.unwritable.insert(port("0b07", "03", "1a2b"));
    EXPECT_EQ(run({"--enable_metadata"}), 1);
    EXPECT_TRUE(logged("Unable to write metadata registry key!"));
    EXPECT_TRUE(logged("Unable to write to metadata registry key!"));
    // The other interface was still written.
    EXPECT_EQ(store.values[port("0B07", "00", "1A2B")]["MetadataBufferSizeInKB1"], 5u);
}
