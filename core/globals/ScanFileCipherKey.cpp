#include "core/globals/ScanFileCipherKey.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/Tlog.h"

#ifndef ORBEX_SCAN_KEY_HEX
#error "ORBEX_SCAN_KEY_HEX must be set by the build"
#endif

namespace {

constexpr std::size_t kKeyBytes = 16;
constexpr const char* kKeyEnvironmentName = "ORBEX_SCAN_KEY";

int hexNibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<CryptoPP::SecByteBlock> parseKeyHex(const char* text)
{
    if (text == nullptr || std::strlen(text) != 2 * kKeyBytes)
        return std::nullopt;
    CryptoPP::SecByteBlock key(kKeyBytes);
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        const int high = hexNibble(text[2 * i]);
        const int low = hexNibble(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key[i] = static_cast<CryptoPP::byte>(high * 16 + low);
    }
    return key;
}

} // namespace

// Sized and zeroed before main; stays 16 bytes.
CryptoPP::SecByteBlock scanFileCipherKey(static_cast<const CryptoPP::byte*>(nullptr), kKeyBytes);

CryptoPP::SecByteBlock scanFileKeyBuildDefault()
{
    return *parseKeyHex(ORBEX_SCAN_KEY_HEX);
}

CryptoPP::SecByteBlock scanFileKeyFromBuildAndEnvironment()
{
    const char* value = std::getenv(kKeyEnvironmentName);
    if (value == nullptr)
        return scanFileKeyBuildDefault();
    if (auto parsed = parseKeyHex(value))
        return *parsed;
    Tlog::line().markError() << "Ignoring " << kKeyEnvironmentName
                             << ": it must hold 32 hexadecimal digits; the built-in scan-file key is used" << std::endl;
    return scanFileKeyBuildDefault();
}

void loadScanFileCipherKey()
{
    const CryptoPP::SecByteBlock key = scanFileKeyFromBuildAndEnvironment();
    std::memcpy(scanFileCipherKey.BytePtr(), key.BytePtr(), kKeyBytes);
}
