#pragma once

// The live scanning item's render-thread renderer: once per rendered frame it
// runs the queued capture commands, grabs the sensor's next processed frame,
// runs the engine's frame step and draws the live overlay into the item's
// framebuffer, then hands the frame's outcome back to the item. It owns the
// capture runner (engine, worker pool, overlay) of the running scan.

#include <QQuickFramebufferObject>
#include <QSize>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "capture/FrameRecords.h"
#include "tracking/engine/CaptureRunner.h"
#include "tracking/engine/EngineRecords.h"
#include "ui/capture/live/CaptureRenderData.h"

class QQuickItem;
class TarnOperator;

class HvCapturingHandler : public QQuickFramebufferObject::Renderer {
public:
    class RenderCallbacks {
    public:
        virtual ~RenderCallbacks() = default;
        virtual void onFrameStart() = 0;
        virtual void onCapturedFrame(const TrackingStepOutput& output, int events) = 0;
    };
    class DataProvider {
    public:
        virtual ~DataProvider() = default;
        virtual void updateRenderData() = 0;
        CaptureRenderData renderData;
    };

    struct AppendTarget {
        TarnOperator* engine = nullptr;
        int quinceIndex = 0;
        bool discardFlag = false;
    };

    // Makes the live overlay of a capture runner for a view size. Installed by
    // the GL side; without one the scan runs without a drawn overlay.
    using OverlayMaker = std::function<std::unique_ptr<engine::OverlayAndFusion>(QSize)>;
    static void setOverlayMaker(OverlayMaker maker);

    static constexpr unsigned int kNoFramebuffer = 0xdeadbeef;

    HvCapturingHandler(bool captureEnabled, std::optional<AppendTarget> appendTarget);
    ~HvCapturingHandler() override;

    void render() override;
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;
    void synchronize(QQuickFramebufferObject* item) override;
    void resize(const QSize& size);

    // GUI-thread operations, each under the renderer mutex.
    void unplug();
    void discardScan();
    bool ownsEngine();
    TarnOperator* ownedEngine();
    TarnOperator* takeOwnedEngine();
    void clearCameraDriverError();

    // The running engine's stair-case state and verdict, read under the
    // renderer mutex because the frame step adds plane clusters and key
    // frames. Without an engine: the settings held for it, none when nothing
    // was set.
    std::optional<StairCaseSnapshot> stairCaseSnapshot();
    std::optional<int> stairCaseStatus();
    // Whether the value was taken. The renderer holds it for every engine it
    // makes or attaches: the page asks for the landings before the sensor has
    // started, and a second scan on the page keeps them.
    bool setStairCaseTargetLandings(int landings);
    bool setStairCaseMinRange(int millimetres);

    // For the renderer's own tests: the synchronise step without Qt Quick.
    void synchronizeFrom(QQuickItem* item, DataProvider* provider, RenderCallbacks* callbacks);
    void setFramebufferName(unsigned int name) { framebufferName_ = name; }
    bool cameraDriverError() const { return cameraDriverError_; }

private:
    // The parts of one render that run under the mutex.
    void renderLocked();
    void runCommands(int& events);
    void runFrameStep(ApiSensor& sensor, TrackingStepOutput& output, int& events);
    void deleteOwnedEngineAndRelease();
    // The engine of the running capture, owned or attached; callers hold
    // the mutex.
    TarnOperator* runningEngine() const;
    // Hands the held stair-case settings to a newly made or attached engine.
    void applyHeldStairCaseSettings();

    QSize size_;
    std::unique_ptr<CaptureRunner> runner_;
    std::unique_ptr<CapturedFrame> frame_;
    unsigned int framebufferName_ = kNoFramebuffer;
    QQuickItem* item_ = nullptr;
    RenderCallbacks* callbacks_ = nullptr;
    CaptureRenderData renderData_;
    std::mutex mutex_;
    bool unplugged_ = false;
    bool captureEnabled_;
    std::string photoPath_;
    bool cameraDriverError_ = false;
    CaptureRendererState commandState_;
    std::optional<int> heldStairCaseLandings_;
    std::optional<int> heldStairCaseMinRangeMm_;
};

// The outcome a render starts from: idle, nothing measured.
TrackingStepOutput emptyTrackingStepOutput();
