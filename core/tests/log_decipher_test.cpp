#include <gtest/gtest.h>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/FileLog.h"
#include "core/LogDecipher.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"

namespace {

FileLog::CipherSettings ownCipherSettings()
{
    return {{0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef},
            {0xf0, 0xe1, 0xd2, 0xc3, 0xb4, 0xa5, 0x96, 0x87, 0x78, 0x69, 0x5a, 0x4b, 0x3c, 0x2d, 0x1e, 0x0f}};
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Appends one run of the program to the file: its own cipher stream from the
// initialisation vector, advanced by `linesBeforeOpen` lines (`beforeOpen`)
// logged before the file was opened. An entry starting with '!' is an error
// line; one holding a line end is one record of several lines.
void appendRun(const std::string& path, const FileLog::CipherSettings& settings, const std::vector<std::string>& lines,
               int linesBeforeOpen = 0, const std::string& beforeOpen = "before the log file is open")
{
    FileLog log(settings);
    for (int i = 0; i < linesBeforeOpen; ++i)
        log << beforeOpen << std::endl;
    ASSERT_TRUE(log.open(path));
    for (const std::string& line : lines) {
        if (line.front() == '!') {
            log.setErrorLine();
            log << line.substr(1) << std::endl;
        } else {
            log << line << std::endl;
        }
    }
}

// The lines with their time stamps removed; a line that should carry one and
// does not is kept whole, so the comparison shows it.
std::vector<std::string> withoutStamps(const std::string& text)
{
    static const std::regex stamp("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\t");
    std::vector<std::string> result;
    for (const std::string& line : testsupport::splitLines(text))
        result.push_back(std::regex_match(line.substr(0, 9), stamp) ? line.substr(9) : "unstamped: " + line);
    return result;
}

struct LogDecipherTest : ::testing::Test {
    testsupport::TempDir dir;
    std::string path = dir.file("Log.txt");
    FileLog::CipherSettings settings = ownCipherSettings();
};

TEST_F(LogDecipherTest, EveryRunReadsBackFromWhereItCanBeDeciphered)
{
    appendRun(path, settings, {"----------- ORBEX STARTED -----------", "!Could not open", "two lines\ncontinued"});
    // Lines logged before the file opened: the run begins part-way through its
    // stream, and its first line cannot be deciphered.
    appendRun(path, settings, {"-------------------------------------", std::string(300, 'x'), "Grad: 90\xc2\xb0"}, 2);
    appendRun(path, settings, {"----------- ORBEX STARTED -----------", "Tlog shutting down."});
    const std::vector<std::string> expected = {"----------- ORBEX STARTED -----------", "[ERROR] Could not open",
                                               "two lines", "unstamped: continued",
                                               std::string(300, 'x'), "Grad: 90\xc2\xb0",
                                               "----------- ORBEX STARTED -----------", "Tlog shutting down."};
    EXPECT_EQ(withoutStamps(decipherLog(readBytes(path), settings)), expected);
}

TEST_F(LogDecipherTest, FileCutInsideARunStartsAtItsFirstWholeLine)
{
    appendRun(path, settings, {"----------- ORBEX STARTED -----------", "Version: Orbex 1.0.0", "!Could not open"});
    appendRun(path, settings, {std::string(300, 'x'), "Tlog shutting down."});
    const std::string bytes = readBytes(path);
    const std::string whole = decipherLog(bytes, settings);
    ASSERT_EQ(whole.size(), bytes.size());
    const std::size_t secondRun = whole.find("Could not open\n") + 15;
    const std::size_t firstLineEnd = whole.find('\n') + 1;
    struct Cut {
        std::size_t at;
        std::size_t firstKept; // where the text of the cut file begins
    };
    const Cut cuts[] = {
        {1, firstLineEnd},                                     // the first line lost its stamp
        {firstLineEnd - 3, whole.find('\n', firstLineEnd) + 1}, // a line end among the noise
        {secondRun - 5, secondRun},                            // a run begins among the noise
        {secondRun + 100, whole.find('\n', secondRun) + 1},    // inside a long line
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut.at));
        EXPECT_EQ(decipherLog(std::string_view(bytes).substr(cut.at), settings), whole.substr(cut.firstKept));
    }
}

// A run as the log writes it, with a fixed time on every record, so that the
// bytes are the same at every test: the records, each "12:00:00\t" and its
// text and a line end, CFB-8 enciphered from the initialisation vector after
// `skipped` bytes written before the file was opened.
std::string cipheredRun(const FileLog::CipherSettings& settings, std::size_t skipped,
                        const std::vector<std::string>& records)
{
    std::string plain(skipped, 'x');
    for (const std::string& record : records)
        plain += "12:00:00\t" + record + "\n";
    CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption encryption;
    encryption.SetKey(settings.key.data(), settings.key.size(),
                      CryptoPP::MakeParameters(CryptoPP::Name::FeedbackSize(), 1)(
                          CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(settings.iv.data(), settings.iv.size())));
    std::string ciphered(plain.size(), '\0');
    encryption.ProcessData(reinterpret_cast<CryptoPP::byte*>(ciphered.data()),
                           reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size());
    return ciphered.substr(skipped);
}

// The first bytes of a run that began inside its cipher stream are noise.
// Noise of a few characters before a line end used to pass as a line about
// once in 160 runs; over many different streams, none may.
TEST_F(LogDecipherTest, NoiseAtTheStartOfARunNeverPassesAsALine)
{
    constexpr std::size_t kRuns = 1500;
    std::string bytes;
    std::vector<std::string> expected;
    for (std::size_t run = 0; run < kRuns; ++run) {
        bytes += cipheredRun(settings, 0, {"----------- ORBEX STARTED -----------"});
        bytes += cipheredRun(settings, 20 + run, {"-------------------------------------", "Tlog shutting down."});
        expected.insert(expected.end(), {"----------- ORBEX STARTED -----------", "Tlog shutting down."});
    }
    const std::vector<std::string> lines = withoutStamps(decipherLog(bytes, settings));
    const auto [line, wanted] = std::mismatch(lines.begin(), lines.end(), expected.begin(), expected.end());
    EXPECT_TRUE(line == lines.end() && wanted == expected.end())
        << "line " << (line - lines.begin()) << " reads \"" << (line == lines.end() ? "" : *line) << "\" for \""
        << (wanted == expected.end() ? "" : *wanted) << "\"";
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun runDecryptProgram(const std::string& environment, const std::string& arguments)
{
    const std::string command = environment + " '" ORBEX_LOG_DECRYPT_PROGRAM "' " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), got);
    const int waited = pclose(pipe);
    run.status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return run;
}

TEST_F(LogDecipherTest, ProgramUsesTheBuildKeysOrThoseOfTheEnvironment)
{
    struct Case {
        const char* name;
        FileLog::CipherSettings settings;
        std::string environment;
    };
    const Case cases[] = {
        {"build defaults", FileLog::CipherSettings::buildDefaults(), "env -u ORBEX_LOG_KEY -u ORBEX_LOG_IV"},
        {"keys of the installation", ownCipherSettings(),
         "env ORBEX_LOG_KEY=1032547698badcfe0123456789abcdef ORBEX_LOG_IV=f0e1d2c3b4a5968778695a4b3c2d1e0f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(path.c_str());
        appendRun(path, c.settings, {"----------- ORBEX STARTED -----------"});
        appendRun(path, c.settings, {"-------------------------------------", "!Could not open log file.", "Tlog shutting down."}, 1);
        const ProgramRun run = runDecryptProgram(c.environment, "'" + path + "'");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(withoutStamps(run.output),
                  (std::vector<std::string>{"----------- ORBEX STARTED -----------",
                                            "[ERROR] Could not open log file.", "Tlog shutting down."}));
    }
}

TEST_F(LogDecipherTest, ProgramNamesAFileItCannotRead)
{
    const ProgramRun run = runDecryptProgram("", "'" + dir.file("missing.txt") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot read " + dir.file("missing.txt") + ": No such file or directory"),
              std::string::npos)
        << run.output;
}

} // namespace
