#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

#include "qml/tests/support/QmlTestApplication.h"
#include "qml/tests/support/TestDoubles.h"
#include "testsupport/Display.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/measure/models/SceneMeasurementModel.h"
#include "ui/targets/HvQuincePointsManager.h"

// The 3D page's measurement and annotation lists, made by the document the
// page loads in the program, reach the points manager that projects them
// into the key frames, the annotation list knowing its measurement list.
TEST(SceneListModels, TheDocumentHandsItsListsToThePointsManager)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    qmlRegisterType<SceneMeasurementModel>("Halvane", 1, 0, "SceneMeasurementModel");
    qmlRegisterType<SceneAnnotationModel>("Halvane", 1, 0, "SceneAnnotationModel");
    QQmlEngine engine;
    qmltest::installContextObjects(&engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/components/native/SceneListModels.qml")));
    std::unique_ptr<QObject> lists(component.create());
    ASSERT_NE(lists, nullptr) << component.errorString().toStdString();

    HvQuincePointsManager manager;
    QMetaObject::invokeMethod(lists.get(), "handTo", Q_ARG(QVariant, QVariant::fromValue<QObject*>(&manager)));
    ASSERT_NE(manager.sceneAnnotationModel(), nullptr);
    ASSERT_NE(manager.sceneMeasurementModel(), nullptr);
    EXPECT_EQ(lists->property("sceneAnnotationModel").value<QObject*>(), manager.sceneAnnotationModel());
    EXPECT_EQ(manager.sceneAnnotationModel()->measurementModel(), manager.sceneMeasurementModel());

    lists.reset();  // the page goes: the manager follows no list any more
    EXPECT_EQ(manager.sceneAnnotationModel(), nullptr);
    EXPECT_EQ(manager.sceneMeasurementModel(), nullptr);
}
