/*
 * Locks just once, so the pointer tested is the one returned, keeping the engine alive.
 */
#include "ui/sceneview/TarnOperatorLock.h"

#include "core/InternalError.h"

boost::shared_ptr<TarnOperator> lockTarnOperatorOrThrow(const boost::weak_ptr<TarnOperator>& engine)
{
    boost::shared_ptr<TarnOperator> locked = engine.lock();
    if (!locked)
        GS_RAISE_INTERNAL_ERROR("No scan is loaded", 41);
    return locked;
}
