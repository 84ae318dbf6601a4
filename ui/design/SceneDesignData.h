#pragma once

#include <string>

#include <TooN/se3.h>

// The design model aligned to a scan: whether an alignment is present and the
// design's pose in scan coordinates.
struct SceneDesignData {
    bool hasAlignment = false;
    TooN::SE3<double> alignmentPose;
    // Folder of the design-comparison cache files; empty when the scan has none.
    std::string cacheFolder;
};
