// The stored measurement body: its exact bytes, the journal records and the
// scan-file block that carry it, and what a damaged body does.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

#include "scene/io/MeasurementBody.h"
#include "scene/io/ReadException.h"
#include "scene/io/SaveState.h"
#include "scene/io/ScanFileMetaData.h"
#include "scene/io/SlimHvFileInterface.h"
#include "testsupport/TempDir.h"

namespace measurement_body_test {

using Bytes = std::vector<std::uint8_t>;
using slim_interface::SlimHvFileInterface;

// Little-endian pieces, spelled out so the expected bytes do not reuse the
// encoder under test.
void u32(Bytes& b, std::uint32_t v)
{
    // Lowest byte first: 537 is 0x219 and becomes 19 02 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
void f32(Bytes& b, float v)
{
    std::uint32_t bits;
    // Copies the bit pattern instead of converting the value: 1.5 is 0x3FC00000 and is stored as
    // 00 00 C0 3F.
    std::memcpy(&bits, &v, 4);
    u32(b, bits);
}
void text(Bytes& b, const std::string& s)
{
    // The length counts bytes, not characters. The caption "Door, left \xC3\xA9" has 12 characters
    // but a length of 13, because its last letter takes two bytes in UTF-8.
    u32(b, static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

const std::string kUid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Gives the fields distinct values, so that a field that is dropped or swapped with another
// changes the encoded bytes.
SceneMeasurementPointToPoint someMeasurement()
{
    SceneMeasurementPointToPoint m;
    m.uid = kUid;
    m.addPoint({1.5f, -2.0f, 300.25f});
    m.addPoint({1000.0f, 0.0f, -0.5f});
    m.auxiliaryStart = {1.0f, 2.0f, 3.0f};
    m.auxiliaryEnd = {4.0f, 5.0f, 6.0f};
    m.visible = false;
    m.setTarget(0, MeasurementTargetType::PLANE, 3);
    m.setTarget(1, MeasurementTargetType::APRILTAG, 537);
    m.caption = "Door, left \xC3\xA9";
    m.extraBytes = {9, 8, 7};
    return m;
}

// The body of someMeasurement() written by hand. Its parts are 4 + 36 bytes of UID, 48 of
// coordinates, 2 flags, 16 of targets, 4 + 13 of caption and 4 + 3 of extra bytes, 130 in all. A
// change to someMeasurement() must be made here too.
Bytes expectedBody()
{
    Bytes b;
    text(b, kUid);
    // Twelve floats: the two added points first, then auxiliaryStart and auxiliaryEnd.
    for (float v : {1.5f, -2.0f, 300.25f, 1000.0f, 0.0f, -0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        f32(b, v);
    b.push_back(0);  // not visible
    b.push_back(1);  // shown points in use
    // A type and an index for each end: 2 and 3 for the plane, 5 and 537 for the AprilTag.
    for (std::uint32_t v : {2u, 3u, 5u, 537u})
        u32(b, v);
    text(b, "Door, left \xC3\xA9");
    u32(b, 3);
    b.insert(b.end(), {9, 8, 7});
    return b;
}

// True for a ReadException with code 1 and for nothing else. A body that decodes, or one refused
// with another code, gives false, and an exception of another type escapes and fails the test.
bool refused(const Bytes& body)
{
    try {
        scanfile::decodeMeasurementBody(body);
    } catch (const slim_interface::ReadException& e) {
        return e.code == 1;
    }
    return false;
}

Bytes fileBytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are on every platform. A file that cannot be opened
    // gives an empty result.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


TEST(MeasurementBody, EncodesEveryFieldInItsPlaceAndReadsBackTheSameBytes)
{
    const Bytes body = scanfile::encodeMeasurementBody(someMeasurement());
    EXPECT_EQ(body, expectedBody());

    const SceneMeasurementPointToPoint read = scanfile::decodeMeasurementBody(body);
    EXPECT_EQ(read.uid, kUid);
    EXPECT_EQ(read.numPoints, 2);
    EXPECT_EQ(read.caption, "Door, left \xC3\xA9");
    EXPECT_EQ(read.primitives[1].id, 537);
    EXPECT_FALSE(read.visible);
    // Encoding the decoded record again also covers the fields that are not checked one by one
    // above.
    EXPECT_EQ(scanfile::encodeMeasurementBody(read), body);
}

TEST(MeasurementBody, RefusesBodiesItCannotStoreAgain)
{
    const Bytes good = expectedBody();
    // Offsets into the 130-byte body: the points start at 4 + 36 = 40, the visible flag is at 40 +
    // 48 = 88, and after the second flag the targets start at 90. They have to follow any change
    // to the layout.
    const std::size_t firstPoint = 4 + kUid.size();
    const std::size_t visibleFlag = firstPoint + 48;
    const std::size_t firstTarget = visibleFlag + 2;
    auto withFloat = [&](std::size_t at, float v) {
        Bytes b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    auto withByte = [&](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    // Counted from the end: 130 less 7 for the extra bytes with their length, 13 for the caption
    // text and 4 for its length gives 106.
    const std::size_t captionLength = good.size() - 7 - std::strlen("Door, left \xC3\xA9") - 4;
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes emptyUid;
    text(emptyUid, "");
    // Everything after the UID is kept, so its absence is the one thing wrong with this body.
    emptyUid.insert(emptyUid.end(), good.begin() + firstPoint, good.end());

    // Each damaged body differs from the good one in a single respect. Numbers are little-endian,
    // so changing the last byte of a field changes its top byte: 0x80 at firstTarget + 7 turns
    // index 3 into a large negative number, and 0x7F at captionLength + 3 claims a caption of
    // about two billion bytes.
    const struct {
        const char* name;
        Bytes body;
    } cases[] = {
        {"NaN start", withFloat(firstPoint, std::numeric_limits<float>::quiet_NaN())},
        {"infinite shown end", withFloat(firstPoint + 44, std::numeric_limits<float>::infinity())},
        {"flag neither 0 nor 1", withByte(visibleFlag, 2)},
        {"unknown target type", withByte(firstTarget, 8)},
        {"target index below -1", withByte(firstTarget + 7, 0x80)},
        {"caption length beyond the body", withByte(captionLength + 3, 0x7F)},
        {"a byte after the last field", trailing},
        {"no UID", emptyUid},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refused(c.body));
    }
    // Tries every cut from 0 to 129 bytes. No field at the end is optional, so no shorter body may
    // pass.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_TRUE(refused(Bytes(good.begin(), good.begin() + length))) << "cut at " << length;
}

TEST(MeasurementBody, FlippedBytesAreRefusedOrReadAsWhatTheyStore)
{
    // Whatever a damaged body gives is either refused or a record that
    // stores exactly those bytes again, with finite points.
    const Bytes good = expectedBody();
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(54);
    for (int round = 0; round < 2000; ++round) {
        Bytes body = good;
        // One, two or three flips in turn. Two flips may hit the same bit and cancel out, which is
        // harmless because the good body also meets the condition.
        const int flips = 1 + round % 3;
        for (int i = 0; i < flips; ++i)
            body[random() % body.size()] ^= std::uint8_t(1u << (random() % 8));
        try {
            const SceneMeasurementPointToPoint read = scanfile::decodeMeasurementBody(body);
            // For example, a visible flag flipped from 0 to 1 must be stored as 1 again, while one
            // flipped to 2 must be refused. A decoder that quietly corrected a value would fail
            // here.
            ASSERT_EQ(scanfile::encodeMeasurementBody(read), body) << "round " << round;
            for (float v : read.start)
                ASSERT_TRUE(std::isfinite(v));
        } catch (const slim_interface::ReadException&) {
        }
    }
}

TEST(MeasurementBody, JournalRecordsNewAndChangedMeasurementsAndReplaysThem)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("journal");
    SceneMeasurementPointToPoint edited = someMeasurement();
    edited.caption = "Renamed";
    {
        SaveState journal;
        ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
        journal.pushScene("/s.hv");
        journal.pushNewMeasurement(someMeasurement());
        journal.pushChangeMeasurement(edited);
        // Cut short by a crash: no end marker.
        journal.disable();
    }
    const Bytes bytes = fileBytes(path);
    const SaveState::ParsedJournal parsed = SaveState::parse(bytes);
    // The scene, the new measurement and the change, in the order they were pushed. A missing end
    // marker must not cost any of them.
    ASSERT_EQ(parsed.records.size(), 3u);
    EXPECT_EQ(parsed.records[1].type, 15);
    // The record's payload is the bare measurement body, the same bytes that the scan file stores.
    EXPECT_EQ(parsed.records[1].payload, expectedBody());
    EXPECT_EQ(parsed.records[2].type, 17);
    EXPECT_EQ(parsed.records[2].payload, scanfile::encodeMeasurementBody(edited));

    // An interrupted journal with the records, a damaged body between them.
    Bytes interrupted;
    for (std::uint8_t b : {1, 0})
        interrupted.push_back(b);
    Bytes damaged = expectedBody();
    // The length before the extra bytes still says 3, but now only 2 follow, so the body is
    // refused.
    damaged.pop_back();
    for (const auto& [type, payload] : {std::pair<std::uint16_t, Bytes>{1, Bytes{'/', 's'}},
                                        {15, expectedBody()},
                                        {17, damaged},
                                        {17, scanfile::encodeMeasurementBody(edited)}}) {
        const Bytes encoded = SaveState::encodeRecord(type, payload);
        interrupted.insert(interrupted.end(), encoded.begin(), encoded.end());
    }
    {
        // Replaces the first journal. The stream must go out of scope, and so be flushed and
        // closed, before enable() opens the same path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(interrupted.data()), std::streamsize(interrupted.size()));
    }
    SaveState journal;
    std::vector<std::string> events;
    // Connected before playback starts. A connection to a lambda without a receiver object is
    // direct, so the events are in the list by the time playbackOne() returns.
    QObject::connect(&journal, &SaveState::playbackNewMeasurement, [&](std::shared_ptr<SceneMeasurementPointToPoint> m) {
        events.push_back("new " + m->uid + " " + m->caption);
    });
    QObject::connect(&journal, &SaveState::playbackChangeMeasurement,
                     [&](std::shared_ptr<SceneMeasurementPointToPoint> m) {
                         events.push_back("change " + m->uid + " " + m->caption);
                         EXPECT_EQ(m->numPoints, 2);
                     });
    ASSERT_TRUE(journal.enable(QString::fromStdString(path)));
    ASSERT_EQ(journal.getSceneAndMovePlaybackPosition().toStdString(), "/s");
    journal.clear();
    // The limit of ten steps turns a playback that never finishes into a failed comparison instead
    // of a hang.
    for (int guard = 0; guard < 10 && journal.requiresPlayback(); ++guard)
        journal.playbackOne();
    // The damaged change leaves no event, and the valid change after it is still played back.
    EXPECT_EQ(events, (std::vector<std::string>{"new " + kUid + " Door, left \xC3\xA9", "change " + kUid + " Renamed"}));
}

TEST(MeasurementBody, ScanFileKeepsMeasurementsByteExactAndSkipsDamagedOnes)
{
    ScanFileMetaData written;
    written.measurements = {someMeasurement(), someMeasurement()};
    // A different UID tells the two apart after loading, and the empty caption covers a text of
    // length zero.
    written.measurements[1].uid = "second";
    written.measurements[1].caption.clear();
    written.caption = "Scan";
    std::ostringstream out;
    SlimHvFileInterface::writeFormatTag(out, SerializeHv);
    SlimHvFileInterface::writeMetaData(out, written);
    const std::string file = out.str();

    ScanFileMetaData read;
    {
        std::istringstream in(file);
        SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, false, false, false);
    }
    ASSERT_EQ(read.measurements.size(), 2u);
    EXPECT_EQ(read.measurements[1].uid, "second");
    std::ostringstream again;
    SlimHvFileInterface::writeFormatTag(again, SerializeHv);
    SlimHvFileInterface::writeMetaData(again, read);
    // Compares the whole file, so the rest of the metadata has to survive the round trip as well.
    EXPECT_EQ(again.str(), file);

    // Damage the first body's start point: the second one still loads.
    std::string damaged = file;
    const std::string uidText(kUid);
    // The first coordinate follows the UID text directly, so this is the x of the first start
    // point. The other measurement has a different UID, so the search finds the right body.
    const std::size_t at = damaged.find(uidText) + uidText.size();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(damaged.data() + at, &nan, 4);
    {
        std::istringstream in(damaged);
        SlimHvFileInterface::readMetaData(read, SerializeHv, in, false, false, false, false);
    }
    // The record still holds two measurements from the earlier load, so a count of one also shows
    // that loading replaces the list rather than adding to it.
    ASSERT_EQ(read.measurements.size(), 1u);
    EXPECT_EQ(read.measurements[0].uid, "second");
    EXPECT_EQ(read.caption, written.caption) << "the rest of the metadata still loads";
}

} // namespace measurement_body_test
