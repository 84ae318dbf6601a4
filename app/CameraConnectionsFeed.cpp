#include "app/CameraConnectionsFeed.h"

#include "core/Tlog.h"
#include "ui/capture/CameraConnections.h"
#include "ui/capture/UsbDevices.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

void queueListing(CameraConnections& model)
{
    std::vector<DeviceConnectionEvent> events;
    if (!UsbDevices::instance().rescan(events))
        Tlog::line() << "USB devices could not be listed; " << events.size() << " playback camera(s) listed"
                     << std::endl;
    for (const auto& event : events)
        if (event.vendorId != 0 || event.productId != 0)
            model.onDeviceConnectionChanged(event);
}

} // namespace

void feedCameraConnections(CameraConnections* model)
{
    if (model == nullptr)
        return;
    queueListing(*model);
    QObject::connect(model, &CameraConnections::cleared, model, [model] { queueListing(*model); },
                     Qt::QueuedConnection);
    // The monitor reports on a thread of its own; the model is reached on the
    // GUI thread, where it may be destroyed.
    QPointer<CameraConnections> guarded(model);
    UsbDevices::instance().setCallback([guarded](DeviceConnectionEvent event) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guarded, event] {
                if (guarded)
                    guarded->onDeviceConnectionChanged(event);
            },
            Qt::QueuedConnection);
    });
    UsbDevices::instance().startNotifications();
}
