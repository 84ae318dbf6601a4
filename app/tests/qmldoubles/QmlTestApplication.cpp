/*
 * Makes the QML test program's application object on first use and gathers the warnings an engine
 * reports, so that a test can check them later.
 */
#include "app/tests/qmldoubles/QmlTestApplication.h"

#include <QQmlEngine>
#include <QQmlError>

#include <memory>

#include "app/tests/qmldoubles/TestDoubles.h"

namespace qmltest {

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "qml_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        // This has to run before the application object exists, so that Qt already finds the
        // test's settings and cache folders in the environment.
        prepareTestProcess();
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

WarningCollector::WarningCollector(QQmlEngine& engine) : texts_(std::make_shared<QStringList>())
{
    // The connection holds its own share of the list and not this, so a warning that arrives after
    // the collector is gone still has a list to go to.
    auto texts = texts_;
    QObject::connect(&engine, &QQmlEngine::warnings, [texts](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) {
            texts->append(warning.toString());
        }
    });
}

QStringList WarningCollector::unexpected() const
{
    QStringList result;
    for (const QString& text : *texts_) {
        if (!text.contains(QLatin1String("Halvane/")) && !text.contains(QLatin1String("/components/native/"))) {
            result.append(text);
        }
    }
    return result;
}

} // namespace qmltest
