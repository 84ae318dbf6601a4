/*
 * Hands out one reader-writer lock per engine address from a process-wide table, made on first
 * request.
 */
#include "tracking/engine/TargetingDataLock.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace engine {

std::shared_mutex& targetingDataMutex(const TarnOperator& op)
{
    static std::mutex registryMutex;
    static std::unordered_map<const TarnOperator*, std::unique_ptr<std::shared_mutex>> locks;
    // Guards only the table lookup; the caller locks the returned mutex itself.
    const std::lock_guard<std::mutex> guard(registryMutex);
    std::unique_ptr<std::shared_mutex>& lock = locks[&op];
    if (!lock)
        lock = std::make_unique<std::shared_mutex>();
    return *lock;
}

} // namespace engine
