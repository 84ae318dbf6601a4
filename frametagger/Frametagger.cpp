/*
 * Finds the supported cameras, checks that the metadata values of their interfaces are set, and
 * writes them when one is missing. runFrametagger calls checkAndEnableMetadata, which asks
 * isMetadataEnabled for each reported port until one fails and then calls enableMetadata. Writing
 * needs administrator rights, so a process without them starts an elevated copy of the program,
 * waits for it and writes nothing itself. Checking and writing share forEachDevicePath, which
 * matches interfaces to device keys in the store. Messages collect in messages_ and are handed out
 * at the end.
 */
#include "frametagger/Frametagger.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <stdexcept>

namespace frametagger {

namespace {

// The size test comes first because std::equal with three iterators would read past the end of a
// shorter b. The casts matter because std::tolower is undefined for negative char values.
bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isSupportedLine(const std::optional<std::string>& line)
{
    return line && (*line == "D400" || *line == "SR300" || *line == "L500");
}

} // namespace

bool parseDeviceId(const std::string& path, DeviceId& out)
{
    // Built once, on the first call. For example, "pid_0b3a&mi_00#6&1a2b&0#{...}" gives pid 0b3a,
    // mi 00 and instance 1a2b, with the GUID taken from the braces. Matching ignores case but the
    // captured text keeps it, so later comparisons must ignore case too.
    static const std::regex pattern(
        R"(pid_([0-9a-f]+)&mi_([0-9]+)#[0-9]&([0-9a-f]+)&[\s\S]*\{([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\})",
        std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    if (!std::regex_search(path, match, pattern))
        return false;
    out.pid = match[1];
    out.mi = match[2];
    out.instanceId = match[3];
    out.guid = match[4];
    return true;
}

int metadataValueCount(const DeviceId& id)
{
    if (id.mi != "00")
        return 1;
    for (const char* pid : {"0b0d", "0b3d", "0b64"})
        if (equalsIgnoringCase(id.pid, pid))
            return 3;
    return 2;
}

Frametagger::Frametagger(CameraLister& cameras, MetadataStore& store, Elevation& elevation)
    : cameras_(cameras), store_(store), elevation_(elevation)
{
}

void Frametagger::log(const char* severity, const std::string& message)
{
    messages_.push_back(std::string(severity) + ": " + message);
}

// Groups the interfaces by GUID so that the keys of a class are listed once per group, then runs
// the action for each key and interface whose four parts agree. Keys that do not parse are
// skipped. Duplicate interfaces in the list make the action run again on the same key.
template <typename Action>
void Frametagger::forEachDevicePath(const std::vector<DeviceId>& ids, Action action)
{
    std::map<std::string, std::vector<DeviceId>> byGuid;
    for (const DeviceId& id : ids)
        byGuid[id.guid].push_back(id);
    for (const auto& [guid, group] : byGuid) {
        for (const std::string& key : store_.deviceKeys(guid)) {
            DeviceId parsed;
            if (!parseDeviceId(key, parsed))
                continue;
            for (const DeviceId& id : group)
                if (equalsIgnoringCase(parsed.pid, id.pid) && equalsIgnoringCase(parsed.guid, id.guid) &&
                    equalsIgnoringCase(parsed.mi, id.mi) && equalsIgnoringCase(parsed.instanceId, id.instanceId))
                    action(id, guid, key);
        }
    }
}

// One device key with all its values present and nonzero is enough for true. A port that does not
// parse, or has no key that opens, gives false.
bool Frametagger::isMetadataEnabled(const std::string& port)
{
    DeviceId id;
    if (!parseDeviceId(port, id))
        return false;
    bool result = false;
    forEachDevicePath({id}, [&](const DeviceId& match, const std::string& guid, const std::string& key) {
        // This return leaves only the lambda, so the search goes on with the next matching key.
        if (!store_.openForReading(guid, key))
            return;
        bool all = true;
        // The index is part of the name: an interface with three values reads
        // MetadataBufferSizeInKB0 to MetadataBufferSizeInKB2. The loop does not stop at a bad
        // value, so each unreadable one is logged.
        for (int i = 0; i < metadataValueCount(match); ++i) {
            const auto value = store_.readValue(guid, key, kValueNamePrefix + std::to_string(i));
            if (!value)
                log("DEBUG", "Unable to read metadata registry key!");
            if (!value || *value == 0)
                all = false;
        }
        if (all)
            result = true;
    });
    return result;
}

std::vector<DeviceId> Frametagger::supportedInterfaces()
{
    std::vector<DeviceId> ids;
    for (const CameraInfo& camera : cameras_.listCameras()) {
        if (!isSupportedLine(camera.productLine))
            continue;
        for (const auto& port : camera.physicalPorts) {
            DeviceId id;
            if (port && parseDeviceId(*port, id))
                ids.push_back(id);
        }
    }
    return ids;
}

void Frametagger::enableMetadata()
{
    // False means the elevated copy has already finished successfully, so nothing is left to write
    // here.
    if (!elevateIfNeeded())
        return;
    const std::vector<DeviceId> ids = supportedInterfaces();
    bool failed = false;
    forEachDevicePath(ids, [&](const DeviceId& id, const std::string& guid, const std::string& key) {
        if (!store_.openForWriting(guid, key))
            return;
        for (int i = 0; i < metadataValueCount(id); ++i) {
            // A nonzero value is what isMetadataEnabled later accepts as set. A failed write is
            // only remembered, so the remaining values are still tried.
            if (!store_.writeValue(guid, key, kValueNamePrefix + std::to_string(i), 5)) {
                log("DEBUG", "Unable to write metadata registry key!");
                failed = true;
            }
        }
    });
    // Runs even after a failed write, so the values that were written can take effect before the
    // exception is thrown.
    if (!store_.commit())
        failed = true;
    if (failed)
        throw std::runtime_error("Unable to write to metadata registry key!");
}

int Frametagger::checkAndEnableMetadata(bool force)
{
    // With force the check is skipped and the values are written regardless. Without it, no
    // supported camera means nothing is found missing, so no elevation is requested and the result
    // is 0.
    bool allEnabled = !force;
    if (!force) {
        for (const CameraInfo& camera : cameras_.listCameras()) {
            if (!allEnabled)
                break;
            if (!isSupportedLine(camera.productLine))
                continue;
            for (const auto& port : camera.physicalPorts) {
                if (port && !isMetadataEnabled(*port)) {
                    allEnabled = false;
                    break;
                }
            }
        }
    }
    if (!allEnabled)
        enableMetadata();
    return 0;
}

bool Frametagger::elevateIfNeeded()
{
    if (elevation_.isRunningAsAdmin())
        return true;
    const std::string path = elevation_.ownPath();
    // Elevation that cannot happen is a failure the caller must hear of: the
    // values stay missing.
    if (path.empty()) {
        log("WARN", "Unable to fetch module name!");
        throw std::runtime_error("Unable to fetch module name!");
    }
    const ElevatedRun run = elevation_.runElevated(path, kEnableMetadataFlag);
    // Must be tested before the exit code, which is -1 by default and would make a copy that never
    // started look like one that failed.
    if (!run.started) {
        log("WARN", "Unable to elevate to admin privilege to enable metadata!");
        throw std::runtime_error("Unable to elevate to admin privilege to enable metadata!");
    }
    // The copy ends in runFrametagger as well, where an exception becomes code 1; this turns that
    // code back into an exception in the waiting process.
    if (run.exitCode != 0)
        throw std::runtime_error("Failed to set metadata registry keys!");
    return false;
}

int runFrametagger(const std::vector<std::string>& arguments, CameraLister& cameras, MetadataStore& store,
                   Elevation& elevation, std::vector<std::string>* messagesOut)
{
    // Lives outside the try block so that its messages can still be read after an exception.
    Frametagger program(cameras, store, elevation);
    int code = 0;
    try {
        program.checkAndEnableMetadata(false);
    } catch (const std::exception& error) {
        if (messagesOut)
            messagesOut->push_back(std::string("ERROR: ") + error.what());
        code = 1;
    }
    (void)arguments; // "--enable_metadata" marks the elevated copy; both run the same check.
    if (messagesOut) {
        const auto& written = program.messages();
        // Inserting at the front puts the logged messages ahead of the ERROR line that the handler
        // may have added.
        messagesOut->insert(messagesOut->begin(), written.begin(), written.end());
    }
    return code;
}

} // namespace frametagger
