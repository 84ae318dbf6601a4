#include "tracking/engine/KeyFrameRederivation.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "capture/FrameRecords.h"
#include "core/globals/GSGlobals.h"
#include "imaging/kernels/FramePyramids.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/TrackingHooks.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "tracking/engine/DepthPreprocessing.h"
#include "tracking/engine/KeyFrameWork.h"

namespace engine {
namespace {

constexpr int kMissingInputsLine = 41;
constexpr int kNoGreyLine = 55;

bool hasPixels(CVD::ImageRef size) { return size.x > 0 && size.y > 0; }

// Whether the key frame keeps packed pyramids from the camera image's size
// (level 1) on, the finest level the scene optimisation aligns at. Key frames
// read from a scan file keep none; key frames made during tracking start where
// the frames they are made from start: one level coarser on frames larger
// than about 320 x 240, at level 1 on those.
bool keyFrameKeepsPackedPyramidsFromLevelOne(const Quince& keyFrame)
{
    return hasPixels(keyFrame.mPackedDgm[1].size());
}

// The grey pyramid from the key frame's colour, or from its stored level-1
// intensity when it keeps no colour of the depth's size.
void buildGreyLevels(Quince& keyFrame, PyramidResources& work, BufferAllocator* allocator)
{
    const CVD::ImageRef size = keyFrame.mDepth.size();
    const bool equalise = keyFrame.mSensorProperties->equaliseIntensity();
    if (keyFrame.mColor.size() == size) {
        CVD::buildGreyPyramidFromColour(work, keyFrame.mColor, 1, allocator, equalise, false, true);
        return;
    }
    const CVD::Image<unsigned short>& grey = keyFrame.mIntensityPyramid[1];
    if (grey.size() != size)
        GS_RAISE_INTERNAL_ERROR("Key frame keeps neither colour nor intensity of its depth's size", kNoGreyLine);
    // The build may resize the key frame's own levels: work from a copy.
    CVD::Image<unsigned short> copy(size);
    std::copy(grey.data(), grey.data() + std::size_t(size.x) * size.y, copy.data());
    CVD::buildGreyPyramid(work, copy, 1, allocator, equalise, false, true);
}

// The live key frames use 8 levels; a small camera stops earlier, at the
// first level whose finer neighbour is too small to make a coarser one of.
int derivedLevelCount(CVD::ImageRef levelOne)
{
    int count = 2;
    for (CVD::ImageRef finer = levelOne; count < 8 && finer.x >= 4 && finer.y >= 4; ++count)
        finer = CVD::ImageRef(finer.x / 2, finer.y / 2);
    return count;
}

// A scan file keeps no frame analysis: a key frame read from one carries the
// never-analysed score (score 99999.9, all depth missing) until its images are
// derived with the analysis. The pose solve weighs each pair by the key
// frames' scores, so such a key frame must not keep it.
bool keyFrameLacksAnalysis(const Quince& keyFrame) { return keyFrame.mScore == KeyFrameScore{}; }

} // namespace

namespace {

// With `framePyramids`, `work` also gets the frame pyramids' own gradients,
// flags and packed texels, as for a frame; the key frame's images are made
// from its grey and depth levels alone. With `finestLevelOnly` only the
// camera-size level is made (Quince::DerivedImageInputs::finestLevelOnly).
float deriveKeyFrameImages(Quince& keyFrame, PyramidResources& work, bool preprocess, float maxInvalidFraction,
                           bool framePyramids, bool finestLevelOnly = false)
{
    if (!keyFrame.mSensorProperties || !keyFrame.mSourceCameraHelper || !keyFrame.mCamera ||
        !keyFrame.mSourceCamera || !hasPixels(keyFrame.mDepth.size()))
        GS_RAISE_INTERNAL_ERROR("Key frame lacks the depth, cameras or sensor to re-derive its images",
                                kMissingInputsLine);
    GSGlobals& globals = GSGlobals::instance();
    BufferAllocator* allocator = globals.defaultBufferAllocator();
    // No pool: the edit runs on the engine thread, which need not own one.
    ThreadPool* const pool = nullptr;

    buildGreyLevels(keyFrame, work, allocator);
    float meanDepth = 0.0f;
    CVD::rebuildDepthPyramid(work, keyFrame.mDepth, 1, allocator, &meanDepth, false, false, 1, pool);
    if (framePyramids)
        CVD::buildPyramids(work, allocator, pool);

    KeyFrameScore score = keyFrame.mScore;
    float invalidFraction = 0.0f;
    if (preprocess) {
        // The same analysis as a live frame's, on level 2 of the pyramids.
        const unsigned char notEqualised = 1;
        FrameDepthStats analysis;
        preprocessDepthFrame(work.greyLevels[2], work.depthLevels[2], work.invalidFraction[2], work.focusDepth,
                             DepthPreprocessingParams(), *keyFrame.mSourceCameraHelper, 2, 6, pool, 2, allocator,
                             analysis, keyFrame.mSensorProperties.get(), nullptr, -1, &notEqualised, nullptr);
        invalidFraction = analysis.invalidDepthFraction;
        if (invalidFraction > maxInvalidFraction)
            return invalidFraction;  // too little depth left: the caller drops the key frame
        score = analysis;
    }

    Quince::DerivedImageInputs in;
    in.intensity = work.greyLevels.data();
    in.depth = work.depthLevels.data();
    in.depthOfRecord = &work.depthLevels[1];
    in.levelCount = derivedLevelCount(keyFrame.mDepth.size());
    in.finestLevelOnly = finestLevelOnly;
    keyFrame.buildDerivedImages(in, keyFrame.mPose, keyFrame.mCamera, keyFrame.mSourceCameraHelper,
                                keyFrame.mSourceCamera, score, *allocator, keyFrame.mSensorProperties, pool);
    return invalidFraction;
}

} // namespace

float rederiveKeyFrameImages(Quince& keyFrame, PyramidResources& work, bool preprocess, float maxInvalidFraction)
{
    return deriveKeyFrameImages(keyFrame, work, preprocess, maxInvalidFraction, true);
}

void rederiveKeyFrameImagesInOwnWorkspace(Quince& keyFrame, PyramidResources& work)
{
    deriveKeyFrameImages(keyFrame, work, false, 1.0f, false);
}

void deriveCameraSizeLevel(Quince& keyFrame, PyramidResources& work)
{
    deriveKeyFrameImages(keyFrame, work, false, 1.0f, false, true);
}

// What rederiveKeyFrameImages needs besides the depth: the cameras, the
// sensor and a grey image of the depth's size (a scan file may hold no colour).
bool keyFrameImagesDerivable(const Quince& keyFrame)
{
    const CVD::ImageRef size = keyFrame.mDepth.size();
    return keyFrame.mSensorProperties && keyFrame.mSourceCameraHelper && keyFrame.mCamera &&
           keyFrame.mSourceCamera && (keyFrame.mColor.size() == size || keyFrame.mIntensityPyramid[1].size() == size);
}

int rederiveKeyFramesWithoutPyramids(Scene& scene, PyramidResources& work, std::vector<int>* levelOneGivenBack,
                                     std::size_t keepLevelOneBytes)
{
    std::vector<Quince*> candidates;
    int notDerivable = 0;
    for (Quince* keyFrame : scene.mQuinces) {
        // Key frames made from observations alone have no depth to derive from.
        if (keyFrameKeepsPackedPyramidsFromLevelOne(*keyFrame) || !hasPixels(keyFrame->mDepth.size()))
            continue;
        if (!keyFrameImagesDerivable(*keyFrame)) {
            ++notDerivable;
            continue;
        }
        candidates.push_back(keyFrame);
    }
    // Side by side, each thread with a pyramid workspace of its own; the last
    // key frame on the calling thread with the caller's workspace, which so
    // ends as a serial run leaves it. The depth stays as it was read: the
    // analysis runs only for key frames that have none (those read from a
    // scan file) and, with no limit on missing depth, never drops one.
    std::vector<std::string> refusals(candidates.size());
    // Which candidates give their level 1 back after the derivation (1) or
    // only its mask (2), decided before the derivations run side by side.
    std::vector<unsigned char> giveBack(candidates.size(), 0);
    if (levelOneGivenBack != nullptr) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Quince& keyFrame = *candidates[i];
            if (!trackingLeavesOutLevelOne(keyFrame) || !keyFrame.mCamera)
                continue;
            // The level's size as the derivation makes it: half the key frame's camera.
            const CVD::ImageRef size(keyFrame.mCamera->size.x / 2, keyFrame.mCamera->size.y / 2);
            const std::size_t bytes = static_cast<std::size_t>(std::max(size.x, 0)) *
                                      static_cast<std::size_t>(std::max(size.y, 0)) *
                                      (sizeof(*keyFrame.mPackedDgm[1].data()) + sizeof(*keyFrame.mPackedGg[1].data()));
            const bool keep = bytes <= keepLevelOneBytes - kept;
            kept += keep ? bytes : 0;
            giveBack[i] = keep ? 2 : 1;
        }
    }
    const auto derive = [&](std::size_t i, PyramidResources& resources, bool ownWorkspace) {
        try {
            const bool analyse = keyFrameLacksAnalysis(*candidates[i]);
            if (ownWorkspace && !analyse)
                rederiveKeyFrameImagesInOwnWorkspace(*candidates[i], resources);
            else
                rederiveKeyFrameImages(*candidates[i], resources, analyse, 1.0f);
            if (giveBack[i] == 1)
                candidates[i]->releaseLevelImages(1);
            else if (giveBack[i] == 2)
                candidates[i]->mMaskPyramid[1].assignShared(nullptr);
        } catch (const GSInternalException& e) {
            refusals[i] = e.what();
            if (refusals[i].empty())
                refusals[i] = "refused";
        }
    };
    if (!candidates.empty()) {
        const std::size_t before = candidates.size() - 1;
        const int threads = keyFrameWorkThreads(before);
        std::vector<std::unique_ptr<PyramidResources>> workspaces;
        for (int t = 0; t < threads; ++t)
            workspaces.push_back(std::make_unique<PyramidResources>());
        runKeyFrameWork(
            before, threads,
            [&](std::size_t i, int slot) { derive(i, *workspaces[static_cast<std::size_t>(slot)], true); },
            [](std::size_t) { return true; });
        derive(before, work, false);
    }
    int derived = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (refusals[i].empty()) {
            ++derived;
            if (giveBack[i] == 1)
                levelOneGivenBack->push_back(scene.indexOfQuince(candidates[i]));
            continue;
        }
        // One key frame the derivation refuses keeps the run going without its dense term.
        Tlog::line().markError() << "Key frame " << scene.indexOfQuince(candidates[i])
                                 << ": its images cannot be derived: " << refusals[i] << std::endl;
        ++notDerivable;
    }
    if (notDerivable > 0)
        Tlog::line() << notDerivable << " key frames without pyramids lack the colour, cameras or sensor to derive"
                     << " them: they take no dense alignment" << std::endl;
    return derived;
}

bool trackingLeavesOutLevelOne(const Quince& keyFrame)
{
    return hasPixels(keyFrame.mDepth.size()) && ProcessedRGBDImage::preparedFirstLevel(keyFrame.mDepth.size()) > 1;
}

std::size_t packedLevelOneBytes(const Quince& keyFrame)
{
    const auto bytes = [](const auto& image) {
        return static_cast<std::size_t>(std::max(image.size().x, 0)) *
               static_cast<std::size_t>(std::max(image.size().y, 0)) * sizeof(*image.data());
    };
    return bytes(keyFrame.mPackedDgm[1]) + bytes(keyFrame.mPackedGg[1]);
}

std::vector<int> releaseLevelOneTrackingLeavesOut(Scene& scene, std::size_t keepBytes)
{
    std::vector<int> released;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < scene.mQuinces.size(); ++k) {
        Quince& keyFrame = *scene.mQuinces[k];
        if (!keyFrameKeepsPackedPyramidsFromLevelOne(keyFrame) || !trackingLeavesOutLevelOne(keyFrame) ||
            !keyFrameImagesDerivable(keyFrame))
            continue;
        const std::size_t bytes = packedLevelOneBytes(keyFrame);
        if (bytes <= keepBytes - kept) {
            // The level's mask is read only by its derivation and packing.
            kept += bytes;
            keyFrame.mMaskPyramid[1].assignShared(nullptr);
            continue;
        }
        keyFrame.releaseLevelImages(1);
        released.push_back(static_cast<int>(k));
    }
    return released;
}

void installKeyFrameRederivation() { scene_hooks::setRederiveKeyFrameImages(&rederiveKeyFrameImages); }

} // namespace engine
