/*
 * Builds and tears down the engine object of one scan and answers small questions about it, such
 * as key-frame counts and levels, append and mark positions, the modified flag and the warning
 * level. The key-frame answers are computed on the spot from the scene the base class owns, so
 * they follow its current contents. The modified flag and its callback have a mutex each; the
 * key-frame queries take no lock here. Construction runs the base first, so the scene is checked
 * before the tracking parts are settled; destruction runs the other way, resetting the scene
 * before the base frees it.
 */
#include "tracking/engine/TarnOperator.h"

#include <algorithm>

#include <mutex>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "core/globals/HostGlobals.h"
#include "core/globals/ProgramVersion.h"
#include "tracking/recording/RawFrameRecorder.h"

namespace {

std::int32_t programVersionNumber()
{
    // appVersionNumberValue reads the number under the version mutex.
    return appVersionNumberValue();
}

} // namespace

// ---------------------------------------------------------------- TarnOperatorUI

TarnOperatorUI::TarnOperatorUI(std::unique_ptr<engine::EngineScene> scene) : scene_(std::move(scene))
{
    // Tests the member, because the parameter was moved from and is null by now.
    if (!scene_)
        GS_RAISE_INTERNAL_ERROR("Engine needs a scene", 101);
}

TarnOperatorUI::~TarnOperatorUI()
{
    // Cleared without the callback mutex, so no other thread may still be using this object. The
    // derived destructor, whose reset needs the scene, has already run.
    modifiedCallback_ = nullptr;
    rawRecorder.reset();
    rawRecorderFileName.clear();
    scene_.reset();
    poseGraphRecords.clear();
}

void TarnOperatorUI::setSceneModified(bool modified)
{
    {
        std::lock_guard<std::mutex> hold(sceneModifiedMutex_);
        sceneModified_ = modified;
    }
    // The flag's mutex is free by now, so the callback may call isSceneModified. It must not set
    // the flag or change the registration: this non-recursive mutex is held during the call, and
    // the thread would wait for itself.
    std::lock_guard<std::mutex> hold(modifiedCallbackMutex_);
    if (modifiedCallback_)
        modifiedCallback_(modified);
}

bool TarnOperatorUI::isSceneModified() const
{
    std::lock_guard<std::mutex> hold(sceneModifiedMutex_);
    return sceneModified_;
}

void TarnOperatorUI::setModifiedCallback(std::function<void(bool)> callback, const void* owner)
{
    std::lock_guard<std::mutex> hold(modifiedCallbackMutex_);
    modifiedCallback_ = std::move(callback);
    modifiedCallbackOwner_ = owner;
}

void TarnOperatorUI::clearModifiedCallback(const void* owner)
{
    // Waits for a callback in progress, so once this returns the removed listener is no longer
    // running. A listener registered without an owner has a null tag and is removed by passing
    // null.
    std::lock_guard<std::mutex> hold(modifiedCallbackMutex_);
    if (modifiedCallbackOwner_ != owner)
        return;
    modifiedCallback_ = nullptr;
    modifiedCallbackOwner_ = nullptr;
}

// ---------------------------------------------------------------- TarnOperator

TarnOperator::TarnOperator() : TarnOperator(engine::makeEngineScene(), engine::makeTrackingParts()) {}

// A null scene throws in the base constructor, before the members are built. The camera cache gets
// a null pointer when the globals are not initialised yet, and null parts are replaced by the
// uninstalled set.
TarnOperator::TarnOperator(std::unique_ptr<engine::EngineScene> scene, std::unique_ptr<engine::TrackingParts> parts)
    : TarnOperatorUI(std::move(scene)),
      cameraHelperCache(GSGlobals::instance().isInitialised() ? &GSGlobals::instance().engineCameras() : nullptr),
      parts_(parts ? std::move(parts) : engine::makeUninstalledTrackingParts())
{
    Tlog::line() << "TarnOperator Ctor." << std::endl;
    scene_->setProgramVersion(programVersionNumber());
}

TarnOperator::~TarnOperator()
{
    Tlog::line() << "TarnOperator Dtor." << std::endl;
    // Hold the scene for the reset without announcing "busy" to anyone.
    busyState_.acquire();
    // An exception leaving a destructor would end the program, so a failed reset is logged and the
    // remaining releases still run.
    try {
        resetSceneImpl(true, false);
    } catch (const std::exception& e) {
        Tlog::line().markError() << "TarnOperator Dtor: scene reset failed: " << e.what() << std::endl;
    }
    busyState_.release();
    sceneHelpers.reset();
    photoPath.clear();
    externalPoseSource.reset();
}

int TarnOperator::numQuinces() const { return scene_->quinceCount(); }

bool TarnOperator::hasAppendix() const
{
    const int start = scene_->appendStartIndex();
    // With 10 key frames, a start of 7 gives true; 10 (nothing appended yet) and -1 give false.
    return start >= 0 && start < scene_->quinceCount();
}

bool TarnOperator::hasQuincesAfterMark() const { return scene_->markIndex() < scene_->quinceCount(); }

// Has no lower bound: a start index of -1 gives true here but false in hasAppendix, so the two are
// not interchangeable.
bool TarnOperator::hasQuincesAfterAppendStart() const { return scene_->appendStartIndex() < scene_->quinceCount(); }

int TarnOperator::setMarkToEnd()
{
    const int count = scene_->quinceCount();
    // The mark is one past the last key frame, so hasQuincesAfterMark is false until another is
    // added.
    scene_->setMarkIndex(count);
    return count;
}

void TarnOperator::setVisionGyroEnabled(bool enabled)
{
    visionGyroEnabled = enabled;
    // Only switching off clears the gyro's state; switching on leaves the parts untouched.
    if (!enabled)
        parts_->clearVisionGyro();
}

bool TarnOperator::hasQuinces() const { return scene_->quinceCount() > 0; }

void* TarnOperator::sceneMeshRecord() { return scene_->meshRecord(); }

void TarnOperator::loadScaleBarDefinitions(const std::string& text) { scene_->loadScaleBarDefinitions(text); }

float TarnOperator::warningLevel() const
{
    if (trackingMode() != TrackingMode::Tracking)
        return 0.0f;
    return static_cast<float>(motionWarningProduct(trackingQuality, pixelMovementSmoothed));
}

// The user interface's tracking state is the stair-case verdict.
int TarnOperator::trackingState() const { return stairCaseStatus(); }


void TarnOperator::releaseQuinceGlObjects()
{
    for (int i = 0; i < scene_->quinceCount(); ++i)
        scene_->releaseGlObjects(i);
}

void TarnOperator::keepFramePyramids()
{
    // The previous-frame slots share the current frame's level images: no
    // pixels move, and the next preparation writes fresh buffers for the
    // current frame wherever a level is shared.
    for (int l = 0; l < PyramidResources::kLevels; ++l) {
        pyramids.greyLevels2[l] = pyramids.greyLevels[l];
        pyramids.depthLevels2[l] = pyramids.depthLevels[l];
        pyramids.greyGradientLevels2[l] = pyramids.greyGradientLevels[l];
        pyramids.depthGradientLevels2[l] = pyramids.depthGradientLevels[l];
        pyramids.flagLevels2[l] = pyramids.flagLevels[l];
        pyramids.packedDGMLevels2[l] = pyramids.packedDGMLevels[l];
        pyramids.packedGGLevels2[l] = pyramids.packedGGLevels[l];
    }
    // These values go along with the levels, so that the previous-frame slots describe one and the
    // same frame.
    pyramids.invalidCount2 = pyramids.invalidCount;
    pyramids.focusDepth2 = pyramids.focusDepth;
    pyramids.frameStats2 = pyramids.frameStats;
}

// ---------------------------------------------------------------- accessors

int TarnOperator::indexOfQuince(const Quince* quince) const
{
    // Compares addresses, not contents: a copy of a key frame, or null, gives -1.
    for (int i = 0; i < scene_->quinceCount(); ++i)
        if (&scene_->quinceAt(i) == quince)
            return i;
    return -1;
}

bool TarnOperator::hasControlTargetTransform() const { return scene_->hasControlTargetTransform(); }

bool TarnOperator::hasPickedPlanes() const
{
    for (int i = 0; i < scene_->quinceCount(); ++i)
        if (!scene_->quinceAt(i).mPlanes.empty())
            return true;
    return false;
}

bool TarnOperator::haveAprilTagsFromScanning() const
{
    for (int i = 0; i < scene_->quinceCount(); ++i)
        if (!scene_->quinceAt(i).mScanningAprilTags.empty())
            return true;
    return false;
}

// Has no level 0, unlike the two counts below: 0 to 99 key frames give 1, and 100 gives 2.
int TarnOperator::quinceCountLevel100() const { return numQuinces() < 100 ? 1 : 2; }

int TarnOperator::levelForValue(int value)
{
    // Values up to 18, negatives included, give 1; 19 to 55 give 2; 56 and above give 3.
    if (value >= 56)
        return 3;
    return value < 19 ? 1 : 2;
}

int TarnOperator::quinceCountLevel150() const
{
    const int n = numQuinces();
    // 39 key frames give 0, 40 and 149 give 1, 150 gives 2.
    return n <= 39 ? 0 : (n < 150 ? 1 : 2);
}

int TarnOperator::quinceCountLevel40() const
{
    const int n = numQuinces();
    // 6 key frames give 0, 7 and 39 give 1, 40 gives 2.
    return n <= 6 ? 0 : (n < 40 ? 1 : 2);
}

TooN::SIM3<double> TarnOperator::volumeCentrePose() const
{
    TooN::Vector<3, double> t = volumePose.get_translation();
    // The half edge is added to the translation unrotated, so the offset runs along the axes of
    // the frame the pose maps into. A size of 3001 adds 1500.5 to each coordinate; the double
    // factor keeps the half.
    for (int i = 0; i < 3; ++i)
        t[i] += 0.5 * volumeSize;
    return TooN::SIM3<double>(volumePose.get_rotation(), t, 1.0);
}

void TarnOperator::resetUserCoordinateSystem() { scene_->resetUserCoordinateSystem(); }

bool TarnOperator::fitUserCoordinatePlane(const std::vector<TooN::Vector<3, float>>& samples, int axis, bool primary,
                                          std::vector<TooN::Vector<3, float>>& inliers)
{
    return scene_->fitUserCoordinatePlane(samples, axis, primary, inliers);
}
