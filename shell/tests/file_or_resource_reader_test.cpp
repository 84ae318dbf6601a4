/*
 * Tests the reading functions against real files in a temporary folder: contents must come back
 * whole, failures must be told apart by their text, and only one spelling of the resource prefix
 * may count. The fixture's write() returns the path that a test then hands to the reader.
 */
#include "shell/FileOrResourceReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/InternalError.h"

namespace {

std::string messageOf(const std::string& path)
{
    try {
        readFileOrResource(path);
    } catch (const GSInternalException& error) {
        return error.what();
    }
    return "no error";
}

class FileOrResourceReaderTest : public ::testing::Test {
protected:
    std::string write(const QString& name, const QByteArray& content)
    {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName().toStdString();
    }
    // GoogleTest builds a new fixture for each test, so no test sees another's files; the folder
    // is removed with the fixture.
    QTemporaryDir folder_;
};

TEST_F(FileOrResourceReaderTest, ReadsFilesWhole)
{
    // The two escaped bytes form one UTF-8 character, so the string check below fails if the bytes
    // are decoded one by one.
    const std::string path = write("notes.txt", QByteArray("first\nsecond \xc3\xa9\n"));
    EXPECT_EQ(readFileOrResource(path), QByteArray("first\nsecond \xc3\xa9\n"));
    EXPECT_EQ(readFileOrResourceToString(path), QString::fromUtf8("first\nsecond \xc3\xa9\n"));
    // The stream starts with text in it, none of which may survive in the result.
    std::stringstream stream("left over");
    readFileOrResourceToStream(path, stream);
    EXPECT_EQ(stream.str(), "first\nsecond \xc3\xa9\n");
    EXPECT_TRUE(readFileOrResource(write("empty.txt", QByteArray())).isEmpty());
}

TEST_F(FileOrResourceReaderTest, MissingAndUnreadableHaveTheirOwnErrors)
{
    const std::string missing = folder_.filePath("absent.txt").toStdString();
    const std::string missingText = messageOf(missing);
    EXPECT_NE(missingText.find(missing), std::string::npos) << missingText;

    // A folder exists but cannot be read as a file, which gives the unreadable case without
    // relying on permissions.
    const std::string folderPath = folder_.path().toStdString();
    const std::string folderText = messageOf(folderPath);
    EXPECT_NE(folderText, "no error");
    EXPECT_NE(folderText.find(folderPath), std::string::npos) << folderText;
    // Different texts before the path: the two cases are told apart.
    EXPECT_NE(missingText.substr(0, missingText.find(missing)), folderText.substr(0, folderText.find(folderPath)));

    const std::string locked = write("locked.txt", QByteArray("x"));
    QFile::setPermissions(QString::fromStdString(locked), QFileDevice::Permissions());
    if (!QFile(QString::fromStdString(locked)).open(QIODevice::ReadOnly)) { // root reads anything
        // The folder's message contains its own path, so only the first 20 characters are
        // compared, not the whole texts.
        EXPECT_EQ(messageOf(locked).substr(0, 20), folderText.substr(0, 20));
    }
}

TEST_F(FileOrResourceReaderTest, OnlyTheLowerCasePrefixNamesAResource)
{
    // "qrc:/x" becomes ":x", so a file of that name in the working folder is
    // not what is read; "QRC:/" stays a plain (relative) file name.
    const QString previous = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    QDir().mkpath("QRC:");
    write("QRC:/data.txt", QByteArray("file"));
    EXPECT_EQ(readFileOrResource("QRC:/data.txt"), QByteArray("file"));
    QDir().mkpath("qrc:");
    // With a file of exactly this relative name in place, the expected error shows that the prefix
    // was interpreted, not that a file was missing.
    write("qrc:/data.txt", QByteArray("file"));
    EXPECT_THROW(readFileOrResource("qrc:/data.txt"), GSInternalException);
    QDir::setCurrent(previous);
}

} // namespace
