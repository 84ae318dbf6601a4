#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/GSException.h"
#include "imaging/ColourConversions.h"
#include "imaging/Image.h"
#include "imaging/kernels/ColourRegistration.h"
#include "testsupport/synthetic/SyntheticSequence.h"

using CVD::ImageRef;
using Rgb = CVD::Rgb<unsigned char>;

namespace {

int channelGap(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// What the tracking tools did before: the colour image scaled onto the depth
// grid, as if both cameras shared one centre and field of view.
CVD::Image<Rgb> rescaledOnto(const CVD::Image<Rgb>& colour, ImageRef size)
{
    CVD::Image<Rgb> out(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            out[ImageRef(x, y)] = colour[ImageRef(x * colour.size().x / size.x, y * colour.size().y / size.y)];
    return out;
}

// The playback camera's streams (1280 x 720 colour 15 mm beside 848 x 480
// depth, narrower field of view) over the studio, without noise, so that the
// generator's own shading of the surface point each depth pixel sees is the
// colour a registered frame must hold there.
struct PlaybackFrame {
    synthetic::SyntheticSequenceOptions options = synthetic::playbackCameraDefaults();
    std::unique_ptr<synthetic::SyntheticRenderer> renderer;
    CVD::Image<unsigned short> depth;
    CVD::Image<Rgb> colour;
    RegistrationLUT table;

    explicit PlaybackFrame(int frame)
    {
        options.scene = synthetic::SceneKind::Studio;
        options.frames = 150;
        options.threads = 1;
        renderer = std::make_unique<synthetic::SyntheticRenderer>(options);
        depth = renderer->depthFrame(frame);
        colour = renderer->colourFrame(frame);
        table = registrationTableOf(options.depth.intrinsics, options.depth.size, options.colour.intrinsics,
                                    options.colour.size, 1000.0 * options.depthToColour.get_translation());
    }

    // The generator's colour of the surface that depth pixel p sees.
    Rgb surfaceColour(ImageRef p, int frame) const
    {
        const TooN::SE3<double> cameraToWorld = renderer->path().cameraToWorld(renderer->frameTime(frame));
        const auto ray = renderer->depthCamera().unprojectAccurate(TooN::makeVector(float(p.x), float(p.y)));
        const TooN::Vector<3, double> direction =
            cameraToWorld.get_rotation() * TooN::makeVector<double>(ray[0], ray[1], 1.0);
        const auto hit = renderer->scene().castRay(cameraToWorld.get_translation(), direction);
        return hit ? renderer->scene().shade(*hit) : Rgb(0, 0, 0);
    }
};

TEST(ColourRegistration, ColourOnTheDepthGridIsTheColourOfTheSurfaceEachDepthPixelSees)
{
    const int frame = 40;
    const PlaybackFrame f(frame);
    CVD::Image<Rgb> colour(f.depth.size());
    CVD::registerColourByTable(f.depth, f.colour, f.table, colour);
    const CVD::Image<Rgb> rescaled = rescaledOnto(f.colour, f.depth.size());

    int uncoloured = 0, registeredAgree = 0, rescaledAgree = 0, compared = 0;
    for (int y = 0; y < f.depth.size().y; y += 3)
        for (int x = 0; x < f.depth.size().x; x += 3) {
            const ImageRef p(x, y);
            if (f.depth[p] == 0)
                continue;
            if (colour[p] == CVD::kNoColourKey) {
                ++uncoloured;
                continue;
            }
            const Rgb truth = f.surfaceColour(p, frame);
            ++compared;
            registeredAgree += channelGap(colour[p], truth) <= 12;
            rescaledAgree += channelGap(rescaled[p], truth) <= 12;
        }
    ASSERT_GT(compared, 5000);
    // Texture edges fall between the two cameras' pixels: a few differ.
    EXPECT_GE(registeredAgree, 0.95 * compared);
    EXPECT_LE(rescaledAgree, 0.80 * compared) << "the scene shows too little texture to tell registrations apart";
    // The depth camera sees wider than the colour camera: its margins have
    // no colour.
    EXPECT_GT(uncoloured, compared / 4);
    const ImageRef margin(2, f.depth.size().y / 2);
    EXPECT_NE(f.depth[margin], 0);
    EXPECT_EQ(colour[margin], CVD::kNoColourKey);
}

TEST(ColourRegistration, HolesTakeTheColourOfTheDepthBeforeThemAndSizesAreChecked)
{
    RegistrationLUT table;
    cameraDrivers::CalibrationParameters camera;
    camera.fx = camera.fy = 100.0f;
    camera.cx = camera.cy = 4.0f;
    camera.width = camera.height = 9;
    table.prepare(camera, camera, TooN::makeVector(-100.0, 0.0, 0.0), 2000); // 100 mm baseline
    CVD::Image<Rgb> colourImage(ImageRef(9, 9));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            colourImage[ImageRef(x, y)] = Rgb(static_cast<unsigned char>(10 * x), static_cast<unsigned char>(10 * y), 7);
    CVD::Image<unsigned short> depthImage(ImageRef(9, 9), 0);
    depthImage[ImageRef(4, 4)] = 1000; // lands 10 colour pixels left: outside
    depthImage[ImageRef(7, 4)] = 2500; // beyond the table: as its last entry, 5 left
    CVD::Image<Rgb> colour(ImageRef(9, 9));
    CVD::registerColourByTable(depthImage, colourImage, table, colour);
    EXPECT_EQ(colour[ImageRef(4, 4)], CVD::kNoColourKey);
    EXPECT_EQ(colour[ImageRef(7, 4)], colourImage[ImageRef(2, 4)]);
    EXPECT_EQ(colour[ImageRef(8, 4)], colourImage[ImageRef(3, 4)]); // a hole: as if at the depth before it
    EXPECT_EQ(colour[ImageRef(3, 4)], CVD::kNoColourKey); // nothing measured before it on its row
    EXPECT_EQ(colour[ImageRef(8, 5)], CVD::kNoColourKey);
    CVD::Image<Rgb> small(ImageRef(8, 9));
    EXPECT_THROW(CVD::registerColourByTable(depthImage, colourImage, table, small), GSInternalException);
    EXPECT_THROW(CVD::registerColourByTable(depthImage, colourImage, RegistrationLUT(), colour), GSInternalException);
}

} // namespace
