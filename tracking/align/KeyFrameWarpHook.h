#pragma once

// Installs the view warp as the scene's key-frame warp (see
// scene/TrackingHooks.h), which the scene optimisation's point passes use.
// Call once at start-up, next to the other scene hooks.
void installKeyFrameWarp();
