#pragma once

// The targeting screen's reads of the engine's targeting data, on the GUI
// thread: the scene is locked through the weak pointer for the read only,
// and the engine's targeting lock is held shared meanwhile, so no engine
// edit changes the lists under the reader.

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <mutex>
#include <shared_mutex>

#include "scene/Scene.h"
#include "tracking/engine/TargetingDataLock.h"
#include "tracking/engine/TarnOperator.h"

namespace targets {

// `read(op, scene)` under the lock, or `fallback` when no scene is loaded or
// the engine object has gone.
template <typename Result, typename Read>
Result readScene(const boost::weak_ptr<TarnOperator>& scenePtr, Result fallback, Read&& read)
{
    const boost::shared_ptr<TarnOperator> op = scenePtr.lock();
    if (!op)
        return fallback;
    const std::shared_lock<std::shared_mutex> lock(engine::targetingDataMutex(*op));
    return read(*op, op->sceneModel());
}

} // namespace targets
