#pragma once

#include <QStringList>

#include <QString>

#include <memory>
#include <string>
#include <vector>

class SafeGuiApplication;

namespace shelltest {

// The process's application object, made on first use under a display. Each
// test program runs one test per process, so settings and folders land in
// the fresh home folder the environment set up for it.
SafeGuiApplication& application();

// An application object without a display, for tests that need Qt's event
// loop, settings or folders but no windows. Do not mix with application() in
// one test.
void coreApplication();

// The temporary home folder of this test process.
const std::string& homeFolder();

// Writes a file with the given content; creates missing folders.
void writeFile(const QString& path, const QByteArray& content = QByteArray("x"));

// testsupport::useDisplayOfItsOwn, unless this process's application object
// is on a display already. Under the sanitizers (ORBEX_TEST_SHARED_DISPLAY)
// the shared display ctest gave the test instead, else the one it has.
void useDisplayOfItsOwn();

// Held by every test that uses the user's single-instance channel or starts
// the program, so that test processes run side by side on one display do not
// share its screen. It first moves the process onto a display of its own
// (useDisplayOfItsOwn), where it never waits.
class ChannelTestLock {
public:
    ChannelTestLock();
    ~ChannelTestLock();
    ChannelTestLock(const ChannelTestLock&) = delete;
    ChannelTestLock& operator=(const ChannelTestLock&) = delete;

private:
    int fd_;
};

// The texts of the program's enciphered log, one per line without its time
// stamp; empty while the file does not exist.
std::vector<std::string> logTexts(const QString& logFile);

// The entry names of a zip archive in their order, read with libzip;
// {"<unreadable archive>"} when it cannot be opened.
QStringList archiveEntries(const QString& archive);

} // namespace shelltest
