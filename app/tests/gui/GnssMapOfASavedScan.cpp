#include "app/tests/gui/GnssMapOfASavedScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QImage>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/QMLTLogInterface.h"
#include "app/QmlRegistrations.h"
#include "app/tests/qmldoubles/TestDoubles.h"
#include "testsupport/GlContext.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/geo/editor/SceneGnssDataModel.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace gnssmaptest {
namespace {

// The page's map overlay as the GNSS map mode shows it, over the model and
// tile server the test hands in.
constexpr char kMapDocument[] = R"(
import QtQuick 2.9
import "qrc:/styles"
import "qrc:/layouts/View3DLayoutElements"
Item {
    width: 1000
    height: 700
    property var mainData: null
    Styles { id: styles }
    View3DGnssMapOverlay {
        objectName: "gnssMapOverlay"
        anchors.fill: parent
        gnssModel: fixModel
        tileHost: tileServer
    }
}
)";

bool gnssMapWaitUntil(const std::function<bool()>& done, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && !done(); waited += 10) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return done();
}

QPointF gnssMapScreenPointOf(QObject* map, const GnssData& fix)
{
    QPointF point(-1, -1);
    QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, point),
                              Q_ARG(QGeoCoordinate, QGeoCoordinate(fix.latitude, fix.longitude)), Q_ARG(bool, true));
    return point;
}

// A fix's dot: the quality colour of a fixed RTK solution (green) at or
// next to the pixel the map places the fix on.
bool gnssMapDotDrawnAt(const QImage& image, QPointF point)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = int(point.x()) + dx, y = int(point.y()) + dy;
            if (!image.rect().contains(x, y))
                continue;
            const QColor colour = image.pixelColor(x, y);
            if (colour.green() > 200 && colour.red() < 80 && colour.blue() < 80)
                return true;
        }
    return false;
}

QString gnssMapText(QObject* overlay, const char* name)
{
    QObject* item = overlay->findChild<QObject*>(name);
    return item != nullptr ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

// The map overlay on the model, in a window of its own: the trajectory over
// the tiles, and the slider from the first fix to the last.
void expectGnssMapDrawsAndWalks(SceneGnssDataModel& model, const std::vector<GnssData>& fixes)
{
    qmltest::PageServer server;
    server.setPage("/probe", "ok");
    model.setNetworkProbeUrl(server.url("/probe"));
    QQmlEngine qml;
    QMLTLogInterface tlog;
    qml.rootContext()->setContextProperty("tlog", &tlog);
    qml.rootContext()->setContextProperty("fixModel", &model);
    qml.rootContext()->setContextProperty("tileServer", server.url("/tiles/"));
    QQmlComponent component(&qml);
    component.setData(kMapDocument, QUrl("qrc:/gnssMapOfASavedScan.qml"));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1000, 700);
    qobject_cast<QQuickItem*>(root.get())->setParentItem(window.contentItem());
    window.show();
    QObject* overlay = root->findChild<QObject*>("gnssMapOverlay");
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(gnssMapWaitUntil([&] { return overlay->property("map").value<QObject*>() != nullptr; }, 10000));
    QObject* map = overlay->property("map").value<QObject*>();
    ASSERT_TRUE(gnssMapWaitUntil([&] { return server.tileRequests() > 0 && model.isNetworkAvailable(); }, 20000))
        << server.tileRequests() << " tiles asked for";

    const int count = int(fixes.size());
    EXPECT_EQ(gnssMapText(overlay, "gnssPositionCounter"), QStringLiteral("1 / %1").arg(count));
    // The slider selects fix after fix; the map follows without probing the
    // network again.
    QObject* slider = overlay->findChild<QObject*>("gnssFixSlider");
    ASSERT_NE(slider, nullptr);
    const int probes = server.requestsFor("/probe");
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        slider->setProperty("value", i);
        EXPECT_EQ(model.getSelectedIndex(), i);
        EXPECT_EQ(gnssMapText(overlay, "gnssPositionCounter"), QStringLiteral("%1 / %2").arg(i + 1).arg(count));
        const QGeoCoordinate centre = map->property("center").value<QGeoCoordinate>();
        EXPECT_NEAR(centre.latitude(), fixes[std::size_t(i)].latitude, 1e-9);
        EXPECT_NEAR(centre.longitude(), fixes[std::size_t(i)].longitude, 1e-9);
    }
    EXPECT_EQ(gnssMapText(overlay, "gnssQualityText"), "RTK Fix");
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestsFor("/probe"), probes);

    // The marker now stands above the last fix: the earlier fixes' dots show
    // on the tiles below it.
    const int tilesBefore = server.tileRequests();
    gnssMapWaitUntil([&] { return false; }, 1000);
    const QImage shown = window.grabWindow();
    for (std::size_t i : {std::size_t(0), fixes.size() / 2}) {
        SCOPED_TRACE(i);
        const QPointF at = gnssMapScreenPointOf(map, fixes[i]);
        ASSERT_TRUE(shown.rect().contains(at.toPoint())) << at.x() << ", " << at.y();
        EXPECT_TRUE(gnssMapDotDrawnAt(shown, at)) << "at " << at.x() << ", " << at.y();
    }
    EXPECT_GE(server.tileRequests(), tilesBefore);
}

} // namespace

void expectTrajectoryWalkableOnTheMap(const QString& savedScan, const std::vector<GnssData>& fixes,
                                      const QString& workFolder)
{
    ASSERT_FALSE(fixes.empty());
    // The program's own registrations: they tell the fix model how to reach
    // the scan of a scene view item.
    registerQmlTypesAndMetaTypes();
    // Tiles cached by an earlier run would never ask this run's tile server.
    const QString data = workFolder + "/Data/";
    QDir().mkpath(data + "Shared");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(workFolder + "/cache"));
    HvGeneralResources::setDataFolderProvider([data] { return data; });
    HvGeneralResources::setSharedDataFolderProvider([data] { return data + "Shared/"; });

    testsupport::OffscreenGlContext context;
    ASSERT_TRUE(context.valid());
    HvGeneralResources resources;
    resources.loadScene(savedScan, false);
    const boost::shared_ptr<TarnOperator> engine = resources.getOperatorForScene(QString()).lock();
    ASSERT_TRUE(engine) << "the saved scan did not open";
    {
        HvSceneViewItem view;
        SceneGnssDataModel model;
        model.setSceneVI(&view);
        view.onFileLoaded(engine, SceneState{});
        ASSERT_EQ(model.numberOfGnssData(), int(fixes.size())) << "the page's model reads the reopened scan's fixes";
        expectGnssMapDrawsAndWalks(model, fixes);
    }
    // The scan's GL objects go in the context they were made in.
    context.makeCurrent();
}

} // namespace gnssmaptest
