#include "core/globals/ScanFileCipherKey.h"
#include "core/globals/ScanFileReaderMessages.h"
#include "core/globals/CurrentScan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/LogReader.h"

namespace {

std::string hexOf(const CryptoPP::SecByteBlock& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Sets ORBEX_SCAN_KEY for one test and restores what was there.
class ScanKeyEnvironment {
public:
    explicit ScanKeyEnvironment(const char* value)
    {
        if (const char* old = std::getenv("ORBEX_SCAN_KEY"))
            saved_ = old;
        ::setenv("ORBEX_SCAN_KEY", value, 1);
    }
    ~ScanKeyEnvironment()
    {
        if (saved_.empty())
            ::unsetenv("ORBEX_SCAN_KEY");
        else
            ::setenv("ORBEX_SCAN_KEY", saved_.c_str(), 1);
    }

private:
    std::string saved_;
};

} // namespace

TEST(ScanFileReaderMessages, EveryReaderCodeHasItsMessage)
{
    const char* const expected[] = {
        "Given file stream is not a HV file.",
        "Stream error.",
        "Encountered big, unknown block. Is this a HV file?",
        "Error Reading frame image.",
        "Can't read frame without having metadata.",
        "No frame image exists at the requested index.",
        "The scene has disconnected parts.",
        "The scene graph could not be loaded correctly.",
        "Unspecified file reading error",
    };
    ASSERT_EQ(scanFileReadErrorMessages.size(), std::size(expected));
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(scanFileReadErrorMessage(code), expected[code]) << "code " << code;
    // Codes the reader never raises read as the unspecified error.
    EXPECT_EQ(scanFileReadErrorMessage(9), expected[8]);
    EXPECT_EQ(scanFileReadErrorMessage(-1), expected[8]);
}

TEST(ScanFileCipherKey, BufferIsSixteenZeroBytesUntilTheKeyIsLoaded)
{
    ASSERT_EQ(scanFileCipherKey.size(), 16u);
    EXPECT_EQ(hexOf(scanFileCipherKey), std::string(32, '0'));

    const ScanKeyEnvironment environment("00112233445566778899aabbccddeeff");
    loadScanFileCipherKey();
    EXPECT_EQ(hexOf(scanFileCipherKey), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(scanFileCipherKey.size(), 16u);
}

TEST(ScanFileCipherKey, EnvironmentReplacesTheBuildDefault)
{
    const CryptoPP::SecByteBlock builtIn = scanFileKeyBuildDefault();
    ASSERT_EQ(builtIn.size(), 16u);
    {
        const ScanKeyEnvironment environment("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
        EXPECT_EQ(hexOf(scanFileKeyFromBuildAndEnvironment()), "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    }
    ::unsetenv("ORBEX_SCAN_KEY");
    EXPECT_EQ(hexOf(scanFileKeyFromBuildAndEnvironment()), hexOf(builtIn));
}

TEST(ScanFileCipherKey, MalformedEnvironmentKeyFallsBackWithoutLoggingIt)
{
    const CryptoPP::SecByteBlock builtIn = scanFileKeyBuildDefault();
    for (const char* malformed : {"c0ffee", "zz112233445566778899aabbccddeeff", "00112233445566778899aabbccddeeff00"}) {
        const ScanKeyEnvironment environment(malformed);
        testsupport::ProcessLogCapture log;
        EXPECT_EQ(hexOf(scanFileKeyFromBuildAndEnvironment()), hexOf(builtIn)) << malformed;
        EXPECT_TRUE(log.contains("[ERROR] Ignoring ORBEX_SCAN_KEY")) << malformed;
        EXPECT_FALSE(log.contains(malformed)) << "the key text must never reach the log";
        EXPECT_FALSE(log.contains(hexOf(builtIn))) << "the key must never reach the log";
    }
}

TEST(CurrentScanGlobals, SavedSerialNumberKeepsTheLowWordAndReplacesZero)
{
    const struct {
        const char* text;
        std::int64_t number;
    } cases[] = {
        {"0", 2976579765LL},           // still unset
        {"4294967296", 2976579765LL},  // 2^32: low word 0
        {"not a number", 2976579765LL},
        {"abc", 2976579765LL},
        {"123456", 123456},
        {"12345", 12345},
        {"4294967295", -1},            // low word read as signed
        {"8589934593", 1},             // 2^33 + 1
        {"1234567890123456789012345", -1},            // saturates at 2^63 - 1: low word all ones
        {"-1234567890123456789012345", 2976579765LL}, // saturates at -2^63: low word 0
        {"12345abc", 12345},           // digits up to the first other character
    };
    for (const auto& c : cases)
        EXPECT_EQ(savedSensorSerialNumberOf(c.text), c.number) << c.text;
    EXPECT_EQ(guardedText(currentSensorSerial), "0");
    EXPECT_EQ(savedSensorSerialNumber(), 2976579765LL);
    EXPECT_EQ(sceneHistory, &sceneHistoryStream);
}
