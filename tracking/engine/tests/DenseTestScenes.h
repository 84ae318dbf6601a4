#pragma once

// Scenes for the tests of the dense terms: the builder's room with realistic
// depth noise, its key frames derived as a live scan keeps them, and seeded
// pose displacements.

#include <algorithm>
#include <cmath>
#include <random>

#include <TooN/so3.h>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"

namespace dense_test_scenes {

// The frame analysis gives a live key frame its mean grey; the alignment
// drops the photometric term for a key frame whose mean grey is outside its
// range (the builder leaves it 0).
inline void setMeanGreyFromColour(Quince& q)
{
    double sum = 0.0;
    const std::size_t pixels = static_cast<std::size_t>(q.mColor.size().x) * q.mColor.size().y;
    for (std::size_t i = 0; i < pixels; ++i) {
        const CVD::Rgb<unsigned char> c = q.mColor.data()[i];
        sum += (c.red + c.green + c.blue) / 3.0;
    }
    q.mScore.meanIntensity = pixels == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(pixels));
}

// The builder's room, key frame 0 held, with packed pyramids as a live scan
// keeps them.
inline void buildRoom(Scene& scene, int keyFrames, CVD::ImageRef cameraSize, synthetic::NoiseLevel noise)
{
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = keyFrames;
    options.frameStep = 4;
    options.cameraSize = cameraSize;
    options.noise = noise;
    testsupport::buildSyntheticScene(scene, options);
    PyramidResources work;
    for (Quince* q : scene.mQuinces) {
        setMeanGreyFromColour(*q);
        engine::rederiveKeyFrameImages(*q, work, false, 1.0f);
    }
}

inline void buildNoisyRoom(Scene& scene, int keyFrames, CVD::ImageRef cameraSize = CVD::ImageRef(640, 480))
{
    buildRoom(scene, keyFrames, cameraSize, synthetic::NoiseLevel::Realistic);
}

// The synthetic renderer lights its rooms dimly (mean grey about 60); a
// colour camera's automatic exposure would bring such a view to mid grey.
// This one settles on the first key frame and then holds its gain for the
// scan, as exposure is held while scanning: every key frame's colour is scaled
// (clipping at white) and its images derived again.
inline void exposeLikeACamera(Scene& scene, double targetGrey = 120.0)
{
    if (scene.mQuinces.empty())
        return;
    setMeanGreyFromColour(*scene.mQuinces.front());
    const double gain = targetGrey / std::max(1.0, double(scene.mQuinces.front()->mScore.meanIntensity));
    const auto expose = [gain](unsigned char value) {
        return static_cast<unsigned char>(std::min(255.0, std::round(value * gain)));
    };
    PyramidResources work;
    for (Quince* q : scene.mQuinces) {
        const std::size_t pixels = static_cast<std::size_t>(q->mColor.size().x) * q->mColor.size().y;
        for (std::size_t i = 0; i < pixels; ++i) {
            CVD::Rgb<unsigned char>& c = q->mColor.data()[i];
            c = CVD::Rgb<unsigned char>(expose(c.red), expose(c.green), expose(c.blue));
        }
        setMeanGreyFromColour(*q);
        engine::rederiveKeyFrameImages(*q, work, false, 1.0f);
    }
}

// A world-to-camera pose moved so that the camera centre moves `millimetres`
// and the view turns `radians`, in seeded random directions.
inline TooN::SIM3<double> movedPose(const TooN::SIM3<double>& pose, double millimetres, double radians,
                                    std::mt19937& random)
{
    std::normal_distribution<double> normal;
    const auto direction = [&] {
        TooN::Vector<3, double> v = TooN::makeVector(normal(random), normal(random), normal(random));
        return v / TooN::norm(v);
    };
    const TooN::SE3<double> step(TooN::SO3<double>::exp(direction() * radians), direction() * millimetres);
    return TooN::SIM3<double>(step.get_rotation(), step.get_translation(), 1.0) * pose;
}

} // namespace dense_test_scenes
