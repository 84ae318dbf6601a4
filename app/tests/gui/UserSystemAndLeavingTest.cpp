// Two things a user does on the 3D page after a scan, in the program itself
// (its start-up, main QML, registrations and engine) on a scan of the
// bundled studio with the playback camera, driven by input on the window: a
// user coordinate system picked on the scan, which the Top view and the
// exports then use; and leaving a scan with unsaved changes, which asks first.

#include <QDir>
#include <QFile>
#include <QLineF>
#include <QMatrix4x4>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <cstring>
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
#include "app/tests/gui/PageSteps.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "app/tests/gui/SavedScan.h"
#include "app/tests/gui/ScanGeometry.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

// Helpers in a namespace of their own: the test files of this folder are
// compiled together.
namespace usersystemtest {

using pagesteps::answerUnsavedChanges;
using pagesteps::clickLabelled;
using pagesteps::clickNamed;
using pagesteps::cropKeeping;
using pagesteps::exportPly;
using pagesteps::hasUnsavedChanges;
using pagesteps::logLinesWith;
using pagesteps::logTail;
using pagesteps::optimise;
using pagesteps::readPly;
using pagesteps::shown;
using pagesteps::shownPage;
using pagesteps::shownPageName;
using pagesteps::waitForLog;
using programgui::Program;
using scangeometry::SurfaceUnderPixel;
using scangeometry::Vec3;

// Where a surface under a pixel lies in the studio, in millimetres.
Vec3 studioMillimetres(const SurfaceUnderPixel& surface) { return surface.hit.point * 1000.0; }

// --- the user coordinate system

QObject* coordinateEditor(const Program& program)
{
    QObject* mainData = program.window()->property("mainData").value<QObject*>();
    return mainData != nullptr ? mainData->property("hvFeatureCollectionItemObject").value<QObject*>() : nullptr;
}

// A pixel of the view on one surface of the studio, where the view draws
// that surface and the same surface lies all round it for `reach` pixels:
// a press there reads a depth patch that sees mostly that surface.
struct SurfacePick {
    QPointF pixel; // in the view
    SurfaceUnderPixel surface;
};

// Of the pixels left of `right` whose surface `wanted` accepts, the one
// nearest the middle of the view.
std::optional<SurfacePick> findSurface(HvSceneViewItem& view, const TooN::SIM3<double>& toStudio, double right,
                                       const std::function<bool(const SurfaceUnderPixel&)>& wanted, int reach)
{
    const synthetic::SyntheticScene studio(synthetic::SceneKind::Studio);
    const QMatrix4x4 m = view.property("sceneViewMatrix").value<QMatrix4x4>();
    const auto drawnAsStudio = [&](double u, double v, const SurfaceUnderPixel& like) {
        const std::optional<SurfaceUnderPixel> there = scangeometry::surfaceUnderPixel(studio, m, toStudio, u, v);
        if (!there || there->hit.primitive != like.hit.primitive || TooN::norm(there->hit.normal - like.hit.normal) > 1e-6)
            return false;
        const double drawn = scangeometry::renderedDepthAt(view, QPointF(u, v));
        return drawn > 0.0 && std::abs(drawn - there->cameraDepth) < 0.03 * there->cameraDepth;
    };
    const QPointF middle(right / 2, view.height() / 2);
    std::optional<SurfacePick> best;
    for (double v = reach + 1; v < view.height() - reach - 1; v += 16)
        for (double u = reach + 1; u < right - reach - 1; u += 16) {
            const std::optional<SurfaceUnderPixel> centre = scangeometry::surfaceUnderPixel(studio, m, toStudio, u, v);
            if (!centre || !wanted(*centre) || !drawnAsStudio(u, v, *centre))
                continue;
            bool around = true;
            for (int dy = -1; dy <= 1 && around; ++dy)
                for (int dx = -1; dx <= 1 && around; ++dx)
                    around = (dx == 0 && dy == 0) || drawnAsStudio(u + dx * reach, v + dy * reach, *centre);
            const QPointF at(u, v);
            if (around && (!best || QLineF(at, middle).length() < QLineF(best->pixel, middle).length()))
                best = SurfacePick{at, *centre};
        }
    return best;
}

// A pixel for a plane pick: on a surface the view shows whole for as wide a
// reach as the view allows (the patch of a plane pick is 256 pixels wide).
std::optional<SurfacePick> findWideSurface(HvSceneViewItem& view, const TooN::SIM3<double>& toStudio, double right,
                                           const std::function<bool(const SurfaceUnderPixel&)>& wanted)
{
    for (int reach : {112, 80, 56})
        if (std::optional<SurfacePick> pick = findSurface(view, toStudio, right, wanted, reach))
            return pick;
    return std::nullopt;
}

// The user system's axes in the scan's frame (columns X, Y, Z).
TooN::Matrix<3> userAxes(const Scene& scene) { return scene.userCoordinateSystemPose().get_rotation().get_matrix(); }

// The direction the view looks along, in the scan's frame: the gradient of
// its depth row.
Vec3 viewDirection(const HvSceneViewItem& view)
{
    const QMatrix4x4 m = view.property("sceneViewMatrix").value<QMatrix4x4>();
    return TooN::unit(TooN::makeVector(double(m(2, 0)), double(m(2, 1)), double(m(2, 2))));
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return NAN;
    const std::size_t at = std::min(values.size() - 1, std::size_t(q * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

// --- leaving

// What a scan file holds of the edits, as the engine reads it back.
struct SavedScan {
    long depthSamples = -1;
    bool optimised = false;
};

SavedScan readSavedScan(const QString& path)
{
    SavedScan saved;
    programrun::withScanFile(path, [&](TarnOperator& engine) {
        saved.depthSamples = programrun::depthSamples(engine);
        saved.optimised = engine.sceneModel().mIsProcessed != 0;
    });
    return saved;
}

class UserSystemAndLeaving : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

} // namespace usersystemtest

using usersystemtest::UserSystemAndLeaving;

// Coordinates, Set...: Pick Origin and a press and hold on a wall of the
// studio, the primary plane's axis set to X and a hold on that wall,
// Secondary (now Y) and a hold on a wall at right angles to it, Confirm
// twice. Top then looks straight down (Z stands on both walls); the page's
// PLY export holds the points in that system (the first wall at X 0, the
// other at one Y), while the same export with Raw chosen holds them in the
// scan's own frame, one the user system's rigid motion of the other.
TEST_F(UserSystemAndLeaving, AUserSystemPickedOnTheScanGuidesTopAndTheExport)
{
    namespace t = usersystemtest;
    using programgui::Program;
    using scangeometry::SurfaceUnderPixel;
    using scangeometry::Vec3;
    TooN::SIM3<double> toStudio;
    TooN::SE3<double> userPose;
    std::optional<t::SurfacePick> first, second;
    QString inUser, inScan;
    const int status = programgui::runProgram([&](Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        QObject* page = program.openScan(scan);
        ASSERT_NE(page, nullptr);
        auto* view = qobject_cast<HvSceneViewItem*>(program.sceneView());
        ASSERT_NE(view, nullptr);
        const boost::shared_ptr<TarnOperator> engine = view->scene().lock();
        ASSERT_TRUE(engine);
        toStudio = scangeometry::sceneFromScan(engine->sceneModel(), ORBEX_DEFAULT_SEQUENCE_DIR);
        QObject* editor = t::coordinateEditor(program);
        ASSERT_NE(editor, nullptr);

        // The scan as its first key frame saw it.
        ASSERT_TRUE(t::clickNamed(program, "homeIcon"));
        ASSERT_TRUE(program.waitForLanding());
        ASSERT_TRUE(t::clickNamed(program, "coordinatesModeIcon"));
        ASSERT_TRUE(t::clickNamed(program, "setUserSystemButton"));
        QQuickItem* editBar = program.item("coordEditBar");
        ASSERT_TRUE(program.waitUntil([&] { return t::shown(editBar); }, 10000)) << "no edit bar";
        program.settle(1500);
        // The edit bar lies over the view's right side.
        const double right = std::min<double>(view->width(), view->mapFromScene(editBar->mapToScene(QPointF(0, 0))).x());
        const auto upright = [](const SurfaceUnderPixel& s) { return std::abs(s.hit.normal[2]) < 0.01; };
        const auto atRightAngles = [&](const SurfaceUnderPixel& s) {
            return upright(s) && std::abs(s.hit.normal * first->surface.hit.normal) < 0.01;
        };
        // The user zooms in until two walls fill enough of the view.
        for (int notch = 0; notch < 6 && !second; ++notch) {
            if (notch > 0)
                program.wheel(view->mapToScene(QPointF(view->width() / 2, view->height() / 2)), 1);
            program.settle(1000);
            first = t::findWideSurface(*view, toStudio, right, upright);
            second = first ? t::findWideSurface(*view, toStudio, right, atRightAngles) : std::nullopt;
        }
        QDir().mkpath(QStringLiteral(ORBEX_ARTEFACT_DIR));
        program.window()->grabWindow().save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/user-system-picks.png");
        ASSERT_TRUE(first && second) << "the view shows no two walls at right angles whole";
        std::cout << "[ user system ] walls at " << first->pixel.x() << ", " << first->pixel.y() << " (normal "
                  << first->surface.hit.normal << ") and " << second->pixel.x() << ", " << second->pixel.y() << std::endl;

        // The origin on the first wall.
        ASSERT_TRUE(t::clickNamed(program, "pickOriginButton"));
        ASSERT_TRUE(editor->property("isPickingOrigin").toBool());
        program.hold(view->mapToScene(first->pixel), 800);
        ASSERT_TRUE(t::waitForLog(program, "Coordinate system: picked (", 1, 10000))
            << "the press and hold picked no origin" << t::logTail();
        const QVector3D picked = editor->property("clickedPointInScene").value<QVector3D>();
        const Vec3 pickedInStudio = toStudio * TooN::makeVector(double(picked.x()), double(picked.y()), double(picked.z()));
        EXPECT_LT(TooN::norm(pickedInStudio - t::studioMillimetres(first->surface)), 40.0)
            << "the origin is not where the press was: " << pickedInStudio << " for "
            << t::studioMillimetres(first->surface);
        ASSERT_TRUE(program.waitUntil([&] { return t::shown(program.item("resetOriginButton")); }, 5000))
            << "the origin was not set";

        // X across the first wall, Y across the second.
        ASSERT_TRUE(t::clickNamed(program, "primaryAxisBox"));
        ASSERT_TRUE(t::clickLabelled(program, "X")) << "the axis box offers no X";
        ASSERT_TRUE(t::clickNamed(program, "primaryPlaneButton"));
        ASSERT_EQ(editor->property("planeConstraintDepthPatchMode").toInt(), 1) << "the primary plane is not on X";
        program.hold(view->mapToScene(first->pixel), 800);
        ASSERT_TRUE(t::waitForLog(program, "Coordinate system: primary plane on axis 0 from ", 1, 10000))
            << "no plane under the press" << t::logTail();
        ASSERT_TRUE(t::clickNamed(program, "secondaryPlaneButton"));
        ASSERT_EQ(editor->property("planeConstraintDepthPatchMode").toInt(), 5) << "the secondary plane is not on Y";
        program.hold(view->mapToScene(second->pixel), 800);
        ASSERT_TRUE(t::waitForLog(program, "Coordinate system: secondary plane on axis 1 from ", 1, 10000))
            << "no plane under the press" << t::logTail();
        ASSERT_TRUE(t::clickNamed(program, "confirmButton"));
        EXPECT_EQ(view->property("activeCoordSystem").toInt(), 3) << "the user system is not the active one";
        ASSERT_TRUE(t::clickNamed(program, "confirmSystemButton"));
        userPose = engine->sceneModel().userCoordinateSystemPose();

        // Top looks down the user system's Z axis: straight down in the studio.
        ASSERT_TRUE(t::clickNamed(program, "topViewIcon"));
        ASSERT_TRUE(program.waitForLanding());
        const Vec3 down = t::viewDirection(*view);
        const Vec3 userZ = t::userAxes(engine->sceneModel()).T()[2];
        EXPECT_GT(std::abs(down * userZ), 0.999) << "Top looks along " << down << ", the user Z axis is " << userZ;
        EXPECT_GT(std::abs((toStudio.get_rotation() * down)[2]), 0.998) << "Top does not look straight down";
        program.window()->grabWindow().save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/user-system-top.png");

        inUser = t::exportPly(program, "room-user");
        ASSERT_FALSE(inUser.isEmpty());
        // The same export with the scan's own frame chosen.
        ASSERT_TRUE(t::clickNamed(program, "coordinatesModeIcon"));
        ASSERT_TRUE(t::clickNamed(program, "rawButton"));
        ASSERT_TRUE(t::clickNamed(program, "confirmSystemButton"));
        EXPECT_EQ(view->property("activeCoordSystem").toInt(), 0);
        inScan = t::exportPly(program, "room-scan");
    });
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(HasFailure());

    const pagesteps::Cloud user = t::readPly(inUser), own = t::readPly(inScan);
    EXPECT_EQ(user.unit, "millimetre (mm)");
    ASSERT_GT(own.points.size(), 10000u);
    ASSERT_EQ(user.points.size(), own.points.size()) << "the two exports differ in their points";

    // Point by point the user system's motion apart; not the same numbers.
    const TooN::SE3<double> toUser = userPose.inverse();
    double worst = 0.0, moved = 0.0;
    for (std::size_t i = 0; i < own.points.size(); ++i) {
        worst = std::max(worst, TooN::norm(user.points[i] - toUser * own.points[i]));
        moved = std::max(moved, TooN::norm(user.points[i] - own.points[i]));
    }
    EXPECT_LT(worst, 0.5) << "millimetres between the user export and the scan export moved into the user system";
    EXPECT_GT(moved, 100.0) << "the export in the user system holds the scan's own coordinates";

    // What the user defined: the first wall at X 0, the second at one Y,
    // its distance from the origin.
    const auto onWall = [&](const t::SurfacePick& wall, const Vec3& studio) {
        return std::abs((studio - t::studioMillimetres(wall.surface)) * wall.surface.hit.normal) < 5.0;
    };
    std::vector<double> firstXs, secondYs;
    for (std::size_t i = 0; i < own.points.size(); ++i) {
        const Vec3 s = toStudio * own.points[i];
        if (onWall(*first, s))
            firstXs.push_back(user.points[i][0]);
        if (onWall(*second, s))
            secondYs.push_back(user.points[i][1]);
    }
    ASSERT_GT(firstXs.size(), 100u);
    ASSERT_GT(secondYs.size(), 100u);
    const double firstX = t::quantile(firstXs, 0.5), secondY = t::quantile(secondYs, 0.5);
    const Vec3 between = t::studioMillimetres(first->surface) -
                         t::studioMillimetres(second->surface);
    const double distance = std::abs(between * second->surface.hit.normal);
    std::cout << "[ user system ] first wall at user x " << firstX << " mm (" << firstXs.size() << " points, 10-90 % "
              << t::quantile(firstXs, 0.1) << " .. " << t::quantile(firstXs, 0.9) << "), second wall at user y "
              << secondY << " mm (" << secondYs.size() << " points, 10-90 % " << t::quantile(secondYs, 0.1) << " .. "
              << t::quantile(secondYs, 0.9) << "), " << distance << " mm from the origin in the studio" << std::endl;
    EXPECT_LT(std::abs(firstX), 15.0) << "the origin is not on the first wall";
    EXPECT_LT(t::quantile(firstXs, 0.9) - t::quantile(firstXs, 0.1), 25.0) << "the first wall is not a plane of one X";
    EXPECT_LT(t::quantile(secondYs, 0.9) - t::quantile(secondYs, 0.1), 25.0) << "the second wall is not a plane of one Y";
    EXPECT_NEAR(std::abs(secondY), distance, 0.03 * distance + 20.0);
}

// A pixel for a plane pick whose patch shows a larger plane at an angle to
// the one pressed on, as the wall behind a table top or beside a cabinet: of
// the patch's pixels the view draws where the studio has them, fewer lie on
// the pressed face than on another face turned from it by more than 30
// degrees.
namespace usersystemtest {
struct CrowdedPick {
    SurfacePick pick;
    int onPressed = 0;
    int onLarger = 0;
    Vec3 largerNormal = TooN::Zeros;
};

std::optional<CrowdedPick> findCrowdedSurface(HvSceneViewItem& view, const TooN::SIM3<double>& toStudio, double right)
{
    const synthetic::SyntheticScene studio(synthetic::SceneKind::Studio);
    const QMatrix4x4 m = view.property("sceneViewMatrix").value<QMatrix4x4>();
    const auto sameFace = [](const SurfaceUnderPixel& a, const SurfaceUnderPixel& b) {
        return a.hit.primitive == b.hit.primitive && TooN::norm(a.hit.normal - b.hit.normal) < 1e-6;
    };
    std::optional<CrowdedPick> best;
    for (int reach : {16}) {
        const auto any = [](const SurfaceUnderPixel&) { return true; };
        for (double v = 144; v < view.height() - 144; v += 24)
            for (double u = 144; u < right - 144; u += 24) {
                const std::optional<SurfacePick> here = [&]() -> std::optional<SurfacePick> {
                    const std::optional<SurfaceUnderPixel> centre = scangeometry::surfaceUnderPixel(studio, m, toStudio, u, v);
                    if (!centre || !any(*centre))
                        return std::nullopt;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const double x = u + dx * reach, y = v + dy * reach;
                            const std::optional<SurfaceUnderPixel> there = scangeometry::surfaceUnderPixel(studio, m, toStudio, x, y);
                            const double drawn = scangeometry::renderedDepthAt(view, QPointF(x, y));
                            if (!there || !sameFace(*there, *centre) || !(drawn > 0.0) ||
                                std::abs(drawn - there->cameraDepth) > 0.03 * there->cameraDepth)
                                return std::nullopt;
                        }
                    return SurfacePick{QPointF(u, v), *centre};
                }();
                if (!here)
                    continue;
                // The patch a hold there reads, sampled every 8 pixels.
                DepthPatch patch;
                const QMetaObject::Connection read = QObject::connect(
                    &view, &HvSceneViewItem::depthPatchAvailable, &view, [&](DepthPatch p, QSize) { patch = p; });
                view.requestDepthPatch(QPoint(int(u) - 128, int(v) - 128), QSize(256, 256));
                QObject::disconnect(read);
                if (patch.patch.size().x != 256 || patch.patch.size().y != 256)
                    continue;
                std::vector<std::pair<SurfaceUnderPixel, int>> faces;
                for (int py = 0; py < 256; py += 8)
                    for (int px = 0; px < 256; px += 8) {
                        const std::optional<SurfaceUnderPixel> s =
                            scangeometry::surfaceUnderPixel(studio, m, toStudio, u - 128 + px, v - 128 + py);
                        const double drawn = patch.patch[CVD::ImageRef(px, py)];
                        if (!s || !(drawn > 0.0) || std::abs(drawn - s->cameraDepth) > 0.03 * s->cameraDepth)
                            continue;
                        auto face = std::find_if(faces.begin(), faces.end(),
                                                 [&](const auto& f) { return sameFace(f.first, *s); });
                        if (face == faces.end())
                            faces.emplace_back(*s, 1);
                        else
                            ++face->second;
                    }
                CrowdedPick crowded{*here};
                for (const auto& [face, count] : faces) {
                    if (sameFace(face, here->surface))
                        crowded.onPressed = count;
                    else if (std::abs(face.hit.normal * here->surface.hit.normal) < std::cos(M_PI / 6) &&
                             count > crowded.onLarger) {
                        crowded.onLarger = count;
                        crowded.largerNormal = face.hit.normal;
                    }
                }
                if (crowded.onLarger <= crowded.onPressed)
                    continue;
                // The press with the pressed face's smallest share.
                const auto share = [](const CrowdedPick& c) { return double(c.onPressed) / double(c.onLarger); };
                if (!best || share(crowded) < share(*best))
                    best = crowded;
            }
    }
    return best;
}
} // namespace usersystemtest

// Coordinates, Set..., Primary (X) and a press and hold on a face of the
// studio whose patch shows more of a plane at an angle to it (the wall behind
// or beside it) than of the face: the primary plane is the face's, the user
// X axis stands on it, the plane holds the face where the press was, and the
// log says from how few of the patch's points.
TEST_F(UserSystemAndLeaving, APlaneHeldBeforeALargerWallIsThePlaneUnderThePress)
{
    namespace t = usersystemtest;
    using programgui::Program;
    using scangeometry::SurfaceUnderPixel;
    using scangeometry::Vec3;
    const int status = programgui::runProgram([&](Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        QObject* page = program.openScan(scan);
        ASSERT_NE(page, nullptr);
        auto* view = qobject_cast<HvSceneViewItem*>(program.sceneView());
        ASSERT_NE(view, nullptr);
        const boost::shared_ptr<TarnOperator> engine = view->scene().lock();
        ASSERT_TRUE(engine);
        const TooN::SIM3<double> toStudio = scangeometry::sceneFromScan(engine->sceneModel(), ORBEX_DEFAULT_SEQUENCE_DIR);
        QObject* editor = t::coordinateEditor(program);
        ASSERT_NE(editor, nullptr);

        ASSERT_TRUE(t::clickNamed(program, "homeIcon"));
        ASSERT_TRUE(program.waitForLanding());
        ASSERT_TRUE(t::clickNamed(program, "coordinatesModeIcon"));
        ASSERT_TRUE(t::clickNamed(program, "setUserSystemButton"));
        QQuickItem* editBar = program.item("coordEditBar");
        ASSERT_TRUE(program.waitUntil([&] { return t::shown(editBar); }, 10000)) << "no edit bar";
        program.settle(1500);
        const double right = std::min<double>(view->width(), view->mapFromScene(editBar->mapToScene(QPointF(0, 0))).x());
        const std::optional<t::CrowdedPick> spot = t::findCrowdedSurface(*view, toStudio, right);
        QDir().mkpath(QStringLiteral(ORBEX_ARTEFACT_DIR));
        program.window()->grabWindow().save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/user-system-crowded-view.png");
        ASSERT_TRUE(spot) << "the view shows no face with a larger plane at an angle around it";
        const Vec3 pressedNormal = spot->pick.surface.hit.normal;
        std::cout << "[ user system ] pressing at " << spot->pick.pixel.x() << ", " << spot->pick.pixel.y()
                  << " on primitive " << spot->pick.surface.hit.primitive << " (normal " << pressedNormal << "): "
                  << spot->onPressed << " patch samples on it, " << spot->onLarger << " on a face with normal "
                  << spot->largerNormal << std::endl;

        // Primary on X.
        ASSERT_TRUE(t::clickNamed(program, "primaryAxisBox"));
        ASSERT_TRUE(t::clickLabelled(program, "X")) << "the axis box offers no X";
        ASSERT_TRUE(t::clickNamed(program, "primaryPlaneButton"));
        ASSERT_EQ(editor->property("planeConstraintDepthPatchMode").toInt(), 1) << "the primary plane is not on X";
        const std::string fittedLine = "Coordinate system: primary plane on axis 0 from ";
        const std::string missedLine = "Coordinate system: no plane under the press";
        const long fitted = t::logLinesWith(fittedLine), missed = t::logLinesWith(missedLine);
        program.hold(view->mapToScene(spot->pick.pixel), 800);
        ASSERT_TRUE(program.waitUntil(
            [&] { return t::logLinesWith(fittedLine) > fitted || t::logLinesWith(missedLine) > missed; }, 10000))
            << "the press and hold did nothing" << t::logTail();
        ASSERT_EQ(t::logLinesWith(fittedLine), fitted + 1) << "no plane under the press" << t::logTail();
        program.settle(1000);
        program.window()->grabWindow().save(QStringLiteral(ORBEX_ARTEFACT_DIR) + "/user-system-crowded-pick.png");

        // X along the pressed face's normal, the plane through the face.
        const Vec3 userX = t::userAxes(engine->sceneModel()).T()[0];
        const Vec3 xInStudio = TooN::unit(toStudio.get_rotation() * userX);
        const double offDegrees = std::acos(std::min(1.0, std::abs(xInStudio * pressedNormal))) * 180.0 / M_PI;
        EXPECT_LT(offDegrees, 1.5) << "the user X axis is turned off the pressed face: " << xInStudio << ", from the "
                                   << "larger face's normal "
                                   << std::acos(std::min(1.0, std::abs(xInStudio * spot->largerNormal))) * 180.0 / M_PI
                                   << " degrees";
        PlaneConstraint primary;
        ASSERT_TRUE(engine->sceneModel().mUserCoordinateSystem.getPrimaryPlaneConstraint(primary));
        const Vec3 pressedInScan = toStudio.inverse() * t::studioMillimetres(spot->pick.surface);
        const double offPlane = std::abs(primary.normal[0] * pressedInScan[0] + primary.normal[1] * pressedInScan[1] +
                                         primary.normal[2] * pressedInScan[2] + primary.distance);
        EXPECT_LT(offPlane, 10.0) << "millimetres between the plane and the face under the press";
        EXPECT_EQ(editor->property("planeConstraintDepthPatchMode").toInt(), 0);
        EXPECT_FALSE(t::shown(program.item("planePickMissedMessage")));
    });
    EXPECT_EQ(status, 0);
}

// Escape closes the topmost overlay first: on a busy machine the end of the
// optimisation can still be on show when the key comes, and the first press
// closes it. Pressed again until the page asks about the unsaved changes.
namespace usersystemtest {
void pressEscapeUntilAsked(const Program& program)
{
    for (int press = 0; press < 3; ++press) {
        program.key(Qt::Key_Escape);
        if (program.waitUntil([&] { return shown(program.itemWithText("Unsaved changes")); }, 10000))
            return;
    }
}
} // namespace usersystemtest

// An optimisation or a crop on the 3D page, then each way out: the Gallery
// icon, Escape and the window's close button ask "Unsaved changes". Cancel
// stays with the change; Leave Without Saving goes and the scan file is as
// before; Save goes once the file holds the change.
TEST_F(UserSystemAndLeaving, EachWayOutOfAScanWithUnsavedChangesAsksFirst)
{
    namespace t = usersystemtest;
    using programgui::Program;
    struct WayOut {
        const char* name;
        std::function<void(const Program&)> change;
        std::function<void(const Program&)> take;
        const char* answer;
    };
    const WayOut ways[] = {
        {"Gallery", [](const Program& p) { t::cropKeeping(p, 0.5); },
         [](const Program& p) { ASSERT_TRUE(t::clickNamed(p, "backToGalleryIcon")); }, "Leave Without Saving"},
        {"Escape", [](const Program& p) { t::optimise(p); }, t::pressEscapeUntilAsked, "Save"},
        {"the window's close button", [](const Program& p) { t::cropKeeping(p, 0.5); },
         [](const Program& p) { p.window()->close(); }, "Save"},
    };
    const QString home = QString::fromStdString(shelltest::homeFolder());
    // The scan file as each way out left it, the first as the scan's end did.
    std::vector<QString> copies;
    const int status = programgui::runProgram([&](Program& program) {
        // Long enough for key frames to optimise.
        const QString scan = program.scanWithPlaybackCamera(12000);
        ASSERT_FALSE(scan.isEmpty());
        const auto keepCopy = [&] {
            copies.push_back(home + "/copy-" + QString::number(copies.size()) + ".hv");
            ASSERT_TRUE(QFile::copy(scan, copies.back()));
        };
        keepCopy();
        ASSERT_NE(program.openScan(scan), nullptr);
        for (const WayOut& way : ways) {
            SCOPED_TRACE(way.name);
            if (t::shownPageName(program) == "galleryPage") {
                ASSERT_TRUE(t::clickNamed(program, "galleryTile"));
                ASSERT_NE(program.waitForShownScan(), nullptr) << "the gallery's tile did not open the scan";
            }
            ASSERT_FALSE(t::hasUnsavedChanges(program));
            ASSERT_NO_FATAL_FAILURE(way.change(program));
            ASSERT_TRUE(program.waitUntil([&] { return t::hasUnsavedChanges(program); }, 10000))
                << "the change is no unsaved change";

            ASSERT_NO_FATAL_FAILURE(way.take(program));
            ASSERT_NO_FATAL_FAILURE(t::answerUnsavedChanges(program, "Cancel"));
            program.settle(1000);
            EXPECT_EQ(t::shownPageName(program), "view3dPage") << "Cancel did not stay";
            EXPECT_TRUE(program.window()->isVisible()) << t::logTail();
            EXPECT_TRUE(t::hasUnsavedChanges(program));

            const long saved = t::logLinesWith("no longer has unsaved changes");
            ASSERT_NO_FATAL_FAILURE(way.take(program));
            ASSERT_NO_FATAL_FAILURE(t::answerUnsavedChanges(program, way.answer));
            if (std::string(way.answer) == "Save") {
                EXPECT_TRUE(t::waitForLog(program, "no longer has unsaved changes", saved + 1)) << "no save";
            }
            EXPECT_TRUE(program.waitUntil([&] {
                return !program.window()->isVisible() || t::shownPageName(program) == "galleryPage";
            })) << "the page did not go";
            keepCopy();
        }
        EXPECT_FALSE(program.window()->isVisible()) << "the window's close button did not close it";
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(copies.size(), 4u);
    std::vector<t::SavedScan> saved;
    for (const QString& copy : copies)
        saved.push_back(t::readSavedScan(copy));
    const char* moments[] = {"at the scan's end", "after leaving without saving", "after saving on Escape",
                             "after saving on closing"};
    std::cout << "[ leaving ] depth samples (optimised):";
    for (std::size_t i = 0; i < saved.size(); ++i)
        std::cout << " " << moments[i] << " " << saved[i].depthSamples << " (" << saved[i].optimised << ")";
    std::cout << std::endl;
    ASSERT_GT(saved[0].depthSamples, 0);
    EXPECT_FALSE(saved[0].optimised);
    EXPECT_EQ(saved[1].depthSamples, saved[0].depthSamples) << "leaving without saving changed the file";
    EXPECT_FALSE(saved[1].optimised) << "leaving without saving changed the file";
    EXPECT_TRUE(saved[2].optimised) << "the file saved on Escape does not hold the optimisation";
    EXPECT_TRUE(saved[3].optimised);
    EXPECT_LT(saved[3].depthSamples, saved[2].depthSamples * 19 / 20) << "the file saved on closing does not hold the crop";
}
