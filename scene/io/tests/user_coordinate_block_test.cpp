/*
 * Checks the stored user coordinate record at three levels: its bytes alone, its effect on a
 * UserCoordinateSystem, and its place as a block inside a scan file. The byte tests start from a
 * good record or file and damage one thing at a time, so a refusal can be tied to that damage.
 * Refusals are compared by the code that readErrorCode reports, which is 1 throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "scene/io/ScanFileFormat.h"
#include "scene/io/UserCoordinateBlock.h"
#include "scene/io/tests/ScanFileTestSupport.h"

using namespace scanfile_test;
using slim_interface::SlimHvFileInterface;

namespace {

std::vector<std::uint8_t> payloadOf(const UserCoordinateRecord& record)
{
    scanfile::BlockWriter out;
    scanfile::putUserCoordinates(out, record);
    return out.bytes();
}

// Parses the payload only for its outcome; the record itself is dropped and the reported error
// code is returned.
int readCode(const std::vector<std::uint8_t>& payload)
{
    return readErrorCode([&] {
        scanfile::BlockReader in(payload);
        scanfile::getUserCoordinates(in);
    });
}

} // namespace

TEST(UserCoordinateBlock, RoundTripsBitForBitAndRefusesCutOrNonFiniteRecords)
{
    const UserCoordinateRecord written = someUserCoordinates();
    std::vector<std::uint8_t> payload = payloadOf(written);
    ASSERT_EQ(payload.size(), scanfile::kUserCoordinatesBytes);
    scanfile::BlockReader in(payload);
    expectSameUserCoordinates(scanfile::getUserCoordinates(in), written);

    // The full record has 191 bytes, so these cuts leave nothing, about half, and all but the last
    // byte.
    for (std::size_t cut : {std::size_t(0), std::size_t(95), std::size_t(190)}) {
        const std::vector<std::uint8_t> shorter(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(readCode(shorter), 1) << cut;
    }
    // A NaN or an infinity anywhere in the pose, the planes, the origin or
    // the anchor is refused.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // These offsets take an 8-byte double: 88 is the twelfth double, ending at byte 96, where the
    // 4-byte floats of the next loop begin. Each round damages a new copy, so faults don't add up.
    for (std::size_t at : {std::size_t(0), std::size_t(88), std::size_t(162), std::size_t(178)}) {
        std::vector<std::uint8_t> damaged = payload;
        std::memcpy(damaged.data() + at, &nan, sizeof nan);
        EXPECT_EQ(readCode(damaged), 1) << at;
    }
    for (std::size_t at : {std::size_t(96), std::size_t(108), std::size_t(117), std::size_t(138), std::size_t(150)}) {
        std::vector<std::uint8_t> damaged = payload;
        std::memcpy(damaged.data() + at, &inf, sizeof inf);
        EXPECT_EQ(readCode(damaged), 1) << at;
    }
    // A rotation that is not orthonormal is a damaged file.
    std::vector<std::uint8_t> stretched = payload;
    // The value is finite, so the checks for NaN and infinity let it through. No entry of a
    // rotation matrix can exceed 1 in size, which leaves the orthonormality check to refuse it.
    const double two = 2.0;
    std::memcpy(stretched.data(), &two, sizeof two);
    EXPECT_EQ(readCode(stretched), 1);
}

TEST(UserCoordinateBlock, ApplyingTakesOnlyValidConstraints)
{
    struct Case {
        const char* what;
        float primaryNormalZ;
        int primaryAxis;
        int secondaryAxis;
        bool primaryApplied;
        bool secondaryApplied;
    };
    // The secondary constraint depends on the primary: in rows two and three it is valid by itself
    // but is dropped along with the primary. In the last row both claim axis 2, and the primary
    // keeps it.
    const Case cases[] = {
        {"both valid", 1.0f, 2, 0, true, true},
        {"primary normal 2e-6 too long", 1.000002f, 2, 0, false, false},
        {"primary axis -1", 1.0f, -1, 0, false, false},
        {"secondary axis -1", 1.0f, 2, -1, true, false},
        {"both on one axis", 1.0f, 2, 2, true, false},
    };
    for (const Case& c : cases) {
        UserCoordinateRecord stored;
        stored.primary.normal = TooN::makeVector(0.0f, 0.0f, c.primaryNormalZ);
        stored.primary.axis = c.primaryAxis;
        stored.secondary.normal = TooN::makeVector(0.0f, 1.0f, 0.0f);
        stored.secondary.axis = c.secondaryAxis;
        UserCoordinateSystem system;
        applyUserCoordinates(system, stored);
        EXPECT_EQ(system.hasPlaneConstraint(true), c.primaryApplied) << c.what;
        EXPECT_EQ(system.hasPlaneConstraint(false), c.secondaryApplied) << c.what;
        // Even when a constraint is turned down, the resulting rotation must hold finite numbers.
        const UserCoordinateRecord after = system.record();
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(std::isfinite(after.pose.get_rotation().get_matrix()[r][k])) << c.what;
    }

    // The stored pose is taken as is when nothing is constrained, and the
    // anchor always.
    UserCoordinateRecord poseOnly = someUserCoordinates();
    poseOnly.primary = PlaneConstraint{};
    poseOnly.secondary = PlaneConstraint{};
    poseOnly.origin = OriginConstraint{};
    UserCoordinateSystem system;
    applyUserCoordinates(system, poseOnly);
    EXPECT_FALSE(system.hasConstraints());
    expectSameUserCoordinates(system.record(), poseOnly);
}

TEST(UserCoordinateBlock, TheMetadataReaderSkipsItForTheFileListAndRefusesItCut)
{
    const ScanFileMetaData written = fullMetaData(0);
    std::istringstream in(scanFile(SerializeHv, written, {}));
    ScanFileMetaData read;
    SlimHvFileInterface::readMetaData(read, SerializeHv, in, true, true, true, true);
    EXPECT_FALSE(read.userCoordinates.has_value());

    ScanFileMetaData cut = fullMetaData(0);
    std::string file = scanFile(SerializeHv, cut, {});
    std::string header(8, '\0');
    // A block begins with its id and its payload length, two 32-bit integers. Searching for both
    // together finds the block's start without knowing what precedes it.
    const std::int32_t ids[2] = {scanfile::kBlockUserCoordinateSystem, 191};
    std::memcpy(header.data(), ids, 8);
    const std::size_t at = file.find(header);
    ASSERT_NE(at, std::string::npos);
    // A block one byte short of the record is refused, not read past.
    const std::int32_t shorter = 190;
    std::memcpy(file.data() + at + 4, &shorter, 4);
    // Offset 190 within the payload is its last byte. Removing it along with lowering the length
    // to 190 keeps the two in step, so the blocks behind stay aligned and the short record is the
    // only damage.
    file.erase(at + 8 + 190, 1);
    std::istringstream damaged(file);
    EXPECT_EQ(readErrorCode([&] { SlimHvFileInterface::readMetaData(read, SerializeHv, damaged, false, false, false, false); }), 1);
}
