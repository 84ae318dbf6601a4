#pragma once

// The GNSS fix model of the 3D page reads the fixes of the scan that its
// scene view item shows. The model's folder sits below the scene view, so the
// shell, which knows both, tells the model how to reach an item's scan.
void installGnssFixModelSceneLookup();
