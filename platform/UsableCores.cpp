#include "platform/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

unsigned usableCoreCount()
{
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&usable));
    return std::max(cores, 1u);
}

} // namespace platform
