// orbex-log-decrypt: writes the text of enciphered log files to the standard
// output. The program's own log is "Log.txt" in the folder "Log" beside its
// data folder, <documents>/Orbex/Log/Log.txt. The cipher settings are the
// ones the program itself uses: the build's, or ORBEX_LOG_KEY / ORBEX_LOG_IV
// from the environment.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "core/FileLog.h"
#include "core/LogDecipher.h"

namespace {

std::optional<std::string> readWhole(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::cerr << "usage: orbex-log-decrypt LOG_FILE...\n"
                     "Writes the text of Orbex log files (usually <documents>/Orbex/Log/Log.txt) to the\n"
                     "standard output. Logs written under keys of their own need the same ORBEX_LOG_KEY\n"
                     "and ORBEX_LOG_IV (32 hexadecimal digits each) in the environment.\n";
        return argc < 2 ? 2 : 0;
    }
    const FileLog::CipherSettings settings = FileLog::CipherSettings::fromBuildAndEnvironment();
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        errno = 0;
        const std::optional<std::string> bytes = readWhole(argv[i]);
        if (!bytes) {
            std::cerr << "orbex-log-decrypt: cannot read " << argv[i] << ": "
                      << (errno != 0 ? std::strerror(errno) : "read error") << '\n';
            status = 1;
            continue;
        }
        const std::string text = decipherLog(*bytes, settings);
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::cout.flush();
    return std::cout ? status : 1;
}
