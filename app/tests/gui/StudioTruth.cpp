#include "app/tests/gui/StudioTruth.h"

#include <cmath>
#include <cstdlib>

#include "drivers/playback/RgbdSequenceFolder.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace studiotruth {
namespace {

// The key frame's sequence frame: the one whose colour agrees best with the
// key frame's own on a grid of image positions.
std::size_t sequenceFrameOf(const playback::RgbdSequenceFolder& sequence, const Quince& keyFrame)
{
    const CVD::Image<CVD::Rgb<unsigned char>>& own = keyFrame.mColor;
    const auto grey = [](const CVD::Rgb<unsigned char>& c) { return int(c.red) + int(c.green) + int(c.blue); };
    long bestDifference = -1;
    std::size_t best = 0;
    for (std::size_t f = 0; f < sequence.colourFrames.size(); ++f) {
        const CVD::Image<CVD::Rgb<unsigned char>> colour = sequence.loadColour(f);
        long sum = 0;
        for (int gy = 0; gy < 36; ++gy)
            for (int gx = 0; gx < 64; ++gx) {
                const double nx = (gx + 0.5) / 64.0, ny = (gy + 0.5) / 36.0;
                sum += std::abs(grey(own[CVD::ImageRef(int(nx * own.size().x), int(ny * own.size().y))]) -
                                grey(colour[CVD::ImageRef(int(nx * colour.size().x), int(ny * colour.size().y))]));
            }
        if (bestDifference < 0 || sum < bestDifference) {
            bestDifference = sum;
            best = f;
        }
    }
    return best;
}

double determinant(const TooN::Matrix<3>& x)
{
    return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) - x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
           x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
}

} // namespace

TooN::SIM3<double> studioFromScan(const Scene& scene)
{
    // Key frames keep the colour camera's pose, the sequence the depth camera's.
    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(ORBEX_DEFAULT_SEQUENCE_DIR);
    const Quince& first = *scene.mQuinces.at(0);
    const TooN::SE3<double> depthToWorld = sequence.groundTruth[sequenceFrameOf(sequence, first)].cameraToWorld;
    return playback::toMillimetreSim3(depthToWorld * sequence.depthToColour.inverse()) * first.mPose;
}

Vec3 sceneThroughPixel(const QMatrix4x4& m, double u, double v, double d)
{
    TooN::Matrix<3> a;
    Vec3 b;
    for (int c = 0; c < 3; ++c) {
        a[0][c] = m(0, c) - u * m(3, c);
        a[1][c] = m(1, c) - v * m(3, c);
        a[2][c] = m(2, c);
    }
    b[0] = -(m(0, 3) - u * m(3, 3));
    b[1] = -(m(1, 3) - v * m(3, 3));
    b[2] = d - m(2, 3);
    // Cramer's rule: the three planes meet in one point.
    const double whole = determinant(a);
    Vec3 x;
    for (int c = 0; c < 3; ++c) {
        TooN::Matrix<3> replaced = a;
        for (int r = 0; r < 3; ++r)
            replaced[r][c] = b[r];
        x[c] = determinant(replaced) / whole;
    }
    return x;
}

double renderedDepthAt(HvSceneViewItem& view, QPointF pixel)
{
    double depth = 0.0;
    const QMetaObject::Connection read = QObject::connect(
        &view, &HvSceneViewItem::depthPatchAvailable, &view,
        [&](DepthPatch patch, QSize) { depth = patch.patch.size().x > 1 ? patch.patch[CVD::ImageRef(1, 1)] : 0; });
    view.requestDepthPatch(QPoint(int(pixel.x()) - 1, int(pixel.y()) - 1), QSize(3, 3));
    QObject::disconnect(read);
    return depth;
}

std::optional<SurfaceUnderPixel> surfaceUnderPixel(const synthetic::SyntheticScene& studio, const QMatrix4x4& m,
                                                   const TooN::SIM3<double>& toStudio, double u, double v)
{
    const Vec3 near = toStudio * sceneThroughPixel(m, u, v, 500.0) / 1000.0;
    const Vec3 far = toStudio * sceneThroughPixel(m, u, v, 1500.0) / 1000.0;
    const std::optional<synthetic::SurfaceHit> hit = studio.castRay(near, TooN::unit(far - near));
    if (!hit)
        return std::nullopt;
    SurfaceUnderPixel surface;
    surface.cameraDepth = 500.0 + 1000.0 * hit->distance / TooN::norm(far - near);
    surface.point = (near + hit->distance * TooN::unit(far - near)) * 1000.0;
    surface.normal = hit->normal;
    surface.primitive = hit->primitive;
    return surface;
}

} // namespace studiotruth
