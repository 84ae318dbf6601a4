#include "frametagger/LinuxMetadataSetup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/CrashSafeFile.h"
#include "platform/ProcessRunner.h"

namespace frametagger {

namespace fs = std::filesystem;

namespace {

std::string readLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

std::string productLineOf(const std::string& pid)
{
    static const char* l500[] = {"0b0d", "0b3d", "0b64", "0b68"};
    static const char* sr300[] = {"0aa5", "0ab3"};
    for (const char* p : l500)
        if (pid == p)
            return "L500";
    for (const char* p : sr300)
        if (pid == p)
            return "SR300";
    // The D400 family's ids all lie in 0ad0 ... 0b7f.
    if (pid.size() == 4 && pid >= "0ad0" && pid <= "0b7f")
        return "D400";
    return "";
}

} // namespace

SysfsCameraLister::SysfsCameraLister(std::string usbDevicesFolder) : folder_(std::move(usbDevicesFolder)) {}

std::vector<SysfsInterface> SysfsCameraLister::interfaces()
{
    std::vector<SysfsInterface> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        const auto colon = name.find(':');
        if (colon == std::string::npos)
            continue;
        const fs::path device = fs::path(folder_) / name.substr(0, colon);
        if (readLine(device / "idVendor") != "8086" || readLine(entry.path() / "bInterfaceClass") != "0e")
            continue;
        const std::string pid = readLine(device / "idProduct");
        const auto dot = name.rfind('.');
        char mi[8];
        std::snprintf(mi, sizeof mi, "%02d", dot == std::string::npos ? 0 : std::atoi(name.c_str() + dot + 1));
        char instance[16];
        std::snprintf(instance, sizeof instance, "%08zx", std::hash<std::string>{}(name.substr(0, colon)) & 0xffffffffu);
        out.push_back({std::string("\\\\?\\usb#vid_8086&pid_") + pid + "&mi_" + mi + "#6&" + instance + "&0&0000#{" +
                           kVideoInterfaceGuid + "}\\global",
                       entry.path().string()});
    }
    // In bus order whatever order the folder lists: the rules file stays the
    // same from run to run.
    std::sort(out.begin(), out.end(),
              [](const SysfsInterface& a, const SysfsInterface& b) { return a.sysfsFolder < b.sysfsFolder; });
    return out;
}

std::vector<CameraInfo> SysfsCameraLister::listCameras()
{
    std::map<std::string, CameraInfo> byPid;
    for (const SysfsInterface& interface : interfaces()) {
        DeviceId id;
        if (!parseDeviceId(interface.devicePath, id))
            continue;
        CameraInfo& camera = byPid[id.pid + "/" + id.instanceId];
        const std::string line = productLineOf(id.pid);
        if (!line.empty())
            camera.productLine = line;
        camera.physicalPorts.push_back(interface.devicePath);
    }
    std::vector<CameraInfo> out;
    for (auto& entry : byPid)
        out.push_back(entry.second);
    return out;
}

namespace {

constexpr const char* kMarkerPrefix = "# orbex-frametagger ";

struct VideoNode {
    std::string name;      // videoN
    std::string devNumber; // major:minor
};

std::vector<VideoNode> videoNodesIn(const std::string& interfaceFolder)
{
    std::vector<VideoNode> nodes;
    std::error_code error;
    for (const auto& node : fs::directory_iterator(fs::path(interfaceFolder) / "video4linux", error))
        nodes.push_back({node.path().filename().string(), readLine(node.path() / "dev")});
    return nodes;
}

// udev's database file of a character device names its tags on "G:" lines
// (and, since systemd 247, its current tags on "Q:" lines).
bool databaseHasTag(const fs::path& file, const std::string& tag)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line == "G:" + tag || line == "Q:" + tag)
            return true;
    return false;
}

} // namespace

UdevadmRunner systemUdevadm()
{
    return [](const std::vector<std::string>& arguments) {
        const auto outcome = platform::runProgram("/usr/bin/udevadm", arguments, std::chrono::seconds(60));
        return outcome.exited && outcome.exitCode == 0;
    };
}

UdevRulesMetadataStore::UdevRulesMetadataStore(SysfsCameraLister& lister, UdevSetupPaths paths,
                                               UdevadmRunner udevadm)
    : lister_(lister), paths_(std::move(paths)), udevadm_(std::move(udevadm))
{
}

std::vector<std::string> UdevRulesMetadataStore::deviceKeys(const std::string& guid)
{
    std::vector<std::string> keys;
    if (guid != kVideoInterfaceGuid)
        return keys;
    for (const SysfsInterface& interface : lister_.interfaces())
        keys.push_back(interface.devicePath);
    return keys;
}

bool UdevRulesMetadataStore::openForReading(const std::string&, const std::string&) { return true; }

// The marker stands on a line of its own: udev accepts comments only as whole
// lines and drops a rule line that carries one at its end.
std::string UdevRulesMetadataStore::ruleLinesFor(const std::string& key)
{
    DeviceId id;
    if (!parseDeviceId(key, id))
        return "";
    // The device path counts interfaces in decimal; udev's usb_id names them
    // as the two hex digits of bInterfaceNumber.
    char interfaceNumber[8];
    std::snprintf(interfaceNumber, sizeof interfaceNumber, "%02x", std::atoi(id.mi.c_str()) & 0xff);
    // TAG+="uaccess" gives the node to the user of the active local seat only
    // (through an ACL that logind moves with the seat), never to every account.
    return kMarkerPrefix + key + "\n" + "SUBSYSTEM==\"video4linux\", ENV{ID_VENDOR_ID}==\"8086\", ENV{ID_MODEL_ID}==\"" +
           id.pid + "\", ENV{ID_USB_INTERFACE_NUM}==\"" + interfaceNumber + "\", TAG+=\"uaccess\"\n";
}

std::vector<std::string> UdevRulesMetadataStore::ruleFileLines() const
{
    std::vector<std::string> lines;
    std::ifstream rules(paths_.rulesFile);
    std::string line;
    while (std::getline(rules, line))
        lines.push_back(line);
    return lines;
}

bool UdevRulesMetadataStore::hasMarker(const std::string& key) const
{
    if (std::find(pendingKeys_.begin(), pendingKeys_.end(), key) != pendingKeys_.end())
        return true;
    const std::vector<std::string> lines = ruleFileLines();
    return std::find(lines.begin(), lines.end(), kMarkerPrefix + key) != lines.end();
}

std::vector<std::string> UdevRulesMetadataStore::videoNodes(const std::string& key)
{
    for (const SysfsInterface& interface : lister_.interfaces()) {
        if (interface.devicePath != key)
            continue;
        std::vector<std::string> names;
        for (const VideoNode& node : videoNodesIn(interface.sysfsFolder))
            names.push_back(node.name);
        return names;
    }
    return {};
}

bool UdevRulesMetadataStore::nodesOpen(const std::string& key)
{
    const std::vector<std::string> nodes = videoNodes(key);
    for (const std::string& node : nodes) {
        const std::string path = paths_.deviceFolder + "/" + node;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return !nodes.empty();
}

bool UdevRulesMetadataStore::nodesTaggedForSeat(const std::string& key)
{
    for (const SysfsInterface& interface : lister_.interfaces()) {
        if (interface.devicePath != key)
            continue;
        const std::vector<VideoNode> nodes = videoNodesIn(interface.sysfsFolder);
        for (const VideoNode& node : nodes)
            if (node.devNumber.empty() ||
                !databaseHasTag(fs::path(paths_.udevDataFolder) / ("c" + node.devNumber), "uaccess"))
                return false;
        return !nodes.empty();
    }
    return false;
}

// All values of an interface share its one rule.
std::optional<std::uint32_t> UdevRulesMetadataStore::readValue(const std::string&, const std::string& key,
                                                               const std::string&)
{
    return hasMarker(key) && nodesTaggedForSeat(key) && nodesOpen(key) ? 5u : 0u;
}

bool UdevRulesMetadataStore::openForWriting(const std::string&, const std::string&)
{
    const fs::path folder = fs::path(paths_.rulesFile).parent_path();
    std::error_code error;
    return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

bool UdevRulesMetadataStore::writeValue(const std::string&, const std::string& key, const std::string&,
                                        std::uint32_t)
{
    if (ruleLinesFor(key).empty())
        return false;
    // A rule that stands already is not written twice; its effect is checked
    // again all the same.
    if (!hasMarker(key))
        pendingKeys_.push_back(key);
    if (std::find(checkedKeys_.begin(), checkedKeys_.end(), key) == checkedKeys_.end())
        checkedKeys_.push_back(key);
    return true;
}

bool UdevRulesMetadataStore::commit()
{
    std::vector<std::string> added, checked;
    added.swap(pendingKeys_);
    checked.swap(checkedKeys_);
    if (checked.empty())
        return true;
    if (!added.empty() && !writeRules(added))
        return false;
    if (!udevadm_({"control", "--reload-rules"}) ||
        !udevadm_({"trigger", "--action=change", "--subsystem-match=video4linux"}) ||
        !udevadm_({"settle", "--timeout=30"}))
        return false;
    return std::all_of(checked.begin(), checked.end(), [this](const std::string& key) { return nodesTaggedForSeat(key); });
}

bool UdevRulesMetadataStore::writeRules(const std::vector<std::string>& keys)
{
    const std::vector<std::string> kept = ruleFileLines();
    const auto written = platform::writeFileCrashSafe(paths_.rulesFile, [&](std::ostream& out) {
        for (const std::string& line : kept)
            out << line << "\n";
        for (const std::string& key : keys)
            out << ruleLinesFor(key);
        return bool(out);
    });
    if (!written.ok)
        return false;
    std::error_code error;
    fs::remove(paths_.legacyRulesFile, error);
    return true;
}

bool PkexecElevation::isRunningAsAdmin() { return ::geteuid() == 0; }

std::string PkexecElevation::ownPath() { return platform::ownExecutablePath(); }

ElevatedRun PkexecElevation::runElevated(const std::string& path, const std::string& argument)
{
    const auto outcome = platform::runProgram("/usr/bin/pkexec", {path, argument}, std::chrono::minutes(10));
    ElevatedRun run;
    // pkexec answers 126 when the user dismissed the prompt and 127 when not
    // authorised: the copy never ran.
    run.started = outcome.started && outcome.exited && outcome.exitCode != 126 && outcome.exitCode != 127;
    run.exitCode = outcome.exited ? outcome.exitCode : -1;
    return run;
}

} // namespace frametagger
