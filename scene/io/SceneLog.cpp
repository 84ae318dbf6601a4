/*
 * Collects diagnostic lines in memory and enciphers them for the saved scan. A statement gathers
 * in line_, and ending it moves the line to text_, both under mutex_; encryptedBlock then passes a
 * copy of text_ to the encryptor.
 */
#include "scene/io/SceneLog.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "core/InternalError.h"
#include "core/Tlog.h"

#ifndef ORBEX_SCENE_LOG_PUBLIC_KEY
#define ORBEX_SCENE_LOG_PUBLIC_KEY ""
#endif

namespace scenelog {
namespace {

// The true arguments pump all input during construction, so der is complete before it is parsed.
// The filters own the objects passed with new. A malformed key throws a Crypto++ exception, which
// encrypt reports as error 102.
CryptoPP::RSA::PublicKey loadPublicKey(const std::string& base64)
{
    std::string der;
    CryptoPP::StringSource decode(base64, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(der)));
    CryptoPP::RSA::PublicKey key;
    CryptoPP::StringSource source(der, true);
    key.Load(source);
    return key;
}

} // namespace

StrongEncryptor::StrongEncryptor() : StrongEncryptor(ORBEX_SCENE_LOG_PUBLIC_KEY) {}

// The key is not parsed here, so a malformed one passes hasKey() and fails only in encrypt.
StrongEncryptor::StrongEncryptor(std::string publicKeyBase64) : publicKeyBase64_(std::move(publicKeyBase64)) {}

std::vector<std::uint8_t> StrongEncryptor::encrypt(const std::string& text)
{
    if (!hasKey())
        GS_RAISE_INTERNAL_ERROR("The scene log has no public key to encipher with.", 101);
    try {
        CryptoPP::AutoSeededRandomPool random;
        CryptoPP::RSAES_OAEP_SHA_Encryptor rsa(loadPublicKey(publicKeyBase64_));

        constexpr std::size_t kKeyBytes = CryptoPP::AES::DEFAULT_KEYLENGTH;
        constexpr std::size_t kIvBytes = CryptoPP::AES::BLOCKSIZE;
        CryptoPP::SecByteBlock keyAndIv(kKeyBytes + kIvBytes);
        random.GenerateBlock(keyAndIv, keyAndIv.size());
        std::vector<std::uint8_t> sealed(rsa.CiphertextLength(keyAndIv.size()));
        rsa.Encrypt(random, keyAndIv, keyAndIv.size(), sealed.data());

        CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption aes(keyAndIv, kKeyBytes,
                                                           keyAndIv + kKeyBytes);
        // With a 2048-bit key, sealed has 256 bytes, so 100 bytes of text make a block of 4 + 256
        // + 100 = 360.
        std::vector<std::uint8_t> block(4 + sealed.size() + text.size());
        const auto sealedSize = static_cast<std::uint32_t>(sealed.size());
        // Shifting gives the same byte order on any host: 256 is stored as 0, 1, 0, 0.
        for (int i = 0; i < 4; ++i)
            block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sealedSize >> (8 * i));
        std::copy(sealed.begin(), sealed.end(), block.begin() + 4);
        aes.ProcessData(block.data() + 4 + sealed.size(), reinterpret_cast<const CryptoPP::byte*>(text.data()),
                        text.size());
        return block;
    } catch (const CryptoPP::Exception& e) {
        GS_RAISE_INTERNAL_ERROR_DETAIL("The scene log could not be enciphered.", 102, e.what());
    }
}

SceneLog::SceneLog(std::unique_ptr<Encryptor> encryptor)
    : encryptor_(encryptor ? std::move(encryptor) : std::make_unique<StrongEncryptor>())
{
}

// The caller must hold mutex_, as Line does; locking it again here would deadlock.
void SceneLog::endLineLocked()
{
    line_ << '\n';
    text_ << line_.str();
    // str() empties the buffer but keeps the error bits; clear() resets those, or one failed
    // insertion would silence later lines.
    line_.str({});
    line_.clear();
}

void SceneLog::clear()
{
    std::lock_guard lock(mutex_);
    text_.str({});
    text_.clear();
    line_.str({});
    line_.clear();
}

std::string SceneLog::text() const
{
    std::lock_guard lock(mutex_);
    return text_.str();
}

std::vector<std::uint8_t> SceneLog::encryptedBlock()
{
    // The lock is released once the copy is made, so other threads can log during the enciphering.
    const std::string plain = text();
    if (plain.empty())
        return {};
    if (!encryptor_->canEncipher()) {
        // Builds without the developers' key keep the log to themselves.
        if (!toldNoKey_.exchange(true))
            Tlog::line() << "The scene log is not stored: this build has no public key to encipher it with."
                         << std::endl;
        return {};
    }
    try {
        // A failure gives an empty block instead of an exception, so the save can go on without
        // the log.
        return encryptor_->encrypt(plain);
    } catch (const GSInternalException& e) {
        Tlog::line().markError() << "The scene log is not stored: " << e.what() << std::endl;
        return {};
    }
}

} // namespace scenelog

// Constructed at run time, in no fixed order against globals of other source files, so their
// initialisers must not log.
scenelog::SceneLog sceneLogInstance;
scenelog::SceneLog* const sceneLog = &sceneLogInstance;
