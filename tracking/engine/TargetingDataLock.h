#pragma once

// The engine's targeting data (its control targets and distances, the key
// frames' chess corners and AprilTags) is edited by requests on the engine
// thread while the user interface's lists and counts read it on the GUI
// thread. One reader-writer lock per engine object separates the two: edits
// hold it exclusively, reads shared. Neither side holds it across a signal or
// a request to another thread, which could wait for the other side.

#include <shared_mutex>

class TarnOperator;

namespace engine {

// The lock of this engine object. It lives for the process: an engine object
// made later at the same address gets the same (by then free) lock.
std::shared_mutex& targetingDataMutex(const TarnOperator& op);

} // namespace engine
