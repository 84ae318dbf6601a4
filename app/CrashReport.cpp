#include "app/CrashReport.h"

#include <GL/gl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>
#include <ostream>
#include <sstream>

#include "app/BrandingProvider.h"
#include "shell/StandardFolders.h"
#include "app/SystemDescription.h"
#include "core/Tlog.h"
#include "gl/GpuCapabilities.h"
#include "platform/CrashHandler.h"

namespace {

constexpr std::size_t kLogTailBytes = 204800;

// The parts of the report that change while the program runs.
struct ReportParts {
    std::mutex mutex;
    std::string gpuText;
    QString calibrationFilePath;
};

ReportParts& reportParts()
{
    static ReportParts* const parts = new ReportParts(); // kept for destructors that run after main
    return *parts;
}

std::string glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string versionCode()
{
    const BrandingProvider* branding = BrandingProvider::instance();
    char code[32];
    std::snprintf(code, sizeof code, "%02d%02d%02d", branding->getMajorVersion(), branding->getMinorVersion(),
                  branding->getRevisionVersion());
    return code;
}

// The organisation's domain is kept in reverse order already ("de.halvane").
std::string packageName()
{
    const BrandingProvider* branding = BrandingProvider::instance();
    return (branding->organizationDomainName() + "." + branding->appName().toLower()).toStdString();
}

void publishInfoText()
{
    const CrashInfoText text = crashInfoText();
    platform::setCrashInfoText(text.beforeDate, text.afterDate);
}

} // namespace

void installCrashFilter()
{
    std::string logPath;
    try {
        logPath = logFilePath();
    } catch (const std::exception&) {
        // The report then goes without the log's tail.
    }
    installCrashFilter(crashesFolder(), logPath);
}

void installCrashFilter(const QString& crashesFolder, const std::string& logFilePath)
{
    const QString folder = QDir::cleanPath(crashesFolder);
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        Tlog::line().markError() << "Could not create crashes dir." << std::endl;
    publishInfoText();
    if (!platform::installCrashHandler({QFile::encodeName(folder).toStdString(), logFilePath, kLogTailBytes}))
        Tlog::line().markError() << "The crash report could not be prepared: path too long." << std::endl;
}

std::string glCapabilitiesText(const std::string& vendor, const std::string& renderer, const std::string& version,
                               const GpuCapabilities& capabilities)
{
    std::ostringstream text;
    text << "\tVendor: " << vendor << "\n";
    text << "\tRenderer: " << renderer << "\n";
    text << "\tVersion: " << version << "\n";
    text << "\tOpenGL: " << capabilities.majorVersion << "." << capabilities.minorVersion << "\n";
    text << "\tgl_FragCoord position: " << capabilities.fragCoordPosition[0] << ", "
         << capabilities.fragCoordPosition[1] << "\n";
    text << "\tgl_FragDepth available: " << int(capabilities.hasFragDepth) << "\n";
    text << "\tSupports IBR mode: " << int(capabilities.canRenderToFloatTexture || capabilities.supportsIbrMode)
         << "\n";
    text << "\tNonlinear depth available: " << int(capabilities.hasNonlinearDepth) << "\n";
    text << "\tCan render to float texture: " << int(capabilities.canRenderToFloatTexture) << "\n";
    text << "\tHave 24-bit depth buffers: " << int(capabilities.has24BitDepthBuffers) << "\n";
    text << "\tHave glDiscardFramebufferEXT: " << int(capabilities.hasDiscardFramebuffer) << "\n";
    text << "\tHave glInvalidateFramebuffer: " << int(capabilities.hasInvalidateFramebuffer) << "\n";
    text << "\tHave Depth Textures: " << int(capabilities.hasDepthTextures) << "\n";
    text << "\tCan read back depth buffers: " << int(capabilities.canReadBackDepthBuffers) << "\n";
    text << "\thave glGetTexImage: " << int(capabilities.hasGetTexImage) << "\n";
    text << "\thave texture samplers: not tested\n";
    return text.str();
}

void reportGlCapabilities()
{
    setCrashReportGpuText(glCapabilitiesText(glText(GL_VENDOR), glText(GL_RENDERER), glText(GL_VERSION),
                                             GpuCapabilities::instance()));
}

void setCrashReportGpuText(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(reportParts().mutex);
        reportParts().gpuText = text;
    }
    publishInfoText();
}

void setCrashReportCalibrationFilePath(const QString& path)
{
    {
        std::lock_guard<std::mutex> lock(reportParts().mutex);
        reportParts().calibrationFilePath = path;
    }
    publishInfoText();
}

CrashInfoText crashInfoText()
{
    const ComputerSystemInfo computer = queryComputerSystem();
    const OperatingSystemDescription system = describeOperatingSystem();
    std::string gpuText;
    QString calibrationFilePath;
    {
        std::lock_guard<std::mutex> lock(reportParts().mutex);
        gpuText = reportParts().gpuText;
        calibrationFilePath = reportParts().calibrationFilePath;
    }

    CrashInfoText text;
    text.beforeDate = "Package: " + packageName() + "\n" +
                      "Version Code: " + versionCode() + "\n" +
                      "Version Name: " + appVersionString().toStdString() + "\n" +
                      "Manufacturer: " + computer.manufacturer + "\n" +
                      "Model: " + computer.model + "\n";
    char systemVersion[48];
    std::snprintf(systemVersion, sizeof systemVersion, "%d.%d.%d", system.majorVersion, system.minorVersion,
                  system.microVersion);
    text.afterDate = "Calib. File Path: " + calibrationFilePath.toStdString() + "\n" +
                     "Operating system: " + system.name.toStdString() + "(" + systemVersion + ")\n" +
                     "GPU data:\n" + gpuText + "\n";
    return text;
}

bool crashReportExists(const QString& folder)
{
    const QDir directory(QDir::cleanPath(folder));
    return directory.exists() && QFileInfo::exists(directory.filePath(platform::kCrashDumpFileName)) &&
           QFileInfo::exists(directory.filePath(platform::kCrashInfoFileName));
}
