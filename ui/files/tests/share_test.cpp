/*
 * Checks the two ways of sharing a scan: an e-mail draft written to disk and handed to the
 * desktop, and the start of an external program. The fixture moves the temporary folder by TMPDIR
 * and catches "file" URLs, so no mail program opens and lastDraft can read back the very file that
 * was handed over. The tests then look at the raw bytes of that draft, or make sure that a refused
 * request left neither a file nor a URL. Both redirections hold for the whole process, so the
 * fixture's destructor ends them.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <cstdlib>
#include <ctime>

#include "testsupport/TempDir.h"
#include "ui/files/Email.h"
#include "ui/files/ShareManager.h"
#include "ui/files/tests/FileListTestSupport.h"
#include "ui/files/tests/ReportCatcher.h"

namespace {

// Drafts go to a temporary folder of the test's own; the desktop hand-off is
// caught.
struct ShareFixture {
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.path());
    UrlCatcher desktop;
    // Kept to compare with the decoded attachment. Since 37 is odd, (i * 37) & 0xFF passes through
    // all 256 byte values before it repeats, including NUL and line breaks that only an encoding
    // can carry unharmed.
    QByteArray scanBytes;

    ShareFixture()
    {
        filestest::application();
        QDir(folder).mkpath("tmp");
        // On Unix Qt takes its temporary path from TMPDIR, so this comes before a test asks for
        // the draft folder.
        qputenv("TMPDIR", QFile::encodeName(folder + "/tmp"));
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        // 1001 bytes: 17 full lines and a last group of two bytes.
        for (int i = 0; i < 1001; ++i)
            scanBytes.append(static_cast<char>((i * 37) & 0xFF));
        // A line of 76 characters holds 57 bytes: 17 * 57 = 969 leaves 32 bytes, which are ten
        // groups of three and the group of two that needs padding.
        filestest::writeBytes(folder + "/a.hv", scanBytes);
        filestest::writeBytes(folder + "/shot.png", "PNGDATA");
    }
    ~ShareFixture()
    {
        // The body of the destructor runs before the members are destroyed, so the handler is
        // withdrawn while its object still exists.
        QDesktopServices::unsetUrlHandler("file");
        qunsetenv("TMPDIR");
    }
    // QDir::System also lists broken links and special files, so one left behind would be counted
    // too.
    QStringList drafts() const { return QDir(Email::draftFolder()).entryList(QDir::Files | QDir::System); }
    QByteArray lastDraft() const
    {
        if (desktop.urls.isEmpty())
            return QByteArray();
        QFile file(desktop.urls.last().toLocalFile());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

// The Base64 body of the part that names the file.
QByteArray decodedPart(const QByteArray& draft, const QByteArray& name)
{
    const int at = draft.indexOf("filename*=UTF-8''" + name + "\r\n");
    // The first blank line after the file name ends the part's headers; the 4 skips its
    // "\r\n\r\n".
    const int start = draft.indexOf("\r\n\r\n", at) + 4;
    const int end = draft.indexOf("--Halvane3dMailerBoundary", start);
    return QByteArray::fromBase64(draft.mid(start, end - start).replace("\r\n", ""));
}

TEST(ShareDraft, ScansAndScreenshotsAreAttachedAndDecodeBack)
{
    ShareFixture f;
    ShareManager share;
    // The result is 1 when the draft was written and handed over, and -1 when the request was
    // refused.
    ASSERT_EQ(share.sendEmail("HV_FILES", {f.folder + "/a.hv", f.folder + "/shot.png"}), 1);
    ASSERT_EQ(f.desktop.urls.size(), 1);
    const QByteArray draft = f.lastDraft();
    // Mail programs that know this header open the message for editing instead of showing it as
    // received mail.
    EXPECT_TRUE(draft.startsWith("X-Unsent: 1\r\n"));
    EXPECT_TRUE(draft.contains("\r\nSubject: Share HV Files via e-mail.\r\n"));
    EXPECT_TRUE(draft.contains("The attached Orbex HV files are being shared.\r\n"));
    EXPECT_TRUE(draft.contains("Content-Type: ;\r\n        name*=UTF-8''a.hv\r\n"));
    EXPECT_TRUE(draft.contains("Content-Type: image/png;\r\n        name*=UTF-8''shot.png\r\n"));
    EXPECT_EQ(decodedPart(draft, "a.hv"), f.scanBytes);
    EXPECT_EQ(decodedPart(draft, "shot.png"), QByteArray("PNGDATA"));
    // One delimiter per part (text and two files) and the closing one.
    EXPECT_EQ(draft.count("--Halvane3dMailerBoundary\r\n"), 3);
    // The closing delimiter has two more hyphens before its line end, so the count above leaves it
    // out.
    EXPECT_TRUE(draft.endsWith("\r\n--Halvane3dMailerBoundary--\r\n"));
    // Base64 in lines of 76 characters.
    const int part = draft.indexOf("\r\n\r\n", draft.indexOf("filename*=UTF-8''a.hv")) + 4;
    EXPECT_EQ(draft.indexOf("\r\n", part) - part, 76);
    // Splitting at the line feed keeps the carriage return, so a full Base64 line measures 77
    // here.
    for (const QByteArray& line : draft.split('\n'))
        EXPECT_LE(line.size(), 78);
    const QFileInfo folder(Email::draftFolder());
    // Drafts contain whole scans, so the group may not list the folder and others may not list,
    // enter or change it.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther), 0);
}

// A scan's name may hold a line feed: it stays one path, one attachment.
TEST(ShareDraft, ANameWithALineFeedIsOnePath)
{
    ShareFixture f;
    const QString odd = f.folder + "/two\nlines.hv";
    filestest::writeBytes(odd, "HV");
    ShareManager share;
    // HV_FILE takes exactly one path. Had the name been split at its line feed, there would be two
    // and the result would be -1.
    ASSERT_EQ(share.sendEmail("HV_FILE", {odd}), 1);
    EXPECT_EQ(f.lastDraft().count("filename*="), 1);
}

// Drafts are whole copies of scans: those older than a day go when the
// sharing starts, the others and anything else in the folder stay.
TEST(ShareDraft, DraftsOlderThanADayAreRemovedAtStart)
{
    ShareFixture f;
    { ShareManager first; ASSERT_EQ(first.sendEmail("HV_FILE", {f.folder + "/a.hv"}), 1); }
    const QString folder = Email::draftFolder();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Writes a file and then sets its time back. The order matters, because writing would renew
    // the time. setFileTime needs an open file, and ReadWrite opens it without emptying it.
    const auto draftAged = [&](const QString& name, qint64 hours) {
        const QString path = folder + "/" + name;
        filestest::writeBytes(path, "draft");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(now.addSecs(-hours * 3600), QFileDevice::FileModificationTime));
        return path;
    };
    // 25 and 23 hours lie on either side of the one-day limit.
    const QString stale = draftAged("ComposedEmail-1.eml", 25);
    const QString recent = draftAged("ComposedEmail-2.eml", 23);
    const QString other = draftAged("notes.txt", 48);
    // The sweep runs in the constructor; no draft has to be sent for it.
    ShareManager share;
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(other)) << "only drafts are swept";
    // The three left are the first manager's draft, the 23-hour one and the notes.
    EXPECT_EQ(f.drafts().size(), 3);
}

TEST(ShareDraft, MethodsThatDoNotFitWriteNothing)
{
    ShareFixture f;
    ShareManager share;
    const QStringList two = {f.folder + "/a.hv", f.folder + "/shot.png"};
    // HV_FILE refuses two paths, and the next call shows that method names are case-sensitive.
    EXPECT_EQ(share.sendEmail("HV_FILE", two), -1);
    EXPECT_EQ(share.sendEmail("hv_file", {f.folder + "/a.hv"}), -1);
    EXPECT_EQ(share.sendEmail("HV_FILES", {"", ""}), -1);
    // A missing attachment stops the whole draft.
    EXPECT_EQ(share.sendEmail("HV_FILES", {f.folder + "/a.hv", f.folder + "/gone.hv"}), -1);
    EXPECT_TRUE(f.desktop.urls.isEmpty());
    EXPECT_TRUE(f.drafts().isEmpty());

    // Given a.hv, shot.png and a.hv again, LATEST_IMAGE accepts the list but attaches a single
    // file.
    ASSERT_EQ(share.sendEmail("LATEST_IMAGE", two + QStringList{f.folder + "/a.hv"}), 1);
    const QByteArray draft = f.lastDraft();
    EXPECT_EQ(draft.count("filename*="), 1);
    EXPECT_TRUE(draft.contains("filename*=UTF-8''a.hv"));
}

TEST(ShareDraft, NamesCannotAddHeadersAndNothingIsReplacedOrFollowed)
{
    ShareFixture f;
    const QString tricky = f.folder + "/x\"\r\nX-Evil: 1.png";
    filestest::writeBytes(tricky, "img");
    // Links planted under the names the next drafts would take.
    QDir().mkpath(Email::draftFolder());
    // Only the owner gets rights, since a folder open to others would be refused before the links
    // came into play.
    QFile::setPermissions(Email::draftFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    filestest::writeBytes(f.folder + "/victim", "keep");
    const qint64 now = static_cast<qint64>(std::time(nullptr));
    // Draft names contain the time in seconds. Links for now and the two seconds after it still
    // match if the clock ticks before the draft is written.
    for (qint64 t = now; t <= now + 2; ++t)
        QFile::link(f.folder + "/victim", Email::draftFolder() + "/ComposedEmail-" + QString::number(t) + ".eml");

    // The path list of the share manager cannot carry a line break; the
    // writer itself is given one.
    Email email(nullptr, QStringLiteral(":/mime/mime.types"));
    // Written as it stands, the line break would turn the rest of the subject into a Bcc header.
    email.subject = "Scan\r\nBcc: someone@example.com";
    email.attachments = QStringList{tricky};
    ASSERT_FALSE(email.composeAndOpen().isEmpty());
    const QByteArray draft = f.lastDraft();
    for (const QByteArray& line : draft.split('\n')) {
        EXPECT_FALSE(line.startsWith("X-Evil")) << line.constData();
        EXPECT_FALSE(line.startsWith("Bcc")) << line.constData();
    }
    // Quote, carriage return, line feed, colon and space become %22, %0D, %0A, %3A and %20, so the
    // name stays on one header line.
    EXPECT_TRUE(draft.contains("filename*=UTF-8''x%22%0D%0AX-Evil%3A%201.png\r\n"));
    QFile victim(f.folder + "/victim");
    victim.open(QIODevice::ReadOnly);
    // Writing through one of the links would have changed this file.
    EXPECT_EQ(victim.readAll(), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(f.desktop.urls.last().toLocalFile()).isSymLink());
    EXPECT_TRUE(f.desktop.urls.last().toLocalFile().endsWith(".eml"));
}

TEST(ShareDraft, AFolderOpenToOthersIsRefused)
{
    ShareFixture f;
    QDir().mkpath(Email::draftFolder());
    // The rights are set explicitly because those given by mkpath depend on the umask.
    QFile::setPermissions(Email::draftFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther |
                                                    QFile::ExeOther | QFile::ReadOther);
    ShareManager share;
    EXPECT_EQ(share.sendEmail("HV_FILE", {f.folder + "/a.hv"}), -1);
    EXPECT_TRUE(f.drafts().isEmpty());
}

TEST(Pointfuse, TheInstallationRecordAndTheStart)
{
    filestest::application();
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // Has to come before the record is made: setPath does not affect QSettings objects that
    // already exist. It also keeps the machine's own settings out of the test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder + "/xdg");
    QSettings record(QSettings::NativeFormat, QSettings::SystemScope, "Arithmetica Ltd", "Pointfuse");
    record.setValue("InstallDir", folder + "/pf");
    record.sync();
    ShareManager share;
    // The folder alone does not count as an installation; the record needs a product version as
    // well.
    EXPECT_FALSE(share.isPointfuseInstalled());
    EXPECT_FALSE(share.sendToPointfuse(folder + "/site.a.hv"));

    record.setValue("ProductVersion", "2.1");
    record.sync();
    EXPECT_TRUE(share.isPointfuseInstalled());
    EXPECT_EQ(share.pointfuseInstallDir(), folder + "/pf");
    // Not installed there after all: the failed start is reported.
    EXPECT_FALSE(share.sendToPointfuse(folder + "/site.a.hv"));

    QDir().mkpath(folder + "/pf");
    // A shell script takes the program's place and writes its arguments one per line. It renames
    // the finished file to args.txt, so the loop below cannot find it half written.
    filestest::writeBytes(folder + "/pf/Pointfuse", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                                                     "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
    QFile::setPermissions(folder + "/pf/Pointfuse", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(share.sendToPointfuse(folder + "/site.a.hv"));
    QElapsedTimer timer;
    timer.start();
    // The program runs on its own after the start, so its output is polled for, up to ten seconds.
    while (!QFile::exists(folder + "/pf/args.txt") && timer.elapsed() < 10000)
        QThread::msleep(20);
    QFile args(folder + "/pf/args.txt");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    // The dots of "site.a.hv" become underscores in both names, and the blank in "-i " is part of
    // the argument.
    EXPECT_EQ(lines.mid(0, 6), (QStringList{"-i ", folder + "/site.a.hv", "-sn", "site_a_hv", "-pn", "site_a_hv"}));
    EXPECT_TRUE(lines.value(7).endsWith("/Orbex/Data//PointfuseProjects"));
    EXPECT_FALSE(share.isInfipointsInstalled());
}

} // namespace
