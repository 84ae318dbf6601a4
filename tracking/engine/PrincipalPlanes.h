#pragma once

// The three dominant, roughly perpendicular planes of a scan (floor, walls,
// table tops), the principal frame they span and the scene's bounding box in
// that frame.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <TooN/TooN.h>
#include "imaging/Image.h"
#include <TooN/sim3.h>

class Quince;
class TarnOperator;

namespace engine {

// A plane the primitive detector found in a key frame (scene coordinates).
struct DetectedPlane {
    double unused = 0.0;
    double weight = 0.0;
    TooN::Vector<3, double> point = TooN::Zeros;
    TooN::Vector<3, double> normal = TooN::Zeros;
};

// The primitive detector as the analysis holds it: prepared once per engine,
// then asked for the planes of each key frame.
class PrimitiveDetector {
public:
    virtual ~PrimitiveDetector() = default;
    virtual bool isPrepared() const = 0;
    virtual void prepare(TarnOperator& engine, bool first, bool second) = 0;
    virtual void appendPlanes(int keyFrameIndex, std::vector<DetectedPlane>& out) = 0;
};
using PrimitiveDetectorMaker = std::function<std::shared_ptr<PrimitiveDetector>()>;
// The primitives work installs its maker; without one the analysis refuses.
void installPrimitiveDetectorMaker(PrimitiveDetectorMaker maker);
std::shared_ptr<PrimitiveDetector> makePrimitiveDetector();

// A plane: unit normal and offset (normal . x = d).
struct PlaneRecord {
    TooN::Vector<3, float> normal = TooN::Zeros;
    float offset = 0.0f;
};

struct PrincipalResult {
    std::vector<PlaneRecord> planes;
    TooN::SIM3<double> frame;  // principal coordinates to scene coordinates
};

// Merges the detected planes by weight (25 degrees, 100 mm), chooses up to
// three at least 70 degrees apart, puts the one within 35 degrees of
// `meanCameraY` first, and builds the frame at their intersection. Fewer than
// three give the axis planes and the identity.
PrincipalResult principalPlanesFrom(const std::vector<DetectedPlane>& detected,
                                    const TooN::Vector<3, double>& meanCameraY);

// The coarse (level-4) depth of a key frame that keeps only its working
// (level-1) depth: every eighth pixel of it.
CVD::Image<unsigned short> everyEighthDepthPixel(const CVD::Image<unsigned short>& workingDepth);

// Minimum then maximum; the empty box is (1e10 ... , -1e10 ...).
using Box = std::array<float, 6>;
Box emptyBox();
// Widens `box` by the points of one key frame's level-4 depth (depth of 20 mm
// or more) under (R, t) composed with the key frame's camera-to-scene pose.
void addKeyFrameToBox(Quince& keyFrame, const TooN::Matrix<3, 3, double>& rotation,
                      const TooN::Vector<3, double>& translation, Box& box);

} // namespace engine
