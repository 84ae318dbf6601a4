#include "testsupport/LogReader.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "core/Tlog.h"

namespace testsupport {

namespace {

constexpr std::string_view kCaptureMarker = "=============== log capture begins ===============";

// Deciphers `bytes` in place, a CFB-8 stream whose shift register holds `iv`.
void decipher(std::string& bytes, const FileLog::CipherSettings& settings, const unsigned char* iv)
{
    CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption decryption;
    decryption.SetKey(settings.key.data(), settings.key.size(),
                      CryptoPP::MakeParameters(CryptoPP::Name::FeedbackSize(), 1)(
                          CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(static_cast<const CryptoPP::byte*>(iv), settings.iv.size())));
    auto* data = reinterpret_cast<CryptoPP::byte*>(bytes.data());
    decryption.ProcessData(data, data, bytes.size());
}

std::string fileBytes(std::ifstream& in)
{
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

std::string decipherLogFile(const std::string& path, const FileLog::CipherSettings& settings)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read log file " + path);
    std::string bytes = fileBytes(in);
    decipher(bytes, settings, settings.iv.data());
    return bytes;
}

GrowingLogFile::GrowingLogFile(std::string path, const FileLog::CipherSettings& settings)
    : path_(std::move(path)), settings_(settings)
{
}

const std::string& GrowingLogFile::read()
{
    std::ifstream in(path_, std::ios::binary);
    std::string bytes = in ? fileBytes(in) : std::string();
    const bool grown = bytes.size() >= cipher_.size() && bytes.compare(0, cipher_.size(), cipher_) == 0;
    if (!grown) {
        cipher_.clear();
        plain_.clear();
    }
    // The shift register after the bytes read so far: the last 16 bytes of
    // the initialisation vector followed by the cipher text.
    std::string iv(settings_.iv.begin(), settings_.iv.end());
    iv += cipher_.substr(cipher_.size() - std::min(cipher_.size(), iv.size()));
    iv.erase(0, iv.size() - settings_.iv.size());
    std::string added = bytes.substr(cipher_.size());
    decipher(added, settings_, reinterpret_cast<const unsigned char*>(iv.data()));
    plain_ += added;
    cipher_ = std::move(bytes);
    return plain_;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

ProcessLogCapture::ProcessLogCapture() : path_(dir_.file("Log.txt"))
{
    if (!Tlog::instance().openFile(path_))
        throw std::runtime_error("cannot open capture log " + path_);
    Tlog::instance().unconditionalStatement() << kCaptureMarker << std::endl;
}

ProcessLogCapture::~ProcessLogCapture()
{
    Tlog::instance().openFile("/dev/null");
}

std::vector<std::string> ProcessLogCapture::lines() const
{
    std::vector<std::string> all = splitLines(decipherLogFile(path_));
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].find(kCaptureMarker.substr(16)) != std::string::npos)
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end());
    }
    return {};
}

std::vector<std::string> ProcessLogCapture::texts() const
{
    std::vector<std::string> result;
    for (const std::string& line : lines()) {
        const std::size_t tab = line.find('\t');
        result.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return result;
}

bool ProcessLogCapture::contains(std::string_view fragment) const
{
    for (const std::string& line : lines())
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

} // namespace testsupport
