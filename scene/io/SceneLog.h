#pragma once

// The scene log: a diagnostic text that the engine writes while it scans and
// that a saved scan carries with it as one block. The text can say a lot about
// the user's site and work, so it is never stored in clear: the block is
// enciphered under a public key whose private half stays with the developers.
//
// Writing: one statement is one line and holds the log's lock from its first
// value to its end, so lines of different threads never mix:
//     *sceneLog << "Relocalised frame " << index << " after " << ms << " ms" << scenelog::endl;
// (a value of such a statement must not itself write to the scene log).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace scenelog {

// Ends the line of a statement.
struct EndLine {};
inline constexpr EndLine endl{};

// A point in time written as milliseconds.
struct TimeStamp {
    std::int64_t milliseconds = 0;
};

class Encryptor {
public:
    virtual ~Encryptor() = default;
    // The enciphered form of the text; GSInternalException when it cannot be
    // made (never the text in clear).
    virtual std::vector<std::uint8_t> encrypt(const std::string& text) = 0;
    // False when this encryptor can never encipher (a build without a key):
    // the log is then not stored, by design rather than by a fault.
    virtual bool canEncipher() const { return true; }
};

// A fresh random AES-128 key and IV per block, enciphered with RSA-OAEP-SHA1
// under the public key; the text enciphered with AES in CFB mode. Block:
//   32-bit length n (little-endian), n bytes RSA-OAEP(key 16 bytes, IV 16 bytes),
//   then the AES-CFB text (as long as the text).
class StrongEncryptor : public Encryptor {
public:
    // The public key of the build (setting ORBEX_SCENE_LOG_PUBLIC_KEY); a
    // build without one cannot encipher and stores no scene log.
    StrongEncryptor();
    // A public key as base64 of its DER (X.509 SubjectPublicKeyInfo) form.
    explicit StrongEncryptor(std::string publicKeyBase64);

    bool hasKey() const { return !publicKeyBase64_.empty(); }
    bool canEncipher() const override { return hasKey(); }
    std::vector<std::uint8_t> encrypt(const std::string& text) override;

private:
    std::string publicKeyBase64_;
};

class SceneLog {
public:
    // With no encryptor, a StrongEncryptor of the build's key.
    explicit SceneLog(std::unique_ptr<Encryptor> encryptor = nullptr);

    // One statement: holds the log's lock until the statement ends.
    class Line {
    public:
        explicit Line(SceneLog& log) : log_(log), lock_(log.mutex_) {}
        template <typename T>
        Line& operator<<(const T& value)
        {
            log_.line_ << value;
            return *this;
        }
        Line& operator<<(EndLine)
        {
            log_.endLineLocked();
            return *this;
        }
        Line& operator<<(TimeStamp stamp)
        {
            log_.line_ << stamp.milliseconds;
            return *this;
        }

    private:
        SceneLog& log_;
        std::unique_lock<std::mutex> lock_;
    };

    template <typename T>
    Line operator<<(const T& value)
    {
        Line line(*this);
        line << value;
        return line;
    }

    // Empties the text and the line being written.
    void clear();
    // The ended lines in clear (for the program's own use, never stored).
    std::string text() const;
    // The ended lines as the block a saved scan stores: enciphered, or empty
    // when there is nothing to store or nothing could be enciphered (logged:
    // an error when enciphering failed, a plain line once when the build has
    // no key).
    std::vector<std::uint8_t> encryptedBlock();

private:
    void endLineLocked();

    mutable std::mutex mutex_;
    std::ostringstream text_;
    std::ostringstream line_;
    std::unique_ptr<Encryptor> encryptor_;
    std::atomic<bool> toldNoKey_{false};
};

} // namespace scenelog

// The process's scene log, built before main; reach it through sceneLog.
extern scenelog::SceneLog sceneLogInstance;
extern scenelog::SceneLog* const sceneLog;
