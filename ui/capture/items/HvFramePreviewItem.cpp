/*
 * Passes a texture id from the item to its renderer and draws it. For a frame, synchronize copies
 * the id while the GUI thread is blocked, and render then draws it at the size recorded by
 * createFramebufferObject. The item and the renderer point at each other, and whichever is
 * destroyed first clears the other's pointer under the shared mutex.
 */
#include "ui/capture/items/HvFramePreviewItem.h"

#include "core/Tlog.h"
#include "render/FramePreviewRenderer.h"

#include <QOpenGLFramebufferObject>

#include <boost/make_shared.hpp>
#include <QQuickWindow>

// The mutex is held through a shared pointer, so it outlives whichever of the two objects goes
// first.
HvFramePreviewItem::HvFramePreviewItem(QQuickItem* parent)
    : QQuickFramebufferObject(parent), guard_(boost::make_shared<std::mutex>())
{
}

HvFramePreviewItem::~HvFramePreviewItem()
{
    Tlog::line() << "HvFramePreviewItem DTOR " << std::endl;
    std::lock_guard lock(*guard_);
    if (renderer_)
        renderer_->item_ = nullptr;
}

QQuickFramebufferObject::Renderer* HvFramePreviewItem::createRenderer() const
{
    // Qt declares createRenderer const, hence the cast here and the mutable renderer_.
    auto* renderer = new HvFramePreviewRenderer(const_cast<HvFramePreviewItem*>(this), guard_);
    std::lock_guard lock(*guard_);
    renderer_ = renderer;
    return renderer;
}

int HvFramePreviewItem::previewTextureId() { return textureID_; }

void HvFramePreviewItem::setTextureID(int id)
{
    if (id == textureID_)
        return;
    textureID_ = id;
    emit texIDChanged();
}

HvFramePreviewRenderer* HvFramePreviewItem::currentRenderer() const
{
    std::lock_guard lock(*guard_);
    return renderer_;
}

HvFramePreviewRenderer::HvFramePreviewRenderer(HvFramePreviewItem* item, boost::shared_ptr<std::mutex> guard)
    : item_(item), guard_(std::move(guard)), preview_(std::make_unique<FramePreviewRenderer>())
{
}

HvFramePreviewRenderer::~HvFramePreviewRenderer()
{
    Tlog::line() << "HvFramePreviewRenderer DTOR " << std::endl;
    {
        // The lock is confined to this block; it makes the item's destructor wait until its
        // pointer has been dealt with.
        std::lock_guard lock(*guard_);
        if (item_)
            item_->renderer_ = nullptr;
    }
    preview_.reset();
}

HvFramePreviewItem* HvFramePreviewRenderer::item() const
{
    std::lock_guard lock(*guard_);
    return item_;
}

void HvFramePreviewRenderer::synchronize(QQuickFramebufferObject* item)
{
    synchronisedItem_ = item;
    auto* preview = qobject_cast<HvFramePreviewItem*>(item);
    // An item of another type gives kNoTexture rather than keeping the id of the previous frame.
    textureId_ = preview ? preview->previewTextureId() : HvFramePreviewItem::kNoTexture;
}

QOpenGLFramebufferObject* HvFramePreviewRenderer::createFramebufferObject(const QSize& size)
{
    QOpenGLFramebufferObjectFormat format;
    // One flat texture is drawn, so no depth or stencil buffer is requested.
    format.setAttachment(QOpenGLFramebufferObject::NoAttachment);
    auto* framebuffer = new QOpenGLFramebufferObject(size, format);
    Tlog::verboseLine() << "Frame preview framebuffer created (" << size.width() << ", " << size.height() << ")"
                        << std::endl;
    framebufferSize_ = size;
    framebufferHandle_ = framebuffer->handle();
    return framebuffer;
}

void HvFramePreviewRenderer::render()
{
    if (framebufferSize_.width() <= 0 || framebufferSize_.height() <= 0) {
        Tlog::line().markError() << "  bad size or texture " << framebufferSize_.width() << " "
                                 << framebufferSize_.height() << " " << textureId_ << std::endl;
        return;
    }
    preview_->draw(framebufferSize_.width(), framebufferSize_.height(), textureId_);
    // synchronisedItem_ is a plain pointer that nothing clears when the item dies. A non-null
    // item_ shows that the item still exists, and holding the lock keeps its destructor waiting
    // while the window is used. The reset restores the GL state the Qt Quick scene graph expects
    // after foreign drawing.
    std::lock_guard lock(*guard_);
    if (item_ && synchronisedItem_ && synchronisedItem_->window())
        synchronisedItem_->window()->resetOpenGLState();
}
