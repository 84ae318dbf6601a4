// track-matrix [--scenes room,table-top,studio,corridor] [--speeds 1,1.5,2]
//              [--seeds 1,2,3] [--frames 90] [--cache DIR] [--threads 2]
//              [--noise realistic|none] [--colour-samples 1]
//
// Tracks a matrix of generated sequences (every scene at every speed factor
// with every seed, realistic noise, 640 x 480) through the engine's per-frame
// step, as track-sequence does, and prints one summary row per case: lost and
// degraded frames, relocalisations, key frames, trajectory error (ATE RMS
// and maximum, RPE per frame) and the step's wall time per frame (median and
// 95th percentile of the frames that made no key frame, and apart the median
// of those that did; file loading excluded). The sequences are made once
// into the cache folder and reused by later runs. A subset of the matrix is
// chosen with the options, e.g. --scenes corridor --speeds 1 --seeds 1.

#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/SequenceTracking.h"
#include "testsupport/synthetic/SyntheticSequence.h"

namespace {

namespace fs = std::filesystem;

struct MatrixOptions {
    std::vector<std::string> scenes = {"room", "table-top", "studio", "corridor"};
    std::vector<std::string> speeds = {"1", "1.5", "2"};
    std::vector<std::string> seeds = {"1", "2", "3"};
    int frames = 90;
    int threads = 2;
    synthetic::NoiseLevel noise = synthetic::NoiseLevel::Realistic;
    // Colour rays per pixel along each axis; more than one takes the aliasing
    // of point-sampled textures out of the images.
    int colourSamplesPerAxis = 1;
    fs::path cache = fs::temp_directory_path() / "orbex-track-matrix";
};

std::vector<std::string> splitList(std::string_view text)
{
    std::vector<std::string> items;
    std::stringstream in{std::string(text)};
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

template <typename T>
bool parseNumber(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int usage(const std::string& message)
{
    std::cerr << "track-matrix: " << message << "\n"
              << "usage: track-matrix [--scenes LIST] [--speeds LIST] [--seeds LIST] [--frames N] [--cache DIR]\n"
              << "       [--threads N] [--noise realistic|none] [--colour-samples N]   (lists are comma-separated)\n";
    return 2;
}

// The generated folder of one case, made when missing (rgb.txt is written
// last, so a folder with it is complete).
fs::path sequenceFolder(const MatrixOptions& matrix, const synthetic::SyntheticSequenceOptions& options,
                        const std::string& name)
{
    const std::string noise = options.noise == synthetic::NoiseLevel::None ? "-clean" : "";
    const std::string samples =
        options.colourSamplesPerAxis > 1 ? "-c" + std::to_string(options.colourSamplesPerAxis) : "";
    const fs::path folder = matrix.cache / (name + "-f" + std::to_string(options.frames) + noise + samples);
    if (!fs::exists(folder / "rgb.txt")) {
        std::cerr << "track-matrix: making " << folder.string() << std::endl;
        fs::remove_all(folder);
        synthetic::generateSyntheticSequence(folder, options);
    }
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    MatrixOptions matrix;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc)
            return usage("missing value after " + std::string(arg));
        const std::string_view value = argv[++i];
        bool ok = true;
        if (arg == "--scenes")
            matrix.scenes = splitList(value);
        else if (arg == "--speeds")
            matrix.speeds = splitList(value);
        else if (arg == "--seeds")
            matrix.seeds = splitList(value);
        else if (arg == "--frames")
            ok = parseNumber(value, matrix.frames) && matrix.frames >= 2 && matrix.frames <= 100000;
        else if (arg == "--threads")
            ok = parseNumber(value, matrix.threads) && matrix.threads >= 1 && matrix.threads <= 64;
        else if (arg == "--noise") {
            const auto level = synthetic::noiseLevelFromName(std::string(value));
            ok = level.has_value();
            if (ok)
                matrix.noise = *level;
        } else if (arg == "--colour-samples")
            ok = parseNumber(value, matrix.colourSamplesPerAxis) && matrix.colourSamplesPerAxis >= 1 &&
                 matrix.colourSamplesPerAxis <= 16;
        else if (arg == "--cache")
            matrix.cache = fs::path(value);
        else
            return usage("unknown option " + std::string(arg));
        if (!ok)
            return usage("bad value for " + std::string(arg));
    }
    try {
        fs::create_directories(matrix.cache);
        tracksequence::printSummaryHeader(std::cout, "scene/speed/seed");
        for (const std::string& sceneName : matrix.scenes) {
            const auto scene = synthetic::sceneKindFromName(sceneName);
            if (!scene)
                return usage("unknown scene " + sceneName);
            for (const std::string& speedText : matrix.speeds) {
                synthetic::SyntheticSequenceOptions options;
                options.scene = *scene;
                options.frames = matrix.frames;
                options.noise = matrix.noise;
                options.colourSamplesPerAxis = matrix.colourSamplesPerAxis;
                options.threads = matrix.threads;
                if (!parseNumber(speedText, options.speed) || !(options.speed > 0.0))
                    return usage("bad speed factor " + speedText);
                for (const std::string& seedText : matrix.seeds) {
                    if (!parseNumber(seedText, options.seed))
                        return usage("bad seed " + seedText);
                    const std::string name = sceneName + "/" + speedText + "/" + seedText;
                    const fs::path folder =
                        sequenceFolder(matrix, options, sceneName + "-x" + speedText + "-s" + seedText);
                    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(folder);
                    const auto outcomes = tracksequence::trackSequence(sequence, matrix.threads);
                    tracksequence::printSummaryRow(std::cout, name, tracksequence::summarise(sequence, outcomes));
                    std::cout.flush();
                }
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "track-matrix: " << e.what() << std::endl;
        return 1;
    }
}
