/*
 * Turns an exact depth render into a 16-bit depth image with a sensor's noise and holes, and adds
 * noise to colour images. Each apply makes its own sampler from the seed and draws in scan order,
 * so the loop order and the places of the draws are part of the result. Noisy values come from
 * valueToRound and are meant for rounding straight after.
 */
#include "testsupport/synthetic/DepthNoiseModel.h"

#include <algorithm>
#include <cmath>

#include "testsupport/synthetic/NormalBatchSampler.h"
#include "testsupport/synthetic/Rounding.h"

namespace synthetic {

DepthNoiseModel DepthNoiseModel::realistic()
{
    DepthNoiseModel model;
    model.enabled = true;
    return model;
}

ColourNoiseModel ColourNoiseModel::realistic()
{
    ColourNoiseModel model;
    model.enabled = true;
    return model;
}

CVD::Image<unsigned short> DepthNoiseModel::apply(const DepthRender& render, double unitsPerMetre,
                                                 std::uint64_t seed) const
{
    const int width = render.size.x;
    const int height = render.size.y;
    CVD::Image<unsigned short> out(render.size, 0);
    // The values keep only their rounded units: as NormalSampler(seed)
    // gives its samples and uniform numbers, at a fraction of the cost.
    NormalBatchSampler random(seed, NormalBatchSampler::Draws::UniformAfterEachSample);
    const double minIncidence = std::cos(grazingAngleDegrees * 3.14159265358979323846 / 180.0);
    auto at = [&](int x, int y) { return render.z[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                 static_cast<std::size_t>(x)]; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x);
            const double z = render.z[i];
            // Also true for NaN. Leaves before the draws, so a pixel without a surface uses up no
            // random numbers.
            if (!(z > 0.0))
                continue;
            double scaled = z * unitsPerMetre;
            if (enabled) {
                // Every pixel draws the same count of numbers, so one hole
                // does not shift the noise of all later pixels.
                random.advance();
                const double chance = random.uniform();
                // Tests the exact z, so noise may carry a kept value slightly past the range. The
                // cosine falls as the angle grows: 80 degrees gives about 0.17, and anything less
                // is a hole.
                if (z < minRange || z > maxRange || render.incidence[i] < minIncidence)
                    continue;
                bool edge = false;
                const int dx[4] = {1, -1, 0, 0};
                const int dy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4 && !edge; ++k) {
                    const int nx = x + dx[k];
                    const int ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const double other = at(nx, ny);
                    // The jump is relative: at 2 m, 0.04 allows 0.08 m. A neighbour without depth
                    // is an edge too; the image border is not.
                    edge = !(other > 0.0) || std::abs(other - z) > edgeJumpRatio * z;
                }
                if (edge && chance < edgeHoleProbability)
                    continue;
                const double spread = sigmaConstant + sigmaQuadratic * z * z;
                // The second argument must stay the factor of noise in the lambda, since it sets
                // how near a rounding half the exact sample takes over. At 2 m the spread is
                // 0.0053 m, or 5.3 units at 1000 per metre.
                scaled = random.valueToRound([&](double noise) { return (z + noise * spread) * unitsPerMetre; },
                                             spread * unitsPerMetre);
            }
            const double units = roundHalfAway(scaled);
            // Tested as a double, before the narrowing cast: 0.4 rounds to 0 and 70000 is left
            // out, both staying holes.
            if (units >= 1.0 && units <= 65535.0)
                out[CVD::ImageRef(x, y)] = static_cast<unsigned short>(units);
        }
    }
    return out;
}

void ColourNoiseModel::apply(CVD::Image<CVD::Rgb<unsigned char>>& image, std::uint64_t seed) const
{
    if (!enabled)
        return;
    // The channels keep only their rounded values: as NormalSampler(seed)
    // gives its samples, at a fraction of the cost.
    NormalBatchSampler random(seed, NormalBatchSampler::Draws::SamplesOnly);
    auto perturb = [&](unsigned char& value) {
        random.advance();
        const double clean = value;
        const double noisy = random.valueToRound([&](double sample) { return clean + sigma * sample; }, sigma);
        // Clamped before the cast, which would not saturate: 255 with a sample of 1.5 and sigma 2
        // gives 258, kept as 255.
        value = static_cast<unsigned char>(std::clamp(roundToLong(noisy), 0L, 255L));
    };
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x) {
            CVD::Rgb<unsigned char>& pixel = image[CVD::ImageRef(x, y)];
            perturb(pixel.red);
            perturb(pixel.green);
            perturb(pixel.blue);
        }
}

} // namespace synthetic
