// libFuzzer target: scale-bar definition texts come from files the user
// picks, so every text must either load (leaving a non-empty, clamped bar
// set) or be refused as too large, never anything else.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/GSException.h"
#include "scene/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scene scene;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        scene.loadScaleBarDefinitions(text);
    } catch (const GSUserException&) {
        return 0;
    }
    const brunson::ScaleBarSet& bars = scene.mScaleBars;
    // The built-in set has more accepted lengths than bars; a loaded one
    // has one length and one colour per bar.
    if (bars.size() == 0 || bars.colours().empty() || bars.acceptedLengths().empty())
        std::abort();
    for (const float length : bars.acceptedLengths())
        if (!(length >= 0.0f && length <= 9999999.9f))
            std::abort();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const brunson::ScaleBarColor& c = bars.colourOf(i);
        if (bars.pairs()[i].first < 0 || bars.pairs()[i].first > 9999999 || bars.pairs()[i].second < 0 ||
            bars.pairs()[i].second > 9999999 || !(c.red >= 0.0f && c.red <= 1.0f) ||
            !(c.green >= 0.0f && c.green <= 1.0f) || !(c.blue >= 0.0f && c.blue <= 1.0f) ||
            !(c.alpha >= 0.0f && c.alpha <= 1.0f))
            std::abort();
    }
    return 0;
}
