/*
 * Declares the preview item and the table of library functions it works through. Three threads
 * meet in the item: the GUI thread owns the properties and signals, the library's thread delivers
 * frames, and the render thread turns the newest frame into a texture. The frame buffer with its
 * flag is shared under frameMutex_, and the pending flag is atomic. Everything else the library
 * reports reaches the item through onGuiThread, which drops the call if the item no longer exists.
 */
#pragma once

// The live preview of a tablet's built-in camera through the tablet camera
// library, with its devices and resolutions, and photographs into files.
// The library answers on its own threads; every effect on this item's
// properties is handed to the GUI thread first.

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "lumigrab/Lumigrab.h"
#include "ui/capture/items/HvFramePreviewItem.h"

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The library functions the item calls; systemLumigrabFunctions() binds the
// library's exports, tests bind scripted ones.
struct LumigrabFunctions {
    std::function<void(bool, const std::function<void(bool)>&)> initialize;
    std::function<bool(std::vector<LumiqDeviceEntry>*)> getDeviceList;
    // Takes a device index, the position in the list filled by getDeviceList; the resolutions come
    // through the callback.
    std::function<void(int, const std::function<void(std::vector<Lumigrab::LumiqResolution>)>&)> getResolutionList;
    // Takes the device index and then the resolution index, both positions in the library's own
    // lists.
    std::function<void(int, int, const std::function<void(bool)>&)> startPreview;
    std::function<void(int, const std::function<void(bool)>&)> changeResolution;
    std::function<int()> getPreviewWidth;
    std::function<int()> getPreviewHeight;
    // The callback receives the pixels, their length in bytes, the width and the height, in that
    // order.
    std::function<void(const std::function<void(unsigned char*, long, long, long)>&)> installPreviewFrameCallback;
    std::function<void(const std::function<void(bool, std::wstring)>&)> installTakePhotoCallback;
    // Takes the folder and the file name separately; the outcome comes through the callback given
    // to installTakePhotoCallback.
    std::function<void(std::wstring, std::wstring, bool)> takePhoto;
    std::function<void()> removeAllCallback;
    std::function<void()> deInitCamera;
    // The item reads this after a failed request and accepts a null result as an empty message.
    std::function<const wchar_t*()> getLastErrorMsg;
};
const LumigrabFunctions& systemLumigrabFunctions();

class HvLumiqPreviewItem : public HvFramePreviewItem {
    Q_OBJECT
    Q_PROPERTY(int limitNumPixels MEMBER limitNumPixels_)
    Q_PROPERTY(QString activeDeviceName READ activeDeviceName WRITE setActiveDeviceName NOTIFY activeDeviceChanged)
    Q_PROPERTY(QString activeResolutionString READ activeResolutionString WRITE setActiveResolutionString NOTIFY
                   resolutionStringChanged)
    Q_PROPERTY(QStringList deviceList READ deviceList NOTIFY deviceListChanged)
    Q_PROPERTY(QVariantList resolutionList READ resolutionList NOTIFY resolutionListChanged)
    Q_PROPERTY(bool isFocused READ isFocused NOTIFY focusChanged)
    Q_PROPERTY(bool isCapturePending READ isCapturePending NOTIFY photoCaptureChanged)
    Q_PROPERTY(bool isNeedRenderTimer READ isNeedRenderTimer WRITE setIsNeedRenderTimer NOTIFY needRenderTimerChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing WRITE setIsProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(QSize previewStreamSize READ previewStreamSize NOTIFY previewStreamSizeChanged)
public:
    explicit HvLumiqPreviewItem(QQuickItem* parent = nullptr);
    // The table is copied into the item, so the caller's need not outlive it, but whatever its
    // functions refer to must.
    HvLumiqPreviewItem(const LumigrabFunctions& library, QQuickItem* parent = nullptr);
    ~HvLumiqPreviewItem() override;

    // Called by the renderer during synchronisation; it makes GL calls, so it needs a current
    // context.
    int previewTextureId() override;

    QString activeDeviceName() const { return activeDeviceName_; }
    void setActiveDeviceName(const QString& name);
    QString activeResolutionString() const { return activeResolutionString_; }
    void setActiveResolutionString(const QString& text);
    QStringList deviceList();
    QVariantList resolutionList() const { return resolutionList_; }
    // Focus is reported as constantly present, and tryFocus has nothing to do.
    bool isFocused() const { return true; }
    bool isCapturePending() const { return isCapturePending_; }
    bool isNeedRenderTimer() const { return isNeedRenderTimer_; }
    // Takes effect when a preview next starts; a timer that is already running is not touched.
    void setIsNeedRenderTimer(bool need);
    bool isProcessing() const { return isProcessing_; }
    void setIsProcessing(bool processing);
    QSize previewStreamSize() const { return previewStreamSize_; }
    int activeDeviceIndex() const { return activeDeviceIndex_; }
    bool isRenderTimerActive() const { return renderTimer_.isActive(); }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void captureToLocation(QString filePath);
    Q_INVOKABLE void tryFocus() {}

signals:
    // Declared again with a QVariant argument, which hides the base class signal of the same name
    // that carries a QString. Code that connects through this class gets this one.
    void imageCaptureCompleted(QVariant filename);
    void imageCaptureFailed();
    void previewStarted(int pwidth, int pheight);
    void needRenderTimerChanged();
    void focusChanged();
    void resolutionListChanged();
    void resolutionStringChanged();
    void deviceListChanged();
    void activeDeviceChanged();
    void photoCaptureChanged();
    void previewStreamSizeChanged();
    void isProcessingChanged();

public slots:
    void onPreviewStarted(int width, int height);
    // Sends the new index to the library only once a resolution list has been received.
    void onResolutionStringChanged();

private:
    // Runs f on the GUI thread unless the item is gone by then.
    static void onGuiThread(QPointer<HvLumiqPreviewItem> self, std::function<void(HvLumiqPreviewItem&)> f);
    void installCallbacks();
    void initDone(bool ok);
    void listDone(const std::vector<Lumigrab::LumiqResolution>& resolutions);
    void previewDone(bool ok, int width, int height);
    void onFrame(const unsigned char* pixels, long byteLength, long width, long height);
    void onPhoto(bool ok);
    void setCapturePending(bool pending);

    // A copy, from which the asynchronous callbacks take the single functions they need without
    // touching the item.
    LumigrabFunctions library_;
    QPointer<HvLumiqPreviewItem> self_{this}; // made on the GUI thread, copied by the frame thread
    QTimer renderTimer_;
    // The newest camera frame, four bytes per pixel. It and newFrame_ are read and written only
    // under frameMutex_.
    CVD::Image<CVD::Rgba<unsigned char>> frame_;
    bool newFrame_ = false;
    // The initial value means that no texture exists yet; it is the same bit pattern as
    // kNoTexture, so the renderer can receive it unchanged.
    unsigned int previewTexture_ = 0xdeadbeefu;
    // The frame size the texture was last made for; a difference from frame_ triggers a new
    // texture.
    int textureWidth_ = 0, textureHeight_ = 0;
    // Written on the GUI thread only; the frame thread compares with its own copy below.
    QSize previewStreamSize_{-1, -1};
    QSize frameThreadStreamSize_{-1, -1}; // what the frame thread last announced
    QString photoPath_;
    // Atomic because the frame thread reads it without a lock while the GUI thread sets it.
    std::atomic<bool> isCapturePending_{false};
    QString activeResolutionString_;
    int activeDeviceIndex_ = 0;
    QString activeDeviceName_;
    bool isNeedRenderTimer_ = true;
    std::mutex frameMutex_;
    QVariantList resolutionList_;
    bool started_ = false;
    int limitNumPixels_ = 6000000;
    // True while a resolution list, a preview start or a resolution change is awaited from the
    // library; start() does nothing meanwhile.
    bool isProcessing_ = false;
};
