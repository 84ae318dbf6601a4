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
#include <QLineF>
#include <QLocale>
#include <QMatrix4x4>
#include <QQuickItem>
#include <QSize>
#include <QQuickWindow>
#include <QRegularExpression>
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
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "app/tests/gui/ScanGeometry.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

using scangeometry::Vec3;
using programgui::Program;

// A view pixel on a flat stretch of the studio where the view draws the scan.
struct SurfacePixel {
    QPointF pixel;
    Vec3 studio; // millimetres
};

// How much of the view the search saw: pixels with drawn depth, those whose
// depth agrees with the studio's, and the flat ones of each side.
struct SurfaceSearch {
    int drawn = 0;
    int agreeing = 0;
    std::size_t sides[2] = {0, 0};
};

// Pairs of pixels, one in the left and one in the right part of the view
// (clear of the measurement bar), where the view draws the scan at the
// studio's depth and the studio is flat for 12 pixels around (a pick's
// search window stays on one surface); those nearest the middle of each
// part first.
std::vector<std::pair<SurfacePixel, SurfacePixel>> pixelsOnTwoSurfaces(HvSceneViewItem& view,
                                                                       const TooN::SIM3<double>& toStudio,
                                                                       SurfaceSearch& seen)
{
    const synthetic::SyntheticScene studio(synthetic::SceneKind::Studio);
    const QMatrix4x4 m = view.property("sceneViewMatrix").value<QMatrix4x4>();
    // The studio's camera depth (mm) under a pixel, with its point; none
    // where the ray leaves the studio.
    const auto studioAt = [&](double u, double v) -> std::optional<std::pair<double, Vec3>> {
        const auto surface = scangeometry::surfaceUnderPixel(studio, m, toStudio, u, v);
        if (!surface)
            return std::nullopt;
        return std::make_pair(surface->cameraDepth, surface->hit.point * 1000.0);
    };
    std::vector<SurfacePixel> sides[2];
    for (double v = 0.15 * view.height(); v < 0.8 * view.height(); v += 16)
        for (double u = 20; u < 0.78 * view.width(); u += 16) {
            const auto centre = studioAt(u, v);
            if (!centre)
                continue;
            const double drawn = scangeometry::renderedDepthAt(view, QPointF(u, v));
            seen.drawn += drawn > 0.0 ? 1 : 0;
            if (drawn <= 0.0 || std::abs(drawn - centre->first) > 0.03 * centre->first)
                continue;
            ++seen.agreeing;
            bool flat = true;
            for (const QPointF& d : {QPointF(12, 0), QPointF(-12, 0), QPointF(0, 12), QPointF(0, -12)}) {
                const auto around = studioAt(u + d.x(), v + d.y());
                flat = flat && around && std::abs(around->first - centre->first) < 0.03 * centre->first;
            }
            if (flat && u < 0.35 * view.width())
                sides[0].push_back({QPointF(u, v), centre->second});
            else if (flat && u > 0.5 * view.width())
                sides[1].push_back({QPointF(u, v), centre->second});
        }
    for (int side = 0; side < 2; ++side) {
        seen.sides[side] = sides[side].size();
        QPointF middle;
        for (const SurfacePixel& p : sides[side])
            middle += p.pixel / double(sides[side].size());
        std::sort(sides[side].begin(), sides[side].end(), [&](const SurfacePixel& a, const SurfacePixel& b) {
            return QLineF(a.pixel, middle).length() < QLineF(b.pixel, middle).length();
        });
    }
    std::vector<std::pair<SurfacePixel, SurfacePixel>> pairs;
    for (std::size_t i = 0; i < sides[0].size() && i < sides[1].size(); i += 2)
        pairs.push_back({sides[0][i], sides[1][i]});
    return pairs;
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

// An item of the measurement bar's row (a delegate of its list).
QQuickItem* rowChild(const Program& program, int row, const char* name)
{
    QObject* delegate = program.find(QByteArray("measurementRow" + QByteArray::number(row)).constData());
    return delegate != nullptr ? delegate->findChild<QQuickItem*>(name) : nullptr;
}

// The row as it reads: its caption, then the length.
QString textOfRow(const Program& program, int row)
{
    QQuickItem* caption = rowChild(program, row, "measurementRowText");
    QQuickItem* length = rowChild(program, row, "measurementRowLength");
    if (caption == nullptr || length == nullptr)
        return QStringLiteral("<no row %1>").arg(row);
    const QString lengthText = length->property("text").toString();
    return caption->property("text").toString() + (lengthText.isEmpty() ? QString() : " " + lengthText);
}

class MeasuringOnThe3DPage : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// The studio scanned and saved: the scan the measuring tests here and the
// user-system test pick on.
TEST_F(MeasuringOnThe3DPage, TheStudioIsScannedAndSaved)
{
    const int status = programgui::runProgram(
        [](Program& program) { EXPECT_FALSE(program.publishScan(programgui::studioScan()).isEmpty()); });
    EXPECT_EQ(status, 0);
}

// Two points placed by press and hold on two surfaces of the studio, left
// and right in the view: the measurement bar's new row reads the length at
// once, which is the true distance between the studio's points under the
// picks within the scan's error; "Export All" writes it to JSON and CSV
// files that read back the same under a German locale; the bar renames,
// duplicates and hides it.
TEST_F(MeasuringOnThe3DPage, TwoPointsPlacedOnTheScanAreMeasuredAndExported)
{
    const int status = programgui::runProgram([](Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        QObject* page = program.openScan(scan);
        ASSERT_NE(page, nullptr);
        auto* view = qobject_cast<HvSceneViewItem*>(program.sceneView());
        ASSERT_NE(view, nullptr);
        const boost::shared_ptr<TarnOperator> engine = view->scene().lock();
        ASSERT_TRUE(engine);
        const TooN::SIM3<double> toStudio = scangeometry::sceneFromScan(engine->sceneModel(), ORBEX_DEFAULT_SEQUENCE_DIR);

        program.click(program.item("measureModeIcon"));
        ASSERT_EQ(page->property("interactionMode").toInt(), 3);
        QObject* overlay = program.find("measurementOverlay");
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(view->isMeasuring()) << "entering the mode starts a measurement";
        auto* model = page->property("sceneMeasurementModel").value<QObject*>();
        ASSERT_NE(model, nullptr);

        // The page opens the scan as the scan's first view shows it; the
        // camera pulls back while too little of the scan shows.
        std::vector<std::pair<SurfacePixel, SurfacePixel>> pairs;
        SurfaceSearch seen;
        for (int step = 0; step < 4 && pairs.empty(); ++step) {
            seen = SurfaceSearch();
            pairs = pixelsOnTwoSurfaces(*view, toStudio, seen);
            if (pairs.empty())
                program.wheel(program.centreOf(view), -1);
        }
        ASSERT_FALSE(pairs.empty()) << "no view showed flat surfaces on both sides; last view: " << seen.drawn << " pixels drawn, "
                                    << seen.agreeing << " at the studio's depth, " << seen.sides[0] << " and "
                                    << seen.sides[1] << " flat on the two sides";
        program.settle(1500);

        // Press and hold on one surface, then on the other; a pair whose pick
        // finds no depth places nothing and the next pair is tried.
        const auto points = [&] { return model->property("selectedNumberOfPoints").toInt(); };
        std::optional<std::pair<SurfacePixel, SurfacePixel>> placed;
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
        if (!placed)
            program.window()->grabWindow().save(QString::fromStdString(shelltest::homeFolder()) + "/../measuring-failed.png");
        ASSERT_TRUE(placed) << "no pair of picks found depth among " << pairs.size() << "; first at "
                            << pairs[0].first.pixel.x() << ", " << pairs[0].first.pixel.y() << " and "
                            << pairs[0].second.pixel.x() << ", " << pairs[0].second.pixel.y() << "; measuring "
                            << view->isMeasuring() << ", points " << points();
        EXPECT_FALSE(view->isMeasuring()) << "the second point ends the placing";
        ASSERT_EQ(model->property("numberOfMeasurements").toInt(), 1);

        QVariantMap row;
        QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QVariantMap, row), Q_ARG(int, 0));
        const double measured = (row["endPoint3D"].value<QVector3D>() - row["startPoint3D"].value<QVector3D>()).length();
        // The true distance between the studio's points under the two picks;
        // the scan's scale error and the picks' search windows (a few
        // centimetres on the surfaces) within 3 %.
        const double truth = TooN::norm(placed->first.studio - placed->second.studio);
        EXPECT_NEAR(measured, truth, std::max(0.03 * truth, 40.0));
        // The bar's row tells the length at once, in the chosen unit.
        QObject* mainData = program.window()->property("mainData").value<QObject*>();
        const double unitScale = mainData->property("selectedUnitScale").toDouble();
        const int decimals = mainData->property("selectedUnitNumberOfDecimals").toInt();
        const QString unitShort = mainData->property("selectedUnitShortName").toString();
        const QString rowText = textOfRow(program, 0);
        const QRegularExpressionMatch shown =
            QRegularExpression("^Measurement 1: (\\d+(?:\\.\\d+)?) " + QRegularExpression::escape(unitShort) + "$")
                .match(rowText);
        ASSERT_TRUE(shown.hasMatch()) << "the new row reads \"" << rowText.toStdString() << "\"";
        EXPECT_NEAR(shown.captured(1).toDouble(), measured / unitScale, 0.5 * std::pow(10.0, -decimals) + 1e-6)
            << rowText.toStdString();

        // The exports, under a German locale: the same distance, with a
        // decimal point, in the chosen unit.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        const QString unitName = mainData->property("selectedUnitLongName").toString();
        const QString json = exportAll(program, 0, "Measurements.json");
        ASSERT_FALSE(json.isEmpty()) << "no JSON file written";
        // The user is told where the file went, as by the page's other exports.
        QObject* handler = mainData->property("dialogHandler").value<QObject*>();
        const auto reportedAndClosed = [&](const QString& written) {
            QObject* told = nullptr;
            const bool reported = program.waitUntil([&] {
                told = handler->property("dialog").value<QObject*>();
                return told != nullptr && told->property("contentText").toString().contains(written);
            }, 10000);
            if (!reported)
                return false;
            EXPECT_EQ(told->property("title").toString(), "Export finished");
            QMetaObject::invokeMethod(told, "clickPosButton");
            return program.waitUntil([&] { return !handler->property("hasSource").toBool(); }, 10000);
        };
        ASSERT_TRUE(reportedAndClosed(json)) << "the finished export was not reported";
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
        ASSERT_TRUE(reportedAndClosed(csv)) << "the finished export was not reported";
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

        // The bar's edits of the selected measurement: its name, typed and
        // confirmed with Return; its copy, placed after it and selected; and
        // hiding the copy, which takes its length label off the view.
        const QString length = shown.captured(1) + " " + unitShort;
        QQuickItem* captionField = program.item("measurementCaptionField");
        ASSERT_NE(captionField, nullptr);
        ASSERT_TRUE(captionField->isVisible()) << "no caption field for the selected measurement";
        program.click(captionField);
        program.key(Qt::Key_A, Qt::ControlModifier);
        program.type("Door, left");
        program.key(Qt::Key_Return);
        EXPECT_EQ(textOfRow(program, 0), "Door, left: " + length);
        program.click(program.item("duplicateMeasurementButton"));
        ASSERT_EQ(model->property("numberOfMeasurements").toInt(), 2);
        EXPECT_EQ(model->property("selectedIndex").toInt(), 1);
        EXPECT_EQ(textOfRow(program, 1), "Door, left: " + length);
        // The copy renamed: both rows read in full, also on a laptop's
        // screen, where the bar takes about a fifth of the view and folds
        // away on its toggle.
        program.click(captionField);
        program.key(Qt::Key_A, Qt::ControlModifier);
        program.type("Door frame, right");
        program.key(Qt::Key_Return);
        EXPECT_EQ(textOfRow(program, 1), "Door frame, right: " + length);
        QQuickItem* bar = program.item("measurementBar");
        ASSERT_NE(bar, nullptr);
        const QSize shownSize = program.window()->size();
        for (const QSize size : {QSize(1920, 1200), QSize(1280, 800)}) {
            program.window()->resize(size);
            ASSERT_TRUE(program.waitUntil([&] { return program.window()->size() == size; }, 10000));
            program.settle(300);
            for (int row = 0; row < 2; ++row)
                EXPECT_FALSE(rowChild(program, row, "measurementRowText")->property("truncated").toBool())
                    << size.width() << " x " << size.height() << ": row " << row << " reads \""
                    << rowChild(program, row, "measurementRowText")->property("text").toString().toStdString()
                    << "\" cut";
            EXPECT_LE(bar->width(), 0.2 * size.width() + 1) << "the bar covers " << bar->width() << " of " << size.width();
        }
        const qreal openWidth = bar->width();
        program.click(program.item("measurementBarToggle"));
        EXPECT_TRUE(program.waitUntil([&] { return bar->width() < openWidth / 3; }, 5000)) << "the bar does not fold";
        program.click(program.item("measurementBarToggle"));
        EXPECT_TRUE(program.waitUntil([&] { return bar->width() == openWidth; }, 5000)) << "the bar does not open again";
        program.window()->resize(shownSize);
        program.waitUntil([&] { return program.window()->size() == shownSize; }, 10000);
        program.settle(300);
        QQuickItem* label = program.item("selectedLengthLabel");
        ASSERT_NE(label, nullptr);
        program.click(rowChild(program, 1, "measurementVisibilityButton"));
        QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QVariantMap, row), Q_ARG(int, 1));
        EXPECT_FALSE(row["isVisible"].toBool());
        EXPECT_FALSE(label->isVisible()) << "a hidden measurement's length stays in the view";
        QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QVariantMap, row), Q_ARG(int, 0));
        EXPECT_TRUE(row["isVisible"].toBool());
    });
    EXPECT_EQ(status, 0);
}

// While the user defines a coordinate system the view reads 256 x 256
// depth patches under a press, for plane constraints; otherwise 16 x 16.
TEST_F(MeasuringOnThe3DPage, PlanePicksWhileDefiningACoordinateSystemReadWidePatches)
{
    const int status = programgui::runProgram([](Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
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
