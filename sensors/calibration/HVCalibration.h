#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/ImuIntrinsics.h"
#include "imaging/Image.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/calibration/CalibrationInputRecord.h"
#include "sensors/ComponentTransformTable.h"
#include "sensors/calibration/DepthCorrectionData.h"
#include "sensors/calibration/DepthUndistortionData.h"
#include "sensors/RigidTransform.h"

class BasicCameraHelper;
namespace cameraDrivers {
struct CalibrationParameters;
}

// One camera of the sensor as a calibration describes it.
struct CalibrationComponent {
    using ViewEntry8 = std::array<std::uint32_t, 2>;
    using ViewEntry12 = std::array<std::uint32_t, 3>;

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::vector<ViewEntry12>> viewLists12;
    std::vector<CVD::Image<unsigned char>> viewImages;
    std::vector<std::vector<ViewEntry8>> viewLists8;
    std::vector<float> viewValues;
    // fx, fy, cx, cy, k1, k2, k3, p1, p2 (at most nine) in pixels of width x height.
    std::vector<float> intrinsics;
    std::int32_t componentValue = 0;
    std::vector<RigidTransform> viewPoses;
    // The driver's width before the component was rescaled.
    std::int32_t nativeWidth = 0;
    bool enabled = true;

    // Identity rotation, zero translation, the intrinsics from fx on (the
    // others 0), width and height.
    void toCalibrationParameters(cameraDrivers::CalibrationParameters& out) const;
};

// The stereo calibration between the colour and the depth camera.
struct StereoCalibration {
    std::vector<float> firstIntrinsics;
    std::vector<float> secondIntrinsics;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::vector<CalibrationComponent::ViewEntry12>> firstViewLists12;
    std::vector<std::vector<CalibrationComponent::ViewEntry12>> secondViewLists12;
    std::vector<CVD::Image<unsigned char>> firstViewImages;
    std::vector<CVD::Image<unsigned char>> secondViewImages;
    std::vector<std::vector<CalibrationComponent::ViewEntry8>> firstViewLists8;
    std::vector<std::vector<CalibrationComponent::ViewEntry8>> secondViewLists8;
    std::uint32_t stereoValue = 0;
    // The colour-to-depth extrinsic.
    std::array<double, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> translation{};
    bool enabled = true;
};

// The camera cache of a calibration. Copying a calibration copies the cache's
// two lists of shared pointers; the copy consults the same engine cameras.
class CalibrationCameraCache : public CameraHelperCache {
public:
    explicit CalibrationCameraCache(const EngineCameraSource* engineCameras = nullptr);
    CalibrationCameraCache(const CalibrationCameraCache& other);
    // Takes the lists and the switch; keeps its own engine source.
    CalibrationCameraCache& operator=(const CalibrationCameraCache& other);

private:
    const EngineCameraSource* engineCameras_;
};

// A sensor's calibration, organised in eight numbered components:
//   0 "Mono RGB", 1 "Mono Primary IR", 2 "Mono Secondary IR" and
//   5 "Mono Second Visible" in `components`; 3 "Stereo RGB-to-Depth" in
//   `stereo`; 4 "Depth" in `oldStyleCorrections`; 6 "Depth Correction Params
//   (2020)" in `depthCorrectionParams`; 7 "Depth Undistortion (2020)" in
//   `undistortion`.
// Held by shared pointer and copied whole when one calibration is derived from
// another. No lock: filled on one thread before capture starts; afterwards the
// capture thread alone changes its working state.
class HVCalibration {
public:
    using DepthUndistortionData = ::DepthUndistortionData;
    static constexpr int kComponents = 8;

    // Every field at its default. The camera cache consults the engine's
    // current cameras through `engineCameras` when one is given.
    explicit HVCalibration(const EngineCameraSource* engineCameras = nullptr);

    // Returns the components, stereo, depth corrections, border fractions,
    // sensor, file path and input texts to their defaults and empties the
    // camera cache; keeps the motion intrinsics, the transform table, the
    // override components, the input records, the helpers and the stage switch.
    void reset();

    // Reads a calibration-input section (magic, optional name part, records
    // up to the end of the stream) into inputName, inputValue and
    // inputRecords, emptying them and the camera cache first. False for a
    // short or foreign section, an out-of-range name part, no record at all,
    // or a record cut short (the records before it stay). The refused variant
    // raises an internal error.
    bool loadCalibrationInput(std::istream& in);

    // Assembly. Takes a driver camera into component i, rescaled to twice the
    // reference width of its size (calibrationReferenceSize); invalid
    // parameters change nothing.
    void setComponentFromIntrinsics(const cameraDrivers::CalibrationParameters& parameters, int component);
    // Makes component `target` a distortion-free copy of component `source`
    // (its linear approximation) with the focal lengths divided by `factor`;
    // the old target goes to overrideComponents. An absent or unusable source
    // is an internal error and changes nothing.
    void copyComponentScaled(int source, int target, float factor);
    // Takes components 0, 5, 1 and 2 that are missing or disabled here, and
    // an identity or disabled stereo, from `other`, and enables them.
    void fillMissingComponentsFrom(const HVCalibration& other);
    // Copies one component (0 ... 7) from `other`; a mono component keeps its
    // own native width unless `takeNativeWidth`.
    void copyComponent(int component, const HVCalibration& other, bool takeNativeWidth);
    // Copies every off-diagonal entry of `driverTransforms` whose entry here
    // is not known.
    void fillMissingTransforms(const ComponentTransformTable& driverTransforms);
    // Rebuilds componentHelpers, overrideHelpers and scaledHelpers.
    void buildComponentCameras();
    // The helper of a component's camera with fx and fy multiplied by
    // `focalScale`; null without intrinsics or size.
    static std::shared_ptr<BasicCameraHelper> buildComponentCamera(const CalibrationComponent& component,
                                                                  double focalScale);
    // "PARAMS: " and the lines of components 0, 5, 1 and 2.
    void logParams() const;
    // A verbose line: caption, size and intrinsics of component 0 ... 7.
    void logComponent(int component, const std::string& caption) const;

    // Whether component 0 ... 7 is present and usable; false for any other.
    bool hasComponent(int component) const;
    bool hasDepthCorrection() const;
    bool has2020DepthCorrection() const;

    // Writes a mono component's intrinsics and size into `out` (rotation and
    // translation untouched); the override component when asked for and it
    // has intrinsics and a size. True for a present mono component and for the
    // stereo (leaving `out` alone); false for the others.
    bool getComponentIntrinsics(int component, cameraDrivers::CalibrationParameters& out, bool useOverride) const;

    // Stream type -> component number: 2 -> 0, 3 -> 5, 4 -> 1, 5 -> 2,
    // 6 -> 8 (a number no component has). Others: internal error.
    static int componentIndexForStream(int streamType);
    // Stream type -> index into `transforms`: 2 -> 2, 3 -> 3, 4 -> 5, 5 -> 6,
    // 6 -> 7 (an index outside the table). Others: internal error.
    static int transformIndexForStream(int streamType);
    // The stream's component when it has intrinsics and a size, else
    // component 1 when that has, else an internal error.
    int validComponentIndex(int streamType) const;

    // Logs the change, then sets the use flag of the component (4, 6 and 7
    // share depthCorrectionEnabled); other numbers change nothing.
    void setComponentEnabled(int component, bool enabled);

    // Helpers of `componentHelpers` / `overrideHelpers`; an index outside
    // 0 ... 7 is an internal error.
    std::shared_ptr<BasicCameraHelper> componentCameraHelper(int component) const;
    std::shared_ptr<BasicCameraHelper> overrideCameraHelper(int component) const;

    // The transform from stream index a's coordinates into b's: the entry
    // itself when known, else the shortest chain of known entries (ties to
    // the chain whose indexes come first), composed along the chain. Without
    // a chain the path is empty and `out` keeps its value.
    static ComponentTransformPath relativeTransform(const ComponentTransformTable& table, int a, int b,
                                                   RigidTransform& out);
    // Stores the colour-to-depth extrinsic in the stereo calibration and as
    // table entries [2][5] and [5][2]. Always true.
    bool setRgbToDepthTransform(const std::array<double, 9>& rotation, const std::array<double, 3>& translation);

    // The largest reference depth of the old-style corrections; 0 without any.
    float maxReferenceDepth() const;
    // Sorts the old-style corrections by decreasing reference depth (logged
    // at the verbose level).
    void sortOldStyleDepthCorrections();
    // Brings every old-style working map to `size`: shares the source map
    // when it has that size, keeps a map already prepared for it, resamples
    // otherwise.
    void prepareOldStyleMaps(CVD::ImageRef size);

    ImuIntrinsics accelIntrinsics;
    ImuIntrinsics gyroIntrinsics;
    ComponentTransformTable transforms;
    std::array<CalibrationComponent, kComponents> components;
    // The components as they were before a rescaled copy replaced them.
    std::array<CalibrationComponent, kComponents> overrideComponents;
    StereoCalibration stereo;
    // Sorted by decreasing reference depth after loading.
    std::vector<OldStyleDepthCorrection> oldStyleCorrections;
    DepthUndistortionData undistortion;
    DepthCorrectionParams depthCorrectionParams;
    std::vector<CalibrationInputRecord> inputRecords;
    std::array<std::shared_ptr<BasicCameraHelper>, kComponents> componentHelpers;
    std::array<std::shared_ptr<BasicCameraHelper>, kComponents> overrideHelpers;
    // The helpers the engine uses: componentHelpers, except entry 0 rebuilt
    // with the 2020 focal-length factor when that is not 1.
    std::array<std::shared_ptr<BasicCameraHelper>, kComponents> scaledHelpers;
    CalibrationCameraCache cameraCache;
    // Helper of the depth camera at the frame width, kept by the per-frame
    // correction.
    std::shared_ptr<BasicCameraHelper> correctionCamera;
    std::string inputName;
    double inputValue = 0.0;
    std::string calibrationNote;
    // Capture stage of the depth correction: false = on the raw depth inside
    // the registering post-grab processor, true = after post-grab processing.
    bool depthCorrectionSwitch = false;
    // Use flag of components 4, 6 and 7 together.
    bool depthCorrectionEnabled = true;
    float depthBorderCornerFraction = 0.0f;
    float depthBorderBandFraction = 0.0f;
    std::int32_t sensorUid = -1;
    std::string filePath;

private:
    bool hasMonoComponent(int component) const;
    bool stereoIsIdentity() const;
};

// "Mono RGB", "Mono Primary IR", ... for 0 ... 7; "Unknown component" otherwise.
std::string calibrationComponentName(int component);
