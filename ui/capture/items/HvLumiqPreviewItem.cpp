/*
 * Runs a camera preview as a chain of asynchronous library requests. start() leads through
 * initDone, listDone and previewDone to the render timer, each step being queued to the GUI thread
 * by the library callback of the one before. Frames take another path: onFrame copies the pixels
 * on the library's thread, and previewTextureId uploads them when the scene graph next draws.
 * Photographs go from captureToLocation to onPhoto, and frames are dropped in between.
 */
#include "ui/capture/items/HvLumiqPreviewItem.h"

#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlUtilities.h"
#include "shell/InvokeAndWait.h"
#include "ui/capture/TabletCameras.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <GL/glew.h>

#include <cstring>

const LumigrabFunctions& systemLumigrabFunctions()
{
    static const LumigrabFunctions functions{
        Initialize,        GetDeviceList,   GetResolutionList,           StartPreview,
        ChangeResolution,  GetPreviewWidth, GetPreviewHeight,            InstallPreviewFrameCallback,
        InstallTakePhotoCallback, TakePhoto, RemoveAllCallback, DeInitCamera, GetLastErrorMsg};
    return functions;
}

namespace {
std::string narrow(const wchar_t* text)
{
    // A null message becomes an empty string, so it can be logged directly.
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}
} // namespace

HvLumiqPreviewItem::HvLumiqPreviewItem(QQuickItem* parent) : HvLumiqPreviewItem(systemLumigrabFunctions(), parent) {}

HvLumiqPreviewItem::HvLumiqPreviewItem(const LumigrabFunctions& library, QQuickItem* parent)
    : HvFramePreviewItem(parent), library_(library)
{
    // Each timeout requests a redraw, which is what brings a newly copied frame to the texture;
    // onFrame itself requests none.
    connect(&renderTimer_, &QTimer::timeout, this, &QQuickItem::update);
    connect(this, &HvLumiqPreviewItem::previewStarted, this, &HvLumiqPreviewItem::onPreviewStarted);
    connect(this, &HvLumiqPreviewItem::resolutionStringChanged, this, &HvLumiqPreviewItem::onResolutionStringChanged);
}

// The frame callback holds a plain this, so the callbacks have to be removed before the members it
// writes to are destroyed.
HvLumiqPreviewItem::~HvLumiqPreviewItem()
{
    library_.deInitCamera();
    library_.removeAllCallback();
}

void HvLumiqPreviewItem::onGuiThread(QPointer<HvLumiqPreviewItem> self, std::function<void(HvLumiqPreviewItem&)> f)
{
    // Queued to the application object, which outlives every item; the guarded
    // pointer, made on the GUI thread, is read there too, where the item is
    // destroyed.
    invokeLater(QCoreApplication::instance(), [self, f = std::move(f)] {
        if (self)
            f(*self);
    });
}

// Only stores the name. It is matched against the library's device list in initDone, so a change
// during a running preview takes effect with the next start.
void HvLumiqPreviewItem::setActiveDeviceName(const QString& name)
{
    if (name == activeDeviceName_)
        return;
    activeDeviceName_ = name;
    emit activeDeviceChanged();
}

void HvLumiqPreviewItem::setActiveResolutionString(const QString& text)
{
    if (text == activeResolutionString_)
        return;
    activeResolutionString_ = text;
    // The constructor connects this signal to onResolutionStringChanged, which passes the change
    // on to the library.
    emit resolutionStringChanged();
}

// Asks the library afresh on each read; a failed query gives an empty list.
QStringList HvLumiqPreviewItem::deviceList()
{
    std::vector<LumiqDeviceEntry> devices;
    QStringList names;
    if (library_.getDeviceList(&devices))
        for (const auto& device : devices)
            names << QString::fromStdWString(device.name);
    return names;
}

void HvLumiqPreviewItem::setIsNeedRenderTimer(bool need)
{
    if (need == isNeedRenderTimer_)
        return;
    isNeedRenderTimer_ = need;
    emit needRenderTimerChanged();
}

void HvLumiqPreviewItem::setIsProcessing(bool processing)
{
    if (processing == isProcessing_)
        return;
    isProcessing_ = processing;
    emit isProcessingChanged();
}

// Emits even when the value stays the same, unlike the setters above.
void HvLumiqPreviewItem::setCapturePending(bool pending)
{
    isCapturePending_ = pending;
    emit photoCaptureChanged();
}

void HvLumiqPreviewItem::installCallbacks()
{
    // Frames are handled directly on the library's thread, as queueing whole images to the GUI
    // thread would pile up copies. The photo result below is queued instead, because it changes
    // properties and emits signals.
    library_.installPreviewFrameCallback([this](unsigned char* pixels, long byteLength, long width, long height) {
        onFrame(pixels, byteLength, width, height);
    });
    library_.installTakePhotoCallback([self = QPointer<HvLumiqPreviewItem>(this)](bool ok, std::wstring) {
        onGuiThread(self, [ok](HvLumiqPreviewItem& item) { item.onPhoto(ok); });
    });
}

void HvLumiqPreviewItem::start()
{
    // Ignored while a preview is already started or a library request is still unanswered.
    if (started_ || isProcessing_)
        return;
    installCallbacks();
    library_.initialize(true, [self = QPointer<HvLumiqPreviewItem>(this)](bool ok) {
        onGuiThread(self, [ok](HvLumiqPreviewItem& item) { item.initDone(ok); });
    });
    // Records that a start was requested, not that it succeeded; stop() clears it.
    started_ = true;
}

void HvLumiqPreviewItem::initDone(bool ok)
{
    if (!ok) {
        Tlog::line().markError() << "Initialize Lumigrab FAILED" << std::endl;
        return;
    }
    std::vector<LumiqDeviceEntry> devices;
    if (library_.getDeviceList(&devices))
        for (size_t i = 0; i < devices.size(); ++i)
            if (QString::fromStdWString(devices[i].name) == activeDeviceName_) {
                // The first device of that name wins. When no name matches, the index keeps its
                // earlier value, initially 0.
                activeDeviceIndex_ = static_cast<int>(i);
                break;
            }
    setIsProcessing(true);
    library_.getResolutionList(activeDeviceIndex_, [self = QPointer<HvLumiqPreviewItem>(this)](
                                                       std::vector<Lumigrab::LumiqResolution> list) {
        onGuiThread(self, [list = std::move(list)](HvLumiqPreviewItem& item) { item.listDone(list); });
    });
}

void HvLumiqPreviewItem::listDone(const std::vector<Lumigrab::LumiqResolution>& resolutions)
{
    setIsProcessing(false);
    resolutionList_.clear();
    for (const auto& r : resolutions)
        resolutionList_ << QSize(static_cast<int>(r.width), static_cast<int>(r.height));
    emit resolutionListChanged();
    // Looked up after the signal, so a resolution text set by a directly connected handler is
    // already taken into account. With 640x480 and 1280x720 listed, "1280,720" gives index 1.
    const int index = lumiqResolutionIndex(activeResolutionString_, resolutionList_);
    setIsProcessing(true);
    // The callback captures copies of the two size functions instead of this, because the item may
    // be gone when the library answers.
    library_.startPreview(activeDeviceIndex_, index,
                          [self = QPointer<HvLumiqPreviewItem>(this), previewWidth = library_.getPreviewWidth,
                           previewHeight = library_.getPreviewHeight](bool ok) {
                              // The size is read where the library reports completion.
                              const int width = previewWidth(), height = previewHeight();
                              onGuiThread(self, [ok, width, height](HvLumiqPreviewItem& item) {
                                  item.previewDone(ok, width, height);
                              });
                          });
}

void HvLumiqPreviewItem::previewDone(bool ok, int width, int height)
{
    setIsProcessing(false);
    if (!ok) {
        // A preview that did not start is not announced as started.
        Tlog::line().markError() << "Starting the built-in camera preview failed: " << narrow(library_.getLastErrorMsg())
                                 << std::endl;
        return;
    }
    previewStreamSize_ = QSize(width, height);
    emit previewStreamSizeChanged();
    emit previewStarted(width, height);
}

void HvLumiqPreviewItem::onPreviewStarted(int, int)
{
    // Stopped first, so that a preview restarted after isNeedRenderTimer was switched off does not
    // keep the old timer running.
    renderTimer_.stop();
    if (isNeedRenderTimer_)
        renderTimer_.start(3);
}

void HvLumiqPreviewItem::onResolutionStringChanged()
{
    const int index = lumiqResolutionIndex(activeResolutionString_, resolutionList_);
    // Before the resolutions are known there is nothing to change; listDone reads the stored text
    // when it starts the preview.
    if (resolutionList_.isEmpty())
        return;
    setIsProcessing(true);
    library_.changeResolution(index, [self = QPointer<HvLumiqPreviewItem>(this),
                                      lastError = library_.getLastErrorMsg](bool ok) {
        // Converted to a string inside the callback, so the queued function carries its own copy
        // and not the library's pointer.
        const std::string error = ok ? std::string() : narrow(lastError());
        onGuiThread(self, [ok, error](HvLumiqPreviewItem& item) {
            item.setIsProcessing(false);
            if (!ok)
                Tlog::line().markError() << "Changing the built-in camera resolution failed: " << error << std::endl;
        });
    });
}

// Runs on the library's thread. Only the latest frame is kept: one that arrives before the
// previous one was uploaded overwrites it.
void HvLumiqPreviewItem::onFrame(const unsigned char* pixels, long byteLength, long width, long height)
{
    if (isCapturePending_)
        return; // the preview freezes while a photograph is taken
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    // Compared with a copy that only this function touches, so no lock is needed and the GUI
    // thread is told of a size only when it changes.
    if (size != frameThreadStreamSize_) {
        frameThreadStreamSize_ = size;
        onGuiThread(self_, [size](HvLumiqPreviewItem& item) {
            item.previewStreamSize_ = size;
            emit item.previewStreamSizeChanged();
        });
    }
    // The copy reads four bytes per pixel, so a 640x480 frame needs at least 1,228,800 bytes; a
    // shorter buffer is dropped.
    if (width == 0 || height == 0 || !pixels || byteLength < width * height * 4)
        return;
    std::lock_guard lock(frameMutex_);
    const CVD::ImageRef wanted(static_cast<int>(width), static_cast<int>(height));
    if (frame_.size() != wanted)
        frame_.resize(wanted);
    std::memcpy(frame_.data(), pixels, static_cast<size_t>(width * height * 4));
    newFrame_ = true;
}

// A texture id set from outside takes precedence over the camera. Otherwise the frame lock is held
// through the upload, so that onFrame cannot resize or overwrite the pixels while GL reads them.
int HvLumiqPreviewItem::previewTextureId()
{
    if (textureID() != kNoTexture)
        return textureID();
    std::lock_guard lock(frameMutex_);
    // The texture's storage was allocated for the old frame size and glTexSubImage2D cannot
    // enlarge it, so a size change releases the texture.
    if (frame_.size().x != textureWidth_ || frame_.size().y != textureHeight_) {
        releaseTextureName(previewTexture_);
        textureWidth_ = frame_.size().x;
        textureHeight_ = frame_.size().y;
    }
    // Until a first frame has arrived this returns the initial name, which equals kNoTexture.
    if (textureWidth_ <= 0 || textureHeight_ <= 0)
        return static_cast<int>(previewTexture_);
    glActiveTexture(GL_TEXTURE0);
    if (previewTexture_ == 0xdeadbeefu) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLObjectRegistry::genTextures(1, &previewTexture_, "HvLumiqPreviewItem mCamPreviewTex");
        glBindTexture(GL_TEXTURE_2D, previewTexture_);
        setTextureClampNearest();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth_, textureHeight_, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     frame_.data());
        newFrame_ = false;
    } else if (newFrame_) {
        glBindTexture(GL_TEXTURE_2D, previewTexture_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth_, textureHeight_, GL_BGRA, GL_UNSIGNED_BYTE,
                        frame_.data());
        // Cleared under the same lock that sets it, so redraws without a new frame skip the
        // upload.
        newFrame_ = false;
    }
    return static_cast<int>(previewTexture_);
}

void HvLumiqPreviewItem::captureToLocation(QString filePath)
{
    if (isCapturePending_)
        return;
    photoPath_ = filePath;
    const QString local = filePath.startsWith("file:") ? QUrl(filePath).toLocalFile() : filePath;
    const QFileInfo info(local);
    // The library takes the folder in the system's own form: backslashes on
    // Windows, a POSIX path on Linux.
    const QString folder = QDir::toNativeSeparators(info.absoluteDir().absolutePath());
    library_.takePhoto(folder.toStdWString(), info.fileName().toStdWString(), true);
    // May follow the library call, because the result is queued to the GUI thread and onPhoto
    // cannot run before this function returns.
    setCapturePending(true);
}

void HvLumiqPreviewItem::onPhoto(bool ok)
{
    // Cleared before the signals, so a handler can request the next photograph at once.
    setCapturePending(false);
    if (ok)
        emit imageCaptureCompleted(photoPath_);
    else
        emit imageCaptureFailed();
}

// The callbacks stay installed; start() installs them again.
void HvLumiqPreviewItem::stop()
{
    setCapturePending(false);
    renderTimer_.stop();
    started_ = false;
    library_.deInitCamera();
}
