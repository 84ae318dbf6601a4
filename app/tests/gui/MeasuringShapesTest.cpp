// The 3D page's measuring tools on the shapes of generated scenes whose
// sizes are known, as a user meets them: the program itself in this process
// (its start-up, main QML, registrations and engine), a scan made with the
// playback camera, and input on the window. A measurement spans the
// generated corridor from wall to wall.

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "app/tests/gui/ScanGeometry.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace measuringshapes {

using programgui::Program;
using scangeometry::Vec3;
using synthetic::SurfaceHit;
using synthetic::SyntheticScene;

// How many key frames a scan records: the corridor's view shows both of its
// long walls from the start.
constexpr int kCorridorKeyFrames = 2;

// A scan of a sequence, open on the 3D page, tied to the scene's geometry.
struct OpenScan {
    QObject* page = nullptr;
    HvSceneViewItem* view = nullptr;
    TooN::SIM3<double> sceneFromScan;
};

OpenScan scanAndOpen(const Program& program, const std::string& sequence, int keyFrames)
{
    OpenScan open;
    const QString scan = program.scanWithPlaybackCamera(3000, keyFrames);
    if (scan.isEmpty())
        return open;
    open.page = program.openScan(scan);
    open.view = qobject_cast<HvSceneViewItem*>(program.sceneView());
    if (open.page == nullptr || open.view == nullptr)
        return {};
    const boost::shared_ptr<TarnOperator> engine = open.view->scene().lock();
    if (engine)
        open.sceneFromScan = scangeometry::sceneFromScan(engine->sceneModel(), sequence);
    return open;
}

// A view pixel where the view draws the scan on a face of the scene.
struct FacePixel {
    QPointF pixel;
    Vec3 point; // metres, in the scene
};

// The pixels of a 12-pixel grid where the scene's surface is on the face
// for 10 pixels around (a pick's search window stays on it) and the view
// draws the scan at the scene's depth.
std::vector<FacePixel> pixelsOnFace(const OpenScan& scan, const SyntheticScene& scene,
                                    const std::function<bool(const SurfaceHit&)>& onFace)
{
    const QMatrix4x4 m = scan.view->property("sceneViewMatrix").value<QMatrix4x4>();
    const auto faceAt = [&](double u, double v) {
        const auto surface = scangeometry::surfaceUnderPixel(scene, m, scan.sceneFromScan, u, v);
        return surface && onFace(surface->hit) ? surface : std::nullopt;
    };
    std::vector<FacePixel> pixels;
    for (double v = 10; v < scan.view->height() - 10; v += 12)
        for (double u = 10; u < scan.view->width() - 10; u += 12) {
            const auto centre = faceAt(u, v);
            if (!centre)
                continue;
            bool flat = true;
            for (const QPointF& d : {QPointF(10, 0), QPointF(-10, 0), QPointF(0, 10), QPointF(0, -10)})
                flat = flat && faceAt(u + d.x(), v + d.y());
            const double drawn = flat ? scangeometry::renderedDepthAt(*scan.view, QPointF(u, v)) : 0.0;
            if (drawn > 0.0 && std::abs(drawn - centre->cameraDepth) < 0.03 * centre->cameraDepth)
                pixels.push_back({QPointF(u, v), centre->hit.point});
        }
    return pixels;
}

// The wheel turned over the view: negative notches pull the camera back.
void pullBack(const Program& program, QQuickItem* view)
{
    const QPointF at = program.centreOf(view);
    QWheelEvent wheel(at, program.window()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(program.window(), &wheel);
    program.settle(500);
}

class MeasuringShapes : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// Two points placed by press and hold on the corridor's two long walls,
// opposite each other: the measurement is the corridor's true width within
// the scan's error.
TEST_F(MeasuringShapes, TwoPointsOnOppositeWallsAreTheCorridorsWidthApart)
{
    const int status = programgui::runProgram(
        [](Program& program) {
            const OpenScan scan = scanAndOpen(program, ORBEX_CORRIDOR_SEQUENCE_DIR, kCorridorKeyFrames);
            ASSERT_NE(scan.view, nullptr);
            program.click(program.item("measureModeIcon"));
            ASSERT_EQ(scan.page->property("interactionMode").toInt(), 3);
            QObject* overlay = program.find("measurementOverlay");
            auto* model = scan.page->property("sceneMeasurementModel").value<QObject*>();
            ASSERT_NE(model, nullptr);

            const SyntheticScene corridor(synthetic::SceneKind::Corridor);
            const SyntheticScene::Box walls = corridor.boxes()[0];
            const double trueWidth = 1000.0 * (walls.max[1] - walls.min[1]);
            // The long walls themselves, not the doors or objects on them.
            const auto wall = [](double side) {
                return [side](const SurfaceHit& hit) { return hit.primitive == 0 && hit.normal[1] * side < -0.5; };
            };
            // Pairs of pixels on the two walls whose points face each other
            // within 50 mm along the corridor and in height.
            std::vector<std::pair<FacePixel, FacePixel>> pairs;
            for (int step = 0; step < 4 && pairs.empty(); ++step) {
                const std::vector<FacePixel> left = pixelsOnFace(scan, corridor, wall(1.0));
                const std::vector<FacePixel> right = pixelsOnFace(scan, corridor, wall(-1.0));
                for (const FacePixel& l : left)
                    for (const FacePixel& r : right)
                        if (std::abs(l.point[0] - r.point[0]) < 0.05 && std::abs(l.point[2] - r.point[2]) < 0.05)
                            pairs.push_back({l, r});
                if (pairs.empty())
                    pullBack(program, scan.view);
            }
            ASSERT_FALSE(pairs.empty()) << "the view never showed both walls";

            const auto points = [&] { return model->property("selectedNumberOfPoints").toInt(); };
            bool placed = false;
            for (std::size_t i = 0; i < pairs.size() && i < 12 && !placed; i += std::max<std::size_t>(1, pairs.size() / 12)) {
                program.hold(scan.view->mapToScene(pairs[i].first.pixel), 800);
                if (points() == 1)
                    program.hold(scan.view->mapToScene(pairs[i].second.pixel), 800);
                placed = model->property("numberOfMeasurements").toInt() == 1;
                if (!placed && points() != 0)
                    QMetaObject::invokeMethod(overlay, "startMeasurement");
            }
            ASSERT_TRUE(placed) << "no pair of picks found depth among " << pairs.size();
            QVariantMap row;
            QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QVariantMap, row), Q_ARG(int, 0));
            const double measured = (row["endPoint3D"].value<QVector3D>() - row["startPoint3D"].value<QVector3D>()).length();
            // The picks' search windows move the ends a little along the
            // walls, which lengthens the span by far less than the scan's
            // scale error.
            EXPECT_NEAR(measured, trueWidth, 0.03 * trueWidth);
        },
        2, ORBEX_CORRIDOR_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

} // namespace measuringshapes
