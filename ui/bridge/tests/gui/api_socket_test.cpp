#include "ui/bridge/ApiServer.h"
#include "ui/bridge/tests/gui/AskSocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/GuiApplication.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

using bridgetest::askSocket;

mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

} // namespace

// Without a usable runtime folder the socket goes into a folder of the user's
// own in the shared temporary folder, closed to others; whatever else stands
// under that name (an open folder, a file, a link) is refused and left alone,
// and the socket is not opened.
TEST(ApiServerSocketFolder, FallsBackToAPrivateFolderOrRefuses)
{
    testsupport::guiApplication();
    QTemporaryDir shared; // stands for /tmp: open to all, sticky
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    ScopedEnvironment tmp("TMPDIR", shared.path().toUtf8());
    // No usable runtime folder: the one named is no folder, and the name Qt
    // falls back to in the temporary folder is taken by a file as well.
    QFile notAFolder(shared.path() + "/runtime-file");
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    QFile takenFallback(shared.path() + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
    ASSERT_TRUE(takenFallback.open(QIODevice::WriteOnly));
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", notAFolder.fileName().toUtf8());
    const QString privateFolder = shared.path() + "/orbex-" + QString::number(::geteuid());
    QTemporaryDir elsewhere;

    enum class Planted { Nothing, OpenFolder, File, LinkToOwnFolder };
    const struct {
        Planted planted;
        bool listens;
    } cases[] = {{Planted::Nothing, true},
                 {Planted::OpenFolder, false},
                 {Planted::File, false},
                 {Planted::LinkToOwnFolder, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.planted));
        QDir(privateFolder).removeRecursively();
        QFile::remove(privateFolder);
        if (c.planted == Planted::OpenFolder) {
            ASSERT_TRUE(QDir().mkdir(privateFolder));
            ASSERT_EQ(::chmod(QFile::encodeName(privateFolder).constData(), 0777), 0);
        } else if (c.planted == Planted::File) {
            QFile file(privateFolder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else if (c.planted == Planted::LinkToOwnFolder) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), privateFolder));
        }
        const mode_t before = modeOf(privateFolder);

        ApiServer server(5601, nullptr);
        EXPECT_EQ(server.startListening(), c.listens) << server.socketPath().toStdString();
        if (c.listens) {
            EXPECT_EQ(server.socketPath(), privateFolder + "/orbex-api-5601");
            EXPECT_EQ(modeOf(privateFolder) & 07777, 0700u);
            EXPECT_EQ(askSocket(server.socketPath(), "Hello\n"), "NotSupported\n");
        } else {
            EXPECT_EQ(modeOf(privateFolder), before) << "what stands under the name is left as it was";
            EXPECT_FALSE(QFileInfo::exists(shared.path() + "/orbex-api-5601"));
            EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        }
    }
    QDir(privateFolder).removeRecursively();
    QFile::remove(privateFolder);
}

// A client that connects and stays silent is disconnected after the idle
// time-out; the channel goes on answering others.
TEST(ApiServerSocketFolder, IdleConnectionsAreClosed)
{
    testsupport::guiApplication();
    QTemporaryDir runtimeFolder;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtimeFolder.path().toUtf8());
    ApiServer server(5602, nullptr);
    server.setIdleTimeoutMs(200);
    ASSERT_TRUE(server.startListening());

    for (const QByteArray& sent : {QByteArray(), QByteArray("Hel")}) {
        SCOPED_TRACE(sent.toStdString());
        QLocalSocket silent;
        silent.connectToServer(server.socketPath());
        ASSERT_TRUE(silent.waitForConnected(3000));
        silent.write(sent);
        silent.flush();
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(silent.state() == QLocalSocket::UnconnectedState || silent.waitForDisconnected(5000));
        EXPECT_GE(timer.elapsed(), 100);
        EXPECT_EQ(silent.readAll(), QByteArray()) << "closed without a reply";
    }
    EXPECT_EQ(askSocket(server.socketPath(), "Hello\n"), "NotSupported\n");
}
