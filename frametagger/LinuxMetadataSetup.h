#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frametagger/Frametagger.h"

// The Linux stand-ins of the metadata setup: per-frame metadata of a UVC
// camera is a matter of the kernel and udev here. The cameras come from
// sysfs; each video interface is named in the device-path form the setup
// parses; a metadata value counts as present while the rule for its
// interface stands in the program's udev rules file and the interface's video
// and metadata nodes open; writing adds the rules and reloads udev; elevation
// is pkexec (administrator = uid 0).
namespace frametagger {

// The interface class of the device paths this stand-in makes.
inline constexpr const char* kVideoInterfaceGuid = "65e8773d-8f56-11d0-a3b9-00a0c9223196";

struct SysfsInterface {
    std::string devicePath;   // the device-path form
    std::string sysfsFolder;  // /sys/bus/usb/devices/<dev>:<cfg>.<if>
};

// The cameras' video interfaces under `usbDevicesFolder` (by default
// /sys/bus/usb/devices).
class SysfsCameraLister : public CameraLister {
public:
    explicit SysfsCameraLister(std::string usbDevicesFolder = "/sys/bus/usb/devices");
    std::vector<CameraInfo> listCameras() override;
    std::vector<SysfsInterface> interfaces();

private:
    std::string folder_;
};

// Where the udev stand-in reads and writes; tests point these at a fake tree.
struct UdevSetupPaths {
    // Numbered before systemd's 73-seat-late.rules, which turns the "uaccess"
    // tag into the seat user's access to the node: a tag set later is seen
    // by nobody.
    std::string rulesFile = "/etc/udev/rules.d/70-orbex-frametagger.rules";
    // The file of an earlier version (world-open rule lines); removed when
    // rules are written.
    std::string legacyRulesFile = "/etc/udev/rules.d/99-orbex-frametagger.rules";
    std::string udevDataFolder = "/run/udev/data"; // udev's device database
    std::string deviceFolder = "/dev";
};

// Runs udevadm with these arguments; true when it ended with status 0.
using UdevadmRunner = std::function<bool(const std::vector<std::string>& arguments)>;
UdevadmRunner systemUdevadm();

class UdevRulesMetadataStore : public MetadataStore {
public:
    explicit UdevRulesMetadataStore(SysfsCameraLister& lister, UdevSetupPaths paths = {},
                                    UdevadmRunner udevadm = systemUdevadm());
    std::vector<std::string> deviceKeys(const std::string& guid) override;
    bool openForReading(const std::string& guid, const std::string& key) override;
    std::optional<std::uint32_t> readValue(const std::string& guid, const std::string& key,
                                           const std::string& name) override;
    bool openForWriting(const std::string& guid, const std::string& key) override;
    bool writeValue(const std::string& guid, const std::string& key, const std::string& name,
                    std::uint32_t value) override;
    // Writes the rules file (whole, by temporary file and rename), reloads
    // udev, re-triggers the video nodes and succeeds only when every written
    // interface's nodes carry the seat-access tag afterwards.
    bool commit() override;

    // The two lines that grant an interface's nodes to the seat user: the
    // marker comment and the rule itself.
    static std::string ruleLinesFor(const std::string& key);

private:
    std::vector<std::string> ruleFileLines() const;
    // Rewrites the rules file with the lines of these interfaces added.
    bool writeRules(const std::vector<std::string>& keys);
    bool hasMarker(const std::string& key) const;
    std::vector<std::string> videoNodes(const std::string& key);
    bool nodesOpen(const std::string& key);
    bool nodesTaggedForSeat(const std::string& key);

    SysfsCameraLister& lister_;
    UdevSetupPaths paths_;
    UdevadmRunner udevadm_;
    std::vector<std::string> pendingKeys_; // interfaces whose lines are to be written
    std::vector<std::string> checkedKeys_; // interfaces whose effect commit checks
};

class PkexecElevation : public Elevation {
public:
    bool isRunningAsAdmin() override;
    std::string ownPath() override;
    ElevatedRun runElevated(const std::string& path, const std::string& argument) override;
};

} // namespace frametagger
