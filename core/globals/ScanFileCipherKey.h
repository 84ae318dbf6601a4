#pragma once

// Key of the enciphered blocks of the native scan file. Included only by the
// scan-file code: it brings in Crypto++'s secure block.

#include <cryptopp/secblock.h>

// The 16-byte buffer from which the scan file's AES CFB cipher objects are
// keyed. Zero until loadScanFileCipherKey runs; cleared when freed at exit.
// Unguarded: one scan-file operation at a time fills and uses it.
extern CryptoPP::SecByteBlock scanFileCipherKey;

// The key is a setting, never a constant in the code and never logged: the
// build supplies a default (ORBEX_SCAN_KEY_HEX) that the environment value
// ORBEX_SCAN_KEY (32 hexadecimal digits) replaces at run time. A malformed
// environment value is reported by name in an error line and the build
// default is used.
CryptoPP::SecByteBlock scanFileKeyBuildDefault();
CryptoPP::SecByteBlock scanFileKeyFromBuildAndEnvironment();

// Writes the configured key into scanFileCipherKey; the scan-file code calls
// it before it keys a cipher from the buffer.
void loadScanFileCipherKey();
