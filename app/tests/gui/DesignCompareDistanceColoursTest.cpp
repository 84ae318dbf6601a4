// One design comparison carried through to its distance colours in the
// program's window: the table top scanned by the playback camera, the
// table-top scene's own surfaces as an OBJ design with the top of the box on
// the table raised by a known offset, the 3D page's Design mode, the local
// design file chosen in the file dialog, "3 planes" picked by press and hold
// in both views (the table top and two sides of the box on it), the alignment,
// and the deviation map. What is checked is what the user sees: the scan's
// pixels on the box's top take the colour the colour scale gives for the
// offset, the table top's the scale's colour for no distance.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineF>
#include <QMatrix4x4>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "app/tests/gui/ScanGeometry.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "testsupport/synthetic/SyntheticSceneObj.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace designcolours {

using programgui::Program;
using scangeometry::Vec3;

// The design's top of the box on the table stands this far (mm) above the
// scene's; every other surface is the scene's own.
constexpr double kBoxTopOffsetMm = 40.0;
constexpr double kBoxTopMm = 920.0;

// The workflow's steps, as the handler publishes them.
constexpr int kStepInspect = 5;
constexpr int kStepFirstPick = 7;
constexpr int kStepDone = 13;

// A flat face of the scene (metres): the coordinate `axis` equals `at`
// within the box `low`..`high` of the other two.
struct Face {
    const char* name;
    int axis;
    double at;
    Vec3 low;
    Vec3 high;
};

bool onFace(const Vec3& metres, const Face& face)
{
    if (std::abs(metres[face.axis] - face.at) > 0.006)
        return false;
    for (int i = 0; i < 3; ++i)
        if (i != face.axis && (metres[i] < face.low[i] || metres[i] > face.high[i]))
            return false;
    return true;
}

// The table's top, and the four sides of the box standing on it (a little in
// from their edges): the scan holds little of the table's own sides, which
// the camera looked down on.
const Face kTableTop{"table top", 2, 0.72, TooN::makeVector(-0.6, -0.45, 0.0), TooN::makeVector(0.6, 0.45, 1.0)};
const std::array<Face, 2> kBoxSidesAcross{
    Face{"box side at x = -0.3", 0, -0.3, TooN::makeVector(0.0, -0.19, 0.73), TooN::makeVector(0.0, 0.04, 0.91)},
    Face{"box side at x = -0.05", 0, -0.05, TooN::makeVector(0.0, -0.19, 0.73), TooN::makeVector(0.0, 0.04, 0.91)}};
const std::array<Face, 2> kBoxSidesAlong{
    Face{"box side at y = -0.2", 1, -0.2, TooN::makeVector(-0.29, 0.0, 0.73), TooN::makeVector(-0.06, 0.0, 0.91)},
    Face{"box side at y = 0.05", 1, 0.05, TooN::makeVector(-0.29, 0.0, 0.73), TooN::makeVector(-0.06, 0.0, 0.91)}};
// The middle of the box's top, farther from its sides than the offset: the
// design's nearest surface there is its raised top.
const Face kBoxTopMiddle{"box top", 2, 0.92, TooN::makeVector(-0.245, -0.145, 0.0),
                         TooN::makeVector(-0.105, -0.005, 0.0)};

// The design's raised top of that box.
const Face kDesignBoxTop{"design's box top", 2, 0.96, TooN::makeVector(-0.29, -0.19, 0.0),
                         TooN::makeVector(-0.06, 0.04, 0.0)};

// The scene of the table-top sequence: the table with the pit cut into it.
synthetic::SyntheticScene tableTopWithPit()
{
    synthetic::SyntheticScene scene(synthetic::SceneKind::TableTop);
    scene.cutRecess(synthetic::tableTopPit());
    return scene;
}

// The table-top scene as an OBJ design in millimetres, the box's top raised
// by the offset (its sides reach up to it); the centre of the design's
// bounding box, on which the program centres the design it shows.
Vec3 writeDesign(const QString& path)
{
    std::ostringstream obj;
    // Coarse cylinders: the distance maps search the design's faces for each
    // scan point, and the cylinders are not compared.
    synthetic::writeSceneAsObj(synthetic::SyntheticScene(synthetic::SceneKind::TableTop), obj, 16);
    std::istringstream lines(obj.str());
    std::ofstream out(path.toStdString());
    out.imbue(std::locale::classic());
    out.precision(10);
    Vec3 low = TooN::makeVector(1e9, 1e9, 1e9), high = -low;
    // The room around the table (the first box: 8 corners, 6 faces) is left
    // out: the distance maps sample the design near the scan, and the room's
    // walls and floor would be most of it.
    // The writer winds every box as the room is wound, facing inwards; the
    // solid boxes on the table are turned to face outwards, as a design's
    // solids do. Otherwise the design view culls a box's near sides and a pick
    // meets the far side from within, facing the other way from the scan's
    // side, and the alignment turns the design round. A box is a run of 8
    // corners, each cylinder's run is longer.
    int vertices = 0, faces = 0, run = 0;
    bool inFaces = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("f ", 0) == 0) {
            inFaces = true;
            if (++faces <= 6)
                continue;
            std::istringstream indices(line.substr(2));
            std::vector<int> corners;
            for (int index; indices >> index;)
                corners.push_back(index - 8);
            if (run == 8)
                std::reverse(corners.begin(), corners.end());
            out << 'f';
            for (const int corner : corners)
                out << ' ' << corner;
            out << '\n';
            continue;
        }
        if (line.rfind("v ", 0) != 0) {
            out << line << '\n';
            continue;
        }
        if (inFaces)
            run = 0;
        inFaces = false;
        ++run;
        if (++vertices <= 8)
            continue;
        std::istringstream words(line.substr(2));
        words.imbue(std::locale::classic());
        Vec3 v;
        words >> v[0] >> v[1] >> v[2];
        // Nothing else of the scene has a corner at the box's top height.
        if (std::abs(v[2] - kBoxTopMm) < 1e-6)
            v[2] = kBoxTopMm + kBoxTopOffsetMm;
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], v[i]);
            high[i] = std::max(high[i], v[i]);
        }
        out << "v " << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
    }
    return 0.5 * (low + high);
}

// What a view draws under a view pixel: the scene point (metres), if any.
using SceneAt = std::function<std::optional<Vec3>(double u, double v)>;

// The pixels of an 8-pixel grid of a view where the view draws `face` for
// 7 pixels around.
std::vector<QPointF> pixelsOn(const QQuickItem& view, const Face& face, const SceneAt& sceneAt)
{
    std::vector<QPointF> found;
    for (double v = 12; v < view.height() - 12; v += 8)
        for (double u = 12; u < view.width() - 12; u += 8) {
            bool flat = true;
            for (const QPointF& d : {QPointF(0, 0), QPointF(7, 0), QPointF(-7, 0), QPointF(0, 7), QPointF(0, -7)}) {
                const std::optional<Vec3> p = sceneAt(u + d.x(), v + d.y());
                flat = p && onFace(*p, face);
                if (!flat)
                    break;
            }
            if (flat)
                found.emplace_back(u, v);
        }
    return found;
}

// The one of the pixels nearest their middle.
QPointF middleOf(const std::vector<QPointF>& pixels)
{
    QPointF middle;
    for (const QPointF& p : pixels)
        middle += p / double(pixels.size());
    return *std::min_element(pixels.begin(), pixels.end(), [&](const QPointF& a, const QPointF& b) {
        return QLineF(a, middle).length() < QLineF(b, middle).length();
    });
}

// The scan view: the scene point of the scan drawn under a pixel, where the
// view draws the scan at the scene's depth.
SceneAt scanSceneAt(HvSceneViewItem& view, const synthetic::SyntheticScene& scene, const TooN::SIM3<double>& toScene)
{
    return [&view, &scene, toScene](double u, double v) -> std::optional<Vec3> {
        const QMatrix4x4 m = view.property("sceneViewMatrix").value<QMatrix4x4>();
        const auto surface = scangeometry::surfaceUnderPixel(scene, m, toScene, u, v);
        if (!surface)
            return std::nullopt;
        const double drawn = scangeometry::renderedDepthAt(view, QPointF(u, v));
        if (drawn <= 0.0 || std::abs(drawn - surface->cameraDepth) > 0.03 * surface->cameraDepth)
            return std::nullopt;
        return surface->hit.point;
    };
}

// The design view: its drawn depth back through its matrix gives the centred
// design's millimetres; the design's centre added, the scene's.
SceneAt designSceneAt(HvSceneViewItem& view, const Vec3& designCentre)
{
    return [&view, designCentre](double u, double v) -> std::optional<Vec3> {
        const double depth = scangeometry::renderedDepthAt(view, QPointF(u, v));
        if (depth <= 0.0)
            return std::nullopt;
        const QMatrix4x4 m = view.property("sceneViewMatrix").value<QMatrix4x4>();
        return (scangeometry::scanPointThroughPixel(m, u, v, depth) + designCentre) / 1000.0;
    };
}

// How many pixels of a pixelsOn grid a face shows where a press there fits
// its plane: a face seen at a glancing angle or at the frame's edge with
// fewer lets the plane fit miss it.
constexpr std::size_t kPickablePixels = 10;

// The view turned by drags until it shows one of `faces` wide enough
// for a pick: the face and its pixels, or none.
std::optional<std::pair<Face, std::vector<QPointF>>> turnUntilShown(const Program& program, QQuickItem& view,
                                                                    const std::vector<Face>& faces,
                                                                    const SceneAt& sceneAt)
{
    const auto best = [&]() -> std::optional<std::pair<Face, std::vector<QPointF>>> {
        std::optional<std::pair<Face, std::vector<QPointF>>> shown;
        for (const Face& face : faces) {
            std::vector<QPointF> pixels = pixelsOn(view, face, sceneAt);
            if (pixels.size() >= kPickablePixels && (!shown || pixels.size() > shown->second.size()))
                shown = std::make_pair(face, std::move(pixels));
        }
        return shown;
    };
    const QPointF centre = program.centreOf(&view);
    // Turned round in small steps, twice over, at three tilts: a side of a
    // box shows only from its own side, and near enough to be picked only
    // over a short span of the turn, more so in a low view (the tool bar's
    // rows take from its height).
    std::vector<QPointF> drags = {QPointF(0, 0)};
    for (int tilt = 0; tilt < 3; ++tilt) {
        drags.emplace_back(0, tilt == 0 ? -50 : 50);
        for (int turn = 0; turn < 48; ++turn)
            drags.emplace_back(30, 0);
    }
    for (const QPointF drag : drags) {
        if (!drag.isNull()) {
            program.drag(centre, centre + drag);
            program.settle(600);
            program.waitForDrawn(&view);
        }
        if (auto shown = best())
            return shown;
    }
    program.window()->grabWindow().save(QStringLiteral(ORBEX_ARTEFACT_DIR "/design-colours-not-shown.png"));
    return std::nullopt;
}

// The distance (mm) a colour stands for on a scale from blue (none) along
// the colour wheel to the threshold, as the colour scale draws it.
double distanceOfColour(const QColor& colour, double threshold)
{
    double fromBlue = 4.0 / 6.0 - colour.hsvHueF();
    if (fromBlue < -0.25)
        fromBlue += 1.0;
    return fromBlue / 0.75 * threshold;
}

// The workflow's lines of the program's log, for a failure's message.
std::string workflowLog()
{
    std::string lines;
    const QString log = QString::fromStdString(shelltest::homeFolder()) + "/Documents/Orbex/Log/Log.txt";
    for (const std::string& text : shelltest::logTexts(log))
        if (text.find("DCH") != std::string::npos || text.find("esign") != std::string::npos)
            lines += text + "\n";
    return lines;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

class DesignCompareDistanceColours : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

TEST_F(DesignCompareDistanceColours, TheScanIsColouredByItsDistanceFromTheAlignedDesign)
{
    const int status = programgui::runProgram(
        [](Program& program) {
            const QString scan = program.sharedScan(programgui::tableTopScan());
            ASSERT_FALSE(scan.isEmpty());
            const Vec3 designCentre = writeDesign(QFileInfo(scan).absolutePath() + "/table-top.obj");
            ASSERT_NE(program.openScan(scan), nullptr);
            auto* view = qobject_cast<HvSceneViewItem*>(program.sceneView());
            ASSERT_NE(view, nullptr);
            const boost::shared_ptr<TarnOperator> engine = view->scene().lock();
            ASSERT_TRUE(engine);
            const synthetic::SyntheticScene scene = tableTopWithPit();
            const SceneAt scanAt =
                scanSceneAt(*view, scene, scangeometry::sceneFromScan(engine->sceneModel(), ORBEX_TABLE_TOP_SEQUENCE_DIR));
            const QString shots = QStringLiteral(ORBEX_ARTEFACT_DIR);
            QDir().mkpath(shots);
            // The design beside the screenshots, to open it by hand.
            QFile::remove(shots + "/table-top-design.obj");
            QFile::copy(QFileInfo(scan).absolutePath() + "/table-top.obj", shots + "/table-top-design.obj");

            // Design mode, the local design file.
            program.click(program.item("designCompareModeIcon"));
            QQuickItem* open = nullptr;
            ASSERT_TRUE(program.waitUntil([&] { return (open = program.itemWithText("Open local design file")); }))
                << "no design menu";
            program.click(open);
            QQuickItem* file = nullptr;
            ASSERT_TRUE(program.waitUntil([&] { return (file = program.itemWithText("  table-top.obj")); }))
                << "the file dialog does not show the design";
            program.click(file);
            program.click(program.item("okayButton"));
            QObject* handler = nullptr;
            const auto step = [&] { return handler ? handler->property("currentStep").toInt() : -1; };
            ASSERT_TRUE(program.waitUntil(
                [&] {
                    QObject* overlay = program.find("designCompareOverlay");
                    handler = overlay ? overlay->property("designCompare").value<QObject*>() : nullptr;
                    return step() == kStepInspect && program.item("sceneView2") != nullptr;
                },
                60000))
                << "the design is not shown; step " << step();
            auto* designView = qobject_cast<HvSceneViewItem*>(program.item("sceneView2"));
            ASSERT_NE(designView, nullptr);
            const SceneAt designAt = designSceneAt(*designView, designCentre);
            // The view exists a frame or more before it has drawn the design:
            // until then it reads back no depth, and zooming on what it shows
            // would take the view past the box (on a loaded machine).
            ASSERT_TRUE(program.waitUntil(
                [&] {
                    program.waitForDrawn(designView);
                    return !designView->property("sceneIsLoading").toBool() &&
                           !pixelsOn(*designView, kTableTop, designAt).empty();
                },
                120000))
                << "the design view does not draw the design";

            // The design opens seen from far above: zoomed in until its table
            // top is wide enough for a pick.
            for (int notches = 0; notches < 30 && pixelsOn(*designView, kTableTop, designAt).size() < 30; notches += 2) {
                program.wheel(program.centreOf(designView), 2);
                program.waitForDrawn(designView);
            }
            // ... and nearer the table, the box on it at its middle.
            program.wheel(designView->mapToScene(middleOf(pixelsOn(*designView, kTableTop, designAt))), 3);
            program.waitForDrawn(designView);
            program.click(program.item("workflowNextButton"));
            ASSERT_TRUE(program.waitUntil([&] {
                QQuickItem* threePlanes = program.item("threePlanesButton");
                return threePlanes != nullptr && threePlanes->isVisible();
            })) << "no choice of alignment method";
            program.settle(300);
            program.click(program.item("threePlanesButton"));
            // The dialog closes before the views take the picks.
            ASSERT_TRUE(program.waitUntil([&] {
                QObject* dialog = program.find("alignmentMethodDialog");
                return step() == kStepFirstPick && dialog != nullptr && !dialog->property("visible").toBool();
            }));

            // Three planes at right angles: the table top and two sides of the
            // box on it, each where both views show it.
            const std::vector<std::vector<Face>> picks = {
                {kTableTop}, {kBoxSidesAcross.begin(), kBoxSidesAcross.end()},
                {kBoxSidesAlong.begin(), kBoxSidesAlong.end()}};
            // The scan view opens on the whole scan: brought nearer the table.
            const std::vector<QPointF> tableInScan = pixelsOn(*view, kTableTop, scanAt);
            ASSERT_FALSE(tableInScan.empty()) << "the scan view does not show the table top";
            program.wheel(view->mapToScene(middleOf(tableInScan)), 3);
            program.waitForDrawn(view);
            for (std::size_t k = 0; k < picks.size(); ++k) {
                if (k == 1) {
                    // The design view, still seen from above, nearer the box
                    // whose sides come next.
                    for (int notches = 0; notches < 12; ++notches) {
                        const std::vector<QPointF> top = pixelsOn(*designView, kDesignBoxTop, designAt);
                        if (top.empty() || top.size() >= 60)
                            break;
                        program.wheel(designView->mapToScene(middleOf(top)), 1);
                        program.waitForDrawn(designView);
                    }
                }
                const auto inScan = turnUntilShown(program, *view, picks[k], scanAt);
                ASSERT_TRUE(inScan) << "the scan view shows none of pick " << k + 1 << "'s faces";
                const auto inDesign = turnUntilShown(program, *designView, {inScan->first}, designAt);
                program.window()->grabWindow().save(shots + "/design-colours-pick" + QString::number(k + 1) + ".png");
                ASSERT_TRUE(inDesign) << "the design view does not show the " << inScan->first.name;
                std::cout << "pick " << k + 1 << ": " << inScan->first.name << ", " << inScan->second.size()
                          << " scan pixels, " << inDesign->second.size() << " design pixels" << std::endl;
                program.hold(view->mapToScene(middleOf(inScan->second)), 1000);
                program.hold(designView->mapToScene(middleOf(inDesign->second)), 1000);
                ASSERT_TRUE(program.waitUntil([&] { return handler->property("userCanGoNext").toBool(); }, 20000))
                    << "pick " << k + 1 << " (" << inScan->first.name << ") not taken: scan "
                    << handler->property("pickStatusScan").toInt() << ", design "
                    << handler->property("pickStatusDesign").toInt() << "\n" << workflowLog();
                program.click(program.item("workflowNextButton"));
                ASSERT_TRUE(program.waitUntil([&] { return step() != kStepFirstPick + int(k); }));
            }
            ASSERT_TRUE(program.waitUntil([&] { return step() == kStepDone; }, 120000))
                << "the alignment did not finish; step " << step() << ", "
                << handler->property("errorString").toString().toStdString() << "\n" << workflowLog();

            // Only the scan, in its deviation colours.
            auto* blend = program.item("blendSlider");
            ASSERT_NE(blend, nullptr);
            const QPointF blendAt = blend->mapToScene(QPointF(blend->width() * blend->property("position").toDouble(),
                                                              blend->height() / 2));
            program.drag(blendAt, blend->mapToScene(QPointF(-40, blend->height() / 2)));
            EXPECT_EQ(view->property("designBlendFactor").toDouble(), 0.0);
            program.click(program.item("deviationMapButton"));
            program.window()->grabWindow().save(shots + "/design-colours-done.png");
            ASSERT_TRUE(program.waitUntil([&] { return view->property("drawDistanceHeatColors").toBool(); }, 300000))
                << "no deviation colours\n" << workflowLog();
            program.settle(1500);
            const QImage shown = program.window()->grabWindow();
            shown.save(shots + "/design-colours-deviation.png");

            // The colour scale shows, spanning the view's threshold.
            QQuickItem* scaleLabel = program.item("spectrumLabel");
            ASSERT_NE(scaleLabel, nullptr);
            QQuickItem* colourScale = scaleLabel->parentItem();
            ASSERT_TRUE(colourScale->isVisible() && colourScale->width() > 100) << "no colour scale";
            const double threshold = view->property("distanceHeatMaxDist").toDouble();
            EXPECT_DOUBLE_EQ(colourScale->property("maxDistance").toDouble(), threshold);
            // The scale's own colour for the offset, read off its bar.
            const QPointF onScale = colourScale->mapToScene(
                QPointF(colourScale->width() * kBoxTopOffsetMm / threshold, colourScale->height() - 12));
            const QColor offsetOnScale = shown.pixelColor(onScale.toPoint());
            EXPECT_NEAR(distanceOfColour(offsetOnScale, threshold), kBoxTopOffsetMm, 0.02 * threshold)
                << "the scale's colour " << offsetOnScale.name().toStdString();

            // What the scan view shows on the raised box top and on the table.
            const auto distancesShown = [&](const Face& face) {
                std::vector<double> distances;
                for (const QPointF& pixel : pixelsOn(*view, face, scanAt))
                    distances.push_back(distanceOfColour(shown.pixelColor(view->mapToScene(pixel).toPoint()), threshold));
                return distances;
            };
            const std::vector<double> onBox = distancesShown(kBoxTopMiddle);
            const std::vector<double> onTable = distancesShown(kTableTop);
            ASSERT_GE(onBox.size(), 3u) << "the scan view does not show the box's top";
            ASSERT_GE(onTable.size(), 10u) << "the scan view does not show the table top";
            std::cout << "threshold " << threshold << " mm; box top " << median(onBox) << " mm over " << onBox.size()
                      << " pixels, table top " << median(onTable) << " mm over " << onTable.size() << std::endl;
            // The alignment and the scan's depth are good to a few millimetres.
            EXPECT_NEAR(median(onBox), kBoxTopOffsetMm, 12.0);
            EXPECT_LT(median(onTable), 12.0);
            const auto share = [](const std::vector<double>& values, auto&& near) {
                return double(std::count_if(values.begin(), values.end(), near)) / values.size();
            };
            EXPECT_GT(share(onBox, [](double d) { return std::abs(d - kBoxTopOffsetMm) < 20.0; }), 0.8);
            EXPECT_GT(share(onTable, [](double d) { return d < 20.0; }), 0.8);
        },
        3, ORBEX_TABLE_TOP_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

} // namespace designcolours
