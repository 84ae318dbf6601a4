#include "scene/Scene.h"

#include <algorithm>

#include "scene/Quince.h"

void Scene::ensureWeightScale()
{
    if (mWeightScaleKnown)
        return;
    // The slider of the quality filter spans the weights the scan really
    // has: a scan whose weights stay low is not filtered away at once.
    unsigned largest = 0;
    for (const Quince* keyFrame : mQuinces) {
        const CVD::Image<unsigned char>& weights = keyFrame->mWeightImage;
        for (int y = 0; y < weights.size().y; ++y)
            for (int x = 0; x < weights.size().x; ++x)
                largest = std::max<unsigned>(largest, weights[CVD::ImageRef(x, y)]);
    }
    mWeightScale = std::min(1.0f, (static_cast<float>(largest) + 1.0f) / 255.0f);
    mWeightScaleKnown = true;
}
