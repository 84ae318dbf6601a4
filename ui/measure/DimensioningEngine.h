#pragma once

// Box dimensioning state of a scan. It lives and dies with the scan; the
// dimensioning itself arrives with the measurement tools.
class DimensioningEngine {
public:
    DimensioningEngine() = default;
};
