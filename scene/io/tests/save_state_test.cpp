// The save-state journal: what it writes, and what the next run replays.

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/io/SaveState.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A missing file gives the same empty result as an empty one, so tests of absence use exists()
// instead.
Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream closes on return, so the bytes are in the file before a
// journal opens it.
void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path)
{
    return QFile::exists(QString::fromStdString(path));
}

// Little-endian pieces, spelled out so the expected files do not reuse the
// journal's own encoder.
void u16(Bytes& b, unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void u32(Bytes& b, unsigned v)
{
    b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}
void text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// Stores the bit pattern of the float: 2.5 is 0x40200000 and gives the bytes 00 00 20 40.
void f32(Bytes& b, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(b, bits);
}
// A record is a 16-bit type, a 32-bit payload length and the payload, so its header takes 6 bytes.
// For "ann-1" as type 13 that is 0D 00, 05 00 00 00 and the five letters.
void record(Bytes& b, unsigned type, const Bytes& payload)
{
    u16(b, type);
    u32(b, static_cast<unsigned>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
}
// A single text has no length of its own, since the record's length already gives it.
Bytes textPayload(const std::string& s)
{
    Bytes b;
    text(b, s);
    return b;
}
// With two texts the record's length no longer tells where the first ends, so each carries its own
// 32-bit length.
Bytes twoTexts(const std::string& a, const std::string& c)
{
    Bytes b;
    u32(b, static_cast<unsigned>(a.size()));
    text(b, a);
    u32(b, static_cast<unsigned>(c.size()));
    text(b, c);
    return b;
}

TooN::SE3<float> somePose()
{
    return TooN::SE3<float>(TooN::SO3<float>(TooN::makeVector<float>(0.1f, -0.2f, 0.3f)),
                            TooN::makeVector<float>(1.5f, -2.0f, 300.25f));
}

// Every push the journal offers, in one fixed order.
void pushEverything(SaveState& journal)
{
    journal.pushScene("/scans/caf\xC3\xA9.hv");
    journal.pushFileInfo("Caption", "Detail text");
    journal.pushCamPoseAndZoom(somePose(), 2.5f);
    journal.pushCamPoseAndZoom(somePose(), 2.5f);  // unchanged: not written again
    journal.pushRenderMode(true);
    // Written as type 5 with payload 1, which replay reports as "ortho 1".
    journal.pushView3DMode(SaveState::Orthographic);
    journal.pushDeleteAnnotation("ann-1");
    journal.pushChangeAnnotationCaption("ann-2", "New caption");
    journal.pushDeleteMeasurement("meas-3");
}

// The journal pushEverything writes, without its end marker.
Bytes expectedJournal()
{
    Bytes b;
    // The file opens with a 16-bit version; records follow directly.
    u16(b, 1);
    record(b, 1, textPayload("/scans/caf\xC3\xA9.hv"));
    record(b, 2, twoTexts("Caption", "Detail text"));
    // Thirteen floats, 52 bytes: the rotation row by row, the translation, then the zoom. The
    // journal pushes this pose twice, but it appears here once.
    Bytes pose;
    const TooN::SE3<float> p = somePose();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            f32(pose, p.get_rotation().get_matrix()(r, c));
    for (int i = 0; i < 3; ++i)
        f32(pose, p.get_translation()[i]);
    f32(pose, 2.5f);
    record(b, 3, pose);
    record(b, 4, {1});
    record(b, 5, {1});
    record(b, 13, textPayload("ann-1"));
    record(b, 14, twoTexts("ann-2", "New caption"));
    record(b, 16, textPayload("meas-3"));
    return b;
}

// What a replay delivered, each signal turned into a line of text so that order and values can be
// compared at once. ended also stays false when there was nothing to replay.
struct Replay {
    std::string scene;
    std::vector<std::string> events;
    bool ended = false;  // requiresPlayback turned false within the bound
};

// Lets a fresh journal take up the file, then drives the replay the way the
// program does: take the scene, open its page, play until nothing waits.
Replay replayFile(const std::string& path)
{
    Replay replay;
    SaveState journal;
    // The handlers are connected after this, which is early enough: steps are delivered by
    // playbackOne, not while the file is taken up.
    journal.enable(QString::fromStdString(path));
    QObject::connect(&journal, &SaveState::playbackFileInfo, [&](QString caption, QString detail) {
        replay.events.push_back("info " + caption.toStdString() + "|" + detail.toStdString());
    });
    QObject::connect(&journal, &SaveState::playbackCamPoseAndDistance, [&](TooN::SE3<double> pose, double distance) {
        replay.events.push_back("pose " + std::to_string(pose.get_translation()[2]) + " " + std::to_string(distance));
    });
    QObject::connect(&journal, &SaveState::playbackRenderMode,
                     [&](bool ibr) { replay.events.push_back(std::string("ibr ") + (ibr ? "1" : "0")); });
    QObject::connect(&journal, &SaveState::playbackPerspectiveMode,
                     [&](bool ortho) { replay.events.push_back(std::string("ortho ") + (ortho ? "1" : "0")); });
    QObject::connect(&journal, &SaveState::playbackDeleteAnnotation,
                     [&](QString uid) { replay.events.push_back("delete annotation " + uid.toStdString()); });
    QObject::connect(&journal, &SaveState::playbackChangeAnnotationCaption, [&](QString uid, QString caption) {
        replay.events.push_back("caption " + uid.toStdString() + "|" + caption.toStdString());
    });
    QObject::connect(&journal, &SaveState::playbackDeleteMeasurement,
                     [&](QString uid) { replay.events.push_back("delete measurement " + uid.toStdString()); });
    if (!journal.requiresPlayback())
        return replay;
    // The scene must be taken before clear(). In the other order clear() counts as leaving for
    // another page and drops the waiting steps.
    replay.scene = journal.getSceneAndMovePlaybackPosition().toStdString();
    journal.clear();
    // The bound turns a replay that never ends into a failed check instead of a hanging test.
    for (int guard = 0; guard < 1000 && journal.requiresPlayback(); ++guard)
        journal.playbackOne();
    replay.ended = !journal.requiresPlayback();
    return replay;
}

// Seven events for eight records: the scene is handed out separately and sends no signal here.
// to_string writes six decimals, so 300.25 appears as 300.250000.
const std::vector<std::string> kAllEvents = {
    "info Caption|Detail text", "pose 300.250000 2.500000", "ibr 1", "ortho 1", "delete annotation ann-1",
    "caption ann-2|New caption", "delete measurement meas-3",
};

TEST(SaveState, WritesNothingWhileOffOrWithoutAScene)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    {
        // enable() is never called, so the pushes have no file to go to.
        SaveState off;
        pushEverything(off);
        off.clear();
    }
    EXPECT_FALSE(exists(path));
    {
        SaveState sceneless;
        ASSERT_TRUE(sceneless.enable(QString::fromStdString(path)));
        sceneless.pushFileInfo("a", "b");
        sceneless.pushRenderMode(true);
        sceneless.pushDeleteMeasurement("m");
        EXPECT_FALSE(sceneless.requiresPlayback());
    }
    EXPECT_FALSE(exists(path)) << "steps without a scene cannot be replayed";
}

TEST(SaveState, RecordsAreFlushedByteExactAndACleanCloseEndsThem)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    Bytes expected = expectedJournal();
    {
        // The scope matters: leaving it destroys the journal, and that is what writes the end
        // marker.
        SaveState journal;
        ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
        pushEverything(journal);
        // Every record is on disk while the journal is still open.
        EXPECT_EQ(fileBytes(path), expected);
    }
    // The end marker is a bare 16-bit 0xFFFF without length or payload.
    u16(expected, 0xFFFF);
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_FALSE(replayFile(path).ended) << "a cleanly ended journal asks for no replay";
    EXPECT_TRUE(replayFile(path).scene.empty());
}

TEST(SaveState, NextInstanceReplaysAnInterruptedJournalInOrderAndKeepsIt)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    const std::string interrupted = dir.file("interrupted");
    {
        SaveState journal;
        ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
        // The copy has to be made while the journal is still open, as closing it would add the end
        // marker and leave nothing to replay.
        pushEverything(journal);
        // The state a crash leaves: everything flushed, no end marker.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(interrupted)));
    }

    SaveState journal;
    std::vector<std::string> seen;
    int announcements = 0;
    // Connected before enable(), because enable() itself announces that a replay is waiting.
    QObject::connect(&journal, &SaveState::requiresPlaybackChanged, [&] { ++announcements; });
    QObject::connect(&journal, &SaveState::playbackDeleteMeasurement, [&](QString uid) {
        seen.push_back(uid.toStdString());
        // Edits the replay causes come back as pushes: they must not be
        // recorded again.
        journal.pushDeleteMeasurement(uid.toStdString());
        journal.pushScene("/elsewhere.hv");
    });
    ASSERT_TRUE(journal.enable(QString::fromStdString(interrupted)));
    EXPECT_TRUE(journal.requiresPlayback());
    EXPECT_EQ(announcements, 1);
    // The records are rewritten at once: dying during the replay loses none.
    EXPECT_EQ(fileBytes(interrupted), expectedJournal());

    EXPECT_EQ(journal.getSceneAndMovePlaybackPosition().toStdString(), "/scans/caf\xC3\xA9.hv");
    EXPECT_TRUE(journal.getSceneAndMovePlaybackPosition().isEmpty()) << "the scene is taken once";
    journal.clear();  // the recovered scan's page opens: its steps still wait
    EXPECT_TRUE(journal.requiresPlayback());
    int played = 0;
    while (journal.requiresPlayback() && played < 100) {
        journal.playbackOne();
        ++played;
    }
    // All records but the scene, which was taken above.
    EXPECT_EQ(played, 7);
    EXPECT_EQ(seen, std::vector<std::string>{"meas-3"});
    // One announcement when the replay began to wait and one when it was done.
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(fileBytes(interrupted), expectedJournal()) << "pushes during the replay were recorded";

    // After the replay the journal goes on where the old one stopped.
    journal.pushRenderMode(false);
    // A new render mode is appended as type 4 behind the old records, with no second version or
    // scene.
    Bytes continued = expectedJournal();
    record(continued, 4, {0});
    EXPECT_EQ(fileBytes(interrupted), continued);
}

TEST(SaveState, ReplayDeliversEveryRecordWithItsValues)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    writeBytes(path, expectedJournal());
    const Replay replay = replayFile(path);
    EXPECT_EQ(replay.scene, "/scans/caf\xC3\xA9.hv");
    EXPECT_TRUE(replay.ended);
    EXPECT_EQ(replay.events, kAllEvents);
}

TEST(SaveState, DamagedJournalsReplayTheirWholeRecordsAndStop)
{
    const Bytes whole = expectedJournal();
    // The last record is 6 bytes of header and the 6 letters of "meas-3", so this is the offset
    // where it begins.
    const std::size_t lastRecord = whole.size() - (6 + 6);  // type 16 with "meas-3"
    const std::vector<std::string> allButLast(kAllEvents.begin(), kAllEvents.end() - 1);

    Bytes unknownType;
    u16(unknownType, 1);
    record(unknownType, 1, textPayload("/s.hv"));
    // An unknown type is passed over by its length. The type 4 record after it has two bytes where
    // one belongs, and the type 5 record at the end must still be reached.
    record(unknownType, 99, {1, 2, 3});
    record(unknownType, 4, {1, 7});  // malformed payload: skipped
    record(unknownType, 5, {0});

    Bytes lyingLength;
    u16(lyingLength, 1);
    record(lyingLength, 1, textPayload("/s.hv"));
    record(lyingLength, 4, {1});
    u16(lyingLength, 16);
    // A length close to the 32-bit maximum: added to a position in 32 bits it would wrap round to
    // a small number. Just the render mode before it may be replayed.
    u32(lyingLength, 0xFFFFFFF0u);
    text(lyingLength, "meas");

    Bytes badVersion = whole;
    // The low byte of the version: 1 becomes 2, while the records stay valid, so the version alone
    // causes the refusal.
    badVersion[0] = 2;

    Bytes noScene;
    u16(noScene, 1);
    record(noScene, 4, {1});

    // Cases with a scene must replay the records before the damage; those without one must give no
    // scene and no event. The first cut leaves 3 of the 6 header bytes.
    const struct {
        const char* name;
        Bytes bytes;
        std::string scene;
        std::vector<std::string> events;
    } cases[] = {
        {"cut inside the last record's header", Bytes(whole.begin(), whole.begin() + lastRecord + 3),
         "/scans/caf\xC3\xA9.hv", allButLast},
        {"cut inside the last record's payload", Bytes(whole.begin(), whole.end() - 1), "/scans/caf\xC3\xA9.hv",
         allButLast},
        {"cut after a whole record", Bytes(whole.begin(), whole.begin() + lastRecord), "/scans/caf\xC3\xA9.hv",
         allButLast},
        {"unknown type and malformed payload skipped", unknownType, "/s.hv", {"ortho 0"}},
        {"length beyond the file", lyingLength, "/s.hv", {"ibr 1"}},
        {"other version", badVersion, "", {}},
        {"no scene record", noScene, "", {}},
        {"only the version", Bytes{1, 0}, "", {}},
        {"empty file", Bytes{}, "", {}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("journal");
        writeBytes(path, c.bytes);
        const Replay replay = replayFile(path);
        EXPECT_EQ(replay.scene, c.scene);
        EXPECT_EQ(replay.events, c.events);
        // Without a scene replayFile returns early and ended stays false, so there is nothing to
        // check.
        if (!c.scene.empty()) {
            EXPECT_TRUE(replay.ended);
        }
    }
}

TEST(SaveState, PlaybackOneConsumesItsRecordBeforeTheHandlerRuns)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    writeBytes(path, expectedJournal());
    SaveState journal;
    ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
    // Moves past the scene record, so that the file info is the next step to play.
    journal.getSceneAndMovePlaybackPosition();
    int infoCalls = 0;
    QObject::connect(&journal, &SaveState::playbackFileInfo, [&](QString, QString) {
        ++infoCalls;
        // The handler runs inside playbackOne, so its exception comes out of that call. Had the
        // record stayed in the queue, the loop below would throw again at the same step.
        throw std::runtime_error("handler failed");
    });
    EXPECT_THROW(journal.playbackOne(), std::runtime_error);
    // The failed record is gone; the loop moves on and ends.
    int played = 0;
    while (journal.requiresPlayback() && played < 100) {
        journal.playbackOne();
        ++played;
    }
    EXPECT_EQ(infoCalls, 1);
    // Seven steps less the one that failed.
    EXPECT_EQ(played, 6);
    journal.playbackOne();  // nothing waits: harmless
    EXPECT_FALSE(journal.requiresPlayback());
}

TEST(SaveState, LeavingForAnotherPageDropsTheReplay)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    // Dropping a replay keeps the old records in the file and adds the end marker, which is why a
    // later run finds nothing to offer.
    Bytes ended = expectedJournal();
    u16(ended, 0xFFFF);

    // Another scan opens first (a file named on the command line): the old
    // steps never reach it, and the next run does not offer them again.
    writeBytes(path, expectedJournal());
    {
        SaveState journal;
        ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
        // The scene was not taken before, so this clear() means that some other page opened.
        journal.clear();
        EXPECT_FALSE(journal.requiresPlayback());
        EXPECT_TRUE(journal.getSceneAndMovePlaybackPosition().isEmpty());
    }
    EXPECT_EQ(fileBytes(path), ended);

    // The recovered scan's page opened, and the user left it before it loaded.
    writeBytes(path, expectedJournal());
    {
        SaveState journal;
        ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
        journal.getSceneAndMovePlaybackPosition();
        // The first clear() after taking the scene is the recovered page opening and keeps the
        // steps; the second one is the user leaving it and drops them.
        journal.clear();
        EXPECT_TRUE(journal.requiresPlayback());
        journal.clear();
        EXPECT_FALSE(journal.requiresPlayback());
    }
    EXPECT_EQ(fileBytes(path), ended);
}

// Rewriting an interrupted journal for its replay fails (here: the disk fills
// up): the journal is left as it was, so a later run can still replay it.
TEST(SaveState, AFailedRewriteKeepsTheInterruptedJournal)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    writeBytes(path, expectedJournal());
    {
        SaveState journal;
        // 20 bytes end within the scene record, which alone reaches to byte 23 (2 + 6 + 15). The
        // limit is declared after the journal, so it is lifted before the journal is destroyed.
        testsupport::FileSizeLimit full(20);
        EXPECT_FALSE(journal.enable(QString::fromStdString(path)));
    }
    // Checked after the journal is gone: its destructor must not add an end marker either, or the
    // steps would be lost to later runs.
    EXPECT_EQ(fileBytes(path), expectedJournal());
    SaveState later;
    ASSERT_TRUE(later.enable(QString::fromStdString(path)));
    EXPECT_EQ(later.getSceneAndMovePlaybackPosition().toStdString(), "/scans/caf\xC3\xA9.hv");
}

TEST(SaveState, AJournalThatCannotBeWrittenRecordsNothing)
{
    testsupport::TempDir dir;
    // The parent folder does not exist, so the file cannot be created. The pushes must then do
    // nothing, without an error for the caller.
    const std::string path = dir.file("missing-folder/journal");
    SaveState journal;
    journal.enable(QString::fromStdString(path));
    journal.pushScene("/s.hv");
    journal.pushRenderMode(true);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(journal.requiresPlayback());
}

} // namespace
