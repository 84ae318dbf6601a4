/*
 * Loads a saved scan into a fresh engine, lends it to a callback under an offscreen GL context,
 * and counts the non-zero depth pixels of its key frames.
 */
#include "app/tests/gui/SavedScan.h"

#include <algorithm>
#include <fstream>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/GlContext.h"
#include "tracking/engine/TarnOperator.h"

namespace programrun {

std::unique_ptr<TarnOperator> readScanFile(const QString& path)
{
    std::ifstream in(path.toLocal8Bit().toStdString(), std::ios::binary);
    auto engine = std::make_unique<TarnOperator>();
    if (!in || !engine->loadScene(in, nullptr, nullptr, nullptr, nullptr, -1))
        return nullptr;
    return engine;
}

bool withScanFile(const QString& path, const std::function<void(TarnOperator&)>& read)
{
    // Declared before the engine, so it is destroyed after it and outlives the engine's own
    // cleanup.
    testsupport::OffscreenGlContext context;
    if (!context.valid())
        return false;
    const std::unique_ptr<TarnOperator> engine = readScanFile(path);
    if (!engine)
        return false;
    read(*engine);
    return true;
}

long depthSamples(TarnOperator& engine)
{
    long samples = 0;
    for (const Quince* q : engine.sceneModel().mQuinces) {
        const long pixels = long(q->mDepth.size().x) * q->mDepth.size().y;
        // Zero means no depth: a 640 x 480 frame with 7200 zeros adds 300000.
        samples += pixels - std::count(q->mDepth.data(), q->mDepth.data() + pixels, static_cast<unsigned short>(0));
    }
    return samples;
}

} // namespace programrun
