#pragma once

#include <string>
#include <vector>

#include "frametagger/Frametagger.h"

// The Linux stand-ins of the metadata setup: per-frame metadata of a UVC
// camera is a matter of the kernel and udev here. The cameras come from
// sysfs; each video interface is named in the device-path form the setup
// parses; a metadata value counts as present while a rule line for it stands
// in the program's udev rules file and the interface's video and metadata
// nodes open; writing appends rule lines and reloads udev; elevation is
// pkexec (administrator = uid 0).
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

class UdevRulesMetadataStore : public MetadataStore {
public:
    UdevRulesMetadataStore(SysfsCameraLister& lister,
                           std::string rulesFile = "/etc/udev/rules.d/99-orbex-frametagger.rules");
    std::vector<std::string> deviceKeys(const std::string& guid) override;
    bool openForReading(const std::string& guid, const std::string& key) override;
    std::optional<std::uint32_t> readValue(const std::string& guid, const std::string& key,
                                           const std::string& name) override;
    bool openForWriting(const std::string& guid, const std::string& key) override;
    bool writeValue(const std::string& guid, const std::string& key, const std::string& name,
                    std::uint32_t value) override;
    bool commit() override;

private:
    std::string ruleMarker(const std::string& key, const std::string& name) const;
    bool nodesOpen(const std::string& key);

    SysfsCameraLister& lister_;
    std::string rulesFile_;
    bool wrote_ = false;
};

class PkexecElevation : public Elevation {
public:
    bool isRunningAsAdmin() override;
    std::string ownPath() override;
    ElevatedRun runElevated(const std::string& path, const std::string& argument) override;
};

} // namespace frametagger
