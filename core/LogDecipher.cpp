#include "core/LogDecipher.h"

#include <cryptopp/aes.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr std::size_t kBlockBytes = 16;
// "HH:MM:SS" and a tab; "??:??:??" when the time could not be had.
constexpr std::string_view kStampPattern = "99:99:99\t";

// CFB-8 read at any position: the plain byte at `at` is the cipher byte
// there combined with the first byte of the block cipher applied to the 16
// bytes before it in the run's stream, which are the initialisation vector
// followed by the run's cipher bytes. So any position can be read as part of
// any run without keeping state, and a new run can be tried at every line.
class Cfb8Reader {
public:
    Cfb8Reader(std::string_view bytes, const FileLog::CipherSettings& settings) : bytes_(bytes), iv_(settings.iv)
    {
        aes_.SetKey(settings.key.data(), settings.key.size());
    }

    char plainAt(std::size_t at, std::size_t runStart) const
    {
        std::array<CryptoPP::byte, kBlockBytes> shiftRegister{};
        for (std::size_t k = 0; k < kBlockBytes; ++k) {
            const std::size_t streamIndex = at - runStart + k;
            shiftRegister[k] = streamIndex < kBlockBytes
                                   ? iv_[streamIndex]
                                   : static_cast<CryptoPP::byte>(bytes_[runStart + streamIndex - kBlockBytes]);
        }
        std::array<CryptoPP::byte, kBlockBytes> keyStream{};
        aes_.ProcessBlock(shiftRegister.data(), keyStream.data());
        return static_cast<char>(static_cast<CryptoPP::byte>(bytes_[at]) ^ keyStream[0]);
    }

    // Whether a record's time stamp begins at `at` when read as part of the
    // run that began at `runStart`.
    bool stampAt(std::size_t at, std::size_t runStart) const
    {
        if (bytes_.size() - at < kStampPattern.size())
            return false;
        bool unknownTime = true;
        for (std::size_t i = 0; i < kStampPattern.size(); ++i) {
            const char plain = plainAt(at + i, runStart);
            const char wanted = kStampPattern[i];
            if (wanted != '9') {
                if (plain != wanted)
                    return false;
                continue;
            }
            const bool digit = plain >= '0' && plain <= '9';
            if (!digit && plain != '?')
                return false;
            // Either every place is a digit or every place is '?'.
            if (i > 0 && digit == unknownTime)
                return false;
            unknownTime = !digit;
        }
        return true;
    }

    // Whether the line from `at` reads as text: printable characters, tabs
    // and well-formed UTF-8, over 16 bytes or up to a line end after at
    // least eight of them. Undecipherable bytes are noise, which passes this
    // about once in a million times. A shorter line is tested on past its
    // end, up to 16 bytes or a new run beginning there: a test that stopped
    // at its end would let a few noise characters before a line end pass as
    // a line about once in 160 times. So a line of under eight characters
    // that ends a record is lost only when the next run began inside its
    // cipher stream.
    bool textAt(std::size_t at, std::size_t runStart) const
    {
        constexpr std::size_t kTrustedLineLength = 8;
        const std::size_t end = std::min(bytes_.size(), at + kBlockBytes);
        int continuationBytes = 0;
        for (std::size_t i = at; i < end; ++i) {
            const auto plain = static_cast<unsigned char>(plainAt(i, runStart));
            if (plain == '\n') {
                if (continuationBytes != 0)
                    return false;
                if (i - at >= kTrustedLineLength || (i + 1 < end && stampAt(i + 1, i + 1)))
                    return true;
                continue;
            }
            if (continuationBytes > 0) {
                if ((plain & 0xC0) != 0x80)
                    return false;
                --continuationBytes;
            } else if (plain >= 0xC2 && plain <= 0xF4) {
                continuationBytes = plain >= 0xF0 ? 3 : plain >= 0xE0 ? 2 : 1;
            } else if (plain >= 0x80 || plain == 0x7F || (plain < 0x20 && plain != '\t')) {
                return false;
            }
        }
        return true;
    }

    std::size_t size() const { return bytes_.size(); }

private:
    std::string_view bytes_;
    std::array<unsigned char, kBlockBytes> iv_;
    CryptoPP::AES::Encryption aes_;
};

} // namespace

std::string decipherLog(std::string_view bytes, const FileLog::CipherSettings& settings)
{
    const Cfb8Reader reader(bytes, settings);
    std::string text;
    text.reserve(bytes.size());
    std::size_t runStart = 0;
    // Left out: from an undecipherable start to the first line end past it.
    bool dropping = false;
    std::size_t undecipherableEnd = 0;
    bool atLineStart = true;
    for (std::size_t at = 0; at < reader.size(); ++at) {
        if (dropping && at < undecipherableEnd) {
            // A line end among the noise cannot be seen, so a run from the
            // initialisation vector may begin at any of these bytes.
            if (reader.stampAt(at, at)) {
                runStart = at;
                dropping = false;
            }
        } else if (atLineStart && !dropping && !reader.stampAt(at, runStart)) {
            if (reader.stampAt(at, at)) {
                runStart = at;
            } else if (at == 0 || !reader.textAt(at, runStart)) {
                // A run (or the file) that began inside the cipher stream.
                dropping = true;
                undecipherableEnd = at + kBlockBytes;
            }
            // Otherwise: the next line of a record of several lines.
        }
        const char plain = reader.plainAt(at, runStart);
        atLineStart = plain == '\n';
        if (dropping) {
            dropping = !(atLineStart && at >= undecipherableEnd);
            continue;
        }
        text.push_back(plain);
    }
    return text;
}
