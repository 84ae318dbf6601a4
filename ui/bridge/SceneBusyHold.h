#pragma once

#include "tracking/engine/SceneBusyState.h"

// Holds a scene busy for one scope of an engine-thread slot. Leaving the
// scope, also by an exception, clears the state the same way it was set
// (announced or quiet).
class SceneBusyHold {
public:
    SceneBusyHold(SceneBusyState& state, bool quiet) : state_(state), quiet_(quiet) { state_.setBusy(true, quiet_); }
    ~SceneBusyHold() { state_.setBusy(false, quiet_); }
    SceneBusyHold(const SceneBusyHold&) = delete;
    SceneBusyHold& operator=(const SceneBusyHold&) = delete;

private:
    SceneBusyState& state_;
    bool quiet_;
};
