#pragma once

// Requests of the targeting screen to the engine-thread resources: a call of
// one of their slots, run on the engine thread, blocking until it returns or
// queued. An exception of the slot is logged and reported where it happens
// ("[EXCEPTION IN QTSLOT ...]", "Exception in slot") and leaves the request's
// failure value; no exception crosses an event loop.

#include <QMetaObject>

#include <functional>
#include <utility>

#include "core/Tlog.h"
#include "shell/ExceptionReporting.h"
#include "shell/InvokeAndWait.h"
#include "ui/bridge/HvGeneralResources.h"

namespace targets {

// Runs an engine slot's call on the engine thread, or here when the engine
// lives on this thread (a blocking call into one's own thread would wait
// forever). An exception of the slot is logged and reported where it
// happens and leaves the failure value.
template <typename Result>
Result callBlocking(HvGeneralResources* engine, const char* name, Result failure,
                    const std::function<Result(HvGeneralResources&)>& call)
{
    if (engine == nullptr) {
        Tlog::line().markError() << name << ": the engine is not connected" << std::endl;
        return failure;
    }
    Result result = failure;
    const auto run = [&] {
        try {
            result = call(*engine);
        } catch (...) {
            reportSlotException(name);
            result = failure;
        }
    };
    if (!invokeAndWait(engine, run))
        return failure;
    return result;
}

inline void callQueued(HvGeneralResources* engine, const char* name, std::function<void(HvGeneralResources&)> call)
{
    if (engine == nullptr) {
        Tlog::line().markError() << name << ": the engine is not connected" << std::endl;
        return;
    }
    QMetaObject::invokeMethod(
        engine,
        [engine, name, call = std::move(call)] {
            try {
                call(*engine);
            } catch (...) {
                reportSlotException(name);
            }
        },
        Qt::QueuedConnection);
}

// The blocking form for slots without a result.
inline void callBlockingVoid(HvGeneralResources* engine, const char* name,
                      const std::function<void(HvGeneralResources&)>& call)
{
    callBlocking<bool>(engine, name, false, [&](HvGeneralResources& e) {
        call(e);
        return true;
    });
}

} // namespace targets
