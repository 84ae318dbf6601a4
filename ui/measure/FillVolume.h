#pragma once

// Fill-volume measurement state of a scan. It lives and dies with the scan;
// the volume computation arrives with the measurement tools.
class FillVolume {
public:
    FillVolume() = default;
};
