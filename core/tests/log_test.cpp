#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"

using testsupport::decipherLogFile;
using testsupport::splitLines;

namespace {

// A log of its own for each test, opened on a fresh file, so the cipher stream
// starts at the initialisation vector and the whole file deciphers exactly.
struct LogFixture : ::testing::Test {
    testsupport::TempDir dir;
    std::string path = dir.file("Log.txt");

    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        // Continuation lines of a multi-line record carry no stamp.
        static const std::regex stamp("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\t");
        for (const std::string& line : splitLines(decipherLogFile(path)))
            result.push_back(std::regex_match(line.substr(0, 9), stamp) ? line.substr(9) : line);
        return result;
    }
};

std::size_t occurrences(const std::string& text, const std::string& fragment)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}

// Counts how often it is formatted.
struct CountedValue {
    int* formatted;
};
std::ostream& operator<<(std::ostream& out, const CountedValue& value)
{
    ++*value.formatted;
    return out << "counted";
}

} // namespace

TEST_F(LogFixture, RecordsDecipherToStampTabAndTextWithValueFormats)
{
    {
        Tlog log;
        log.setLevel(4);
        ASSERT_TRUE(log.openFile(path));
        log.ordinaryStatement() << "text " << std::string("string ") << -42 << ' ' << 7u << ' '
                                << std::uint64_t{18446744073709551615ull} << ' ' << 0.1234567 << ' ' << 1e-7
                                << ' ' << 123456789.0 << ' ' << true << std::endl;
        log.ordinaryStatement() << "two\nlines in one record" << std::endl;
        log.ordinaryStatement() << GS_SCRAMBLED("scrambled text") << std::endl;
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "text string -42 7 18446744073709551615 0.123457 1e-07 1.23457e+08 1",
                           "two",
                           "lines in one record",
                           "scrambled text",
                           "Tlog shutting down.",
                       }));
}

TEST_F(LogFixture, LevelsGateOrdinaryAndVerboseStatements)
{
    struct Case {
        std::uint8_t level;
        bool ordinaryWritten;
        bool verboseWritten;
    };
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}, Case{4, true, true}}) {
        SCOPED_TRACE(int(c.level));
        std::remove(path.c_str());
        {
            Tlog log;
            log.setLevel(c.level);
            ASSERT_TRUE(log.openFile(path));
            log.ordinaryStatement() << "ordinary" << std::endl;
            log.verboseStatement().markError() << "verbose" << std::endl;
            log.ordinaryStatement() << "after" << std::endl;
        }
        std::vector<std::string> expected;
        if (c.ordinaryWritten)
            expected.push_back("ordinary");
        if (c.verboseWritten)
            expected.push_back("[ERROR] verbose");
        if (c.ordinaryWritten)
            expected.push_back("after"); // an error mark on a disabled statement has no effect
        expected.push_back("Tlog shutting down.");
        EXPECT_EQ(texts(), expected);
    }
}

TEST_F(LogFixture, ErrorMarkAppliesToTheNextLineOnly)
{
    {
        Tlog log;
        log.setLevel(4);
        ASSERT_TRUE(log.openFile(path));
        log.ordinaryStatement().markError() << "first" << std::endl << "second" << std::endl << "third" << std::endl;
        log.ordinaryStatement().markError() << std::endl;
        // Values without an end of line begin the next line, and the pending
        // error mark goes with them.
        log.ordinaryStatement().markError() << "held ";
        log.ordinaryStatement() << "over" << std::endl;
        log.ordinaryStatement() << "plain" << std::endl;
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"[ERROR] first", "second", "third", "[ERROR] ",
                                                 "[ERROR] held over", "plain", "Tlog shutting down."}));
}

TEST_F(LogFixture, DisabledStatementFormatsNothingAndUnscramblesNothing)
{
    Tlog log;
    log.setLevel(1);
    int formatted = 0;
    auto text = GS_SCRAMBLED("never needed");
    log.verboseStatement() << CountedValue{&formatted} << text << std::endl;
    EXPECT_EQ(formatted, 0);
    EXPECT_FALSE(text.isUnscrambled());
    log.ordinaryStatement() << CountedValue{&formatted} << text << std::endl;
    EXPECT_EQ(formatted, 1);
    EXPECT_TRUE(text.isUnscrambled());
    const std::string* first = &text.str();
    EXPECT_EQ(&text.str(), first);
    EXPECT_EQ(text.str(), "never needed");
}

TEST_F(LogFixture, RecordsBeforeOpenAreLostButAdvanceTheCipher)
{
    {
        Tlog log;
        log.setLevel(4);
        log.ordinaryStatement() << "before the file is open" << std::endl;
        ASSERT_TRUE(log.openFile(path));
        log.ordinaryStatement() << "a record long enough to resynchronise the stream" << std::endl;
    }
    // Deciphered from the IV, the first bytes are garbled: the writer's cipher
    // had already moved on. CFB-8 recovers after 16 bytes.
    const std::string text = decipherLogFile(path);
    EXPECT_EQ(text.find("before"), std::string::npos);
    EXPECT_EQ(occurrences(text, "long enough to resynchronise the stream\n"), 1u);
    EXPECT_NE(text.substr(9, 7), "a recor");
    EXPECT_TRUE(text.ends_with("\tTlog shutting down.\n"));
}

TEST_F(LogFixture, OpeningCutsFilesLongerThanFiveMebibytes)
{
    for (const std::uint64_t size : {std::uint64_t{5242880}, std::uint64_t{5242881}, std::uint64_t{6000000}}) {
        SCOPED_TRACE(size);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            for (std::uint64_t i = 0; i < size; ++i)
                out.put(static_cast<char>(i % 251));
        }
        {
            FileLog file;
            ASSERT_TRUE(file.open(path));
        }
        std::ifstream in(path, std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(kept.size(), std::min<std::uint64_t>(size, 5242880));
        const std::uint64_t dropped = size - kept.size();
        EXPECT_EQ(static_cast<unsigned char>(kept.front()), dropped % 251);
        EXPECT_EQ(static_cast<unsigned char>(kept.back()), (size - 1) % 251);
    }
}

TEST_F(LogFixture, NewRunIsAppendedAfterOldContents)
{
    for (int run = 0; run < 2; ++run) {
        Tlog log;
        log.setLevel(4);
        ASSERT_TRUE(log.openFile(path));
        log.ordinaryStatement() << "run " << run << " has a long enough line to resynchronise" << std::endl;
    }
    // The second run starts its own cipher stream, so a reader deciphering the
    // file as one stream loses at most 16 bytes at the start of that run.
    const std::string text = decipherLogFile(path);
    EXPECT_EQ(text.substr(9, 46), "run 0 has a long enough line to resynchronise\n");
    EXPECT_EQ(occurrences(text, "a long enough line to resynchronise\n"), 2u);
    EXPECT_EQ(occurrences(text, "\tTlog shutting down.\n"), 2u);
}

// A log read while it grows (a test waiting for a program's line) deciphers
// as the whole file would at every size, also before the first 16 bytes of
// cipher text are there, and from the start again once the file is replaced.
TEST_F(LogFixture, GrowingFileReadsAsTheWholeFileAtEverySize)
{
    const auto writeLog = [&](const std::string& file, const std::string& what) {
        Tlog log;
        log.setLevel(4);
        ASSERT_TRUE(log.openFile(file));
        for (int i = 0; i < 20; ++i)
            log.ordinaryStatement() << what << ' ' << i << std::endl;
    };
    const auto bytesOf = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto writeBytes = [](const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    const std::string first = dir.file("first.txt"), second = dir.file("second.txt");
    writeLog(first, "first log");
    writeLog(second, "second log, longer lines");
    const std::string whole = bytesOf(first);

    testsupport::GrowingLogFile growing(path);
    EXPECT_EQ(growing.read(), "") << "no file yet";
    for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{17}, std::size_t{18},
                                   std::size_t{100}, std::size_t{101}, whole.size()}) {
        SCOPED_TRACE(size);
        writeBytes(path, whole.substr(0, size));
        EXPECT_EQ(growing.read(), decipherLogFile(path));
        EXPECT_EQ(growing.read(), decipherLogFile(path)) << "read again unchanged";
    }
    writeBytes(path, bytesOf(second));
    EXPECT_EQ(growing.read(), decipherLogFile(second)) << "replaced by a longer file";
    writeBytes(path, whole.substr(0, 40));
    EXPECT_EQ(growing.read(), decipherLogFile(path)) << "replaced by a shorter file";
    EXPECT_NE(decipherLogFile(path).find("first log 0"), std::string::npos);
}

TEST_F(LogFixture, FailedOpenKeepsLoggingUsable)
{
    Tlog log;
    log.setLevel(4);
    EXPECT_FALSE(log.openFile(dir.file("missing-folder/Log.txt")));
    log.ordinaryStatement() << "goes nowhere" << std::endl;
    ASSERT_TRUE(log.openFile(path));
    log.ordinaryStatement() << "stored" << std::endl;
}

TEST_F(LogFixture, ConcurrentStatementsNeverInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kStatements = 200;
    {
        Tlog log;
        log.setLevel(4);
        ASSERT_TRUE(log.openFile(path));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kStatements; ++i) {
                    auto statement = log.ordinaryStatement();
                    statement << "thread " << t << " statement " << i << " part one" << std::endl;
                    statement << "thread " << t << " statement " << i << " part two" << std::endl;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    }
    const std::vector<std::string> lines = texts();
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kStatements * 2 + 1));
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        ASSERT_TRUE(lines[i].ends_with("part one")) << lines[i];
        EXPECT_EQ(lines[i + 1], lines[i].substr(0, lines[i].size() - 3) + "two");
    }
}

TEST(ErrorReport, WritesFourLinesAndThrowsWithTheMessage)
{
    testsupport::ProcessLogCapture capture;
    try {
        GS_RAISE_INTERNAL_ERROR("Something went wrong", 157);
        FAIL() << "no exception";
    } catch (const GSInternalException& e) {
        EXPECT_STREQ(e.what(), "Something went wrong ");
    }
    EXPECT_THROW(GS_RAISE_INTERNAL_ERROR_DETAIL("With detail", 12, "42 bytes"), GSExceptionBase);
    const std::vector<std::string> texts = capture.texts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "[ERROR] Internal error: Something went wrong");
    EXPECT_EQ(texts[1], "Function: TestBody");
    EXPECT_EQ(texts[2], "File: core/tests/log_test.cpp");
    EXPECT_EQ(texts[3], "Line: 157");
    EXPECT_EQ(texts[4], "[ERROR] Internal error: With detail 42 bytes");
    EXPECT_EQ(texts[7], "Line: 12");
}

TEST(ScrambledText, LongAndShortTextsRoundTrip)
{
    auto shortText = GS_SCRAMBLED("ten chars!");
    auto longText = GS_SCRAMBLED("a text well over sixty-four characters, so that the block path of the unscrambler runs");
    EXPECT_EQ(shortText.str(), "ten chars!");
    EXPECT_EQ(longText.str(), "a text well over sixty-four characters, so that the block path of the unscrambler runs");
    auto withNul = GS_SCRAMBLED("before\0after");
    EXPECT_EQ(withNul.str().size(), 12u);
    EXPECT_STREQ(withNul.c_str(), "before");
}
