#include "frametagger/LinuxMetadataSetup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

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

UdevRulesMetadataStore::UdevRulesMetadataStore(SysfsCameraLister& lister, std::string rulesFile)
    : lister_(lister), rulesFile_(std::move(rulesFile))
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

std::string UdevRulesMetadataStore::ruleMarker(const std::string& key, const std::string& name) const
{
    return "# orbex-frametagger " + key + " " + name;
}

bool UdevRulesMetadataStore::nodesOpen(const std::string& key)
{
    for (const SysfsInterface& interface : lister_.interfaces()) {
        if (interface.devicePath != key)
            continue;
        std::error_code error;
        bool any = false;
        for (const auto& node : fs::directory_iterator(fs::path(interface.sysfsFolder) / "video4linux", error)) {
            const std::string path = "/dev/" + node.path().filename().string();
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0)
                return false;
            ::close(fd);
            any = true;
        }
        return any;
    }
    return false;
}

std::optional<std::uint32_t> UdevRulesMetadataStore::readValue(const std::string&, const std::string& key,
                                                               const std::string& name)
{
    std::ifstream rules(rulesFile_);
    if (!rules)
        return 0u;
    const std::string marker = ruleMarker(key, name);
    std::string line;
    while (std::getline(rules, line))
        if (line.size() >= marker.size() && line.compare(line.size() - marker.size(), marker.size(), marker) == 0)
            return nodesOpen(key) ? 5u : 0u;
    return 0u;
}

bool UdevRulesMetadataStore::openForWriting(const std::string&, const std::string&)
{
    std::ofstream rules(rulesFile_, std::ios::app);
    return bool(rules);
}

bool UdevRulesMetadataStore::writeValue(const std::string& guid, const std::string& key, const std::string& name,
                                        std::uint32_t)
{
    if (readValue(guid, key, name).value_or(0) != 0)
        return true;
    DeviceId id;
    if (!parseDeviceId(key, id))
        return false;
    std::ofstream rules(rulesFile_, std::ios::app);
    rules << "SUBSYSTEM==\"video4linux\", ATTRS{idVendor}==\"8086\", ATTRS{idProduct}==\"" << id.pid
          << "\", MODE=\"0666\" " << ruleMarker(key, name) << "\n";
    wrote_ = wrote_ || bool(rules);
    return bool(rules);
}

bool UdevRulesMetadataStore::commit()
{
    if (!wrote_)
        return true;
    const auto reload = platform::runProgram("/usr/bin/udevadm", {"control", "--reload-rules"},
                                             std::chrono::seconds(30));
    const auto trigger = platform::runProgram("/usr/bin/udevadm", {"trigger", "--subsystem-match=video4linux"},
                                              std::chrono::seconds(30));
    return reload.exited && reload.exitCode == 0 && trigger.exited && trigger.exitCode == 0;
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
