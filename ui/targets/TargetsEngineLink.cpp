/*
 * Gives models the engine resources at once when they exist, or else parks the callback on
 * rootItemArrived until they do.
 */
#include "ui/targets/TargetsEngineLink.h"

#include <QPointer>

#include <memory>

#include "core/Tlog.h"

TargetsEngineLink& TargetsEngineLink::instance()
{
    // Never destroyed: models may outlive the application object's teardown.
    static TargetsEngineLink* const link = new TargetsEngineLink();
    return *link;
}

void TargetsEngineLink::whenEngineAvailable(QObject* receiver, const char* who,
                                            std::function<void(HvGeneralResources*)> connect)
{
    if (HvGeneralResources* resources = engine()) {
        connect(resources);
        return;
    }
    Tlog::line().markError() << who << " (" << __FILE__ << "): no root item yet; connecting once it arrives"
                             << std::endl;
    // The lambda needs the handle of its own connection, which exists after connect() returns, so
    // both share it through this pointer.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = QObject::connect(this, &TargetsEngineLink::rootItemArrived, receiver, [this, waiting, connect] {
        HvGeneralResources* resources = engine();
        // The root item can be announced before its resources exist; the connection stays for the
        // next announcement.
        if (resources == nullptr)
            return;
        // Disconnected first, so later announcements cannot connect the receiver twice.
        QObject::disconnect(*waiting);
        connect(resources);
    });
}
