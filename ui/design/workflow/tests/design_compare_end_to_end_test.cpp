#include <algorithm>
#include <cstdint>
#include <vector>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "core/GuardedValue.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/TempDir.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "testsupport/synthetic/SyntheticSceneObj.h"
#include "tracking/engine/CoarseScenePoints.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/DesignCompareHandler.h"
#include "ui/design/workflow/DesignDistanceMaps.h"

#include "design_compare_handler_test.h"
#include "room_depth_support.h"

// A new user's path: the room scan, its own geometry as a local OBJ design,
// three wall picks in each view, the comparison and the publication.
TEST(DesignCompareEndToEnd, RoomAgainstItsOwnDesignAlignedByThreePlanes)
{
    designtest::application();
    testsupport::TempDir dir;
    synthetic::SyntheticScene room(synthetic::SceneKind::Room);
    const std::string designPath = dir.file("room.obj");
    ASSERT_TRUE(synthetic::writeSceneAsObjFile(room, designPath));

    boost::shared_ptr<TarnOperator> engine(new TarnOperator());
    Scene& scene = engine->sceneModel();
    testsupport::buildSyntheticScene(scene, {3, 10, CVD::ImageRef(160, 120), 1});
    // Depth cast exactly against the room at the maps' own pixels.
    std::vector<std::vector<CastPixel>> hits;
    castLevelTwoDepth(scene, room, hits);

    FakeView scanView;
    FakeView designView;
    scanView.setProperty("sceneEngine", QVariant::fromValue(boost::weak_ptr<TarnOperator>(engine)));
    auto ownedClient = std::make_unique<FakeServiceClient>();
    FakeServiceClient* client = ownedClient.get();
    DesignCompareHandler handler(std::move(ownedClient), nullptr);
    handler.setSceneVI1(&scanView);
    handler.setSceneVI2(&designView);
    handler.setAssembleServerURLAndAppName("https://127.0.0.1:1", "hal-vane");

    // The user picks the room's walls: the fit at each pick is the wall's own
    // plane through the picked point.
    const auto& walls = room.boxes().front();
    ASSERT_TRUE(walls.seenFromInside);
    TooN::Vector<3, double> normal = TooN::Zeros;
    DesignCompareHandler::PickFitter fitter;
    fitter.fitPlane = [&](QObject*, TarnOperator&, const QVector3D& pos, DesignCompareHandler::DCPickTarget) {
        DesignCompareHandler::PlaneFit fit;
        fit.plane.valid = true;
        fit.plane.point = TooN::makeVector<double>(pos.x(), pos.y(), pos.z());
        fit.plane.normal = normal;
        return std::optional<DesignCompareHandler::PlaneFit>(fit);
    };
    DesignCompareHandler::setPickFitter(fitter);

    handler.startAsync(false);
    ASSERT_TRUE(designtest::waitFor([&] { return handler.currentStep() == DesignCompareHandler::DC_WORKFLOW_STEP_CHOOSEDESIGNFILE; }));
    ASSERT_TRUE(designtest::waitFor([&] { return !handler.busy(); }));
    ASSERT_EQ(handler.haveDesignFileUnits(QString::fromStdString(designPath)), 1);
    ASSERT_TRUE(handler.loadDesignFileAndGoNext(QString::fromStdString(designPath), -1.0f));
    ASSERT_TRUE(designtest::waitFor([&] { return handler.currentStep() == DesignCompareHandler::DC_WORKFLOW_STEP_INITIALINSPECTMODEL; }));
    handler.next();
    handler.setAlignmentMethodAndGoNext(DesignCompareHandler::DC_ALIGN_3PLANES);
    ASSERT_TRUE(designtest::waitFor([&] { return handler.currentStep() == DesignCompareHandler::DC_WORKFLOW_STEP_PICKALIGNOBJECT1; }));

    TooN::Vector<3, double> offset = TooN::Zeros;
    {
        GuardedValue<SceneDesignData>::ReadAccess design(scene.mShared.designData);
        ASSERT_TRUE(design->designOffset);
        offset = *design->designOffset;
    }
    // One point on each of three walls (world millimetres), and the same
    // point in the centred design.
    const TooN::Vector<3, double> lo = 1000.0 * walls.min;
    const TooN::Vector<3, double> hi = 1000.0 * walls.max;
    const TooN::Vector<3, double> mid = (lo + hi) / 2.0;
    const TooN::Vector<3, double> picks[3] = {TooN::makeVector(lo[0], mid[1], mid[2]),
                                              TooN::makeVector(mid[0], lo[1], mid[2]),
                                              TooN::makeVector(mid[0], mid[1], lo[2])};
    for (int k = 0; k < 3; ++k) {
        normal = TooN::Zeros;
        normal[k] = 1.0;
        const TooN::Vector<3, double> inDesign = picks[k] + offset;
        handler.onAlignmentPointPicked(QVector3D(picks[k][0], picks[k][1], picks[k][2]),
                                       DesignCompareHandler::DC_PICKTARGET_SCAN);
        handler.onAlignmentPointPicked(QVector3D(inDesign[0], inDesign[1], inDesign[2]),
                                       DesignCompareHandler::DC_PICKTARGET_DESIGN);
        ASSERT_TRUE(handler.userCanGoNext()) << "pick " << k;
        handler.next();
    }
    ASSERT_TRUE(designtest::waitFor([&] { return handler.currentStep() == DesignCompareHandler::DC_WORKFLOW_STEP_DONE; }));
    ASSERT_TRUE(designtest::waitFor([&] { return !handler.busy(); }));
    EXPECT_TRUE(handler.hasLoadedDesignData());

    // The comparison: the scan's own design lies on its surfaces.
    std::vector<CVD::Image<std::uint16_t>> maps;
    designmaps::computeDistanceMaps(
        scene.mShared.designData, scene.mQuinces,
        [&](TooN::Vector<3, float>& min, TooN::Vector<3, float>& max, const TooN::SE3<double>& transform) {
            engine::collectCoarseKeyFramePoints(scene.mQuinces, min, max, transform);
        },
        2, {}, maps);
    // The maps hold the distance to the nearest design sample (a cell mean),
    // so the bounds are those of the maps themselves: half the pixels within
    // 2 mm, 99 in 100 within 5 mm; were the alignment off by a wall's
    // thickness of pixels, neither would hold.
    std::vector<int> distances;
    for (std::size_t i = 0; i < maps.size(); ++i)
        for (int y = 0; y < maps[i].size().y; ++y)
            for (int x = 0; x < maps[i].size().x; ++x)
                if (scene.mQuinces[i]->mDepthPyramid[2][CVD::ImageRef(x, y)] >= 20)
                    distances.push_back(maps[i][CVD::ImageRef(x, y)]);
    ASSERT_GT(distances.size(), 1000u);
    std::sort(distances.begin(), distances.end());
    EXPECT_LE(distances[distances.size() / 2], 2);
    EXPECT_LE(distances[distances.size() * 99 / 100], 5);

    // Publishing: the design names the project it belongs to.
    {
        GuardedValue<SceneDesignData>::WriteAccess design(scene.mShared.designData);
        design->designDataPointer.properties.put("ProjectId", 7);
    }
    client->signedIn = true;
    QString exported;
    DesignCompareHandler::setSceneExporter([&](TarnOperator&, const QString& path) {
        exported = path;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("E57") == 3;
    });
    std::ofstream(dir.file("room.hv.e57")) << "a file of the user's";
    handler.publishHvFileToAssemble(QString::fromStdString(dir.file("room.hv")));
    // Exported under the scan's name into a private folder that goes with
    // the upload: the user's file of that name is left alone.
    EXPECT_TRUE(exported.endsWith("/room.hv.e57"));
    EXPECT_NE(exported, QString::fromStdString(dir.file("room.hv.e57")));
    EXPECT_FALSE(QFileInfo::exists(exported));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(exported).path()));
    std::ifstream kept(dir.file("room.hv.e57"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a file of the user's");
    EXPECT_EQ(client->uploads, 1);
    EXPECT_TRUE(handler.errorString().isEmpty()) << handler.errorString().toStdString();
    DesignCompareHandler::setSceneExporter({});
    DesignCompareHandler::setPickFitter({});
}
