// The engine loads a saved scan through the native scan-file reader, which
// uploads key-frame depth and therefore needs a GL context.

#include <gtest/gtest.h>

#include <sstream>

#include "core/globals/CurrentScan.h"
#include "scene/Scene.h"
#include "scene/io/SceneLog.h"
#include "scene/io/SceneSerialization.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/engine/tests/EngineFakes.h"

namespace {

TEST(SceneLoadingGl, TheEngineLoadsASavedScanThroughTheNativeReader)
{
    testsupport::requireDisplay();
    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());

    // Saved to memory and read back, so no scan file on disk is involved; the count and id checked
    // after loading go back to the three key frames built here.
    Scene original;
    testsupport::buildSyntheticScene(original, {3, 10, CVD::ImageRef(64, 48), 1});
    original.mIsProcessed = 1;
    std::ostringstream saved;
    serializeScene(original, &saved, "memory", SerializeHv);

    auto model = engine::makeSceneModelForEngine();
    // Fetched before the model moves into the engine. The move passes on ownership and leaves the
    // Scene where it is, so this pointer can inspect what loadScene() filled in.
    Scene* scene = engine::sceneOf(*model);
    ASSERT_NE(scene, nullptr);
    TarnOperator engine(std::move(model), std::make_unique<enginetest::FakeParts>());
    *sceneLog << "a line of the previous scan" << scenelog::endl;

    std::istringstream in(saved.str());
    ASSERT_TRUE(engine.loadScene(in, nullptr, nullptr, nullptr, nullptr, -1));
    EXPECT_EQ(engine.numQuinces(), 3);
    EXPECT_EQ(scene->serializationFormat(), SerializeHv);
    // Ids count from zero, so the last of three key frames is kf-2.
    EXPECT_EQ(scene->mQuinces[2]->mId, "kf-2");
    EXPECT_EQ(engine.sceneDisplayState, 0) << "a processed scan";
    EXPECT_TRUE(sceneLog->text().empty()) << "the reset before loading empties the scene log";
    EXPECT_NE(sceneHistoryStream.str().find("==== Loaded Scene From File ===="), std::string::npos);

    // A file the reader refuses leaves an empty engine.
    std::istringstream refused("not a scan file at all");
    // The engine still holds the three key frames of the first load, so the zero count shows that
    // a failed load clears them rather than keeping the old scan.
    EXPECT_FALSE(engine.loadScene(refused, nullptr, nullptr, nullptr, nullptr, -1));
    EXPECT_EQ(engine.numQuinces(), 0);
}

} // namespace
