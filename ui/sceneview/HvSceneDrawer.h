#pragma once

// The render-thread half of the scene view: a framebuffer-object renderer
// that hands a snapshot of the view item's state to the scene renderer, which
// draws the scan into the two colour attachments. The scan is drawn only when
// the engine does not hold it (its busy state): the render thread never
// waits for an engine operation, it skips the frame.

#include <memory>
#include <mutex>

#include <QObject>
#include <QQuickFramebufferObject>
#include <QSize>

#include <TooN/TooN.h>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "render/SceneRenderSettings.h"

class SceneRenderer;
class TarnOperator;

// One frame's settings: the renderer's record plus what only the drawer reads.
struct SceneViewFrameSettings
{
    SceneRenderSettings render;
    bool active = true;
    bool drawScene = true;
    bool longSceneOperation = false;
    // No measurement point was being dragged when the frame was set up: its
    // measurement's label changes are reported after the frame.
    bool measurementPointIdle = true;
};

class HvSceneDrawer : public QObject, public QQuickFramebufferObject::Renderer
{
    Q_OBJECT

public:
    // What the drawer reads from the item in the synchronise step.
    class SceneProvider
    {
    public:
        virtual ~SceneProvider() = default;
        virtual boost::weak_ptr<TarnOperator> scene() const = 0;
        virtual SceneViewFrameSettings renderSettings() = 0;
    };

    // What the drawer tells the item from the render thread.
    class RenderCallbacks
    {
    public:
        virtual ~RenderCallbacks() = default;
        virtual void beforeRender() = 0;
        virtual void renderDone(const SceneViewFrameSettings& settings) = 0;
        virtual void viewCameraChanged(QSize size, TooN::Matrix<3> intrinsics, double hfovDeg) = 0;
    };

    // The item's side of the drawer's pointers. The drawer outlives the item
    // on the render thread (Qt deletes it later), so it reaches the item only
    // through this record, under its mutex; the item's destructor clears it.
    struct ItemLiveness
    {
        std::mutex mutex;
        RenderCallbacks* callbacks = nullptr;
        QQuickItem* item = nullptr;
    };

    static constexpr double kFieldOfViewDeg = 60.0;

    explicit HvSceneDrawer(boost::shared_ptr<SceneRenderer> renderer);
    ~HvSceneDrawer() override;

    void render() override;
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;
    void synchronize(QQuickFramebufferObject* item) override;

    static boost::shared_ptr<SceneRenderer> makeSceneRenderer();
    static void destroyAllSceneRenderers();

    bool needsFullRender() const { return mNeedsFullRender; }
    QSize fboSize() const { return mFboSize; }
    // Sizes the renderer's view (also used without a framebuffer object by tests).
    void resizeRenderer(const QSize& size, unsigned int colorTexture0, unsigned int colorTexture1);

private:
    template <typename Call> void withCallbacks(Call call);
    void drawScanUnderGate(TarnOperator& engine);

    QSize mFboSize{-1, -1};
    boost::shared_ptr<SceneRenderer> mSceneRenderer;
    unsigned int mColorTextures[2] = {0xdeadbeef, 0xdeadbeef};
    std::shared_ptr<ItemLiveness> mLiveness;
    boost::weak_ptr<TarnOperator> mScene;
    SceneViewFrameSettings mSettings;
    bool mNeedsFullRender = true;
};

// The item implements this to hand the drawer its liveness record.
class SceneDrawerItem : public HvSceneDrawer::SceneProvider, public HvSceneDrawer::RenderCallbacks
{
public:
    virtual std::shared_ptr<HvSceneDrawer::ItemLiveness> drawerLiveness() const = 0;
};

// The drawer's calls handed to an item without a virtual call on the item
// itself. The item's liveness record points at this member: the item's own
// vtable changes as soon as its destructor starts, while the render thread
// may still be inside a call, but this member's stays until after the
// destructor's body has cut the drawer off under the record's mutex.
template <typename Item>
class ForwardedRenderCallbacks final : public HvSceneDrawer::RenderCallbacks
{
public:
    explicit ForwardedRenderCallbacks(Item& item) : item_(item) {}
    void beforeRender() override { item_.Item::beforeRender(); }
    void renderDone(const SceneViewFrameSettings& settings) override { item_.Item::renderDone(settings); }
    void viewCameraChanged(QSize size, TooN::Matrix<3> intrinsics, double hfovDeg) override
    {
        item_.Item::viewCameraChanged(size, intrinsics, hfovDeg);
    }

private:
    Item& item_;
};
