// A new scan's copy from its automatic save into the data folder, killed
// half-way, and what the next start finds of it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>

#include "scene/io/tests/KilledSaveChild.h"
#include "testsupport/TempDir.h"
#include "ui/files/UnfinishedScanCopies.h"

namespace {

int halfwaySignal = -1;

void stopHalfway() { scanfile_test::signalHalfwayAndWait(halfwaySignal); }

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class UnfinishedScanCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(autosaveFolder);
        QDir().mkpath(dataFolder);
        // Several chunks of the copy, so that it stops with part of the scan written.
        scan.fill('s', 3 * 1024 * 1024 + 17);
        write(autosave, scan);
    }

    testsupport::TempDir root;
    const QString autosaveFolder = QString::fromStdString(root.path()) + "/Autosave";
    const QString dataFolder = QString::fromStdString(root.path()) + "/Data";
    const QString autosave = autosaveFolder + "/2020_01_02__03_04_05_raw.hv";
    const QString target = dataFolder + "/2020_01_02__03_04_05.hv";
    QByteArray scan;
};

} // namespace

// Killed with part of the scan copied: the data folder holds no scan file
// under the scan's name (neither a part nor a stub), the next start finds the
// scan by its marker, and restoring it copies the whole scan.
TEST_F(UnfinishedScanCopies, AKilledCopyLeavesNoPartOfTheScanAndIsFoundAndRestoredWhole)
{
    ASSERT_TRUE(scancopy::markCopyPending(autosave, target));
    ASSERT_TRUE(scanfile_test::killSaveHalfway([&](int halfway) {
        halfwaySignal = halfway;
        scancopy::setPartWayHook(&stopHalfway);
        scancopy::copyIntoDataFolder(autosave, target);
    }));
    EXPECT_FALSE(QFile::exists(target));

    const std::vector<scancopy::UnfinishedCopy> found = scancopy::unfinishedCopies(autosaveFolder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].autosave, autosave);
    EXPECT_EQ(found[0].target, target);

    EXPECT_EQ(scancopy::copyIntoDataFolder(autosave, target), "");
    EXPECT_EQ(contents(target), scan);
    scancopy::clearCopyPending(autosave);
    EXPECT_TRUE(scancopy::unfinishedCopies(autosaveFolder).empty());
    EXPECT_EQ(contents(autosave), scan) << "the automatic save stays";
}

// Markers of copies that finished, of automatic saves that were never
// written, and empty ones are removed unasked; a restore never replaces a
// file that stands at the scan's name.
TEST_F(UnfinishedScanCopies, OnlyScansMissingFromTheDataFolderAreFoundAndNothingIsReplaced)
{
    struct Marker {
        QString autosave;
        QByteArray target;
        bool found;
    };
    write(autosaveFolder + "/finished_raw.hv", "x");
    write(dataFolder + "/finished.hv", "x");
    const Marker markers[] = {
        {autosave, target.toUtf8(), true},
        {autosaveFolder + "/finished_raw.hv", (dataFolder + "/finished.hv").toUtf8(), false},
        {autosaveFolder + "/never-written_raw.hv", (dataFolder + "/never-written.hv").toUtf8(), false},
        {autosaveFolder + "/finished_raw.hv", QByteArray(), false},
    };
    for (const Marker& m : markers) {
        SCOPED_TRACE(m.autosave.toStdString() + " -> " + m.target.toStdString());
        write(scancopy::markerOf(m.autosave), m.target);
        const std::vector<scancopy::UnfinishedCopy> found = scancopy::unfinishedCopies(autosaveFolder);
        const bool listed = std::any_of(found.begin(), found.end(), [&](const scancopy::UnfinishedCopy& copy) {
            return copy.autosave == m.autosave;
        });
        EXPECT_EQ(listed, m.found);
        EXPECT_EQ(QFile::exists(scancopy::markerOf(m.autosave)), m.found);
    }

    write(target, "another scan that took the name");
    EXPECT_NE(scancopy::copyIntoDataFolder(autosave, target), "");
    EXPECT_EQ(contents(target), QByteArray("another scan that took the name"));
}
