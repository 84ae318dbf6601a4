#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "app/SafeGuiApplication.h"
#include "testsupport/Display.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"

namespace shelltest {

SafeGuiApplication*& applicationSlot();

namespace {

// A fresh home, runtime and configuration folder for the whole test process,
// set before Qt reads any of them.
class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home_ = std::make_unique<testsupport::TempDir>();
        const std::string runtime = home_->path() + "/run";
        mkdir(runtime.c_str(), 0700);
        setenv("HOME", home_->path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("XDG_CONFIG_DIRS");
        homePath() = home_->path();
    }

    // Closes the display connection in order before the process ends.
    void TearDown() override
    {
        delete applicationSlot();
        applicationSlot() = nullptr;
        delete QCoreApplication::instance();
    }

    static std::string& homePath()
    {
        static std::string path;
        return path;
    }

private:
    std::unique_ptr<testsupport::TempDir> home_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

} // namespace

SafeGuiApplication*& applicationSlot()
{
    static SafeGuiApplication* app = nullptr;
    return app;
}

SafeGuiApplication& application()
{
    testsupport::requireDisplay();
    static int argc = 1;
    static char name[] = "app_gui_tests";
    static char* argv[] = {name, nullptr};
    if (applicationSlot() == nullptr) {
        delete QCoreApplication::instance(); // one made by coreApplication() for an earlier test
        applicationSlot() = new SafeGuiApplication(argc, argv);
        QCoreApplication::setOrganizationName("Halvane");
        QCoreApplication::setApplicationName("Orbex");
    }
    return *applicationSlot();
}

void coreApplication()
{
    static int argc = 1;
    static char name[] = "app_gui_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv);
        QCoreApplication::setOrganizationName("Halvane");
        QCoreApplication::setApplicationName("Orbex");
    }
}

const std::string& homeFolder()
{
    return ShellEnvironment::homePath();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

namespace {

// The display ctest handed this test as its resource "displays" (see
// scripts/test.sh), whose ids name X displays: "display_102" is ":102".
// Empty when the test runs without one, or with the normal run's "own".
std::string displayOfTheTestsResources()
{
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const int groups = count != nullptr ? std::atoi(count) : 0;
    const std::string idLead = "id:display_";
    for (int group = 0; group < groups; ++group) {
        const char* given = std::getenv(("CTEST_RESOURCE_GROUP_" + std::to_string(group) + "_DISPLAYS").c_str());
        const std::string resource = given != nullptr ? given : "";
        if (resource.rfind(idLead, 0) != 0)
            continue;
        const std::string number = resource.substr(idLead.size(), resource.find(',') - idLead.size());
        const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        if (!number.empty() && std::all_of(number.begin(), number.end(), digit))
            return ":" + number;
    }
    return {};
}

} // namespace

void useDisplayOfItsOwn()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        return;
    // Under the sanitizers the program runs several times slower, and many
    // such programs side by side starve each other until input meets pages
    // not yet laid out: scripts/test.sh then shares a few displays among
    // them as a ctest resource. Each display takes one program at a time
    // (the channel lock); tests run by hand take turns on theirs.
    if (std::getenv("ORBEX_TEST_SHARED_DISPLAY") != nullptr) {
        const std::string display = displayOfTheTestsResources();
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        return;
    }
    testsupport::useDisplayOfItsOwn();
}

ChannelTestLock::ChannelTestLock()
{
    useDisplayOfItsOwn();
    // One lock per display: programs on one screen overlap, and the input
    // and pictures of one test would reach another's window. Each test
    // process has a runtime folder of its own, which scopes the channel, so
    // tests on other displays (another checkout's) need not wait.
    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    std::replace_if(display.begin(), display.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    const std::string path = "/tmp/orbex-shell-channel-tests-" + std::to_string(getuid()) + "-" + display + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        flock(fd_, LOCK_EX);
}

ChannelTestLock::~ChannelTestLock()
{
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}

std::vector<std::string> logTexts(const QString& logFile)
{
    if (!QFile::exists(logFile))
        return {};
    // Tests poll the program's log many times a second while it grows:
    // each file is deciphered once, a read at a time only what was added.
    static std::mutex mutex;
    static std::map<std::string, testsupport::GrowingLogFile> logs;
    const std::string path = logFile.toStdString();
    std::vector<std::string> lines;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        lines = testsupport::splitLines(logs.try_emplace(path, path).first->second.read());
    }
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        const std::size_t tab = line.find('\t');
        texts.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return texts;
}

QStringList archiveEntries(const QString& archive)
{
    int error = 0;
    zip_t* zip = zip_open(archive.toUtf8().constData(), ZIP_RDONLY, &error);
    if (zip == nullptr)
        return {QStringLiteral("<unreadable archive>")};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
    zip_discard(zip);
    return names;
}

} // namespace shelltest
