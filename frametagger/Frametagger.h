#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The metadata setup program: makes sure the per-frame metadata of every
// connected depth camera of the D400, SR300 and L500 lines is switched on,
// asking for administrator rights when values must be written. The camera
// list, the metadata store and the elevation are seams: the program runs on
// the Linux stand-ins (LinuxMetadataSetup.h), tests on fakes.
namespace frametagger {

inline constexpr const char* kEnableMetadataFlag = "--enable_metadata";
inline constexpr const char* kValueNamePrefix = "MetadataBufferSizeInKB";

// The parts of a device path that name one USB interface of one camera.
struct DeviceId {
    std::string pid;
    std::string mi;
    std::string guid;
    std::string instanceId;
};

// Fills `out` from a device path or key name; false (and `out` untouched)
// when the text has no such parts.
bool parseDeviceId(const std::string& path, DeviceId& out);
// Values an interface needs: 1 unless mi is "00"; for "00" 3 on the pids
// 0b0d, 0b3d and 0b64 (any case), else 2.
int metadataValueCount(const DeviceId& id);

struct CameraInfo {
    // Empty when the camera does not report it.
    std::optional<std::string> productLine;
    // One per sensor; empty when the sensor does not report its port.
    std::vector<std::optional<std::string>> physicalPorts;
};

class CameraLister {
public:
    virtual ~CameraLister() = default;
    // Throws when the cameras cannot be listed at all.
    virtual std::vector<CameraInfo> listCameras() = 0;
};

// The store of the metadata values, grouped like the device-interface keys:
// a class key per interface GUID holding one device key per interface.
class MetadataStore {
public:
    virtual ~MetadataStore() = default;
    // Names of the device keys of a class; empty when the class key does not open.
    virtual std::vector<std::string> deviceKeys(const std::string& guid) = 0;
    // The value, or empty when it cannot be read; false from openForReading
    // when the device key does not open.
    virtual bool openForReading(const std::string& guid, const std::string& key) = 0;
    virtual std::optional<std::uint32_t> readValue(const std::string& guid, const std::string& key,
                                                   const std::string& name) = 0;
    virtual bool openForWriting(const std::string& guid, const std::string& key) = 0;
    virtual bool writeValue(const std::string& guid, const std::string& key, const std::string& name,
                            std::uint32_t value) = 0;
    // Makes the written values take effect; false when that failed.
    virtual bool commit() { return true; }
};

struct ElevatedRun {
    bool started = false;
    int exitCode = -1;
};

class Elevation {
public:
    virtual ~Elevation() = default;
    virtual bool isRunningAsAdmin() = 0;
    // The program's own path; empty when unknown or cut short.
    virtual std::string ownPath() = 0;
    // Starts `path` with administrator rights and the one argument, waits for it.
    virtual ElevatedRun runElevated(const std::string& path, const std::string& argument) = 0;
};

// Messages go to this sink (the program writes them to standard error).
using MessageSink = void (*)(const std::string& severity, const std::string& message, void* context);

class Frametagger {
public:
    Frametagger(CameraLister& cameras, MetadataStore& store, Elevation& elevation);

    // The main step; 0 when it returns. Throws std::runtime_error.
    int checkAndEnableMetadata(bool force);
    bool isMetadataEnabled(const std::string& port);
    void enableMetadata();
    // True when running as administrator; otherwise runs the elevated copy
    // and returns false. Throws when the copy fails or cannot be started.
    bool elevateIfNeeded();

    // Messages written, "SEVERITY: text" each.
    const std::vector<std::string>& messages() const { return messages_; }

private:
    void log(const char* severity, const std::string& message);
    template <typename Action>
    void forEachDevicePath(const std::vector<DeviceId>& ids, Action action);
    std::vector<DeviceId> supportedInterfaces();

    CameraLister& cameras_;
    MetadataStore& store_;
    Elevation& elevation_;
    std::vector<std::string> messages_;
};

// The command line: arguments after the program path. Returns the exit code.
int runFrametagger(const std::vector<std::string>& arguments, CameraLister& cameras, MetadataStore& store,
                   Elevation& elevation, std::vector<std::string>* messagesOut = nullptr);

} // namespace frametagger
