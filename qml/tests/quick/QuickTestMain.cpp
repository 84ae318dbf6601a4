// Runs the interface's QML test cases (tst_*.qml) with the resource trees,
// the interface's types and the test stand-ins of the shell's objects.
// Needs an X display: the tests start Xvfb; without one they fail loudly.

#include <QQmlEngine>
#include <QtQuickTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQmlContext>
#include <QUrl>

#include "ui/capture/live/SceneFeedbackQML.h"

#include "testsupport/Display.h"
#include "testsupport/GlContext.h"

#include "app/tests/qmldoubles/FakeVault.h"
#include "app/tests/qmldoubles/TestDoubles.h"

class QmlTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        qmltest::prepareTestProcess();
        vault_ = qmltest::installFakeVault();
        initialiseGlew();
        // The scanning page's item runs a camera: its tests get a stand-in,
        // which also names the item's capture states for the photo area.
        qmlRegisterType(QUrl::fromLocalFile(QStringLiteral(ORBEX_QML_TEST_DIR "/FakeTrackingItem.qml")), "Halvane", 1, 0,
                        "HvTrackingItem");
        // The 3D page's scene view: the test plays the engine's answers.
        qmlRegisterType(QUrl::fromLocalFile(QStringLiteral(ORBEX_QML_TEST_DIR "/FakeSceneViewItem.qml")), "Halvane", 1,
                        0, "HvSceneViewItem");
        qmlRegisterUncreatableType<SceneFeedbackQML>("Halvane", 1, 0, "SceneFeedbackQML", QString());
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        qmltest::installContextObjects(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fakeVault"), new qmltest::VaultInspector(vault_, engine));
    }

private:
    // The preview items draw through GLEW, which the program initialises on
    // its engine thread; here a context of its own serves, once.
    void initialiseGlew()
    {
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        if (!context.create() || !context.makeCurrent(&surface) || !testsupport::initialiseGlewOnCurrentContext())
            std::fprintf(stderr, "WARNING: no GL context for GLEW; preview items cannot draw.\n");
        context.doneCurrent();
    }

    std::shared_ptr<qmltest::FakeVault::Contents> vault_;
};

int main(int argc, char** argv)
{
    // Cases whose window must stay the active one (focus, long presses) run
    // on a display of their own rather than alone on the shared one.
    if (std::getenv("ORBEX_QML_TEST_OWN_DISPLAY") != nullptr)
        testsupport::useDisplayOfItsOwn();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || std::strlen(display) == 0) {
        std::fprintf(stderr, "FAIL: no X display. The QML tests run under Xvfb, which scripts/test.sh starts; "
                             "run them through it or set DISPLAY.\n");
        return 1;
    }
    QmlTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "qml", ORBEX_QML_TEST_DIR, &setup);
}

#include "QuickTestMain.moc"
