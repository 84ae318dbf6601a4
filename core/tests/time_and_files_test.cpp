#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "core/TimeUtil.h"
#include "testsupport/TempDir.h"

TEST(TimeUtil, ClockIsMonotonicAndMillisecondsFollowNanoseconds)
{
    std::int64_t previous = TimeUtil::nowMilliseconds();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t now = TimeUtil::nowMilliseconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
    const std::int64_t nanoseconds = TimeUtil::nowNanoseconds();
    const std::int64_t milliseconds = TimeUtil::nowMilliseconds();
    EXPECT_GE(milliseconds, nanoseconds / 1'000'000);
    EXPECT_LE(milliseconds - nanoseconds / 1'000'000, 1000);
}

TEST(TimeUtil, CounterConversionDoesNotOverflowForLongUptimes)
{
    struct Case {
        std::int64_t counts, frequency, nanoseconds;
    };
    for (const Case c : {
             Case{0, 10'000'000, 0},
             Case{10'000'001, 10'000'000, 1'000'000'100},
             Case{3, 3, 1'000'000'000},
             Case{2, 3, 666'666'666},
             // a year of uptime at 10 MHz: counts x 1e9 would overflow 64 bits
             Case{315'360'000'000'000, 10'000'000, 31'536'000'000'000'000},
         }) {
        EXPECT_EQ(TimeUtil::counterToNanoseconds(c.counts, c.frequency), c.nanoseconds) << c.counts;
    }
}

TEST(TimeUtil, SleepLastsAtLeastTheRequestedTime)
{
    for (const std::uint32_t microseconds : {0u, 1u, 2000u}) {
        const std::int64_t start = TimeUtil::nowNanoseconds();
        TimeUtil::sleepMicroseconds(microseconds);
        EXPECT_GE(TimeUtil::nowNanoseconds() - start, std::int64_t{microseconds} * 1000);
    }
}

namespace {

// Sets TZ for the life of the scope.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (previous_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", previous_.c_str(), 1);
        tzset();
    }

private:
    std::string previous_;
};

} // namespace

TEST(TimeUtil, UtcToLocalAddsTheOffsetOfTheMomentIncludingDaylightSaving)
{
    // Noon UTC in mid-January and mid-July 2023: each zone's two halves of
    // the daylight-saving year, and a zone without daylight saving.
    constexpr std::time_t kJanuary = 1'673'784'000;
    constexpr std::time_t kJuly = 1'689'422'400;
    struct Case {
        const char* zone;
        std::time_t moment;
        std::int64_t offsetSeconds;
    };
    for (const Case& c : {
             Case{"Europe/Berlin", kJanuary, 3600},
             Case{"Europe/Berlin", kJuly, 7200},
             Case{"Australia/Sydney", kJanuary, 39600},
             Case{"Australia/Sydney", kJuly, 36000},
             Case{"Asia/Kolkata", kJuly, 19800},
             Case{"UTC", kJuly, 0},
         }) {
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.moment));
        ASSERT_TRUE(std::ifstream(std::string("/usr/share/zoneinfo/") + c.zone).good())
            << "time-zone data missing: install the tzdata package (scripts/install-deps.sh)";
        TimeZone scoped(c.zone);
        const std::int64_t t = 1'700'000'000'123'456'789;
        EXPECT_EQ(TimeUtil::utcToLocalNanoseconds(t, c.moment), t + c.offsetSeconds * 1'000'000'000);
    }
    // Without a moment: the offset now, which in UTC is none at any time.
    TimeZone utc("UTC");
    EXPECT_EQ(TimeUtil::utcToLocalNanoseconds(42), 42);
}

TEST(FileErrorText, RulesInOrder)
{
    struct Case {
        bool endOfFile;
        int error;
        std::string expected;
    };
    for (const Case& c : {
             Case{true, ENOENT, "Unexpected end of file."},
             Case{false, ENOENT, "No such file or directory"},
             Case{false, 0, "Unknown file error."},
         }) {
        EXPECT_EQ(fileErrorText(c.endOfFile, c.error), c.expected);
    }
}

TEST(FileErrorText, ExplainsAFailedStreamWithoutTrailingWhiteSpace)
{
    errno = 0;
    std::ifstream missing("/nonexistent-folder/file.hv");
    ASSERT_FALSE(missing);
    const std::string text = fileErrorText(missing);
    EXPECT_EQ(text, "No such file or directory");

    std::istringstream empty("");
    char c;
    empty >> c;
    EXPECT_EQ(fileErrorText(empty), "Unexpected end of file.");
}

TEST(Directories, ExistsAndCreate)
{
    testsupport::TempDir dir;
    std::ofstream(dir.file("plain-file")) << "x";
    EXPECT_TRUE(directoryExists(dir.path().c_str()));
    EXPECT_FALSE(directoryExists(dir.file("plain-file").c_str()));
    EXPECT_FALSE(directoryExists(dir.file("absent").c_str()));

    EXPECT_TRUE(createDirectory(dir.file("new")));
    EXPECT_TRUE(directoryExists(dir.file("new").c_str()));
    EXPECT_FALSE(createDirectory(dir.file("new"))) << "an existing directory is not created again";
    EXPECT_FALSE(createDirectory(dir.file("missing-parent/child")));
    EXPECT_FALSE(directoryExists(dir.file("missing-parent").c_str()));
}
