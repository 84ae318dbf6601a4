#include "ui/sceneview/HvSceneViewItem.h"

#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"

namespace {

// The automatic save keeps a light-variant scan light, so that appending to
// one never turns it into a full native file; everything else, a new scan
// above all, is saved in the native format.
TEST(SceneViewAutoSaveFormat, LightScenesStayLightEverythingElseIsNative)
{
    const struct {
        std::int32_t loadedFrom;
        TarnSerializationFormat expected;
    } cases[] = {
        {-1, SerializeHv},  // a new scan, never read from a file
        {SerializeHv, SerializeHv},
        {SerializeHvLight, SerializeHvLight},
        {SerializeIdp, SerializeHv},
        {SerializeQlmhv, SerializeHv},
    };
    for (const auto& c : cases) {
        TarnOperator engine;
        engine.sceneModel().mSerializationFormat = c.loadedFrom;
        EXPECT_EQ(automaticSaveFormat(engine.sceneModel()), c.expected) << "loaded from " << c.loadedFrom;
    }
}

} // namespace
