// make-synthetic-sequence: writes a synthetic RGB-D sequence folder.
//
//   make-synthetic-sequence --scene room --frames 60 --seed 1 --noise realistic --out DIR
//       [--camera vga|playback] [--fps 30] [--speed 1] [--threads N] [--apriltags] [--scale-bar-tags]
//       [--table-pit] [--wall-stripes METRES] [--colour-samples N] [--corridor-view ahead|both-walls]
//       [--quiet]
//
// --camera vga renders 640 x 480 colour and depth from one spot; playback
// uses the playback camera's default streams (1280 x 720 colour beside
// 848 x 480 depth). --speed F runs the camera path F times as fast through
// the same poses. --apriltags prints 150 mm tags (36h11) on the studio's far
// wall and writes their centres to apriltag-targets.txt in the folder;
// --scale-bar-tags prints two scale bars' end tags there instead, and
// --table-pit cuts a pit into the table-top scene's table. --wall-stripes P
// paints the enclosing walls with vertical stripes P metres apart.
// --colour-samples N averages N x N colour rays over each pixel (1, the
// default, samples the pixel centre: fine textures alias as the camera
// moves, as no lens lets them). --corridor-view both-walls looks ahead and
// down at the corridor's floor, with both long walls at the view's sides,
// panning a little to either side and back over the sequence, as one scans
// a corridor to measure its width (ahead, the default, looks along the
// corridor, much of it beyond a depth camera's range).

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "testsupport/synthetic/SyntheticSequence.h"

namespace {

int usage(const char* message)
{
    std::fprintf(stderr,
                 "make-synthetic-sequence: %s\n"
                 "usage: make-synthetic-sequence --out DIR [--scene room|table-top|studio|corridor] [--frames N]\n"
                 "       [--seed N] [--noise none|realistic] [--camera vga|playback] [--fps F] [--speed F]\n"
                 "       [--threads N] [--apriltags] [--scale-bar-tags] [--table-pit] [--wall-stripes METRES]\n"
                 "       [--colour-samples N] [--corridor-view ahead|both-walls] [--quiet]\n",
                 message);
    return 2;
}

template <typename T>
bool parseNumber(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv)
{
    synthetic::SyntheticSequenceOptions options;
    std::string out;
    std::string camera = "vga";
    std::string scene = "room";
    std::string noise = "none";
    std::string corridorView = "ahead";
    long frames = options.frames;
    unsigned long long seed = options.seed;
    double fps = options.frameRate;
    double speed = options.speed;
    int threads = 0;
    bool quiet = false;
    bool aprilTags = false;
    bool scaleBarTags = false;
    bool tablePit = false;
    double wallStripes = 0.0;
    int colourSamples = options.colourSamplesPerAxis;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        if (arg == "--apriltags" || arg == "--scale-bar-tags" || arg == "--table-pit") {
            (arg == "--apriltags" ? aprilTags : arg == "--table-pit" ? tablePit : scaleBarTags) = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage(("missing value after " + std::string(arg)).c_str());
        const std::string_view value = argv[++i];
        bool ok = true;
        if (arg == "--out")
            out = value;
        else if (arg == "--scene")
            scene = value;
        else if (arg == "--noise")
            noise = value;
        else if (arg == "--camera")
            camera = value;
        else if (arg == "--corridor-view")
            corridorView = value;
        else if (arg == "--frames")
            ok = parseNumber(value, frames);
        else if (arg == "--seed")
            ok = parseNumber(value, seed);
        else if (arg == "--fps")
            ok = parseNumber(value, fps);
        else if (arg == "--speed")
            ok = parseNumber(value, speed);
        else if (arg == "--threads")
            ok = parseNumber(value, threads);
        else if (arg == "--wall-stripes")
            ok = parseNumber(value, wallStripes);
        else if (arg == "--colour-samples")
            ok = parseNumber(value, colourSamples);
        else
            return usage(("unknown option " + std::string(arg)).c_str());
        if (!ok)
            return usage(("bad value for " + std::string(arg)).c_str());
    }
    if (out.empty())
        return usage("--out DIR is required");
    if (camera == "playback")
        options = synthetic::playbackCameraDefaults();
    else if (camera != "vga")
        return usage("--camera must be vga or playback");
    const auto sceneKind = synthetic::sceneKindFromName(scene);
    if (!sceneKind)
        return usage("--scene must be room, table-top, studio or corridor");
    const auto noiseLevel = synthetic::noiseLevelFromName(noise);
    if (!noiseLevel)
        return usage("--noise must be none or realistic");
    if (frames < 1 || frames > 100000)
        return usage("--frames must lie in 1..100000");
    if (!(speed > 0.0) || !(speed <= 100.0))
        return usage("--speed must lie in (0, 100]");
    if (!(wallStripes >= 0.0) || !(wallStripes <= 10.0))
        return usage("--wall-stripes must lie in [0, 10] metres");
    if (colourSamples < 1 || colourSamples > 8)
        return usage("--colour-samples must lie in 1..8");
    if (corridorView != "ahead" && corridorView != "both-walls")
        return usage("--corridor-view must be ahead or both-walls");
    options.scene = *sceneKind;
    options.noise = *noiseLevel;
    options.frames = static_cast<int>(frames);
    options.seed = seed;
    options.frameRate = fps;
    options.speed = speed;
    options.threads = threads;
    options.aprilTags = aprilTags;
    options.scaleBarTags = scaleBarTags;
    options.tablePit = tablePit;
    options.wallStripePeriod = wallStripes;
    options.colourSamplesPerAxis = colourSamples;
    options.corridorView =
        corridorView == "both-walls" ? synthetic::CorridorView::BothWalls : synthetic::CorridorView::Ahead;
    if (!quiet)
        options.progress = [](std::size_t done, std::size_t total) {
            if (done == total || done % 20 == 0)
                std::fprintf(stderr, "\rmake-synthetic-sequence: %zu of %zu images", done, total);
            if (done == total)
                std::fprintf(stderr, "\n");
        };
    try {
        synthetic::generateSyntheticSequence(out, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-synthetic-sequence: %s\n", error.what());
        return 1;
    }
    return 0;
}
