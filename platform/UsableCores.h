#pragma once

namespace platform {

// The processor cores this process may run on: fewer than the machine has
// when the process is pinned (taskset, a container's CPU set). At least 1.
unsigned usableCoreCount();

} // namespace platform
