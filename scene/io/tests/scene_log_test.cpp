// The scene log: whole lines from many threads, and a stored block that only
// the private key's holder can read.

#include <gtest/gtest.h>

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scene/io/SceneLog.h"
#include "testsupport/LogReader.h"

namespace {

// A key pair made for this test run only; no private key lives anywhere else.
struct TestKeys {
    CryptoPP::RSA::PrivateKey privateKey;
    std::string publicBase64;
};

// The pair is generated inside a function-local static, so the first call pays for the 2048-bit
// key and later calls return the same one. The encryptors built from publicBase64 and decipher
// must share it, or no block would open.
const TestKeys& testKeys()
{
    static const TestKeys keys = [] {
        CryptoPP::AutoSeededRandomPool random;
        TestKeys k;
        k.privateKey.GenerateRandomWithKeySize(random, 2048);
        CryptoPP::RSA::PublicKey publicKey(k.privateKey);
        std::string der;
        CryptoPP::StringSink sink(der);
        publicKey.Save(sink);
        // The source pumps the whole DER string through during construction, so publicBase64 is
        // complete on the next line. It also owns and deletes the encoder and sink passed by
        // pointer. The false keeps the Base64 text free of line breaks.
        CryptoPP::StringSource(der, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(k.publicBase64), false));
        return k;
    }();
    return keys;
}

// Undoes one stored block: a 4-byte little-endian length, the RSA-sealed key and IV of that
// length, then the AES text up to the end. With the 2048-bit test key the sealed part takes 256
// bytes, so the text starts at byte 260.
std::string decipher(const std::vector<std::uint8_t>& block)
{
    if (block.size() < 4)
        throw std::runtime_error("block too short");
    // Bytes 00 01 00 00 give 256. The top byte is widened to unsigned before its shift because a
    // value of 128 or more would not fit a signed int.
    const std::uint32_t sealedSize = block[0] | block[1] << 8 | block[2] << 16 | std::uint32_t(block[3]) << 24;
    if (block.size() - 4 < sealedSize)
        throw std::runtime_error("sealed key cut");
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::RSAES_OAEP_SHA_Decryptor rsa(testKeys().privateKey);
    CryptoPP::SecByteBlock keyAndIv(rsa.MaxPlaintextLength(sealedSize));
    const auto result = rsa.Decrypt(random, block.data() + 4, sealedSize, keyAndIv);
    // The buffer has room for the longest message the key can seal, so the real length is checked
    // here: 16 bytes of AES key followed by 16 bytes of IV.
    if (!result.isValidCoding || result.messageLength != 32)
        throw std::runtime_error("sealed key does not open");
    CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption aes(keyAndIv, 16, keyAndIv + 16);
    // CFB works as a stream without padding, so the plain text is exactly as long as the encrypted
    // rest.
    std::string text(block.size() - 4 - sealedSize, '\0');
    aes.ProcessData(reinterpret_cast<CryptoPP::byte*>(text.data()), block.data() + 4 + sealedSize, text.size());
    return text;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(SceneLog, LinesOfConcurrentWritersStayWhole)
{
    scenelog::SceneLog log(std::make_unique<scenelog::StrongEncryptor>(testKeys().publicBase64));
    constexpr int kThreads = 4;
    constexpr int kLines = 1000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log << "writer " << t << " line " << i << " at " << scenelog::TimeStamp{1700000000000LL + i}
                    << " ms, score " << 0.5f << ", " << std::string("done") << scenelog::endl;
        });
    for (auto& w : writers)
        w.join();

    const std::regex shape(R"(writer (\d) line (\d+) at (\d+) ms, score 0\.5, done)");
    // Holds the line number expected next from each writer. Lines of different writers may mix
    // freely, but each writer's own must run 0, 1, 2 and so on without a gap or repeat.
    std::vector<int> next(kThreads, 0);
    const auto lines = linesOf(log.text());
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    for (const auto& line : lines) {
        std::smatch m;
        // The whole line has to match, so a piece of another writer's line inside it fails the
        // test.
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const int t = std::stoi(m[1]);
        const int i = std::stoi(m[2]);
        EXPECT_EQ(i, next[t]++) << "lines of one writer keep their order";
        EXPECT_EQ(std::stoll(m[3]), 1700000000000LL + i);
    }
}

TEST(SceneLog, StoredBlockOpensWithThePrivateKeyAndIsFreshEachTime)
{
    scenelog::SceneLog log(std::make_unique<scenelog::StrongEncryptor>(testKeys().publicBase64));
    log << "Scan started on site 12, Main Street" << scenelog::endl;
    log << "frames " << 42 << scenelog::endl;
    log << "an unfinished line";  // not part of the stored text until it ends
    const std::string expected = "Scan started on site 12, Main Street\nframes 42\n";
    EXPECT_EQ(log.text(), expected);

    const auto first = log.encryptedBlock();
    const auto second = log.encryptedBlock();
    EXPECT_EQ(decipher(first), expected);
    EXPECT_EQ(decipher(second), expected);
    EXPECT_NE(first, second) << "a fresh key and IV for every block";
    const std::string firstBytes(first.begin(), first.end());
    EXPECT_EQ(firstBytes.find("Main Street"), std::string::npos);

    log.clear();
    // Had the pending piece survived clear, this line would read "an unfinished line ends now".
    log << " ends now" << scenelog::endl;
    EXPECT_EQ(log.text(), " ends now\n") << "clear drops the unfinished line too";
}

TEST(SceneLog, WithoutAUsableKeyNothingIsStored)
{
    // A build without a key stores no log by design and says so once, as a
    // plain line; a key that does not work is an error at every save.
    struct Case {
        std::string key;
        bool error;
        int lines;
    };
    for (const Case& c : {Case{std::string(), false, 1}, Case{"bm90IGEga2V5", true, 2}}) {
        SCOPED_TRACE(c.key);
        // The capture starts before the log is built, so a message from the constructor would be
        // counted as well.
        testsupport::ProcessLogCapture capture;
        scenelog::SceneLog log(std::make_unique<scenelog::StrongEncryptor>(c.key));
        log << "secret site" << scenelog::endl;
        EXPECT_TRUE(log.encryptedBlock().empty());
        // The second save tells the two cases apart: the notice given once stays at 1 line, while
        // the error given at every save reaches 2.
        EXPECT_TRUE(log.encryptedBlock().empty());
        const std::vector<std::string> texts = capture.texts();
        const auto told = std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.find("The scene log is not stored") != std::string::npos;
        });
        EXPECT_EQ(told, c.lines);
        EXPECT_EQ(capture.contains("[ERROR]"), c.error);
        EXPECT_FALSE(capture.contains("secret site"));
    }
    scenelog::SceneLog empty(std::make_unique<scenelog::StrongEncryptor>(testKeys().publicBase64));
    EXPECT_TRUE(empty.encryptedBlock().empty()) << "an empty log stores no block";
    EXPECT_EQ(sceneLog, &sceneLogInstance);
}

} // namespace
