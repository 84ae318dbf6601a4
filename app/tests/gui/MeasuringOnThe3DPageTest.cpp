// Measuring on the 3D page as a user meets it: the program itself in this
// process (its start-up, main QML, registrations and engine), a scan of the
// default sequence's studio made with the playback camera, and input on the
// window. The studio's true geometry is tied to the scan through the
// sequence's true camera poses.

#include <QFile>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMatrix4x4>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVector3D>
#include <QtTest/QTest>

#include <clocale>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramInProcess.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

using Vec3 = TooN::Vector<3, double>;
using programtest::Program;

// The studio's side walls stand at y = -1.5 m and y = +1.5 m.
constexpr double kStudioHalfWidth = 1.5;

// The key frame's sequence frame: the one whose colour agrees best with the
// key frame's own on a grid of image positions.
std::size_t measuringSequenceFrameOf(const playback::RgbdSequenceFolder& sequence, const Quince& keyFrame)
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

// Scan millimetres to studio millimetres, by key frame 0's true pose (key
// frames keep the colour camera's pose, the sequence the depth camera's).
TooN::SIM3<double> studioFromScan(const Scene& scene)
{
    const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(ORBEX_DEFAULT_SEQUENCE_DIR);
    const Quince& first = *scene.mQuinces.at(0);
    const TooN::SE3<double> depthToWorld = sequence.groundTruth[measuringSequenceFrameOf(sequence, first)].cameraToWorld;
    return playback::toMillimetreSim3(depthToWorld * sequence.depthToColour.inverse()) * first.mPose;
}

// The scene point under view pixel (u, v) at camera depth d, from the view's
// scene-to-screen matrix (rows x w, y w, depth, w).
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
    const auto det = [](const TooN::Matrix<3>& x) {
        return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) - x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
               x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
    };
    const double whole = det(a);
    Vec3 x;
    for (int c = 0; c < 3; ++c) {
        TooN::Matrix<3> replaced = a;
        for (int r = 0; r < 3; ++r)
            replaced[r][c] = b[r];
        x[c] = det(replaced) / whole;
    }
    return x;
}

// A view pixel whose ray meets a side wall of the studio on bare wall.
struct WallPixel {
    QPointF pixel;
    Vec3 studio; // millimetres
};

// Pairs of pixels on the two side walls straight across the studio from each
// other (within 3 cm along and up the walls), the closest pairs first.
std::vector<std::pair<WallPixel, WallPixel>> pixelsAcrossTheStudio(HvSceneViewItem& view,
                                                                    const TooN::SIM3<double>& toStudio)
{
    const synthetic::SyntheticScene studio(synthetic::SceneKind::Studio);
    const QMatrix4x4 m = view.property("sceneViewMatrix").value<QMatrix4x4>();
    std::vector<WallPixel> walls[2];
    for (double v = 20; v < view.height() - 20; v += 8)
        for (double u = 20; u < view.width() - 20; u += 8) {
            const Vec3 near = toStudio * sceneThroughPixel(m, u, v, 500.0) / 1000.0;
            const Vec3 far = toStudio * sceneThroughPixel(m, u, v, 1500.0) / 1000.0;
            const std::optional<synthetic::SurfaceHit> hit = studio.castRay(near, TooN::unit(far - near));
            if (!hit)
                continue;
            const Vec3 at = near + hit->distance * TooN::unit(far - near);
            for (int side = 0; side < 2; ++side) {
                const double y = side == 0 ? -kStudioHalfWidth : kStudioHalfWidth;
                const Vec3 inward = TooN::makeVector(0.0, side == 0 ? 1.0 : -1.0, 0.0);
                // Bare wall: nothing else within 15 cm of the point.
                if (std::abs(at[1] - y) < 0.002 && studio.distanceToSurface(at + 0.15 * inward) > 0.149 &&
                    at[2] > 0.2 && at[2] < 2.3)
                    walls[side].push_back({QPointF(u, v), at * 1000.0});
            }
        }
    std::vector<std::pair<WallPixel, WallPixel>> pairs;
    for (const WallPixel& a : walls[0])
        for (const WallPixel& b : walls[1])
            if (std::abs(a.studio[0] - b.studio[0]) < 30.0 && std::abs(a.studio[2] - b.studio[2]) < 30.0)
                pairs.push_back({a, b});
    std::sort(pairs.begin(), pairs.end(), [](const auto& p, const auto& q) {
        return std::abs(p.first.studio[0] - p.second.studio[0]) + std::abs(p.first.studio[2] - p.second.studio[2]) <
               std::abs(q.first.studio[0] - q.second.studio[0]) + std::abs(q.first.studio[2] - q.second.studio[2]);
    });
    return pairs;
}

// The wheel turned over the view: negative notches pull the camera back.
void turnWheel(const Program& program, QQuickItem* view, int notches)
{
    const QPointF at = program.centreOf(view);
    QWheelEvent wheel(at, program.window()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(program.window(), &wheel);
    program.settle(300);
}

QString findUnder(const QString& folder, const QString& name)
{
    QDirIterator files(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

// "Export All" as the user exports: the bar's button, the save dialog with
// its suggested name and the chosen name filter (0 JSON, 1 CSV), "Okay".
QString exportAll(const Program& program, int filter, const QString& fileName)
{
    program.click(program.item("exportAllButton"));
    QObject* dialog = nullptr;
    if (!program.waitUntil([&] {
            dialog = program.find("inAppFileDialog");
            return dialog != nullptr && dialog->property("visible").toBool();
        }, 10000)) {
        ADD_FAILURE() << "no save dialog";
        return {};
    }
    QObject* nameField = program.find("fileNameField");
    EXPECT_EQ(nameField->property("text").toString(), "Measurements");
    QMetaObject::invokeMethod(dialog, "selectNameFilter", Q_ARG(QVariant, filter));
    program.click(program.item("okayButton"));
    QString written;
    program.waitUntil([&] {
        written = findUnder(QString::fromStdString(shelltest::homeFolder()), fileName);
        return !written.isEmpty();
    }, 10000);
    return written;
}

class MeasuringOnThe3DPage : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// Two points placed by press and hold on the studio's two side walls,
// straight across: the measurement bar lists the length, which is the
// studio's width within the scan's error, and "Export All" writes it to
// JSON and CSV files that read back the same under a German locale.
TEST_F(MeasuringOnThe3DPage, TheStudiosWidthIsMeasuredAcrossItsWallsAndExported)
{
    const int status = programtest::runProgram([](Program& program) {
        const QString scan = program.scanWithPlaybackCamera(6000);
        ASSERT_FALSE(scan.isEmpty());
        QObject* page = program.openScan(scan);
        ASSERT_NE(page, nullptr);
        auto* view = qobject_cast<HvSceneViewItem*>(program.sceneView());
        ASSERT_NE(view, nullptr);
        const boost::shared_ptr<TarnOperator> engine = view->scene().lock();
        ASSERT_TRUE(engine);
        const TooN::SIM3<double> toStudio = studioFromScan(engine->sceneModel());

        program.click(program.item("measureModeIcon"));
        ASSERT_EQ(page->property("interactionMode").toInt(), 3);
        QObject* overlay = program.find("measurementOverlay");
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(view->isMeasuring()) << "entering the mode starts a measurement";
        auto* model = page->property("sceneMeasurementModel").value<QObject*>();
        ASSERT_NE(model, nullptr);

        // From the first key frame's view the camera pulls back until both
        // side walls show.
        program.click(program.item("nextKeyFrameIcon"));
        ASSERT_TRUE(program.waitForLanding());
        std::vector<std::pair<WallPixel, WallPixel>> pairs;
        for (int notch : {-1, 1}) {
            for (int step = 0; step < 10 && pairs.empty(); ++step) {
                pairs = pixelsAcrossTheStudio(*view, toStudio);
                if (pairs.empty())
                    turnWheel(program, view, notch);
            }
            if (!pairs.empty())
                break;
            // Back to the first key frame's view: previous goes round to the
            // last, next to the first.
            program.click(program.item("previousKeyFrameIcon"));
            ASSERT_TRUE(program.waitForLanding());
            program.click(program.item("nextKeyFrameIcon"));
            ASSERT_TRUE(program.waitForLanding());
        }
        ASSERT_FALSE(pairs.empty()) << "no view showed both side walls";
        program.settle(1500);

        // Press and hold on one wall, then on the other; a pair the scan has
        // no depth under places nothing and the next pair is tried.
        const auto points = [&] { return model->property("selectedNumberOfPoints").toInt(); };
        std::optional<std::pair<WallPixel, WallPixel>> placed;
        for (std::size_t i = 0; i < pairs.size() && i < 20 && !placed; ++i) {
            program.hold(view->mapToScene(pairs[i].first.pixel), 800);
            if (points() != 1)
                continue;
            program.hold(view->mapToScene(pairs[i].second.pixel), 800);
            if (points() == 2)
                placed = pairs[i];
            else
                QMetaObject::invokeMethod(overlay, "startMeasurement");
        }
        ASSERT_TRUE(placed) << "no pair of wall picks found depth";
        EXPECT_FALSE(view->isMeasuring()) << "the second point ends the placing";
        ASSERT_EQ(model->property("numberOfMeasurements").toInt(), 1);

        QVariantMap row;
        QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QVariantMap, row), Q_ARG(int, 0));
        const double measured = (row["endPoint3D"].value<QVector3D>() - row["startPoint3D"].value<QVector3D>()).length();
        const double across = TooN::norm(placed->first.studio - placed->second.studio);
        // The scan's scale and the picks' windows: within 2 %.
        EXPECT_NEAR(measured, across, 0.02 * across);
        EXPECT_NEAR(measured, 2000.0 * kStudioHalfWidth, 0.03 * 2000.0 * kStudioHalfWidth);
        QObject* firstRow = program.find("measurementRow0");
        ASSERT_NE(firstRow, nullptr);

        // The exports, under a German locale: the same distance, with a
        // decimal point, in the chosen unit.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QObject* mainData = program.window()->property("mainData").value<QObject*>();
        const double unitScale = mainData->property("selectedUnitScale").toDouble();
        const QString unitName = mainData->property("selectedUnitLongName").toString();
        const QString json = exportAll(program, 0, "Measurements.json");
        ASSERT_FALSE(json.isEmpty()) << "no JSON file written";
        QFile jsonFile(json);
        ASSERT_TRUE(jsonFile.open(QIODevice::ReadOnly));
        const QJsonArray records = QJsonDocument::fromJson(jsonFile.readAll()).array();
        ASSERT_EQ(records.size(), 1);
        const QJsonObject record = records[0].toObject();
        EXPECT_NEAR(record["Distance"].toDouble(), measured / unitScale, 1e-3 * measured / unitScale);
        EXPECT_EQ(record["Unit"].toString(), unitName);
        EXPECT_EQ(record["Type"].toString(), "Point-to-Point");
        EXPECT_EQ(record["Start"].toArray().size(), 3);

        const QString csv = exportAll(program, 1, "Measurements.csv");
        ASSERT_FALSE(csv.isEmpty()) << "no CSV file written";
        QFile csvFile(csv);
        ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(csvFile.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], "Caption, Distance, End, Start, Type, UID, Unit");
        const QStringList fields = lines[1].split(", ");
        ASSERT_EQ(fields.size(), 7) << lines[1].toStdString();
        bool number = false;
        EXPECT_NEAR(fields[1].toDouble(&number), measured / unitScale, 1e-3 * measured / unitScale);
        EXPECT_TRUE(number) << "the distance is written with a decimal point: " << fields[1].toStdString();
        EXPECT_EQ(fields[4], "Point-to-Point");
        EXPECT_EQ(fields[6], unitName);
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");
    });
    EXPECT_EQ(status, 0);
}

// While the user defines a coordinate system the view reads 256 x 256
// depth patches under a press, for plane constraints; otherwise 16 x 16.
TEST_F(MeasuringOnThe3DPage, PlanePicksWhileDefiningACoordinateSystemReadWidePatches)
{
    const int status = programtest::runProgram([](Program& program) {
        const QString scan = program.scanWithPlaybackCamera(3000);
        ASSERT_FALSE(scan.isEmpty());
        QObject* page = program.openScan(scan);
        ASSERT_NE(page, nullptr);
        auto* view = qobject_cast<HvSceneViewItem*>(program.sceneView());
        ASSERT_NE(view, nullptr);
        std::vector<QSize> patches;
        QObject::connect(view, &HvSceneViewItem::depthPatchAvailable, view,
                         [&](DepthPatch patch, QSize) { patches.push_back(QSize(patch.patch.size().x, patch.patch.size().y)); });
        const QPointF middle = program.centreOf(view);
        program.hold(middle, 100);
        ASSERT_FALSE(patches.empty());
        EXPECT_EQ(patches.back(), QSize(16, 16));

        program.click(program.item("coordinatesModeIcon"));
        QObject* overlay = program.find("coordinatesOverlay");
        ASSERT_NE(overlay, nullptr);
        overlay->setProperty("defineUserCoordSys", true);
        EXPECT_EQ(view->getDepthPatchSize(), 256);
        program.hold(middle, 100);
        EXPECT_EQ(patches.back(), QSize(256, 256));

        overlay->setProperty("defineUserCoordSys", false);
        EXPECT_EQ(view->getDepthPatchSize(), 16);
    });
    EXPECT_EQ(status, 0);
}

} // namespace
