#pragma once

// The scene view item with its drawer on an offscreen GL context, frames
// driven by hand the way Qt's render loop drives them: synchronise, render.

#include <memory>

#include <QCoreApplication>
#include <QImage>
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

// `frames` full frames into the framebuffer object, as Qt's render loop
// draws them, then its colour attachment. The renderer's mesh pass shows a
// changed mesh one frame late, so a view settles on what the engine holds in
// two.
inline QImage drawFullFrames(HvSceneViewItem& item, HvSceneDrawer& drawer, QOpenGLFramebufferObject& fbo,
                             int frames = 2)
{
    for (int i = 0; i < frames; ++i) {
        item.makeDirtyForceRerender();
        fbo.bind();
        drawer.synchronize(&item);
        drawer.render();
        fbo.release();
        QCoreApplication::processEvents();
    }
    return fbo.toImage(false);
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
