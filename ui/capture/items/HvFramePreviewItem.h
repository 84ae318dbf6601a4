#pragma once

// A QML item that shows one OpenGL texture scaled to the item, drawn into a
// framebuffer object of the scene graph by its render-thread renderer. The
// item is destroyed on the GUI thread and the renderer on the render thread,
// in either order; a mutex shared by both guards the pointers they keep to
// each other.

#include <QQuickFramebufferObject>
#include <QSize>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <mutex>

class FramePreviewRenderer;
class HvFramePreviewRenderer;

class HvFramePreviewItem : public QQuickFramebufferObject {
    Q_OBJECT
    Q_PROPERTY(int textureID READ textureID WRITE setTextureID NOTIFY texIDChanged)
public:
    static constexpr int kNoTexture = static_cast<int>(0xdeadbeefu);

    explicit HvFramePreviewItem(QQuickItem* parent = nullptr);
    ~HvFramePreviewItem() override;

    Renderer* createRenderer() const override;
    // The texture the next frame shows; read by the renderer while the GUI
    // thread is blocked, with the render thread's context current.
    virtual int previewTextureId();

    int textureID() const { return textureID_; }
    void setTextureID(int id);
    HvFramePreviewRenderer* currentRenderer() const;

signals:
    void texIDChanged();
    void imageCaptureCompleted(QString filename);
    void imageCaptureFailed();
    void imageCaptureOnItsWay();

private:
    friend class HvFramePreviewRenderer;
    int textureID_ = kNoTexture;
    mutable HvFramePreviewRenderer* renderer_ = nullptr;
    boost::shared_ptr<std::mutex> guard_;
};

class HvFramePreviewRenderer : public QQuickFramebufferObject::Renderer {
public:
    HvFramePreviewRenderer(HvFramePreviewItem* item, boost::shared_ptr<std::mutex> guard);
    ~HvFramePreviewRenderer() override;

    void render() override;
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;
    void synchronize(QQuickFramebufferObject* item) override;

    HvFramePreviewItem* item() const;
    int textureId() const { return textureId_; }

private:
    friend class HvFramePreviewItem;
    HvFramePreviewItem* item_;
    boost::shared_ptr<std::mutex> guard_;
    int textureId_ = -1;
    QSize framebufferSize_{-1, -1};
    std::unique_ptr<FramePreviewRenderer> preview_;
    QQuickItem* synchronisedItem_ = nullptr;
    unsigned int framebufferHandle_ = 0xdeadbeefu;
};
