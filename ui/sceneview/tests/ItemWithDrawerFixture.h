#pragma once

// The scene view item with its drawer on an offscreen GL context, frames
// driven by hand the way Qt's render loop drives them: synchronise, render.

#include <memory>

#include <QCoreApplication>
#include <QOpenGLFramebufferObject>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneDrawer.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace sceneviewtest {

// The render thread's pool, which the program's engine context would give.
inline void ensureRenderThreadPool()
{
    try {
        GSGlobals::instance().threadPool();
    } catch (const GSInternalException&) {
        static ThreadPool pool(2);
        GSGlobals::instance().registerThreadPool(&pool);
    }
}

// An item showing an empty engine's scene, and the drawer it made.
class ItemWithDrawerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        context_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(context_->valid());
        ensureRenderThreadPool();
        item_ = std::make_unique<HvSceneViewItem>();
        item_->onFileLoaded(engine_, SceneState{});
        drawer_.reset(static_cast<HvSceneDrawer*>(item_->createRenderer()));
        fbo_.reset(drawer_->createFramebufferObject(QSize(64, 48)));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        drawer_.reset();
        fbo_.reset();
        item_.reset();
        context_.reset();
    }

    std::unique_ptr<testsupport::OffscreenGlContext> context_;
    boost::shared_ptr<TarnOperator> engine_ = boost::make_shared<TarnOperator>();
    std::unique_ptr<HvSceneViewItem> item_;
    std::unique_ptr<HvSceneDrawer> drawer_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

} // namespace sceneviewtest
