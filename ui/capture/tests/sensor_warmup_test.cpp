/*
 * Checks how a sensor's warm-up credit is carried from one capture session to the next. The
 * tracker stores the credit and the time of its last change as one string under the serial;
 * onCaptureStarted reads it back, deducts for idle time and makes the rest the base to which
 * session time is added. It therefore has to run before systemMs is read. A fake clock replaces
 * waiting, and the settings live in a temporary home.
 */
#include "testsupport/TemporaryHome.h"
#include "ui/capture/SensorWarmupTracker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <cstdlib>

namespace {

// Registered during static initialisation, so its set-up runs before the first test. GoogleTest
// owns the object, so nothing here deletes it.
const auto* const temporaryHome = ::testing::AddGlobalTestEnvironment(new testsupport::TemporaryHome("WarmupTest"));

constexpr int64_t minute = 60'000;
constexpr int64_t now0 = 1'760'000'000'000; // a December afternoon, in UTC ms

// QSettings cannot be copied; returning it by value relies on the guaranteed elision of C++17.
QSettings store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "OrbexTests", "WarmupTest"); }

struct FakeClock {
    int64_t now = now0;
    SensorWarmupTracker::UtcClock function()
    {
        // Captures this, so moving now is seen by a running tracker, and the clock has to outlive
        // it.
        return [this] { return now; };
    }
};

TEST(SensorWarmup, StoredStateIsPlacedUnderTheSerial)
{
    FakeClock clock;
    {
        SensorWarmupTracker tracker("1234", clock.function());
        tracker.onCaptureStarted(); // never stored before: cold start
        EXPECT_EQ(tracker.systemMs(), 0);
        clock.now += 10 * minute;
        tracker.setSessionTimeMs(10 * minute);
        tracker.saveState();
        EXPECT_EQ(tracker.sessionMs(), 10 * minute);
        EXPECT_EQ(tracker.systemMs(), 10 * minute);
    }
    const QString stored = store().value("SensorWarmup/1234/state").toString();
    EXPECT_EQ(stored, QString("600000 %1").arg(now0 + 10 * minute));
    EXPECT_TRUE(store().fileName().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));

    // The next run finds it: 16 minutes idle cost 2 of the 10 minutes.
    clock.now += 16 * minute;
    SensorWarmupTracker again("1234", clock.function());
    again.onCaptureStarted();
    // Idle time costs an eighth of its length: 16 / 8 = 2 minutes, and 10 - 2 = 8 minutes are
    // 480000 ms.
    EXPECT_EQ(again.systemMs(), 480'000);
    EXPECT_EQ(again.sessionMs(), 0);
    // The start itself writes the reduced credit with the current time, so the same idle period is
    // not deducted again next time.
    EXPECT_EQ(store().value("SensorWarmup/1234/state").toString(), QString("480000 %1").arg(clock.now));
}

TEST(SensorWarmup, CreditAtTheStartOfASession)
{
    // The stored credit is capped at 20 minutes before an eighth of the idle time comes off, never
    // going below 0. An hour with 8 minutes idle gives 1200000 - 60000 = 1140000 ms. A last change
    // that is 0, in the future or exactly now gives no credit.
    struct Case {
        const char* what;
        int64_t storedMs;
        int64_t lastChange; // UTC ms
        int64_t expectedBase;
    } cases[] = {
        {"ten minutes, idle sixteen", 600'000, now0 - 16 * minute, 480'000},
        {"an hour is capped at twenty minutes", 3'600'000, now0 - 8 * minute, 1'200'000 - minute},
        {"idle eight times the credit", 60'000, now0 - 8 * minute, 0},
        {"idle much longer", 60'000, now0 - 100 * minute, 0},
        {"last change never", 600'000, 0, 0},
        {"last change in the future", 600'000, now0 + minute, 0},
        {"last change now", 600'000, now0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A serial per row keeps the state one tracker writes out of the next row.
        const std::string serial = "table" + std::to_string(n++);
        store().setValue(SensorWarmupTracker::stateKey(serial), QString("%1 %2").arg(c.storedMs).arg(c.lastChange));
        FakeClock clock;
        SensorWarmupTracker tracker(serial, clock.function());
        tracker.onCaptureStarted();
        EXPECT_EQ(tracker.systemMs(), c.expectedBase) << c.what;
        tracker.setSessionTimeMs(5000);
        EXPECT_EQ(tracker.systemMs(), c.expectedBase + 5000) << c.what;
    }
}

TEST(SensorWarmup, UnreadableStatesStartCold)
{
    // Fields are split at single blanks and an unreadable one counts as 0, so "1  2" has an empty
    // second field. With fewer than two fields both values are 0; a third is ignored.
    struct Case {
        const char* text;
        int64_t first, second;
    } cases[] = {{"", 0, 0}, {"12", 0, 0}, {"a b", 0, 0}, {"5 x", 5, 0}, {"1  2", 1, 0}, {"7 8 9", 7, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(SensorWarmupTracker::parseState(c.text), std::make_pair(c.first, c.second)) << c.text;

    store().setValue(SensorWarmupTracker::stateKey("garbled"), "lots of text");
    FakeClock clock;
    SensorWarmupTracker tracker("garbled", clock.function());
    tracker.onCaptureStarted();
    EXPECT_EQ(tracker.systemMs(), 0);
}

} // namespace
