#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "ui/files/QMLStandardPaths.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <string>

namespace {

// Points HOME (and the user-dirs file) at a fresh folder for one test.
class FreshHome {
public:
    FreshHome()
    {
        saved_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        savedConfig_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("HOME", dir_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_.path() + "/.config").c_str(), 1);
    }
    ~FreshHome()
    {
        setenv("HOME", saved_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    }
    QString path() const { return QString::fromStdString(dir_.path()); }

private:
    testsupport::TempDir dir_;
    std::string saved_, savedConfig_;
};

} // namespace

TEST(QMLStandardPaths, FoldersEndInASlashAndMissingOnesAreEmpty)
{
    FreshHome home;
    const QMLStandardPaths paths;
    EXPECT_EQ(paths.temp(), QDir::tempPath() + "/");
    EXPECT_EQ(paths.home(), home.path() + "/");
    EXPECT_EQ(paths.documents(), QString()) << "no Documents folder yet";

    // The program's data folder is made on demand, and with it the documents folder.
    const QString data = paths.orbex_Default();
    EXPECT_EQ(data, home.path() + "/Documents/Orbex/Data/");
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_EQ(paths.documents(), home.path() + "/Documents/");
    EXPECT_TRUE(QFileInfo(paths.orbex_Crashes()).isDir());
}
