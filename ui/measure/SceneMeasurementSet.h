#pragma once

#include <memory>
#include <vector>

// A point-to-point measurement of a scan. Its geometry and display state
// arrive with the measurement tools; the scan only holds and hands them on.
struct SceneMeasurementPointToPoint {};

// The point-to-point measurements of a scan: the one being placed, the
// finished ones, and which of them is selected (-1 = none).
struct SceneMeasurementSet {
    SceneMeasurementPointToPoint inProgress;
    std::vector<std::shared_ptr<SceneMeasurementPointToPoint>> measurements;
    int selectedIndex = -1;
};
