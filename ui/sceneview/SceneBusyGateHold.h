#pragma once

// The engine's busy gate held for a read of the key frames from the GUI
// thread: the engine thread crops, filters and optimises under the same gate,
// and a key-frame list read meanwhile may meet frames being removed.

#include "tracking/engine/SceneBusyState.h"

class SceneBusyGateHold {
public:
    enum Mode { TryOnly, Wait };
    SceneBusyGateHold(SceneBusyState& gate, Mode mode) : gate_(gate)
    {
        if (mode == Wait) {
            gate_.acquire();
            held_ = true;
        } else {
            held_ = gate_.tryAcquire();
        }
    }
    ~SceneBusyGateHold()
    {
        if (held_)
            gate_.release();
    }
    SceneBusyGateHold(const SceneBusyGateHold&) = delete;
    SceneBusyGateHold& operator=(const SceneBusyGateHold&) = delete;
    // False: the engine is at work on the scan; answer as without a scan.
    bool held() const { return held_; }

private:
    SceneBusyState& gate_;
    bool held_ = false;
};
