/*
 * Checks the text protocol spoken with a scanner and the FTP upload of a scan into the project
 * open on it. The protocol tests feed literal replies to the parsing functions; the uploader tests
 * drive SceneUploaderQML against scripted local servers and, once, a real FTP server over a
 * temporary folder. Results come back as signals, so a QSignalSpy is made before the call that is
 * to raise the signal, and the test then waits on it. The FTP tests first run connectToProject,
 * which gives the uploader the project folder that its later CWD names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "testsupport/TempDir.h"
#include "ui/files/SceneUploaderQML.h"
#include "ui/files/ScannerProtocol.h"
#include "ui/files/tests/FileListTestSupport.h"
#include "ui/files/tests/FtpTestServer.h"
#include "ui/files/tests/ScriptedServer.h"

namespace {

using filestest::ScriptedServer;
using filestest::ScriptStep;

const ScannerProject kSite{"/Projects/Site1", "Site 1", "{1a2b-3C}"};

TEST(ScannerProtocol, ProjectRepliesAndTheRegistrationLine)
{
    // The tags come in mixed case and the path has no leading slash. The parser has to accept both
    // and return "/Projects/Site1", because the FTP steps need a path from the root.
    const auto project =
        parseCurrentProjectReply("<reply><PATH>Projects/Site1</PATH><Name>Site 1</Name><uuid>{1a2b-3C}</uuid></reply>");
    // The result is dereferenced next, so the test has to stop here if there is none.
    ASSERT_TRUE(project);
    EXPECT_EQ(project->path, "/Projects/Site1");
    EXPECT_EQ(project->name, "Site 1");
    // Without a uuid there is no project at all, not one with an empty field.
    EXPECT_FALSE(parseCurrentProjectReply("<reply><path>/p</path><name>n</name></reply>"));
    // The first piece of a document is enough when it holds all three.
    EXPECT_TRUE(parseCurrentProjectReply("<r><path>/p</path><name>n</name><uuid>u</uuid><more>"));
    // Name and path stand in quotes and the uuid stands bare, which is why the two kinds of text
    // have different checks below. The line feed ends the command.
    EXPECT_EQ(addScanCommand("scan.hv", kSite),
              "addscan -file \"scan.hv\" -project \"Site 1\" -path \"/Projects/Site1\" -uuid {1a2b-3C}\n");

    struct Case {
        const char* reply;
        bool accepted;
    };
    // Letter case and an enclosing element do not matter, but the attributes must be exactly cmd,
    // err and msg in that order. An extra attribute, a swapped pair or an err other than 0 is not
    // an acceptance.
    for (const Case& c : {Case{"<ret cmd=\"addscan\" err=\"0\" msg=\"ok\"/>", true},
                          Case{"<x><RET CMD=\"AddScan\" ERR=\"0\" MSG=\"OK\"/></x>", true},
                          Case{"<ret cmd=\"addscan\" err=\"0\" msg=\"ok\" extra=\"1\"/>", false},
                          Case{"<ret err=\"0\" cmd=\"addscan\" msg=\"ok\"/>", false},
                          Case{"<ret cmd=\"addscan\" err=\"1\" msg=\"ok\"/>", false},
                          Case{"<other/>", false}})
        EXPECT_EQ(parseAddScanReply(c.reply), c.accepted) << c.reply;

    // A quote would close the quoted argument of the addscan line early, and a line break would
    // end the command and begin another.
    EXPECT_FALSE(isSafeCommandText("a\"b"));
    EXPECT_FALSE(isSafeCommandText("a\nb"));
    EXPECT_FALSE(isSafeCommandText("a\rb"));
    EXPECT_TRUE(isSafeProjectUuid("{1a2b-3C}"));
    // The uuid is written without quotes, so a space in it would start a new argument: this one
    // would add a second -file option.
    EXPECT_FALSE(isSafeProjectUuid("1 -file x"));
    EXPECT_FALSE(isSafeProjectUuid(""));
}

TEST(ScannerProtocol, PassiveRepliesAndListings)
{
    // The last two numbers are the high and low byte of the port: 19 * 256 + 137 = 5001.
    EXPECT_EQ(passiveDataPort("227 Entering Passive Mode (127,0,0,1,19,137)."), 5001);
    // Another host and a missing full stop leave the port the same.
    EXPECT_EQ(passiveDataPort("227 Entering Passive Mode (10,0,0,7,19,137)"), 5001);
    // Five numbers instead of six, a number above 255, a letter in place of a number and a code
    // other than 227 all yield no port.
    EXPECT_FALSE(passiveDataPort("227 Entering Passive Mode (127,0,0,19,137)"));
    EXPECT_FALSE(passiveDataPort("227 Entering Passive Mode (127,0,0,1,256,1)"));
    EXPECT_FALSE(passiveDataPort("227 Entering Passive Mode (127,0,0,1,x,1)"));
    EXPECT_FALSE(passiveDataPort("500 No"));

    const QString listing = "-rw-r--r--    1 ftp      ftp       1234 Mar 04 17:05 old_scan.hv\r\n"
                            "drwxr-xr-x    2 ftp      ftp       4096 Jan 01  2021 my scans\r\n";
    // Names are compared whole. "scan.hv" is also the tail of "old_scan.hv", and a plain text
    // search would report it as present.
    EXPECT_FALSE(listingHasEntry(listing, "scan.hv"));
    EXPECT_TRUE(listingHasEntry(listing, "OLD_SCAN.HV"));
    EXPECT_TRUE(listingHasEntry(listing, "my scans"));
    // The entry is also found in a DOS-style line and in a line holding just the name, again
    // without regard to case.
    EXPECT_TRUE(listingHasEntry("03-04-21  05:05PM       1234 SCAN.HV\r\n", "scan.hv"));
    EXPECT_TRUE(listingHasEntry("SCAN.HV\n", "scan.hv"));
}

// An uploader pointed at this machine, with a scan of 300000 bytes to send. The ports are left to
// the tests, since they are known only once a server is listening. Members are destroyed in
// reverse order, so the uploader goes before the folder that holds its scan.
struct UploaderFixture {
    // First: the uploader's thread, sockets and deferred deletions need the
    // application from the moment it is made.
    QCoreApplication& application = filestest::application();
    testsupport::TempDir dir;
    QString scan = QString::fromStdString(dir.path()) + "/scan.hv";
    SceneUploaderQML front;

    UploaderFixture()
    {
        filestest::writeBytes(scan, QByteArray(300000, 'S'));
        front.setAddress("127.0.0.1");
        front.setUserName("scanner");
        front.setPassword("s3cret-pw");
        front.setFilePath(scan);
    }
    // The command channel's dialogue with a device that has "Site 1" open.
    void connectToProject(const std::string& projectReply = "<p><path>Projects/Site1</path><name>Site 1</name>"
                                                            "<uuid>{1a2b-3C}</uuid></p>")
    {
        ScriptedServer device({{true, {projectReply}}, {true, {"<ret cmd=\"addscan\" err=\"0\" msg=\"ok\"/>"}}});
        front.setPort(device.port());
        QSignalSpy done(&front, &SceneUploaderQML::finishedConnectingToProject);
        front.connectToCurrentProject();
        ASSERT_TRUE(done.wait(10000));
        ASSERT_TRUE(done.at(0).at(0).toBool());
        // The second line is built from the first reply: the scan goes by its bare file name, and
        // the path has gained its leading slash.
        ASSERT_EQ(device.received(),
                  (std::vector<std::string>{"currentproject\n", "addscan -file \"scan.hv\" -project \"Site 1\" -path "
                                                                "\"/Projects/Site1\" -uuid {1a2b-3C}\n"}));
    }
};

TEST(SceneUploader, UnsafeDeviceTextsAreRefusedBeforeTheRegistration)
{
    UploaderFixture f;
    // One forbidden text per field: a quote in the name, a line feed in the path (written as the
    // XML reference &#10;, so it appears only after decoding) and a space in the uuid.
    for (const std::string& reply : {std::string("<p><path>/P</path><name>a\"b</name><uuid>u1</uuid></p>"),
                                    std::string("<p><path>/P&#10;DELE x</path><name>n</name><uuid>u1</uuid></p>"),
                                    std::string("<p><path>/P</path><name>n</name><uuid>u1 -file x</uuid></p>")}) {
        // The device would accept a registration, so if none arrives it is the uploader that held
        // it back.
        ScriptedServer device({{true, {reply}}, {true, {"<ret cmd=\"addscan\" err=\"0\" msg=\"ok\"/>"}}});
        f.front.setPort(device.port());
        QSignalSpy done(&f.front, &SceneUploaderQML::finishedConnectingToProject);
        QSignalSpy errors(&f.front, &SceneUploaderQML::error);
        f.front.connectToCurrentProject();
        ASSERT_TRUE(done.wait(10000));
        EXPECT_FALSE(done.at(0).at(0).toBool());
        EXPECT_EQ(device.received().size(), 1u) << "no addscan line for " << reply;
        EXPECT_GE(errors.count(), 1);
    }
}

TEST(SceneUploader, APassiveReplyNeverSendsTheDataConnectionElsewhere)
{
    UploaderFixture f;
    f.connectToProject();
    // The data listener is on the peer; the reply names another host.
    ScriptedServer data({{false, {"-rw-r--r-- 1 ftp ftp 1 Mar 04 17:05 old_scan.hv\r\n",
                                  "-rw-r--r-- 1 ftp ftp 1 Mar 04 17:05 SCAN.HV\r\n"}}});
    const std::string pasv = "227 Entering Passive Mode (10,9,8,7," + std::to_string(data.port() / 256) + "," +
                             std::to_string(data.port() % 256) + ").\r\n";
    // The greeting comes unasked; the later replies answer user, password, folder, passive mode
    // and listing in that order.
    ScriptedServer ftp({{false, {"220 hello\r\n"}},
                        {true, {"331 user ok\r\n"}},
                        {true, {"230 logged in\r\n"}},
                        {true, {"250 ok\r\n"}},
                        {true, {pasv}},
                        {true, {"150 here\r\n"}}},
                       false);
    f.front.setFtpPort(ftp.port());
    QSignalSpy checked(&f.front, &SceneUploaderQML::finishedCheckingIfRemoteExists);
    f.front.checkIfRemoteExists();
    ASSERT_TRUE(checked.wait(10000));
    // The listing came in two pieces; the second holds the scan.
    EXPECT_EQ(checked.at(0).at(0).toInt(), 1);
    const auto lines = ftp.received();
    ASSERT_GE(lines.size(), 5u);
    // Index 2 is the third command, after user and password. Its folder is the one learned in
    // connectToProject.
    EXPECT_EQ(lines[2], "CWD /Projects/Site1\r\n");
}

TEST(SceneUploader, FtpRefusalsAndMalformedRepliesEndWithMinusOne)
{
    UploaderFixture f;
    f.connectToProject();
    ScriptedServer data(std::vector<ScriptStep>{ScriptStep{false, {std::string()}}});
    struct Case {
        std::string pasv;
        std::string list;
        QString error;
    };
    const std::string good = "227 ok (127,0,0,1," + std::to_string(data.port() / 256) + "," +
                             std::to_string(data.port() % 256) + ")\r\n";
    // The first reply has five numbers and so no port; in the second case the data connection is
    // possible but the listing is refused. Both errors carry the server's own line without its
    // line end.
    for (const Case& c : {Case{"227 ok (127,0,0,19,137)\r\n", "", "FTP Error: 227 ok (127,0,0,19,137)"},
                          Case{good, "550 no such folder\r\n", "FTP Error: 550 no such folder"}}) {
        ScriptedServer ftp({{false, {"220 hello\r\n"}},
                            {true, {"331 user ok\r\n"}},
                            {true, {"230 logged in\r\n"}},
                            {true, {"250 ok\r\n"}},
                            {true, {c.pasv}},
                            {true, {c.list}}},
                           false);
        f.front.setFtpPort(ftp.port());
        QSignalSpy checked(&f.front, &SceneUploaderQML::finishedCheckingIfRemoteExists);
        QSignalSpy errors(&f.front, &SceneUploaderQML::error);
        f.front.checkIfRemoteExists();
        ASSERT_TRUE(checked.wait(10000));
        // -1 keeps a failed check apart from 0, no such file, and 1, file present. A caller that
        // mixed them up could take a refusal for a free name.
        EXPECT_EQ(checked.at(0).at(0).toInt(), -1);
        ASSERT_GE(errors.count(), 1);
        EXPECT_EQ(errors.last().at(0).toString(), c.error);
    }
}

TEST(SceneUploader, TheScanIsUploadedToARealFtpServer)
{
    UploaderFixture f;
    const QString root = QString::fromStdString(f.dir.path()) + "/ftproot";
    // The project folder has to exist beforehand, since the uploader changes into it before it
    // lists or stores.
    QDir().mkpath(root + "/Projects/Site1");
    filestest::writeBytes(root + "/Projects/Site1/old_scan.hv", "old");
    filestest::FtpTestServer server(root, "scanner", "s3cret-pw");
    const int ftpPort = server.port();
    ASSERT_GT(ftpPort, 0) << "python3-pyftpdlib is needed (scripts/install-deps.sh)";
    f.front.setFtpPort(ftpPort);
    f.connectToProject();

    QSignalSpy checked(&f.front, &SceneUploaderQML::finishedCheckingIfRemoteExists);
    f.front.checkIfRemoteExists();
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(checked.at(0).at(0).toInt(), 0) << "old_scan.hv is another file";

    QSignalSpy finished(&f.front, &SceneUploaderQML::uploadFinished);
    QSignalSpy progress(&f.front, &SceneUploaderQML::updateProgress);
    QSignalSpy errors(&f.front, &SceneUploaderQML::error);
    f.front.executeUpload();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(errors.count(), 0) << (errors.isEmpty() ? "" : errors.at(0).at(0).toString().toStdString());
    ASSERT_GE(progress.count(), 1);
    // Progress is a fraction, so a complete upload ends at 1.
    EXPECT_FLOAT_EQ(progress.last().at(0).toFloat(), 1.0f);
    QFile uploaded(root + "/Projects/Site1/scan.hv");
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(uploaded.readAll(), QByteArray(300000, 'S'));
    // A session kept idle would never finish closing once the uploader's
    // thread stops, and would leak with its sockets.
    EXPECT_EQ(server.sessionsStillOpen(5000), 0) << "the upload's session is kept open";

    // Emptied so that at(0) is the answer to the next check and not the earlier 0.
    checked.clear();
    f.front.checkIfRemoteExists();
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(checked.at(0).at(0).toInt(), 1);
    QSignalSpy deleted(&f.front, &SceneUploaderQML::finishedDeleteExisting);
    f.front.deleteExisting();
    ASSERT_TRUE(deleted.wait(10000));
    EXPECT_TRUE(deleted.at(0).at(0).toBool());
    EXPECT_FALSE(QFile::exists(root + "/Projects/Site1/scan.hv"));
    EXPECT_EQ(server.sessionsStillOpen(5000), 0) << "the deletion's session is kept open";

    // A wrong password: the error names no password.
    f.front.setPassword("wrong-pass-1");
    // A new spy sees only the errors raised from here on.
    QSignalSpy refused(&f.front, &SceneUploaderQML::error);
    checked.clear();
    f.front.checkIfRemoteExists();
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(checked.at(0).at(0).toInt(), -1);
    ASSERT_GE(refused.count(), 1);
    EXPECT_FALSE(refused.last().at(0).toString().contains("wrong-pass-1"));
}

TEST(SceneUploader, SettersNotifyOnlyOnChange)
{
    // No fixture is used here, so the application is made explicitly before the uploader.
    filestest::application();
    SceneUploaderQML front;
    QSignalSpy changed(&front, &SceneUploaderQML::portChanged);
    front.setPort(6100);
    front.setPort(6100);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
