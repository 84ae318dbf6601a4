// Closing the program through the root item: the scene renderers of the
// process are released through the hook the program installs, before the
// engine-thread resources close.

#include "ui/bridge/HvApiItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"

namespace {

TEST(ApiItemClosing, ReleasesTheSceneRenderersOnceThroughTheInstalledHook)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    std::vector<std::string> calls;
    HvApiItem::setSceneRendererRelease([&calls] { calls.push_back("release"); });
    {
        HvApiItem item;
        item.onAppClosing();
        EXPECT_EQ(calls, std::vector<std::string>{"release"});
    }
    HvApiItem::setSceneRendererRelease(nullptr);
    HvApiItem item;
    item.onAppClosing();
    EXPECT_EQ(calls.size(), 1u) << "without a hook closing releases nothing and does not fail";
}

} // namespace
