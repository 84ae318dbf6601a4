// The 3D page's measuring tools on the shapes of generated scenes whose
// sizes are known, as a user meets them: the program itself in this process
// (its start-up, main QML, registrations and engine), a scan made with the
// playback camera, and input on the window. A measurement spans the
// generated corridor from wall to wall; on the table-top scene a box is
// fitted around the box standing on the table and an outline around the pit
// cut into it measures its volume.

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QRegularExpression>
#include <QVariantMap>
#include <QVector3D>

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "app/tests/gui/PageSteps.h"
#include "app/tests/gui/ScanGeometry.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/capture/live/HvTrackingItem.h"
#include "ui/capture/live/SceneFeedbackQML.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace measuringshapes {

using programgui::Program;
using scangeometry::Vec3;
using synthetic::SurfaceHit;
using synthetic::SyntheticScene;

using TooN::makeVector;

// The corridor's scan records past the end of its recording, which the
// playback camera then plays back the way it came, until it has at least
// this many key frames: a user scans longer than a five-second recording.
// (The table top's scan is shared: see tableTopScan.)
constexpr int kCorridorKeyFrames = 4;

// The table-top scene's table and the box on it, by their places in the
// scene's list of boxes.
constexpr int kTable = 1;
constexpr int kBoxOnTable = 2;

// A scan of a sequence, open on the 3D page, tied to the scene's geometry.
struct OpenScan {
    QObject* page = nullptr;
    HvSceneViewItem* view = nullptr;
    TooN::SIM3<double> sceneFromScan;
};

OpenScan openOn(const Program& program, const QString& scan, const std::string& sequence)
{
    OpenScan open;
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


OpenScan openTableTopScan(const Program& program)
{
    return openOn(program, program.sharedScan(programgui::tableTopScan()), ORBEX_TABLE_TOP_SEQUENCE_DIR);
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

// The scene of the table-top sequence: the table with the pit cut into it.
SyntheticScene tableTopWithPit()
{
    SyntheticScene scene(synthetic::SceneKind::TableTop);
    scene.cutRecess(synthetic::tableTopPit());
    return scene;
}

// Where the view draws a point of the scene (metres), in window pixels.
QPointF windowPixelOf(const OpenScan& scan, const Vec3& metres)
{
    const QMatrix4x4 m = scan.view->property("sceneViewMatrix").value<QMatrix4x4>();
    return scan.view->mapToScene(scangeometry::viewPixelOf(m, scan.sceneFromScan.inverse() * (metres * 1000.0)));
}

// The table's own top, not the objects on it nor the pit in it.
bool onTheTableTop(const SurfaceHit& hit)
{
    return hit.primitive == kTable && hit.normal[2] > 0.5 && std::abs(hit.point[2] - 0.72) < 1e-6;
}

// The floor of the dimensioning tools picked as the user picks it: press and
// hold on the table top, nearest `target` (metres) first, until `picked`
// holds.
bool pickTheTableAsFloor(const Program& program, const OpenScan& scan, const Vec3& target,
                         const std::function<bool()>& picked)
{
    std::vector<FacePixel> pixels = pixelsOnFace(scan, tableTopWithPit(), onTheTableTop);
    std::sort(pixels.begin(), pixels.end(), [&](const FacePixel& a, const FacePixel& b) {
        return TooN::norm(a.point - target) < TooN::norm(b.point - target);
    });
    for (std::size_t i = 0; i < pixels.size() && i < 6 && !picked(); ++i) {
        program.hold(scan.view->mapToScene(pixels[i].pixel), 1000);
        program.waitUntil(picked, 10000);
    }
    if (!picked())
        ADD_FAILURE() << "no floor picked; " << pixels.size() << " pixels on the table top";
    return picked();
}

// A measuring tool chosen by its mode button, and the table picked as its
// floor near `target` (metres): the tool's overlay once the view has come
// down onto the table, or null (with a failure).
QObject* toolOnTheTable(const Program& program, const OpenScan& scan, const char* modeIcon, int mode,
                        const char* overlayName, const Vec3& target)
{
    program.click(program.item(modeIcon));
    QObject* overlay = program.find(overlayName);
    if (scan.page->property("interactionMode").toInt() != mode || overlay == nullptr) {
        ADD_FAILURE() << modeIcon << " did not open " << overlayName << " in mode " << mode;
        return nullptr;
    }
    if (!pickTheTableAsFloor(program, scan, target, [&] { return overlay->property("floorKnown").toBool(); }))
        return nullptr;
    if (!program.waitForLanding()) {
        ADD_FAILURE() << "the view did not come down onto the table";
        return nullptr;
    }
    program.settle(500);
    return overlay;
}

// The number in a label: "Volume: 1.25 m³" gives 1.25.
double numberIn(const QString& text)
{
    const QRegularExpressionMatch number = QRegularExpression("(-?[0-9]+(\\.[0-9]+)?)").match(text);
    return number.hasMatch() ? number.captured(1).toDouble() : std::nan("");
}

// The length of the chosen unit in millimetres.
double unitScale(const Program& program)
{
    return program.window()->property("mainData").value<QObject*>()->property("selectedUnitScale").toDouble();
}

class MeasuringShapes : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// The corridor's long walls, not the doors or objects on them: side +1 is
// the left wall (y = +1 m), -1 the right one.
std::function<bool(const SurfaceHit&)> corridorWall(double side)
{
    return [side](const SurfaceHit& hit) { return hit.primitive == 0 && hit.normal[1] * side < -0.5; };
}

// Pixels of the view on the two long walls whose points face each other,
// within 50 mm along the corridor and in height: where a user holds to
// measure the width. Those nearest the view's middle row first, as the
// walls are clearest there.
std::vector<std::pair<FacePixel, FacePixel>> facingWallPixels(const OpenScan& scan)
{
    const SyntheticScene corridor(synthetic::SceneKind::Corridor);
    const std::vector<FacePixel> left = pixelsOnFace(scan, corridor, corridorWall(1.0));
    const std::vector<FacePixel> right = pixelsOnFace(scan, corridor, corridorWall(-1.0));
    std::vector<std::pair<FacePixel, FacePixel>> pairs;
    for (const FacePixel& l : left)
        for (const FacePixel& r : right)
            if (std::abs(l.point[0] - r.point[0]) < 0.05 && std::abs(l.point[2] - r.point[2]) < 0.05)
                pairs.push_back({l, r});
    const double middle = 0.5 * scan.view->height();
    std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
        return std::abs(a.first.pixel.y() - middle) + std::abs(a.second.pixel.y() - middle) <
               std::abs(b.first.pixel.y() - middle) + std::abs(b.second.pixel.y() - middle);
    });
    return pairs;
}

// The corridor's width as a user measures it in the view the page shows: a
// new measurement, then a press and hold on each long wall where the two
// face each other. The measured length (mm), once the bar's row and the
// label on the measurement in the view read it; nullopt (with a failure)
// when no view of both walls or no pick was found.
std::optional<double> measureTheCorridorsWidth(const Program& program, OpenScan& scan)
{
    if (scan.page->property("interactionMode").toInt() != 3)
        program.click(program.item("measureModeIcon"));
    if (scan.page->property("interactionMode").toInt() != 3) {
        ADD_FAILURE() << "the measuring mode did not open";
        return std::nullopt;
    }
    QObject* overlay = program.find("measurementOverlay");
    auto* model = scan.page->property("sceneMeasurementModel").value<QObject*>();
    if (overlay == nullptr || model == nullptr) {
        ADD_FAILURE() << "no measuring overlay";
        return std::nullopt;
    }
    // A measurement left complete (the page's earlier one) is followed by a
    // new one; entering the mode starts one by itself.
    if (!scan.view->isMeasuring())
        program.click(program.item("newMeasurementButton"));
    if (!program.waitUntil([&] { return scan.view->isMeasuring(); }, 10000)) {
        ADD_FAILURE() << "no new measurement started";
        return std::nullopt;
    }
    program.settle(1000);
    // The scan's frame may have moved (Optimise): tie it to the scene again.
    if (const boost::shared_ptr<TarnOperator> engine = scan.view->scene().lock())
        scan.sceneFromScan = scangeometry::sceneFromScan(engine->sceneModel(), ORBEX_CORRIDOR_SEQUENCE_DIR);

    const std::vector<std::pair<FacePixel, FacePixel>> pairs = facingWallPixels(scan);
    if (pairs.empty()) {
        program.window()->grabWindow().save(QString::fromStdString(shelltest::homeFolder()) + "/../corridor-walls.png");
        ADD_FAILURE() << "the view does not show both walls facing each other";
        return std::nullopt;
    }
    // A hold is answered once the engine's pick comes back: a placed point,
    // or the overlay's word that there was no surface.
    const auto points = [&] { return model->property("selectedNumberOfPoints").toInt(); };
    const auto complete = [&] { return points() == 2 && !scan.view->isMeasuring(); };
    const auto holdOn = [&](const FacePixel& at, const std::function<bool()>& placedIt) {
        overlay->setProperty("heldOffSurface", false);
        program.hold(scan.view->mapToScene(at.pixel), 800);
        program.waitUntil([&] { return placedIt() || overlay->property("heldOffSurface").toBool(); }, 10000);
        return placedIt();
    };
    std::optional<std::pair<FacePixel, FacePixel>> placed;
    const std::size_t step = std::max<std::size_t>(1, pairs.size() / 12);
    for (std::size_t i = 0; i < pairs.size() && i < 12 * step && !placed; i += step) {
        if (!holdOn(pairs[i].first, [&] { return points() == 1; }))
            continue;
        if (holdOn(pairs[i].second, complete))
            placed = pairs[i];
        else
            QMetaObject::invokeMethod(overlay, "startMeasurement");
    }
    if (!placed) {
        program.window()->grabWindow().save(QString::fromStdString(shelltest::homeFolder()) + "/../corridor-failed.png");
        ADD_FAILURE() << "no pair of picks found depth among " << pairs.size() << "; measuring "
                      << scan.view->isMeasuring() << ", points " << points();
        return std::nullopt;
    }
    QVariantMap row;
    const int index = model->property("selectedIndex").toInt();
    QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QVariantMap, row), Q_ARG(int, index));
    const double measured = (row["endPoint3D"].value<QVector3D>() - row["startPoint3D"].value<QVector3D>()).length();
    std::cout << "[ corridor ] measurement " << index + 1 << " of "
              << model->property("numberOfMeasurements").toInt() << ": " << measured << " mm, picks at " << placed->first.pixel.x() << ", "
              << placed->first.pixel.y() << " and " << placed->second.pixel.x() << ", " << placed->second.pixel.y()
              << std::endl;

    // What the user reads: the bar's row and the label on the measurement
    // in the view, in the chosen unit.
    const double unit = unitScale(program);
    QObject* delegate = program.find(QByteArray("measurementRow" + QByteArray::number(index)).constData());
    auto* rowLength = delegate != nullptr ? delegate->findChild<QQuickItem*>("measurementRowLength") : nullptr;
    QQuickItem* label = program.item("selectedLengthLabel");
    if (rowLength == nullptr || label == nullptr) {
        ADD_FAILURE() << "no row or no label for the measurement";
        return std::nullopt;
    }
    const QString rowText = rowLength->property("text").toString();
    EXPECT_NEAR(numberIn(rowText) * unit, measured, unit) << rowText.toStdString();
    EXPECT_TRUE(label->isVisible()) << "no length drawn on the measurement";
    EXPECT_EQ(label->property("text").toString(), rowText);
    return measured;
}

// The corridor's true width, wall to wall (mm).
double corridorWidth()
{
    const SyntheticScene::Box walls = SyntheticScene(synthetic::SceneKind::Corridor).boxes()[0];
    return 1000.0 * (walls.max[1] - walls.min[1]);
}

// Both walls are seen from 1.5 to 2.5 m away, where the depth's noise and
// its fusion over the key frames leave each wall's surface within about
// 15 mm; the picks face each other within 50 mm along the corridor and in
// height, which lengthens the span by at most 1.3 mm, and their search
// windows slide a little along the walls: within 40 mm (2 %).
constexpr double kWidthTolerance = 40.0;

// The corridor scanned as a user scans it to measure it, for longer than its
// recording: the scan keeps tracking and mapping all the while, past the
// recording's end, where the playback camera turns back along its path, sees
// depth enough to map throughout and keeps several key frames. Opened on the
// 3D page, its first view shows both long walls: a press and hold on each,
// facing each other, measures the corridor's width, which the bar's row and
// the label in the view read in the chosen unit; after Optimise it measures
// the same.
TEST_F(MeasuringShapes, TheCorridorScannedPastItsRecordingIsMeasuredFromWallToWall)
{
    const int status = programgui::runProgram(
        [](Program& program) {
            const std::size_t recorded = playback::readRgbdSequence(ORBEX_CORRIDOR_SEQUENCE_DIR).pairs().size();
            // What the scanning page made of each frame it handled while
            // mapping.
            long handled = 0, lost = 0, tooLittleDepth = 0;
            int keyFrames = 0;
            QMetaObject::Connection counting;
            const QString saved = program.scanWithPlaybackCamera([&](const QObject& tracker) {
                auto* item = qobject_cast<HvTrackingItem*>(const_cast<QObject*>(&tracker));
                if (item == nullptr)
                    return true;
                if (!counting)
                    counting = QObject::connect(item, &HvTrackingItem::fpsChanged, program.window(), [&, item] {
                        ++handled;
                        lost += item->isLost() ? 1 : 0;
                        tooLittleDepth +=
                            item->getSceneFeedback() == SceneFeedbackQML::SCENE_FEEDBACK_tooLittleDepthToMap ? 1 : 0;
                    });
                keyFrames = item->sceneSize();
                // Well into the way back: one and a half times the recording.
                return handled > static_cast<long>(3 * recorded / 2) && keyFrames >= kCorridorKeyFrames;
            });
            QObject::disconnect(counting);
            std::cout << "[ corridor ] " << handled << " frames of a recording of " << recorded << ", " << keyFrames
                      << " key frames: " << lost << " frames lost, " << tooLittleDepth
                      << " with too little depth to map" << std::endl;
            EXPECT_GT(handled, static_cast<long>(recorded)) << "the scan did not outlast its recording";
            EXPECT_GE(keyFrames, kCorridorKeyFrames);
            EXPECT_EQ(lost, 0) << "tracking was lost";
            EXPECT_LT(tooLittleDepth, handled / 20) << "the view lacked depth";
            ASSERT_FALSE(saved.isEmpty());
            OpenScan scan = openOn(program, saved, ORBEX_CORRIDOR_SEQUENCE_DIR);
            ASSERT_NE(scan.view, nullptr);

            const std::optional<double> width = measureTheCorridorsWidth(program, scan);
            ASSERT_TRUE(width);
            EXPECT_NEAR(*width, corridorWidth(), kWidthTolerance);

            ASSERT_NO_FATAL_FAILURE(pagesteps::optimise(program));
            // The page shows the optimised scan in a view of its own.
            scan.page = program.waitForShownScan();
            ASSERT_NE(scan.page, nullptr) << "the optimised scan was not shown";
            scan.view = qobject_cast<HvSceneViewItem*>(program.sceneView());
            ASSERT_NE(scan.view, nullptr);
            const std::optional<double> optimised = measureTheCorridorsWidth(program, scan);
            ASSERT_TRUE(optimised) << "after Optimise";
            EXPECT_NEAR(*optimised, corridorWidth(), kWidthTolerance) << "after Optimise";
        },
        2, ORBEX_CORRIDOR_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

// The table top circled until the box has been seen often enough for the
// tools, and saved: the scan the box and the pit tests measure on.
TEST_F(MeasuringShapes, TheTableTopIsScannedAndSaved)
{
    const int status = programgui::runProgram(
        [](Program& program) {
            EXPECT_FALSE(program.publishScan(programgui::tableTopScan()).isEmpty());
        },
        2, ORBEX_TABLE_TOP_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

// The table picked as the floor beside the box standing on it, a rectangle
// drawn around the box in the view that looks down on the table, "Fit
// Bounding Box": the box's sides, height and volume are those of the scene's
// box within the scan's error, and the labels show them in the chosen unit.
TEST_F(MeasuringShapes, ABoxFittedOnTheTableHasTheBoxsSides)
{
    const int status = programgui::runProgram(
        [](Program& program) {
            const OpenScan scan = openTableTopScan(program);
            ASSERT_NE(scan.view, nullptr);
            const SyntheticScene::Box truth = tableTopWithPit().boxes()[kBoxOnTable];
            const Vec3 inFrontOfTheBox =
                makeVector(0.5 * (truth.min[0] + truth.max[0]), truth.min[1] - 0.1, truth.min[2]);
            QObject* overlay =
                toolOnTheTable(program, scan, "dimensionsModeIcon", 8, "dimensioningOverlay", inFrontOfTheBox);
            ASSERT_NE(overlay, nullptr);
            QObject* box = overlay->property("boxModel").value<QObject*>();
            ASSERT_NE(box, nullptr);

            // A rectangle on the bare table holds too few points for a box:
            // the hint says so, and a new rectangle may be drawn.
            const QPointF bare = windowPixelOf(scan, inFrontOfTheBox);
            program.drag(bare - QPointF(12, 12), bare + QPointF(12, 12));
            program.click(program.item("fitBoundingBoxButton"));
            ASSERT_TRUE(program.waitUntil([&] { return overlay->property("fitFailed").toBool(); }, 60000))
                << "a rectangle without an object gave no message";
            EXPECT_TRUE(program.item("dimensioningHint")->property("visible").toBool());
            EXPECT_TRUE(overlay->property("hint").value<QObject*>()->property("text").toString().startsWith(
                "No box fits that rectangle"));
            EXPECT_FALSE(overlay->property("hasResult").toBool());

            // The rectangle around the box's corners as the view now draws them.
            QPointF low(1e9, 1e9), high(-1e9, -1e9);
            for (int corner = 0; corner < 8; ++corner) {
                const QPointF at = windowPixelOf(scan, makeVector(corner & 1 ? truth.max[0] : truth.min[0],
                                                                  corner & 2 ? truth.max[1] : truth.min[1],
                                                                  corner & 4 ? truth.max[2] : truth.min[2]));
                low = QPointF(std::min(low.x(), at.x()), std::min(low.y(), at.y()));
                high = QPointF(std::max(high.x(), at.x()), std::max(high.y(), at.y()));
            }
            QRectF around(low, high);
            around.adjust(-15, -15, 15, 15);
            program.drag(around.topLeft(), around.bottomRight());
            ASSERT_TRUE(overlay->property("hasSelection").toBool());
            program.click(program.item("fitBoundingBoxButton"));
            ASSERT_TRUE(program.waitUntil([&] { return overlay->property("hasResult").toBool(); }, 60000))
                << "no box was fitted";

            // Millimetres; which side is the length depends on the box's turn.
            const double sizes[3] = {box->property("dimX").toDouble(), box->property("dimY").toDouble(),
                                     box->property("dimZ").toDouble()};
            const double trueSides[3] = {1000.0 * (truth.max[0] - truth.min[0]), 1000.0 * (truth.max[1] - truth.min[1]),
                                         1000.0 * (truth.max[2] - truth.min[2])};
            // The box is found in key-frame depth sampled at about 20 mm at
            // the table's distance. Its far edges are silhouettes in every
            // view, whose depth the scan drops, and a noise filter on 25 mm
            // cells trims the outline: a side falls short by up to about
            // 40 mm, and only noise or a slightly turned box makes it
            // longer. The height rests on the fitted floor.
            const auto expectSide = [](double measured, double truth, const char* side) {
                EXPECT_GT(measured, truth - 45.0) << side;
                EXPECT_LT(measured, truth + 20.0) << side;
            };
            expectSide(std::min(sizes[0], sizes[1]), std::min(trueSides[0], trueSides[1]), "the shorter side");
            expectSide(std::max(sizes[0], sizes[1]), std::max(trueSides[0], trueSides[1]), "the longer side");
            EXPECT_NEAR(sizes[2], trueSides[2], 20.0) << "the height above the table";
            const double volume = box->property("volume").toDouble();
            const double trueVolume = trueSides[0] * trueSides[1] * trueSides[2];
            EXPECT_GT(volume, 0.7 * trueVolume);
            EXPECT_LT(volume, 1.2 * trueVolume);

            const double unit = unitScale(program);
            EXPECT_TRUE(program.find("dimensionLabels")->property("visible").toBool());
            EXPECT_NEAR(numberIn(program.find("dimZLabel")->property("text").toString()) * unit, sizes[2], unit);
            EXPECT_NEAR(numberIn(program.find("volumeLabel")->property("text").toString()) * unit * unit * unit,
                        volume, 0.01 * trueVolume);
            // The fit's view looks straight down, where the height's edge is
            // a point: each side's label stays readable beside the others.
            const char* sideLabels[] = {"dimXLabel", "dimYLabel", "dimZLabel"};
            for (int i = 0; i < 3; ++i)
                for (int j = i + 1; j < 3; ++j) {
                    QQuickItem* a = program.item(sideLabels[i]);
                    QQuickItem* b = program.item(sideLabels[j]);
                    const QRectF first = a->mapRectToScene(QRectF(0, 0, a->width(), a->height()));
                    const QRectF second = b->mapRectToScene(QRectF(0, 0, b->width(), b->height()));
                    EXPECT_FALSE(first.intersects(second)) << sideLabels[i] << " covers " << sideLabels[j];
                }
        },
        2, ORBEX_TABLE_TOP_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

// The table picked as the floor beside the pit in it, four corners placed
// around the pit in the view that looks down on it, a click on the start
// point: the fill volume is the pit's, in the scan's millimetres, within the
// scan's error.
TEST_F(MeasuringShapes, AnOutlineAroundThePitMeasuresItsVolume)
{
    const int status = programgui::runProgram(
        [](Program& program) {
            const OpenScan scan = openTableTopScan(program);
            ASSERT_NE(scan.view, nullptr);
            const SyntheticScene::Recess pit = synthetic::tableTopPit();
            const double top = pit.max[2];
            const Vec3 besideThePit = makeVector(0.5 * (pit.min[0] + pit.max[0]), pit.max[1] + 0.08, top);
            QObject* overlay =
                toolOnTheTable(program, scan, "fillVolumeModeIcon", 11, "fillVolumeOverlay", besideThePit);
            ASSERT_NE(overlay, nullptr);
            QObject* polygon = overlay->property("polygon").value<QObject*>();
            ASSERT_NE(polygon, nullptr);

            // Corners 40 mm outside the pit, on the table.
            const double margin = 0.04;
            const Vec3 corners[4] = {makeVector(pit.min[0] - margin, pit.min[1] - margin, top),
                                     makeVector(pit.max[0] + margin, pit.min[1] - margin, top),
                                     makeVector(pit.max[0] + margin, pit.max[1] + margin, top),
                                     makeVector(pit.min[0] - margin, pit.max[1] + margin, top)};
            const auto points = [&] { return polygon->property("numberOfPoints").toInt(); };
            for (int i = 0; i < 4; ++i) {
                const QPointF at = windowPixelOf(scan, corners[i]);
                program.hold(at, 1000);
                ASSERT_TRUE(program.waitUntil([&] { return points() == i + 1; }, 10000))
                    << "corner " << i << " not placed";
            }
            ASSERT_TRUE(polygon->property("canBeCompleted").toBool());
            QQuickItem* start = program.item("fillVolumePoint0");
            ASSERT_NE(start, nullptr);
            QQuickItem* handle = nullptr;
            for (QQuickItem* child : start->childItems())
                if (child->objectName() == "handle")
                    handle = child;
            ASSERT_NE(handle, nullptr);
            program.click(handle);
            ASSERT_TRUE(program.waitUntil([&] { return overlay->property("completed").toBool(); }, 10000))
                << "the click on the start point did not close the outline";
            ASSERT_TRUE(program.waitUntil([&] { return scan.view->fillVolumeMm3() > 0.0f; }, 30000)) << "no volume";
            program.waitForLanding();

            const double trueVolume =
                1e9 * (pit.max[0] - pit.min[0]) * (pit.max[1] - pit.min[1]) * (pit.max[2] - pit.min[2]);
            const double volume = scan.view->fillVolumeMm3();
            // The camera circles on one side of the pit: the wall nearest it
            // hides a strip of the bottom from every view, and what no view
            // saw holds nothing, so the scan falls short by up to a sixth;
            // the table's noise around the pit adds little.
            EXPECT_GT(volume, 0.8 * trueVolume);
            EXPECT_LT(volume, 1.05 * trueVolume);
            const double unit = unitScale(program);
            const QString shown = program.find("fillVolumeText")->property("text").toString();
            EXPECT_NEAR(numberIn(shown) * unit * unit * unit, volume, 0.01 * trueVolume) << shown.toStdString();

            // Tilting the plane about its x axis changes what lies below it
            // (the table on the raised side, less of the pit on the other);
            // tilted back, the plane and the volume are the first ones again.
            for (int step = 0; step < 3; ++step)
                program.click(program.item("tiltPlaneXUpButton"));
            ASSERT_NE(program.itemWithText(QString::fromUtf8("Tilt X: 3\u00B0")), nullptr);
            const double tilted = scan.view->fillVolumeMm3();
            EXPECT_GT(std::abs(tilted - volume), 1e-3 * volume) << "the tilt left the volume at " << volume;
            EXPECT_NE(program.find("fillVolumeText")->property("text").toString(), shown);
            for (int step = 0; step < 3; ++step)
                program.click(program.item("tiltPlaneXDownButton"));
            EXPECT_NEAR(scan.view->fillVolumeMm3(), volume, 1e-6 * volume);
        },
        2, ORBEX_TABLE_TOP_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

} // namespace measuringshapes
