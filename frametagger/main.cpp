#include <iostream>
#include <string>
#include <vector>

#include "frametagger/Frametagger.h"
#include "frametagger/LinuxMetadataSetup.h"

// Exit codes: 0 the check ran to its end; 1 an error (including elevation
// that was refused or could not happen).
int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    frametagger::SysfsCameraLister cameras;
    frametagger::UdevRulesMetadataStore store(cameras);
    frametagger::PkexecElevation elevation;
    std::vector<std::string> messages;
    const int code = frametagger::runFrametagger(arguments, cameras, store, elevation, &messages);
    for (const std::string& message : messages)
        std::cerr << message << "\n";
    return code;
}
