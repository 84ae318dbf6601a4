/*
 * Copies a key frame's GL texture names into a plain record and back. A caller takes the record,
 * lets a pass replace names in it and stores it; until then the key frame still holds its old
 * names. Both directions follow one index rule: levels from 1 up match one to one, while
 * normals[0] stands for the separate level-0 normals name.
 */
#include "gl/transfer/KeyFrameTextureRecord.h"

#include <algorithm>

#include "scene/Quince.h"
#include "sensors/SensorProperties.h"

KeyFrameGlTextures keyFrameGlTexturesOf(const Quince& keyFrame)
{
    KeyFrameGlTextures textures;
    textures.fusedDepth = keyFrame.mFusedDepthTexnum;
    textures.packedDepthLevel0 = keyFrame.mFusedDepthTexnumPacked;
    textures.fusionInfo = keyFrame.mFusionInfoTexnum;
    // Level 0 of depth and information is the fused pair itself; level 0 of
    // the normals is the key frame's own normals texture.
    for (int level = 1; level < KeyFrameGlTextures::kLevels; ++level) {
        const auto k = static_cast<std::size_t>(level);
        textures.depthLevels[k] = keyFrame.mFusedDepthLevelTexnums[k];
        textures.infoLevels[k] = keyFrame.mFusionInfoLevelTexnums[k];
        textures.normals[k] = keyFrame.mNormalsLevelTexnums[k];
    }
    textures.normals[0] = keyFrame.mNormalsTexnum;
    // Without sensor properties, or with a negative limit, this is 0. Storing the record does not
    // write it back.
    textures.sensorMaxDepth =
        keyFrame.mSensorProperties ? float(std::max(0, keyFrame.mSensorProperties->maxFusedDepthMm())) : 0.0f;
    return textures;
}

void storeKeyFrameGlTextures(Quince& keyFrame, const KeyFrameGlTextures& textures)
{
    keyFrame.mFusedDepthTexnum = textures.fusedDepth;
    keyFrame.mFusedDepthTexnumPacked = textures.packedDepthLevel0;
    keyFrame.mFusionInfoTexnum = textures.fusionInfo;
    for (int level = 1; level < KeyFrameGlTextures::kLevels; ++level) {
        const auto k = static_cast<std::size_t>(level);
        keyFrame.mFusedDepthLevelTexnums[k] = textures.depthLevels[k];
        keyFrame.mFusionInfoLevelTexnums[k] = textures.infoLevels[k];
        keyFrame.mNormalsLevelTexnums[k] = textures.normals[k];
    }
    keyFrame.mNormalsTexnum = textures.normals[0];
}
