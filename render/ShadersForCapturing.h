#pragma once

#include <memory>

#include "gl/shading/ShaderObject.h"

// The GLSL programs of live capture, every variant compiled and linked when
// the library is built so that no pass compiles while scanning. Members are
// public: passes bind them, select their switches and set their keys through
// the ShaderObject interface. Built on a thread whose current context belongs
// to the share group that uses the programs; nothing changes after that.
struct ShadersForCapturing {
    // Constant keys of the switches.
    enum ConstantKey : int {
        kDepthOnly = 4,
        kUseUniformColor = 8,
        kHaveTangential = 12,
        kPointsFromTextures = 13,
        kFillGapsBlend = 14,
        kMarkBorder = 14,
        kSourceDepthEncoding = 15,
        kTargetDepthEncoding = 16,
        kEightNeighbours = 19,
        kTargetCount = 20,
        kChannelCount = 21,
        kChannel = 21,
        kStoreDiscontinuity = 22,
        kUseScaleImage = 23,
        kClearConflictsBlend = 25,
        kRestrictToBox = 27,
        kFillGapsFusion = 28,
        kClearConflictsVerification = 10,
    };
    // Depth encodings, the values of the two encoding switches.
    enum DepthEncoding : int { kDepthComponent = 0, kNormalizedRed = 1, kFixedPointRgba = 2, kNibblePacked = 3 };

    ShadersForCapturing();
    ~ShadersForCapturing() = default;
    ShadersForCapturing(const ShadersForCapturing&) = delete;
    ShadersForCapturing& operator=(const ShadersForCapturing&) = delete;

    // The process-wide library: built by the first caller, shared afterwards.
    // Built under a lock so that two first callers never build two; when the
    // build throws, the holder stays empty and the next call tries again.
    static std::shared_ptr<ShadersForCapturing> shared();
    // The library the holder keeps now, or null; never builds.
    static std::shared_ptr<ShadersForCapturing> sharedIfBuilt();

    ShaderObject infoAR;
    ShaderObject visAR;
    ShaderObject drawAR;
    ShaderObject fusion;
    ShaderObject fusionVerification;
    ShaderObject fusionTransfer;
    ShaderObject fusionBlendCframe;
    ShaderObject fusionDownsample;
    ShaderObject computeDiscMask;
    ShaderObject radiation;
    ShaderObject maskedBackground;
    ShaderObject planeOverlay;
    ShaderObject relocImages;
    ShaderObject unicolorRecovery;
    ShaderObject computeNormals;
    ShaderObject dilateMask;
    ShaderObject downsampleMask;
    ShaderObject computeDF;
    ShaderObject boxFilter;
    ShaderObject fillColor;
    ShaderObject multiCopy;
    ShaderObject multiCopyTexelFetch;
    ShaderObject affineValueMap;
    ShaderObject extractChannel;

    static constexpr int kProgramCount = 24;
    // The members in construction order.
    ShaderObject* programs(int index);
};

// Registers the further uniform and attribute keys of the capture vocabulary
// on a loaded program (identifiers the program lacks get no location).
void registerCaptureKeys(ShaderObject& program);
