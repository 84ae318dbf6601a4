#pragma once

#include "imaging/ImageRef.h"

// The fusion targets of a new key frame: RGBA8 fusion depth ("RGBA Fusion
// Depth for kf") and RGB8 fusion information ("Fusion info texture for kf"),
// nearest filtering with edge clamp, no data. Needs a current GL context.
void createKeyFrameFusionTextures(CVD::ImageRef size, unsigned& depthName, unsigned& infoName);
