/*
 * Stands in for a real sensor in alignment tests with fixed, stateless answers, and sets all
 * pixels of an image to one value.
 */
#pragma once

#include <string>

#include "sensors/SensorProperties.h"

namespace aligntest {

// A sensor with the weighting constants of the common structured-light
// models: weighting depth 2200 mm, largest depth weight 2.5.
class FakeSensor : public SensorProperties {
public:
    FakeSensor() : SensorProperties(0, 0, SensorOptions{}) {}
    int minDepthMm() const override { return 300; }
    int maxDepthMm() const override { return 6000; }
    int preferredMinDepthMm() const override { return 400; }
    int preferredMaxDepthMm() const override { return 4000; }
    double baselineMm() const override { return 75.0; }
    float referenceDepthMm() const override { return 2200.0f; }
    float referenceFactor() const override { return 2.5f; }
    float postProcessingMaxDepthMm() const override { return 4100.0f; }
    std::string displayName() const override { return "test sensor"; }
};

} // namespace aligntest

#include "imaging/SubImage.h"

namespace aligntest {

// The cast lets a plain int fill a narrower pixel type; out of range it wraps for unsigned ones,
// so 65536 becomes 0 in 16 bits.
template <typename T, typename V>
void fill(CVD::SubImage<T>& image, const V& value)
{
    // Addressing by position leaves any padding between rows untouched; an empty image gets no
    // write.
    for (int y = 0; y < image.size().y; ++y)
        for (int x = 0; x < image.size().x; ++x)
            image[CVD::ImageRef(x, y)] = static_cast<T>(value);
}

} // namespace aligntest
