#pragma once

#include "render/GLSceneHelpers.h"

class Quince;

// A key frame's fusion texture names as the GL passes take them: the level-0
// fused pair and packed depth, the per-level depth, information and normals
// names. The passes fill names in place; storing the record back hands the
// new names to the key frame, which owns and releases them.
KeyFrameGlTextures keyFrameGlTexturesOf(const Quince& keyFrame);
void storeKeyFrameGlTextures(Quince& keyFrame, const KeyFrameGlTextures& textures);
